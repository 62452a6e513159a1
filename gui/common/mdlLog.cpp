/*
 * Writes the program's text journals and does the file work for the viewer that lists, shows and
 * deletes them. Two flags decide whether a line is written; they are 0 until Start reads the
 * settings, so earlier writes are dropped. Start also hands out a callback that leads back into
 * WriteSysJournal, so lines from the shared layers obey the same flag. Listing goes from a file
 * mask to a date taken from each name and then to a sort on those dates.
 */
#include "mdlLog.h"

#include <algorithm>
#include <numeric>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>

#include "AppPaths.h"
#include "CodePage.h"
#include "Journal.h"
#include "OutsideText.h"
#include "RegionalFormat.h"
#include "RegistryRoutines.h"

namespace gui::mdlLog {

int bLogSys = 0;
int bLogCalls = 0;

namespace {

// Callers append a bare file name to this, so it has to end in the separator.
QString journalFolder() {
    return common::programPath(QStringLiteral("\\Journal\\"));
}

QString patternOf(JournalKind kind) {
    switch (kind) {
    case SystemJournal:
        return QStringLiteral("*_Sys.txt");
    case CallsJournal:
        return QStringLiteral("*_Calls.txt");
    case WebJournal:
        return QStringLiteral("*_WWW.txt");
    case AllJournals:
        break;
    }
    // AllJournals and a value outside the enum both end here, so an unexpected kind lists every
    // text file rather than none.
    return QStringLiteral("*.txt");
}

// The day a journal file is of: its name up to the first "_"; undated names count as 30 December 1899.
QDate dayOf(const QString& name) {
    // With no "_" in the name indexOf gives -1 and left returns the whole name, which then has to
    // parse as a date by itself.
    const QDate day = common::parseDate(QStringView(name).left(name.indexOf(u'_')));
    return day.isValid() ? day : QDate(1899, 12, 30);
}

} // namespace

void Start() {
    const RegistryRoutines settings(QStringLiteral("Properties\\TabLog"));
    bLogSys = settings.GetRegistryValue(QStringLiteral("chkLogSys")).toString() == u"1" ? 1 : 0;
    bLogCalls = settings.GetRegistryValue(QStringLiteral("chkLogCalls")).toString() == u"1" ? 1 : 0;
    // What the shared layers journal may carry what a device or a file name holds: it stays one line.
    common::setSystemJournal([](const QString& sSource, const QString& sText, qint32 lNumber) {
        // Source "wave", text "open failed" and number 5 give "wave->open failed - 5"; number 0
        // leaves off the tail.
        WriteSysJournal(common::journalLineSafe(sSource) + u"->" + common::journalLineSafe(sText) +
                        (lNumber != 0 ? u" - " + QString::number(lNumber) : QString()));
    });
}

void WriteSysJournal(const QString& sMsg) {
    if (bLogSys != 0)
        common::appendJournalLine(QStringLiteral("_Sys.txt"), sMsg);
}

void WriteCallsJournal(const QString& sMsg) {
    if (bLogCalls != 0)
        common::appendJournalLine(QStringLiteral("_Calls.txt"), sMsg);
}

QStringList JournalFileNames(JournalKind kind) {
    // The name order asked for here is the tie-break: the date sort is stable, so files of one day
    // stay in name order.
    QStringList names = QDir(journalFolder()).entryList({patternOf(kind)}, QDir::Files, QDir::Name);
    QList<QDate> dates;
    dates.reserve(names.size());
    for (const QString& name : std::as_const(names))
        dates << dayOf(name);
    SortJournalFiles(dates, names);
    return names;
}

void SortJournalFiles(QList<QDate>& dates, QStringList& names) {
    // Positions are sorted instead of the dates, so one order serves both lists: 1 May, 3 May, 2
    // May gives 1, 2, 0. Both lists must be equally long, as each position is read from both.
    QList<qsizetype> order(dates.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&dates](qsizetype a, qsizetype b) { return dates[a] > dates[b]; });
    QList<QDate> sortedDates;
    QStringList sortedNames;
    for (const qsizetype i : std::as_const(order)) {
        sortedDates << dates.at(i);
        sortedNames << names.at(i);
    }
    dates = sortedDates;
    names = sortedNames;
}

void ListJournalFiles(QListWidget* list, JournalKind kind) {
    list->clear();
    list->addItems(JournalFileNames(kind));
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void LoadJournalFile(QListWidget* list, const QString& sName) {
    list->clear();
    QFile file(journalFolder() + sName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // "\r\n" has to be tried first; after "\r" it would never match, and each Windows line end
    // would add an empty entry.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = common::fromAnsi(file.readAll()).split(lineBreak);
    // "a\r\nb\r\n" splits into "a", "b" and "". An empty file splits into a single "", so it ends
    // with no entries.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the break that ends the last line
    list->addItems(lines);
}

bool DeleteJournalFile(const QString& sName) {
    return QFile::remove(journalFolder() + sName);
}

void PurgeJournal(int months) {
    // With months -3 on 15 August the limit is 15 May, 00:00. addMonths goes back to the last day
    // of a shorter month: 31 May less 3 gives the end of February.
    const QDateTime cutOff(QDate::currentDate().addMonths(months), QTime(0, 0));
    QDir folder(journalFolder());
    // The list is complete before the first removal, so deleting does not disturb the loop. Hidden
    // and system files need their own flags to be included.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        if (file.fileName() != u"LogDir" && file.lastModified() <= cutOff)
            folder.remove(file.fileName());
    }
}

} // namespace gui::mdlLog
