#pragma once

#include <QByteArray>
#include <QString>

// The simulated line's text protocol: one UTF-8 line per command or event, and the escapes that carry
// control characters inside caller-ID and speech texts: \\ \t \r \n and \xHH (one byte).
namespace EzTapi::LineText {

// Decodes the escapes into raw bytes. An unknown or cut escape is kept as written.
QByteArray decodeEscapes(QByteArrayView text);

// Escapes a text so that it fits on one protocol line: backslash, TAB, CR, LF and every other
// control character below 0x20 (as \xHH).
QString encodeEscapes(QStringView text);

} // namespace EzTapi::LineText
