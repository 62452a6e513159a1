#pragma once

#include <QString>
#include <QStringView>

namespace common {

// A text from outside (a caller's name or number) as a run of its own writing direction, taken from
// its first letter: whatever it holds cannot turn the text shown beside it around.
inline QString isolated(QStringView text) {
    return u'\u2068' + text.toString() + u'\u2069';
}

} // namespace common
