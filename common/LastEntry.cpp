/*
 * Turns the index bytes into decoded lines and back, and separately one such line into a record
 * number and folder key and back.
 */
#include "LastEntry.h"

#include "CodePage.h"

namespace common {

std::optional<LastEntry> LastEntry::parse(QStringView line) {
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    const qsizetype colon = line.indexOf(u':');
    // A missing colon gives -1 and an empty number 0, so one test refuses both.
    if (colon <= 0 || colon > 9) // at most nine digits: always fits an int
        return std::nullopt;
    const QStringView number = line.first(colon);
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Later colons stay in the key: "12:a:b" gives record 12 and key "a:b".
    return LastEntry{number.toInt(), line.sliced(colon + 1).toString()};
}

QString LastEntry::format() const {
    return QString::number(record) + u':' + folderKey;
}

QStringList splitIndexLines(QByteArrayView fileBytes) {
    QStringList lines;
    qsizetype start = 0;
    while (start < fileBytes.size()) {
        qsizetype end = fileBytes.indexOf('\n', start);
        // Taken before end is adjusted: with no LF left, end + 1 would be 0 and the loop would
        // start over.
        const qsizetype next = end < 0 ? fileBytes.size() : end + 1;
        if (end < 0)
            end = fileBytes.size();
        QByteArrayView line = fileBytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(fromAnsi(line));
        start = next;
    }
    return lines;
}

QByteArray joinIndexLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toAnsi(line) + "\r\n";
    return bytes;
}

} // namespace common
