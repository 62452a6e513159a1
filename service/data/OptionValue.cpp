/*
 * Converts loosely typed stored values into Booleans, whole numbers, doubles and texts. The
 * numeric conversions go through storedNumber, which passes texts on to parseNumber; toWhole then
 * adds rounding and a range check for the integer types. Failures come back in Result::error with
 * value left at its default, so callers must look at error before they trust a 0 or false.
 */
#include "OptionValue.h"

#include <cmath>
#include <limits>

#include <QByteArray>

#include "CodePage.h"

namespace svc::option {
namespace {

Error mismatch() {
    return {QStringLiteral("Type mismatch"), TypeMismatch};
}

Error overflow() {
    return {QStringLiteral("Overflow"), Overflow};
}

// The stored value as a number: a DWORD as it is, a text parsed; nullopt for anything else.
std::optional<double> storedNumber(const QVariant& stored) {
    // An unsigned DWORD keeps its full size: 4294967295 stays that number rather than -1, and so
    // overflows in toInt32.
    if (stored.typeId() == QMetaType::Int || stored.typeId() == QMetaType::UInt ||
        stored.typeId() == QMetaType::LongLong)
        return stored.toDouble();
    if (stored.typeId() == QMetaType::QString)
        return parseNumber(stored.toString());
    return std::nullopt;
}

// Whole numbers round half to even, as the settings always did.
template <typename T> Result<T> toWhole(const QVariant& stored) {
    Result<T> result;
    if (!stored.isValid())
        return result;
    const std::optional<double> number = storedNumber(stored);
    if (!number) {
        result.error = mismatch();
        return result;
    }
    // nearbyint follows the current rounding mode, by default to the nearest even number on a tie:
    // 2.5 gives 2 and 3.5 gives 4. The range is checked after rounding, so for qint16 32767.4
    // passes as 32767 and 32767.5 overflows as 32768. The check must precede the cast, since
    // converting an out-of-range double to an integer is undefined.
    const double rounded = std::nearbyint(*number);
    if (rounded < double(std::numeric_limits<T>::min()) || rounded > double(std::numeric_limits<T>::max())) {
        result.error = overflow();
        return result;
    }
    result.value = T(rounded);
    return result;
}

} // namespace

std::optional<double> parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        // Only a plain decimal: no "inf", "nan" or hexadecimal through the back door.
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
            return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Result<bool> toBool(const QVariant& stored) {
    Result<bool> result;
    if (!stored.isValid())
        return result;
    // The words are tried before the number, because storedNumber would refuse them. Other text
    // falls through: "0.4" is true here, as nothing is rounded, and an empty text is a mismatch.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        if (text.compare(u"True", Qt::CaseInsensitive) == 0) {
            result.value = true;
            return result;
        }
        if (text.compare(u"False", Qt::CaseInsensitive) == 0)
            return result;
    }
    const std::optional<double> number = storedNumber(stored);
    if (!number)
        result.error = mismatch();
    else
        result.value = *number != 0;
    return result;
}

Result<qint16> toInt16(const QVariant& stored) {
    return toWhole<qint16>(stored);
}

Result<qint32> toInt32(const QVariant& stored) {
    return toWhole<qint32>(stored);
}

Result<double> toDouble(const QVariant& stored) {
    Result<double> result;
    if (!stored.isValid())
        return result;
    const std::optional<double> number = storedNumber(stored);
    if (!number)
        result.error = mismatch();
    else
        result.value = *number;
    return result;
}

QString toText(const QVariant& stored) {
    if (!stored.isValid())
        return {};
    if (stored.typeId() == QMetaType::QByteArray)
        return common::fromAnsi(stored.toByteArray());
    return stored.toString();
}

} // namespace svc::option
