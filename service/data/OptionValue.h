#pragma once

#include <optional>

#include <QString>
#include <QVariant>

// How a stored setting or a contact field becomes a Boolean, a number or a text, with the errors
// the line controller journals when it does not convert.
namespace svc::option {

struct Error {
    QString description;
    long number = 0;
};

inline constexpr long TypeMismatch = 13;
inline constexpr long Overflow = 6;

// The outcome of one conversion: a value, or the error it raised.
template <typename T> struct Result {
    T value{};
    std::optional<Error> error;
};

// A missing value (an invalid variant) gives false, 0 or empty without error. A stored text must
// be a number (or True/False for a Boolean); an empty text, a word or a number out of range is an error.
Result<bool> toBool(const QVariant& stored);
Result<qint16> toInt16(const QVariant& stored);
Result<qint32> toInt32(const QVariant& stored);
Result<double> toDouble(const QVariant& stored);
QString toText(const QVariant& stored);

// A number in the invariant decimal form (blanks around it allowed), nullopt when it is none.
std::optional<double> parseNumber(const QString& text);

} // namespace svc::option
