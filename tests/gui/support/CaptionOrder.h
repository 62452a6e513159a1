#pragma once

#include <QCheckBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "TextOrder.h"

namespace textorder {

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
