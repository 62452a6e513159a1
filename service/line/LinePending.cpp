// Where a call would go on to the serial port's hand-over. It is not in this build: the place
// journals that and ends what it cannot carry on.
#include "frmLine.h"

using namespace Qt::StringLiterals;

namespace svc {

void frmLine::GetTapiFromComm() {
    journal(u"Caller identification by the serial port is not available"_s, 0, u"GetTapiFromComm"_s);
}

} // namespace svc
