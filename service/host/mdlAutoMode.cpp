#include "mdlAutoMode.h"

namespace svc::mdlAutoMode {

QString sTimeOn;
QString sTimeOff;
int nLineMode = 0;
bool bAutoMode = false;

} // namespace svc::mdlAutoMode
