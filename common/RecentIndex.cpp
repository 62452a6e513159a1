#include "RecentIndex.h"

#include <optional>

#include <QHash>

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
    file.replaceContents(joinIndexLines(lines));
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

bool followRecordRemoved(QStringView folderKey, int record, const std::function<bool()>& removal) {
    bool removed = false;
    editLines([&](QStringList& lines) {
        removed = removal();
        if (!removed)
            return false;
        bool changed = false;
        QStringList kept;
        for (const QString& line : std::as_const(lines)) {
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
    return removed;
}

bool followFileRemoved(QStringView folderKey, const std::function<bool()>& removal) {
    bool removed = false;
    editLines([&](QStringList& lines) {
        removed = removal();
        return removed && lines.removeIf([&](const QString& line) {
            const std::optional<LastEntry> entry = LastEntry::parse(line);
            return entry && sameFolderKey(entry->folderKey, folderKey);
        }) > 0;
    });
    return removed;
}

QList<Resolved> resolveAndPrune(PruneReport* report, std::optional<int> maxLines) {
    QList<Resolved> resolved;
    qsizetype linesRead = 0;
    bool dropped = false;
    const bool written = editHead(maxLines, [&](QStringList& lines) {
        linesRead = lines.size();
        QHash<QString, std::optional<QByteArray>> folders; // each record file read once
        for (qsizetype line = 0; line < lines.size(); ++line) {
            const std::optional<LastEntry> entry = LastEntry::parse(lines.at(line));
            if (!entry)
                continue;
            auto folder = folders.find(entry->folderKey);
            if (folder == folders.end())
                folder = folders.insert(entry->folderKey, RecordFile::readAllUnlocked(entry->folderKey));
            const std::optional<QByteArray>& records = *folder;
            if (!records || entry->record < 1 || recordOffset(entry->record + 1) > records->size())
                continue;
            StoredRecord stored;
            stored.bytes = records->mid(recordOffset(entry->record), CallRecord::RecordSize);
            stored.record = CallRecord::decode(stored.bytes);
            if (stored.record.isValid())
                resolved.append({*entry, std::move(stored), line});
        }
        dropped = resolved.size() != lines.size();
        if (!dropped)
            return false;
        lines.clear();
        for (const Resolved& r : std::as_const(resolved))
            lines.append(r.entry.format());
        return true;
    });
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
        const std::optional<QByteArray> records = RecordFile::readAllUnlocked(entry->folderKey);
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
