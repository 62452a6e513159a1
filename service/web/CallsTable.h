#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include "FileStamp.h"

namespace svc {

// The calls page's table rows, kept between requests. Building them reads and decodes the recent-calls
// index (its first lines, as many as the recent-calls cap allows), every record file it names and the
// contact book; while none of those files changed (a stat of each tells) and the cap is the same, the
// rows last built are sent again.
class CallsTable final {
public:
    struct Rows {
        // The rows' markup in UTF-8.
        QByteArray utf8;
        // The index's lines as read, the ones dropped included.
        qsizetype linesRead = 0;
        // Lines were dropped: the index was written again.
        bool pruned = false;
        // The record files the rows come from, each once, in the order the index first names them.
        QStringList folderKeys;
    };
    using Build = std::function<Rows()>;

    // The rows for the store as it is now, from the index's first maxLines lines: the ones kept when
    // their files are as they were, else what build gives (which reads the store as it stands and
    // prunes the index).
    const Rows& rows(int maxLines, const Build& build);
    // The rows last given are kept for the next request.
    bool isKept() const { return m_kept; }

private:
    Rows m_rows;
    bool m_kept = false;
    // What the kept rows were built from: the files (paths as mapped then), the text code page and the
    // lines read.
    QList<FileStamp> m_stamps;
    QByteArray m_codePage;
    int m_maxLines = 0;
    // The program folder then, and the files' names below it as the store names them and as spelled.
    QString m_root;
    QStringList m_names;
    QStringList m_spelledNames;
};

} // namespace svc
