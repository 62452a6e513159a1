/*
 * Builds an empty dialog identified only by its object name.
 */
#include "frmEvents.h"

namespace gui {

frmEvents::frmEvents(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEvents"));
}

} // namespace gui
