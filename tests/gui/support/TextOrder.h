#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

// Where the characters of a text are drawn in a line read in the given direction: a check that what
// is shown keeps the order it means ("4:00:00 PM", not "PM 4:00:00"), whatever marks it holds.
namespace textorder {

// The left edge of the character at `position` when the text is laid out in one line.
inline qreal xOf(const QString& text, Qt::LayoutDirection direction, qsizetype position) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    return line.cursorToX(int(position));
}

// True when `first` is drawn left of `second` (both found in the text).
inline bool leftOf(const QString& text, Qt::LayoutDirection direction, const QString& first,
                   const QString& second) {
    const qsizetype a = text.indexOf(first);
    const qsizetype b = text.indexOf(second);
    return a >= 0 && b >= 0 && xOf(text, direction, a) < xOf(text, direction, b);
}

} // namespace textorder
