/*
 * Counts the unread calls of a folder, or of the recent-calls index, and shows the number at the
 * end of the folder's caption in the tree. The number lives only in the caption text, so each
 * refresh first strips the old suffix and then builds the new one from a fresh count of the
 * records on disk.
 */
#include "mdlCallsList.h"

#include <QHash>
#include <QRegularExpression>

#include "FolderKey.h"
#include "FolderTreeModel.h"
#include "LastEntry.h"
#include "RecentIndex.h"

namespace gui::mdlCallsList {
namespace {

// Two blanks, the count in brackets, at the very end.
const QRegularExpression& unreadSuffix() {
    static const QRegularExpression suffix(QStringLiteral("  \\([1-9][0-9]*\\)$"));
    return suffix;
}

bool isUnread(const common::CallRecord& record) {
    // A mark never written (NUL) is not "0": only calls marked unread count.
    return record.ReadMark == u"0" && !record.isUnset(common::CallRecord::ReadMarkField);
}

} // namespace

// "Work  (3)" becomes "Work"; "Work (3)" with one blank and "Work  (0)" stay as they are.
QString StripUnreadSuffix(const QString& caption) {
    const QRegularExpressionMatch match = unreadSuffix().match(caption);
    return match.hasMatch() ? caption.first(match.capturedStart()) : caption;
}

int CountUnreadInFolder(const QString& folderKey) {
    const std::optional<QByteArray> bytes = common::RecordFile::readAll(folderKey);
    if (!bytes)
        return 0;
    const int readMark = common::CallRecord::fieldOffset(common::CallRecord::ReadMarkField);
    int count = 0;
    // Looks at the mark's byte alone, one record size apart, without decoding the records. An
    // unset mark is NUL and so does not count.
    for (qsizetype at = readMark; at < bytes->size(); at += common::CallRecord::RecordSize)
        count += bytes->at(at) == '0' ? 1 : 0;
    return count;
}

int CountUnreadInLast() {
    // Each folder's record file read once: the index names many calls of the same few days.
    QHash<QString, std::optional<QByteArray>> folders;
    int count = 0;
    for (const QString& line : common::RecentIndex::readLines()) {
        const std::optional<common::LastEntry> entry = common::LastEntry::parse(line);
        if (!entry)
            continue;
        auto folder = folders.find(entry->folderKey);
        // A failed read is kept as nullopt too, so an unreadable folder is not tried again for
        // each of its lines.
        if (folder == folders.end())
            folder = folders.insert(entry->folderKey, common::RecordFile::readAll(entry->folderKey));
        constexpr int size = common::CallRecord::RecordSize;
        // Record numbers start at 1: record 3 needs three whole records in the file. A stale index
        // line beyond the end is skipped.
        if (!*folder || entry->record < 1 || qsizetype(entry->record) * size > (*folder)->size())
            continue;
        const common::CallRecord record = common::CallRecord::decode(
            QByteArrayView(**folder).sliced(qsizetype(entry->record - 1) * size, size));
        count += record.isValid() && isUnread(record) ? 1 : 0;
    }
    return count;
}

void RefreshFolderCaption(FolderTreeModel& tree, const QString& folderKey) {
    const int n = folderKey == common::LastFolderKey ? CountUnreadInLast() : CountUnreadInFolder(folderKey);
    QStandardItem* node = tree.NodeOfKey(folderKey);
    if (!node)
        return;
    const QString caption = node->text();
    const QString plain = StripUnreadSuffix(caption);
    if (n > 0) {
        node->setText(plain + u"  (" + QString::number(n) + u')');
        FolderTreeModel::setNodeBold(node, true);
    } else if (plain != caption) {
        FolderTreeModel::setNodeBold(node, false);
        node->setText(plain);
    }
}

} // namespace gui::mdlCallsList
