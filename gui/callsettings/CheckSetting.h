#pragma once

#include <QCheckBox>
#include <QString>

#include "RegistryRoutines.h"

// A check box as the settings store it: "1" ticked, "0" not.
namespace gui::CheckSetting {

inline QString text(const QCheckBox& box) {
    return box.isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// "1" ticks the box, any other number clears it, and what is no number leaves it as it is.
inline void read(const RegistryRoutines& settings, const QString& name, QCheckBox& box) {
    bool number = false;
    const int value = settings.GetRegistryValue(name).toString().trimmed().toInt(&number);
    if (number)
        box.setChecked(value == 1);
}

} // namespace gui::CheckSetting
