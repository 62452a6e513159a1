#include "CallsTable.h"

#include <optional>

#include "AppPaths.h"
#include "CodePage.h"
#include "ContactBook.h"
#include "FolderKey.h"

namespace svc {
namespace {

// The files rows are made from: the index, the contact book and the record files, mapped as now.
QStringList sourcePaths(const QStringList& folderKeys) {
    QStringList paths{common::programPath(common::LastIndexFile.toString()), common::ContactBook::path()};
    for (const QString& key : folderKeys)
        paths.append(common::dataFilePath(key));
    return paths;
}

std::optional<QList<FileStamp>> settledStamps(const QStringList& paths, qint64 sinceNs) {
    QList<FileStamp> stamps;
    for (const QString& path : paths) {
        std::optional<FileStamp> stamp = FileStamp::settled(path, sinceNs);
        if (!stamp)
            return std::nullopt;
        stamps.append(std::move(*stamp));
    }
    return stamps;
}

bool unchanged(const QList<FileStamp>& stamps, const QStringList& paths) {
    if (stamps.size() != paths.size())
        return false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (FileStamp::of(paths.at(i)) != stamps.at(i))
            return false;
    }
    return true;
}

} // namespace

const CallsTable::Rows& CallsTable::rows(const Build& build) {
    const QByteArray codePage = common::codePageName();
    if (m_kept && codePage == m_codePage && unchanged(m_stamps, sourcePaths(m_rows.folderKeys)))
        return m_rows;

    // The files are stamped around the build (the record files the last rows came from: a store seldom
    // changes which). Equal settled stamps on both sides mean the build read them as they were then and
    // as they stay until a stamp changes.
    m_kept = false;
    const qint64 since = FileStamp::coarseNowNs();
    const QStringList paths = sourcePaths(m_rows.folderKeys);
    const std::optional<QList<FileStamp>> before = settledStamps(paths, since);
    m_rows = build();
    if (before && !m_rows.pruned && sourcePaths(m_rows.folderKeys) == paths &&
        settledStamps(paths, since) == before) {
        m_kept = true;
        m_stamps = *before;
        m_codePage = codePage;
    }
    return m_rows;
}

} // namespace svc
