/*
 * Writes down the recordings a deletion may remove, and later finishes deletions whose journals
 * are still lying there. A journal is a heading line, then one line per recording, with folder key
 * and name parted by a tab. The direct removal and the late one both go through removeUnnamedBy,
 * which decides by the folder's records, but each deletes files in its own way. A journal that
 * fails a check is set aside with the reason before anything it names is touched.
 */
#include "DeletionJournal.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "RecordFile.h"
#include "TransferJournal.h"
#include "WaveFileName.h"

using namespace Qt::StringLiterals;

namespace gui::transfers {
namespace {

constexpr QByteArrayView Heading = "Vellumor deletion 1";
constexpr QStringView JournalSuffix = u".deletion";
constexpr qsizetype RecordingsPerJournal = 100;

// A recording is a wave file of its folder, never a path nor another file of it. A hidden one is a
// recording all the same: a caller's name beginning with "." made one in older stores.
bool isRecordingName(const QString& name) {
    // The length test refuses a bare ".wav", while ".x.wav" passes. Without the separator tests a
    // name could lead out of the folder whose key is put before it.
    return name.size() > 4 && name.endsWith(u".wav", Qt::CaseInsensitive) && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

// The recordings a journal names, or nullopt with why it is not taken.
std::optional<QList<Recording>> readDeletion(const QString& path, QString* why) {
    const std::optional<QByteArray> bytes = readJournalFile(path, why);
    if (!bytes)
        return std::nullopt;
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.isEmpty() || lines.first() != Heading) {
        *why = u"it is not a journal of a deletion of calls"_s;
        return std::nullopt;
    }
    QList<Recording> recordings;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // A line cut before its tab gives one field. One bad line rejects the whole journal,
        // including the recordings already read from it.
        if (fields.size() != 2) {
            *why = u"a line of it is torn"_s;
            return std::nullopt;
        }
        Recording recording{QString::fromUtf8(fields.at(0)), QString::fromUtf8(fields.at(1))};
        if (!common::isStoreFolderKey(recording.folderKey)) {
            *why = u"it names a folder outside the calls store"_s;
            return std::nullopt;
        }
        if (!isRecordingName(recording.name)) {
            *why = u"it names a file of "_s + recording.folderKey + u" that is no recording"_s;
            return std::nullopt;
        }
        recordings.append(std::move(recording));
    }
    return recordings;
}

// Removes, by remove, the names none of the folder's records names.
void removeUnnamedBy(const QString& folderKey, const QStringList& names,
                     const std::function<void(const QString&)>& remove) {
    if (names.isEmpty())
        return;
    // The findings run parallel to names: found().at(k) belongs to names.at(k), and an empty one
    // means no record read names it. Where the folder has no record file at all, nothing is found
    // and each name is removed.
    common::WaveNameSearch search(names);
    // A record file there that cannot be read may name any of them: they stay.
    if (!common::RecordFile::scan(folderKey,
                                  [&](QByteArrayView records, int first) { search.look(records, first); }) &&
        QFileInfo::exists(common::dataFilePath(folderKey)))
        return;
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (search.found().at(k).isEmpty())
            remove(names.at(k));
    }
}

} // namespace

std::optional<QStringList> writeDeletion(const QList<Recording>& recordings) {
    QStringList journals;
    // For 250 recordings from takes 0, 100 and 200, giving journals of 100, 100 and 50 lines. An
    // empty list writes nothing and returns an empty list, not nullopt.
    for (qsizetype from = 0; from < recordings.size(); from += RecordingsPerJournal) {
        QByteArray text = Heading.toByteArray() + '\n';
        for (const Recording& recording : recordings.mid(from, RecordingsPerJournal))
            text += recording.folderKey.toUtf8() + '\t' + recording.name.toUtf8() + '\n';
        const std::optional<QString> journal = writeJournalFile(text, JournalSuffix);
        if (!journal) {
            // All or nothing: the journals already written are removed, so that no later start
            // acts on a deletion reported here as not written down.
            for (const QString& written : std::as_const(journals))
                QFile::remove(written);
            return std::nullopt;
        }
        journals.append(*journal);
    }
    return journals;
}

void removeUnnamed(const QString& folderKey, const QStringList& names) {
    removeUnnamedBy(folderKey, names, [&folderKey](const QString& name) {
        QFile::remove(common::programPath(folderKey + name));
    });
}

int finishCutDeletions() {
    if (!journalFolderIsOwn())
        return 0;
    const QDir folder(journalFolder());
    int found = 0;
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + JournalSuffix}, QDir::Files | QDir::System, QDir::Name)) {
        const QString path = folder.filePath(name);
        QString why;
        const std::optional<QList<Recording>> recordings = readDeletion(path, &why);
        if (!recordings) {
            setAside(path, why);
            continue;
        }
        QStringList folders;
        for (const Recording& recording : *recordings)
            folders.append(recording.folderKey);
        const QList<QList<qsizetype>> groups = common::groupByFolder(folders);
        QList<int> opened;
        for (const QList<qsizetype>& group : groups) {
            const int fd = common::openFolderWithoutLinks(folders.at(group.first()));
            // The folders are all opened and checked before the first file is removed, so one
            // refused folder leaves the whole journal undone. A missing folder is no refusal: its
            // negative descriptor keeps opened in step with groups.
            if (fd < 0 && errno != ENOENT)
                why = u"its folder "_s + folders.at(group.first()) + u" is reached through a link"_s;
            opened.append(fd);
        }
        if (!why.isEmpty()) {
            for (const int fd : std::as_const(opened))
                if (fd >= 0)
                    ::close(fd);
            setAside(path, why);
            continue;
        }
        ++found;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const int fd = opened.at(g);
            if (fd < 0)
                continue; // the folder is gone, and its recordings with it
            const QString& folderKey = folders.at(groups.at(g).first());
            QStringList names;
            for (const qsizetype j : groups.at(g))
                names.append(recordings->at(j).name);
            // Removed in the folder opened, by the name the folder spells it: a plain file only.
            removeUnnamedBy(folderKey, names, [&](const QString& name) {
                const QByteArray spelled =
                    QFile::encodeName(QFileInfo(common::programPath(folderKey + name)).fileName());
                // Going through the open descriptor keeps check and removal in the folder opened
                // above, even if its path changes meanwhile. A symbolic link is seen as itself and
                // fails the plain-file test.
                struct stat st {};
                if (::fstatat(fd, spelled.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                    ::unlinkat(fd, spelled.constData(), 0);
            });
            ::close(fd);
        }
        // This comes last, so a cut during the removals leaves the journal for another start;
        // names already gone then fail fstatat and are passed over.
        QFile::remove(path);
    }
    return found;
}

} // namespace gui::transfers
