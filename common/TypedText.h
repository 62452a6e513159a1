#pragma once

#include <QString>

namespace common {

// Text a person typed or pasted into a box, as the programs take it: each control character (NUL,
// TAB, ESC and the other C0 and C1 codes, DEL) becomes a blank, so that no record cuts the text short
// and no channel splits it. A box of several lines keeps its line breaks (CR and LF).
QString cleanTyped(QStringView text, bool severalLines = false);

} // namespace common
