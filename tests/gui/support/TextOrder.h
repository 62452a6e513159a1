#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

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

// The check boxes of a window whose caption ends in a colon, and those of them whose colon is not
// drawn just after the caption's last letter, in each box's direction (right to left, ":Limit a
// message to minutes" instead of "Limit a message to minutes:").
struct ColonCaptions {
    int count = 0;
    QStringList misplaced; // object names
};

inline ColonCaptions colonCaptions(const QWidget& window) {
    ColonCaptions found;
    for (const QCheckBox* box : window.findChildren<QCheckBox*>()) {
        QString text = box->text();
        text.remove(u'&');
        qsizetype colon = text.size() - 1;
        while (colon >= 0 && text.at(colon).category() == QChar::Other_Format)
            --colon;
        if (colon < 1 || text.at(colon) != u':')
            continue;
        ++found.count;
        qsizetype letter = colon - 1;
        while (letter > 0 && !text.at(letter).isLetterOrNumber())
            --letter;
        if (xOf(text, box->layoutDirection(), letter) >= xOf(text, box->layoutDirection(), colon))
            found.misplaced << box->objectName();
    }
    return found;
}

} // namespace textorder
