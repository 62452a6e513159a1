#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace common {

// One line of the recent-calls index \Data\Last: "<record number>:<FolderKey>".
struct LastEntry {
    int record = 0;
    QString folderKey;

    // Split at the first ':'. nullopt when there is no ':' or the text before it is not a plain
    // decimal number (no sign, no blanks). A trailing CR or LF is ignored.
    static std::optional<LastEntry> parse(QStringView line);
    QString format() const;

    friend bool operator==(const LastEntry&, const LastEntry&) = default;
};

// The index file's lines: each ended by CR LF in the text code page. A last line without its CR LF
// is still a line; a lone LF also ends a line.
QStringList splitIndexLines(QByteArrayView fileBytes);
QByteArray joinIndexLines(const QStringList& lines);

} // namespace common
