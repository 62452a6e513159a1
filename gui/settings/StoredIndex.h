#pragma once

#include <QComboBox>
#include <QString>

namespace gui {

// A list index as the settings store it: nothing reads as 0; a number outside the list, or no number,
// leaves the list as it was.
inline void setStoredIndex(QComboBox* list, const QString& stored) {
    bool ok = stored.isEmpty();
    const int index = ok ? 0 : stored.toInt(&ok);
    if (ok && index >= 0 && index < list->count())
        list->setCurrentIndex(index);
}

} // namespace gui
