#include "ContactModes.h"

#include <array>

namespace gui {

namespace {

// "Default": the first call text is the response of an answered call, so the modes have a line of
// their own.
constexpr int DefaultModeText = 957;

// The leading digits as a number, 0 when there are none.
int leadingNumber(const QString& text) {
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return text.first(digits).toInt();
}

} // namespace

int contactModeText(ContactMode mode, const QString& value) {
    // "Drop" and "Do nothing" read differently for answering than for events and actions.
    static constexpr std::array<int, 4> AnswerTexts = {DefaultModeText, 674, 5, 6};
    static constexpr std::array<int, 3> GroupTexts = {DefaultModeText, 675, 6};
    const QString trimmed = value.trimmed();
    if (mode == ContactMode::Answer) {
        const int number = leadingNumber(trimmed);
        return number >= 1 && number <= int(AnswerTexts.size()) ? AnswerTexts[std::size_t(number - 1)] : 0;
    }
    for (std::size_t i = 0; i < GroupTexts.size(); ++i)
        if (trimmed == QString::number(i + 1))
            return GroupTexts[i];
    return 0;
}

} // namespace gui
