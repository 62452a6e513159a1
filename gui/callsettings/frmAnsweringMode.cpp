#include "frmAnsweringMode.h"

namespace gui {

frmAnsweringMode::frmAnsweringMode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAnsweringMode"));
}

} // namespace gui
