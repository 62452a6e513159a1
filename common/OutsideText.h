#pragma once

#include <QString>
#include <QStringView>

// Text that comes from outside the programs (a line, a serial port, another program's output) on its
// way in, and on its way into a journal line.
namespace common {

// C0 controls, DEL and the C1 controls (U+0080-U+009F).
bool isControlCharacter(QChar c);
// The characters that only steer the writing direction of what surrounds them: the direction marks,
// embeddings, overrides and isolates.
bool isDirectionControl(QChar c);
// The line and paragraph separators (U+2028, U+2029): line ends of their own.
bool isLineSeparator(char32_t c);
// The format characters (zero-width space and joiners, byte order mark, soft hyphen, the direction
// controls, tags, ...): nothing of them shows, yet they change how text around them is read or matched.
bool isFormatCharacter(char32_t c);
// A character that shows nothing: blanks, format characters, controls, and the other marks and fillers
// Unicode lets a reader ignore.
bool isInvisible(char32_t c);
// True when nothing of the text can be seen: empty, or only invisible characters.
bool showsNothing(QStringView text);

// The text as received, every control character and line separator a blank and every format character
// gone: nothing of it can end a line, a field or a record early, and nothing unseen is kept in it.
QString cleanReceived(QStringView text);

// How one character is written on a journal line: the escape that stands for it, or an empty text when
// it stands as itself. Backslash, CR, LF and TAB are \\ \r \n \t; other control characters \xHH; the line
// and paragraph separators and the format characters \uHHHH, so a line stays one line and reads in the
// order it was written.
QString journalEscape(QChar c);
// The text with each character written as journalEscape says (a format character beyond 16 bits as
// \UHHHHHHHH).
QString journalEscaped(QStringView text);
// The same, a backslash left as it stands: for a text that may carry escapes of its own already (a
// shared layer's line with what a device sent), which must not be doubled.
QString journalLineSafe(QStringView text);

} // namespace common
