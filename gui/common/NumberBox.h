#pragma once

#include <initializer_list>

#include <QtGlobal>

class QLineEdit;

namespace gui {

class cTextBoxXP;

// The largest number the programs take from a setting they read as a whole number: 32 bits, read with
// an overflow check (a larger one is journalled and replaced by a default).
inline constexpr qint64 LargestWholeNumber = 2147483647;
// The largest count of minutes a recording may be limited to: the line service counts the seconds
// of a recording in 32 bits.
inline constexpr qint64 LargestMinutes = LargestWholeNumber / 60;

// A digits-only box whose text a program reads as a number takes only a number from 0 to largest,
// typed or pasted; input that would leave that range is refused, and a balloon on the box (through
// the window's text-box object) names the largest. The key filter's own balloon still answers a
// typed key that is no digit.
void LimitNumber(QLineEdit* box, qint64 largest, cTextBoxXP& balloon);

// The first of the boxes whose text is past its limit (a value stored before the limit came, or
// written by another program); nullptr when every one is within it.
QLineEdit* NumberPastLimit(std::initializer_list<QLineEdit*> boxes);
// Tells the owner so: the box's tab to the front, the focus and the selection in the box, and the
// message that names its largest number.
void RefuseNumber(QLineEdit* box);

} // namespace gui
