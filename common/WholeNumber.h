#pragma once

#include <optional>

#include <QString>

namespace common {

// A text read as a whole number the way the programs' settings and commands are read: blanks around it
// allowed, a fraction rounded to the nearest whole number with halves to the even neighbour.
// nullopt when the text is not a number or the rounded number does not fit the width.
std::optional<qint32> wholeNumber(const QString& text);
std::optional<qint16> shortWholeNumber(const QString& text);

} // namespace common
