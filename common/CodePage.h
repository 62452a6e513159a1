#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace common {

// Texts that files and channels keep in the "ANSI" code page: UTF-8 unless VELLUMOR_CODEPAGE names
// another iconv code page (for stores made elsewhere).

// The code page as the environment names it, read once for a run of texts (the fields of the records
// of one read) rather than for each text.
class AnsiCodePage {
public:
    AnsiCodePage();

    QString fromAnsi(QByteArrayView bytes) const;
    // As readField below.
    std::optional<QString> readField(QByteArrayView bytes) const;

private:
    QByteArray m_name; // empty: UTF-8
};

QByteArray toAnsi(QStringView text);
// The same from the text's UTF-8 bytes.
QByteArray utf8ToAnsi(QByteArray utf8);
QString fromAnsi(QByteArrayView bytes);
// The code page's name as the charset of a text sent out ("UTF-8" by default).
QByteArray codePageName();

// The text cut on a character boundary so that its bytes in the code page are at most width.
QString cutToBytes(QStringView text, int width);

// A fixed-width field: the text's bytes cut on a character boundary to at most width, blank-padded.
QByteArray fitField(QStringView text, int width);

// Reads a fixed-width field back: cut at its first NUL, blanks (only blanks: a note keeps its line
// breaks) trimmed from both ends. Empty when the field starts with NUL or has no bytes: never written.
std::optional<QString> readField(QByteArrayView bytes);

} // namespace common
