#include "frmContact.h"

namespace gui {

frmContact::frmContact(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmContact"));
}

} // namespace gui
