// Where a call would go on to remote access by telephone or to the serial port's hand-over. Neither
// is in this build: each place journals that and ends what it cannot carry on.
#include "frmLine.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

const QString RemoteAccessMissing = u"Remote access by telephone is not available"_s;

} // namespace

void frmLine::RemoteMenuStep() {
    bRCMenuActive = false;
    journal(RemoteAccessMissing, 0, u"RemoteMenuStep"_s);
    // A caller let in has nothing to hear: hang up rather than hold the line in silence.
    DropCall();
}

void frmLine::remoteMenuDigit(const QString& digit) {
    journal(RemoteAccessMissing, 0, u"RemoteMenuDigit("_s + digit + u')');
}

void frmLine::accessCodeDigit(const QString& digit) {
    // The code is never checked, so the keyed digits are not kept; only its end is noted.
    if (digit == RemoteAccess.cmbConfirmDigit)
        journal(RemoteAccessMissing, 0, u"AccessCode"_s);
}

void frmLine::GetTapiFromComm() {
    journal(u"Caller identification by the serial port is not available"_s, 0, u"GetTapiFromComm"_s);
}

} // namespace svc
