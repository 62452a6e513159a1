/*
 * Holds the single shared line state, starting as on, not automatic.
 */
#include "mdlModemState.h"

namespace gui::mdlModemState {

QString sTimeOn;
QString sTimeOff;
bool bAutoMode = false;
int nLineMode = 0;

} // namespace gui::mdlModemState
