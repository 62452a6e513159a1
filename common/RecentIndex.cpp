#include "RecentIndex.h"

#include <optional>

#include "AppPaths.h"
#include "FileLock.h"
#include "FolderKey.h"

namespace common::RecentIndex {
namespace {

QString indexPath() {
    return programPath(LastIndexFile.toString());
}

// One read-modify-write of the index under its lock; edit returns false to leave the file as it is.
template <typename Edit> bool editLines(Edit edit) {
    LockedFile file;
    if (!file.open(indexPath(), LockedFile::Mode::Create))
        return false;
    const std::optional<QByteArray> bytes = file.readAll();
    if (!bytes)
        return false;
    QStringList lines = splitIndexLines(*bytes);
    return edit(lines) && file.replaceContents(joinIndexLines(lines));
}

bool sameEntry(const std::optional<LastEntry>& line, const LastEntry& entry) {
    return line && line->record == entry.record && sameFolderKey(line->folderKey, entry.folderKey);
}

} // namespace

QStringList readLines() {
    LockedFile file;
    if (!file.open(indexPath(), LockedFile::Mode::OpenExisting))
        return {};
    const std::optional<QByteArray> bytes = file.readAll();
    return bytes ? splitIndexLines(*bytes) : QStringList();
}

bool ensureExists() {
    LockedFile file;
    return file.open(indexPath(), LockedFile::Mode::Create);
}

void add(const LastEntry& entry, int cap) {
    editLines([&](QStringList& lines) {
        if (cap < 1) {
            lines.clear();
            return true;
        }
        if (lines.size() > cap - 1)
            lines.resize(cap - 1);
        lines.prepend(entry.format());
        return true;
    });
}

bool removeLine(int lineNumber) {
    return editLines([lineNumber](QStringList& lines) {
        if (lineNumber < 1 || lineNumber > lines.size())
            return false;
        lines.removeAt(lineNumber - 1);
        return true;
    });
}

void removeEntries(const QList<LastEntry>& entries) {
    if (entries.isEmpty())
        return;
    editLines([&](QStringList& lines) {
        QList<bool> taken(lines.size(), false);
        for (const LastEntry& entry : entries) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (!taken[i] && sameEntry(LastEntry::parse(lines[i]), entry)) {
                    taken[i] = true;
                    break;
                }
            }
        }
        if (!taken.contains(true))
            return false;
        QStringList kept;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!taken[i])
                kept.append(lines[i]);
        }
        lines = kept;
        return true;
    });
}

void followRecordRemoved(QStringView folderKey, int record) {
    editLines([&](QStringList& lines) {
        bool changed = false;
        QStringList kept;
        for (const QString& line : lines) {
            std::optional<LastEntry> entry = LastEntry::parse(line);
            if (!entry || !sameFolderKey(entry->folderKey, folderKey) || entry->record < record) {
                kept.append(line);
                continue;
            }
            changed = true;
            if (entry->record > record) {
                --entry->record;
                kept.append(entry->format());
            }
        }
        lines = kept;
        return changed;
    });
}

void followFileRemoved(QStringView folderKey) {
    editLines([&](QStringList& lines) {
        return lines.removeIf([&](const QString& line) {
            const std::optional<LastEntry> entry = LastEntry::parse(line);
            return entry && sameFolderKey(entry->folderKey, folderKey);
        }) > 0;
    });
}

QList<Resolved> resolveAndPrune() {
    // Another program may change the index while the records are read; each change costs one more
    // round, and after a few the dead lines are left for the next time.
    QList<Resolved> resolved;
    for (int round = 0; round < 8; ++round) {
        const QStringList snapshot = readLines();
        resolved.clear();
        for (const QString& line : snapshot) {
            const std::optional<LastEntry> entry = LastEntry::parse(line);
            if (!entry)
                continue;
            std::optional<StoredRecord> stored = RecordFile::read(entry->folderKey, entry->record);
            if (stored && stored->record.isValid())
                resolved.append({*entry, std::move(*stored)});
        }
        if (resolved.size() == snapshot.size())
            return resolved;
        bool unchanged = false;
        editLines([&](QStringList& lines) {
            unchanged = lines == snapshot;
            if (!unchanged)
                return false;
            lines.clear();
            for (const Resolved& r : std::as_const(resolved))
                lines.append(r.entry.format());
            return true;
        });
        if (unchanged)
            return resolved;
    }
    return resolved;
}

} // namespace common::RecentIndex
