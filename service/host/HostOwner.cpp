#include "HostOwner.h"

#include "HostAdapters.h"
#include "SpeechEngine.h"
#include "frmHTTP.h"

namespace svc {

HostParts makeHostParts() {
    // The service speaks rarely, if ever: espeak-ng and its audio libraries stay out of its memory until
    // it does, and another program lists the voices it publishes.
    speech::SpeechEngine::listVoicesApart();
    // Each layer plugs its part in here as it joins the program: loadSpeech (frmTTS), loadWeb (frmHTTP),
    // makeTelephony (Tapi1), loadLine (frmLine), makeSoundDevices (Wave1).
    HostParts parts;
    addLineServiceParts(parts);
    addWebParts(parts);
    return parts;
}

} // namespace svc
