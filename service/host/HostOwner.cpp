#include "HostOwner.h"

#include "HostAdapters.h"
#include "frmHTTP.h"

namespace svc {

HostParts makeHostParts() {

    // Each layer plugs its part in here as it joins the program: loadSpeech (frmTTS), loadWeb (frmHTTP),
    // makeTelephony (Tapi1), loadLine (frmLine), makeSoundDevices (Wave1).
    HostParts parts;
    addLineServiceParts(parts);
    addWebParts(parts);
    return parts;
}

} // namespace svc
