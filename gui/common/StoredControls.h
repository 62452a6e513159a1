#pragma once

#include <optional>

#include <QAbstractButton>
#include <QComboBox>
#include <QString>

#include "WholeNumber.h"

namespace gui {

// A check box as the settings store it: "1" ticked, "0" not.
inline QString checkText(const QAbstractButton* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A stored check box: 1 ticks it, any other number or nothing clears it, and what is no number
// leaves it as it is.
inline void setCheck(QAbstractButton* box, const QString& stored) {
    if (stored.isEmpty()) {
        box->setChecked(false);
        return;
    }
    if (const std::optional<qint32> value = common::wholeNumber(stored))
        box->setChecked(*value == 1);
}

// A list index as the settings store it: nothing reads as 0; a number outside the list, or no number,
// leaves the list as it was.
inline void setStoredIndex(QComboBox* list, const QString& stored) {
    bool ok = stored.isEmpty();
    const int index = ok ? 0 : stored.toInt(&ok);
    if (ok && index >= 0 && index < list->count())
        list->setCurrentIndex(index);
}

} // namespace gui
