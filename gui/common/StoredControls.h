#pragma once

#include <optional>

#include <QAbstractButton>
#include <QComboBox>
#include <QString>

#include "RegistryRoutines.h"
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

// A greeting or sound picker deleted the file deleted. A stored choice that named it (file names match
// without regard to case) takes the list's new choice at once, for the file is gone whatever OK or
// Cancel comes next; any other stored choice waits for the window's OK.
inline void followDeletedChoice(const QString& key, const QString& name, const QComboBox* list,
                                const QString& deleted) {
    RegistryRoutines settings(key);
    if (settings.GetRegistryValue(name).toString().compare(deleted, Qt::CaseInsensitive) == 0)
        settings.SetRegistryValue(name, list->currentText());
}

} // namespace gui
