// The serial-port caller-ID path's entry points as the line opening and closing use them.
#include "frmLine.h"

#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {

void frmLine::InitVals() {
    sCallerName = u"UNKNOWN"_s;
    sCallerNumber = u"UNKNOWN"_s;
    bCallerIdReported = false;
    bIncomingReported = false;
    lIdleTicks = 0;
    lNumOfRing = 0;
}

void frmLine::CommConnect(int lPort, const QString& sCommand) {
    Q_UNUSED(sCommand);
    // This build has no serial-port reader: the port stays closed and the line reports it so.
    m_commPortOpen = false;
    journal(u"Caller identification by the serial port is not available (COM "_s + QString::number(lPort) +
                u')',
            0, u"CommConnect"_s);
}

void frmLine::CommDisconnect() {
    m_commPortOpen = false;
}

} // namespace svc
