#pragma once

#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The texts (title and message) of the information balloons on screen over a window's boxes; those a
// newer balloon replaced go later.
inline QStringList shownBalloonTexts(const QWidget& window) {
    QStringList texts;
    for (const auto* balloon : window.findChildren<QFrame*>(QStringLiteral("balloonTip")))
        if (balloon->isVisible())
            for (const QLabel* label : balloon->findChildren<QLabel*>())
                texts << label->text();
    return texts;
}
