#include "frmProperties.h"

namespace gui {

frmProperties::frmProperties(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProperties"));
}

} // namespace gui
