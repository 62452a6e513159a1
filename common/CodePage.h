#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// Texts that files and channels keep in the "ANSI" code page: UTF-8 unless VELLUMOR_CODEPAGE names
// another iconv code page (for stores made elsewhere).
QByteArray toAnsi(QStringView text);
QString fromAnsi(QByteArrayView bytes);

// A fixed-width field: the text's bytes cut on a character boundary to at most width, blank-padded.
QByteArray fitField(QStringView text, int width);

} // namespace common
