#pragma once

#include <optional>

#include <QString>

// The fields of the line service's reports as the service manager reads them.
namespace gui::ReportFields {

// "True" or "False" (any letter case), or a number (0 is false); nothing for any other text.
std::optional<bool> flag(const QString& text);

// A whole number; nothing when the text is not one.
std::optional<int> number(const QString& text);

} // namespace gui::ReportFields
