#include "HostAdapters.h"

#include "frmLine.h"
#include "frmMain.h"
#include "frmTTS.h"

namespace svc {

void addLineServiceParts(HostParts& parts) {
    // Lives as long as the parts (the main form's): the line controller goes before it.
    auto tapi = std::make_shared<std::shared_ptr<EzTapi::Tapi>>();
    const auto shared = [tapi] {
        if (!*tapi)
            *tapi = std::make_shared<EzTapi::Tapi>();
        return *tapi;
    };

    parts.loadSpeech = [] { return std::make_unique<frmTTS>(); };
    parts.makeTelephony = [shared] { return std::make_unique<TapiTelephony>(shared()); };
    parts.loadLine = [shared](frmMain& main) -> std::unique_ptr<LineForm> {
        auto line = std::make_unique<frmLine>(*shared(), main.speechForm());
        line->Load();
        return line;
    };
    parts.makeSoundDevices = [] { return std::make_unique<WaveSoundDevices>(); };
}

} // namespace svc
