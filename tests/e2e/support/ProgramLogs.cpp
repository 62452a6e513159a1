/*
 * Turns the journal's day files and the sound log into text and lists for a test. Listing and
 * ordering happen once, in journalFiles, and the other journal functions build on its paths;
 * journalMessages goes through journalText. Nothing is kept between calls.
 */
#include "ProgramLogs.h"

#include <algorithm>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "CodePage.h"

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

// The day files of one kind, oldest first (their names are <M-d-yyyy><suffix>).
QStringList journalFiles(const QString& suffix) {
    const QDir folder(common::programPath(u"\\Journal\\"_s));
    QList<std::pair<QDate, QString>> days;
    for (const QString& name : folder.entryList({u'*' + suffix}, QDir::Files)) {
        // "12-16-2026_Sys.txt" loses the 8 characters of its suffix and leaves "12-16-2026". A
        // name that leaves no date is passed over.
        const QDate day = QDate::fromString(name.chopped(suffix.size()), u"M-d-yyyy"_s);
        if (day.isValid())
            days.append({day, folder.filePath(name)});
    }
    // Pairs compare by date first. Sorted as text, "10-1-2026" would come before "9-30-2026".
    std::sort(days.begin(), days.end());
    QStringList paths;
    for (const auto& [day, path] : days)
        paths << path;
    return paths;
}

} // namespace

QString journalText(const QString& suffix) {
    QByteArray bytes;
    for (const QString& path : journalFiles(suffix)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return common::fromAnsi(bytes);
}

QStringList journalMessages(const QString& suffix) {
    QStringList messages;
    // Only the first " : " cuts, so "10:00 : a : b" gives "a : b". A line without one gives an
    // empty entry.
    for (const QString& line : journalText(suffix).split(u"\r\n"_s, Qt::SkipEmptyParts))
        messages << line.section(u" : "_s, 1);
    return messages;
}

QStringList journalFileNames(const QString& suffix) {
    QStringList names;
    for (const QString& path : journalFiles(suffix))
        names << QFileInfo(path).fileName();
    return names;
}

bool journalWritten(const QString& suffix) {
    return !journalFiles(suffix).isEmpty();
}

QStringList soundLog() {
    QFile file(common::appPath() + u"/.sound.log"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace e2e
