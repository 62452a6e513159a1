#include "CallsTable.h"

#include <optional>

#include "AppPaths.h"
#include "CodePage.h"
#include "ContactBook.h"
#include "FolderKey.h"

namespace svc {
namespace {

// The files rows are made from, as the store below root names them: the index, the contact book and
// the record files.
QStringList sourceNames(const QString& root, const QStringList& folderKeys) {
    QStringList names{root + common::LastIndexFile, root + common::ContactBook::File};
    for (const QString& key : folderKeys)
        names.append(root + key + common::DataFileName);
    return names;
}

QStringList spelled(QStringList names) {
    for (QString& name : names)
        name = common::spelledPath(name);
    return names;
}

QStringList mapped(QStringList names) {
    for (QString& name : names)
        name = common::mapPath(name);
    return names;
}

// The stamp of the file a name maps to now, given the name as spelled. A file found as spelled is
// what mapping gives, so a kept store costs a stat a file.
FileStamp stampOf(const QString& name, const QString& spelledName) {
    FileStamp stamp = FileStamp::of(spelledName);
    return stamp.exists ? stamp : FileStamp::of(common::mapPath(name));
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

bool unchanged(const QList<FileStamp>& stamps, const QStringList& names, const QStringList& spelledNames) {
    if (stamps.size() != names.size())
        return false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (stampOf(names.at(i), spelledNames.at(i)) != stamps.at(i))
            return false;
    }
    return true;
}

} // namespace

const CallsTable::Rows& CallsTable::rows(int maxLines, const Build& build) {
    const QByteArray codePage = common::codePageName();
    // The names depend on the program folder only: they are made once for the rows kept.
    const QString root = common::appPath();
    if (m_kept && codePage == m_codePage && maxLines == m_maxLines && root == m_root &&
        unchanged(m_stamps, m_names, m_spelledNames))
        return m_rows;

    // The files are stamped around the build (the record files the last rows came from: a store seldom
    // changes which). Equal settled stamps on both sides mean the build read them as they were then and
    // as they stay until a stamp changes.
    m_kept = false;
    const qint64 since = FileStamp::coarseNowNs();
    const QStringList paths = mapped(sourceNames(root, m_rows.folderKeys));
    const std::optional<QList<FileStamp>> before = settledStamps(paths, since);
    m_rows = build();
    const QStringList names = sourceNames(root, m_rows.folderKeys);
    if (before && !m_rows.pruned && mapped(names) == paths &&
        settledStamps(paths, since) == before) {
        m_kept = true;
        m_stamps = *before;
        m_codePage = codePage;
        m_maxLines = maxLines;
        m_root = root;
        m_names = names;
        m_spelledNames = spelled(names);
    }
    return m_rows;
}

} // namespace svc
