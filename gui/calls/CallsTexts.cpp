#include "CallsTexts.h"

namespace gui {

// FIXME: texts 19 and 161 of the language table once the desktop's common services are in.
QString itemCountText(int rows) {
    return QString::number(rows) + u' ';
}

QString searchCountText(int count) {
    return QString::number(count);
}

} // namespace gui
