#include "DeletionJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "RecordFile.h"
#include "TransferJournal.h"
#include "WaveFileName.h"

namespace gui::transfers {
namespace {

constexpr QByteArrayView Heading = "Vellumor deletion 1";
constexpr QStringView JournalSuffix = u".deletion";

// A recording's name is a file of its folder, never a path.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0));
}

std::optional<QList<Recording>> readDeletion(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != Heading)
        return std::nullopt;
    QList<Recording> recordings;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != 2)
            return std::nullopt;
        Recording recording{QString::fromUtf8(fields.at(0)), QString::fromUtf8(fields.at(1))};
        if (!common::isSafeFolderKey(recording.folderKey) || !isPlainName(recording.name))
            return std::nullopt;
        recordings.append(std::move(recording));
    }
    return recordings;
}

} // namespace

std::optional<QString> writeDeletion(const QList<Recording>& recordings) {
    QByteArray text = Heading.toByteArray() + '\n';
    for (const Recording& recording : recordings)
        text += recording.folderKey.toUtf8() + '\t' + recording.name.toUtf8() + '\n';
    return writeJournalFile(text, JournalSuffix);
}

void removeUnnamed(const QString& folderKey, const QStringList& names) {
    if (names.isEmpty())
        return;
    common::WaveNameSearch search(names);
    // A record file there that cannot be read may name any of them: they stay.
    if (!common::RecordFile::scan(folderKey,
                                  [&](QByteArrayView records, int first) { search.look(records, first); }) &&
        QFileInfo::exists(common::dataFilePath(folderKey)))
        return;
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (search.found().at(k).isEmpty())
            QFile::remove(common::programPath(folderKey + names.at(k)));
    }
}

int finishCutDeletions() {
    const QDir folder(journalFolder());
    int found = 0;
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + JournalSuffix}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        const std::optional<QList<Recording>> recordings = readDeletion(path);
        if (!recordings)
            continue;
        ++found;
        QStringList folders;
        for (const Recording& recording : *recordings)
            folders.append(recording.folderKey);
        for (const QList<qsizetype>& group : common::groupByFolder(folders)) {
            QStringList names;
            for (const qsizetype j : group)
                names.append(recordings->at(j).name);
            removeUnnamed(folders.at(group.first()), names);
        }
        QFile::remove(path);
    }
    return found;
}

} // namespace gui::transfers
