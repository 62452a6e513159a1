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

// The text as received, every control character a blank: nothing of it can end a line, a field or a
// record early.
QString cleanReceived(QStringView text);

// How one character is written on a journal line: the escape that stands for it, or an empty text when
// it stands as itself. Backslash, CR, LF and TAB are \\ \r \n \t; other control characters \xHH; the line
// and paragraph separators and the direction controls \uHHHH, so a line stays one line and reads in the
// order it was written.
QString journalEscape(QChar c);
// The text with each character written as journalEscape says.
QString journalEscaped(QStringView text);

} // namespace common
