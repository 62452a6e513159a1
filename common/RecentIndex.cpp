#include "RecentIndex.h"

#include <algorithm>
#include <optional>

#include <QHash>

#include "AppPaths.h"
#include "CodePage.h"
#include "FileLock.h"
#include "FolderKey.h"

namespace common::RecentIndex {
namespace {

QString indexPath() {
    return programPath(LastIndexFile.toString());
}

// The index opened under its lock (made when missing) and its lines.
std::optional<QStringList> openLines(LockedFile& file) {
    if (!file.open(indexPath(), LockedFile::Mode::Create))
        return std::nullopt;
    const std::optional<QByteArray> bytes = file.readAll();
    if (!bytes)
        return std::nullopt;
    return splitIndexLines(*bytes);
}

// One read-modify-write of the index under its lock; edit returns false to leave the file as it is.
template <typename Edit> bool editLines(Edit edit) {
    LockedFile file;
    std::optional<QStringList> lines = openLines(file);
    return lines && edit(*lines) && file.replaceContents(joinIndexLines(*lines));
}

// Runs removal while the index is held and keeps the index in step with it: the lines edit makes of
// the old ones are written first and put in place once removal went through, so a removal never
// goes through while its index cannot follow (a full disk). The result of removal.
bool followRemoval(const std::function<bool()>& removal, const std::function<bool(QStringList&)>& edit) {
    LockedFile file;
    std::optional<QStringList> lines = openLines(file);
    if (!lines)
        return false;
    std::optional<LockedFile::Replacement> followed;
    if (edit(*lines)) {
        followed = file.prepareReplacement(joinIndexLines(*lines));
        if (!followed)
            return false;
    }
    if (!removal())
        return false;
    if (followed)
        file.commitReplacement(*followed);
    return true;
}

// The bytes of the first `count` lines of the held file, read a block at a time; the whole file when
// it has no more lines than that.
std::optional<QByteArray> headLines(const LockedFile& file, int count) {
    constexpr qint64 Block = 4096;
    QByteArray head;
    int found = 0;
    for (;;) {
        const std::optional<QByteArray> block = file.readAt(head.size(), Block);
        if (!block)
            return std::nullopt;
        for (qsizetype at = block->indexOf('\n'); at >= 0; at = block->indexOf('\n', at + 1)) {
            if (++found == count)
                return head + block->left(at + 1);
        }
        head += *block;
        if (block->size() < Block)
            return head;
    }
}

// editLines over the first maxLines lines only (all of them without maxLines); the bytes after them
// are written back unread.
template <typename Edit> bool editHead(std::optional<int> maxLines, Edit edit) {
    if (!maxLines)
        return editLines(edit);
    LockedFile file;
    if (!file.open(indexPath(), LockedFile::Mode::Create))
        return false;
    const std::optional<QByteArray> head = *maxLines > 0 ? headLines(file, *maxLines) : QByteArray();
    if (!head)
        return false;
    QStringList lines = splitIndexLines(*head);
    if (!edit(lines))
        return false;
    const qint64 size = file.size();
    const std::optional<QByteArray> rest = file.readAt(head->size(), size - head->size());
    return size >= 0 && rest && file.replaceContents(QByteArray(joinIndexLines(lines) + *rest));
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
    LockedFile file;
    if (!file.open(indexPath(), LockedFile::Mode::Create))
        return;
    QStringList lines;
    if (cap > 1) {
        // Only the lines that stay are read: the cost of a call's end does not grow with an index
        // that holds more than the cap (an older program, a lowered cap).
        const std::optional<QByteArray> head = headLines(file, cap - 1);
        if (!head)
            return;
        lines = splitIndexLines(*head);
    }
    if (cap >= 1)
        lines.prepend(entry.format());
    const QByteArray bytes = joinIndexLines(lines);
    // A disk too full for a new file still takes the entry when the index's own blocks hold it: the
    // call is stored, so it is listed too.
    if (!file.replaceContents(bytes))
        file.overwriteWithinBlocks(bytes);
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

bool followRecordsRemoved(QStringView folderKey, const QList<int>& records,
                          const std::function<bool()>& removal) {
    return followRemoval(removal, [&](QStringList& lines) {
        bool changed = false;
        QStringList kept;
        for (const QString& line : std::as_const(lines)) {
            std::optional<LastEntry> entry = LastEntry::parse(line);
            if (!entry || !sameFolderKey(entry->folderKey, folderKey) || entry->record < records.first()) {
                kept.append(line);
                continue;
            }
            changed = true;
            const auto below = std::lower_bound(records.begin(), records.end(), entry->record);
            if (below == records.end() || *below != entry->record) {
                entry->record -= int(below - records.begin());
                kept.append(entry->format());
            }
        }
        lines = kept;
        return changed;
    });
}

bool followFileRemoved(QStringView folderKey, const std::function<bool()>& removal) {
    return followRemoval(removal, [&](QStringList& lines) {
        return lines.removeIf([&](const QString& line) {
            const std::optional<LastEntry> entry = LastEntry::parse(line);
            return entry && sameFolderKey(entry->folderKey, folderKey);
        }) > 0;
    });
}

bool followFolderRenamed(QStringView oldKey, QStringView newKey, const std::function<bool()>& rename) {
    return followRemoval(rename, [&](QStringList& lines) {
        bool changed = false;
        for (QString& line : lines) {
            std::optional<LastEntry> entry = LastEntry::parse(line);
            const std::optional<QString> moved =
                entry ? movedFolderKey(entry->folderKey, oldKey, newKey) : std::nullopt;
            if (!moved)
                continue;
            entry->folderKey = *moved;
            line = entry->format();
            changed = true;
        }
        return changed;
    });
}

QList<Resolved> resolveAndPrune(PruneReport* report, std::optional<int> maxLines) {
    QList<Resolved> resolved;
    qsizetype linesRead = 0;
    bool dropped = false;
    const bool written = editHead(maxLines, [&](QStringList& lines) {
        linesRead = lines.size();
        QHash<QString, RecordFile::RecordsRead> folders; // each record file read once
        const AnsiCodePage codePage;
        QStringList kept;
        for (qsizetype line = 0; line < lines.size(); ++line) {
            // A line goes only when it names nothing: no entry, no such folder or record file, a
            // record past the file's end. A file out of reach now (no permission, a failing disk)
            // may be read again later: its lines stay, though not shown.
            const std::optional<LastEntry> entry = LastEntry::parse(lines.at(line));
            if (!entry || entry->record < 1)
                continue;
            auto folder = folders.find(entry->folderKey);
            if (folder == folders.end())
                folder = folders.insert(entry->folderKey, RecordFile::readAllUnlocked(entry->folderKey));
            const std::optional<QByteArray>& records = folder->bytes;
            if (!records) {
                if (!folder->absent)
                    kept.append(lines.at(line));
                continue;
            }
            if (recordOffset(entry->record + 1) > records->size())
                continue;
            StoredRecord stored;
            stored.bytes = records->mid(recordOffset(entry->record), CallRecord::RecordSize);
            stored.record = CallRecord::decode(stored.bytes, codePage);
            if (stored.record.isValid()) {
                resolved.append({*entry, std::move(stored), line, kept.size()});
                kept.append(entry->format());
            } else {
                kept.append(lines.at(line));
            }
        }
        dropped = kept.size() != lines.size();
        if (!dropped)
            return false;
        lines = kept;
        return true;
    });
    if (!dropped || !written) {
        // The index stands as it was read.
        for (Resolved& r : resolved)
            r.lineAfter = r.line;
    }
    if (report)
        *report = {linesRead, !dropped || written};
    return resolved;
}

bool removeLineIf(int lineNumber, const std::function<bool(const Resolved&)>& meant) {
    if (lineNumber < 1)
        return false;
    return editHead(lineNumber, [&](QStringList& lines) {
        if (lines.size() < lineNumber)
            return false;
        const std::optional<LastEntry> entry = LastEntry::parse(lines.at(lineNumber - 1));
        if (!entry || entry->record < 1)
            return false;
        const RecordFile::RecordsRead read = RecordFile::readAllUnlocked(entry->folderKey);
        const std::optional<QByteArray>& records = read.bytes;
        if (!records || recordOffset(entry->record + 1) > records->size())
            return false;
        StoredRecord stored;
        stored.bytes = records->mid(recordOffset(entry->record), CallRecord::RecordSize);
        stored.record = CallRecord::decode(stored.bytes);
        if (!meant({*entry, std::move(stored), lineNumber - 1}))
            return false;
        lines.removeAt(lineNumber - 1);
        return true;
    });
}

} // namespace common::RecentIndex
