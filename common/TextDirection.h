#pragma once

#include <algorithm>

#include <QList>
#include <QString>
#include <QStringView>

#include "OutsideText.h"

namespace common {

// A text from outside (a caller's name or number) as a run of its own writing direction, taken from
// its first letter: whatever it holds cannot turn the text shown beside it around.
inline QString isolated(QStringView text) {
    return u'\u2068' + text.toString() + u'\u2069';
}

// The same only where it is needed: when the text holds something that reads the other way than the
// text around it (a right-to-left letter in left-to-right text; a left-to-right letter or a number in
// right-to-left text), or marks and overrides of direction that could leak out of it. Left to right, an
// English name needs no marks, and a screen reader then gets none.
inline QString isolatedWhereNeeded(QStringView text, bool rightToLeft) {
    const QList<uint> characters = text.toUcs4();
    const bool needed = std::any_of(characters.begin(), characters.end(), [rightToLeft](uint c) {
        if (c <= 0xffff && isDirectionControl(QChar(char16_t(c))))
            return true;
        switch (QChar::direction(char32_t(c))) {
        case QChar::DirAN:
            return true;
        case QChar::DirR:
        case QChar::DirAL:
            return !rightToLeft;
        case QChar::DirL:
        case QChar::DirEN:
            return rightToLeft;
        default:
            return false;
        }
    });
    return needed ? isolated(text) : text.toString();
}

} // namespace common
