/*
 * Reads text as a double, rounds it and converts it to 32 or 16 bits once the range is checked.
 */
#include "WholeNumber.h"

#include <cmath>
#include <limits>

namespace common {

namespace {

template <typename Int> std::optional<Int> roundedNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // The default rounding mode sends halves to the even neighbour.
    const double rounded = std::nearbyint(value);
    // The rounded value is what counts: for qint16, "32767.4" gives 32767, while "32767.5" rounds
    // to 32768 and is refused.
    if (rounded < std::numeric_limits<Int>::min() || rounded > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(rounded);
}

} // namespace

std::optional<qint32> wholeNumber(const QString& text) {
    return roundedNumber<qint32>(text);
}

std::optional<qint16> shortWholeNumber(const QString& text) {
    return roundedNumber<qint16>(text);
}

} // namespace common
