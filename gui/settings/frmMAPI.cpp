/*
 * Builds a bare QObject identified only by its object name.
 */
#include "frmMAPI.h"

namespace gui {

frmMAPI::frmMAPI(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("frmMAPI"));
}

} // namespace gui
