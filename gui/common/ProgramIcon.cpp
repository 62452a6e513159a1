/*
 * Loads the program's icon from an SVG in its resources.
 */
#include "ProgramIcon.h"

namespace gui {

QIcon programIcon() {
    return QIcon(QStringLiteral(":/icons/vellumor.svg"));
}

} // namespace gui
