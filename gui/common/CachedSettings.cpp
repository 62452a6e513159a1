// The settings the desktop program keeps in memory: the general options, read at the main window's load
// and again after the Properties' OK stored them; the Events settings, read at the load, after the
// Events' OK and, for an incoming call's, at the end of every call.
#include <array>
#include <span>

#include "RegistryRoutines.h"
#include "mdlFunctions.h"

using namespace Qt::StringLiterals;

namespace gui::mdlFunctions {

namespace {

// A cached setting: a Boolean (any number but 0) or a whole number. A missing, empty or unreadable
// value leaves the global as it was.
struct CachedSetting {
    const char16_t* subkey;
    const char16_t* name;
    bool* flag;
    qint32* number;
};

const std::array<CachedSetting, 3> General = {{
    {u"Properties\\TabGeneral", u"chkMarkAsReadInPlay", &bMarkAsReadInPlay, nullptr},
    {u"Properties\\TabGeneral", u"chkMoveNextMessageInPlay", &bMoveNextMessageInPlay, nullptr},
    {u"Properties\\TabGeneral", u"chkDelFromDiaryWhenDelLast", &bDelFromDiaryWhenDelLast, nullptr},
}};

// The incoming call's four come first: the end of a call reads only them.
constexpr std::size_t IncomingCallCount = 4;
const std::array<CachedSetting, 12> Events = {{
    {u"Events\\TabInCommingCall", u"chkICViewCD", &bICViewCD, nullptr},
    {u"Events\\TabInCommingCall", u"cmbCallDisplayStyleIncomming", nullptr, &lCallDisplayStyleIncomming},
    {u"Events\\TabInCommingCall", u"chkViewLineControl_IC", &bViewLineControl_IC, nullptr},
    {u"Events\\TabInCommingCall", u"chkWhenCallerID", &bWhenCallerID, nullptr},
    {u"Events\\TabDisconnectCall", u"chkDCViewCD", &bDCViewCD, nullptr},
    {u"Events\\TabDisconnectCall", u"cmbCallDisplayStyleDiconnect", nullptr, &lCallDisplayStyleDiconnect},
    {u"Events\\TabDisconnectCall", u"chkOnlyIfGotMessage", &bOnlyIfGotMessage, nullptr},
    {u"Events\\TabDisconnectCall", u"chkOpenApplication_DC", &bOpenApplication_DC, nullptr},
    {u"Events\\Advanced", u"sldAnimateVal", nullptr, &lAnimateVal},
    {u"Events\\Advanced", u"chkAnimate", &bAnimate, nullptr},
    {u"Events\\Advanced", u"chkClosePersonalAfrter", &bClosePersonalAfter, nullptr},
    {u"Events\\Advanced", u"txtCLosePersonalAfter", nullptr, &lClosePersonalAfter},
}};

void Read(std::span<const CachedSetting> table) {
    RegistryRoutines settings;
    for (const CachedSetting& cached : table) {
        settings.Subkey = QString::fromUtf16(cached.subkey);
        bool ok = false;
        const int value = settings.GetRegistryValue(QString::fromUtf16(cached.name)).toString().toInt(&ok);
        if (ok && cached.flag)
            *cached.flag = value != 0;
        else if (ok)
            *cached.number = value;
    }
}

} // namespace

void ReadCachedSettings() {
    Read(General);
    RegistryRoutines settings;
    settings.Subkey = u"Properties\\TabGeneral"_s;
    const QString dblClick = settings.GetRegistryValue(u"bDblClickOnCallOpenCallDetails"_s).toString();
    bDblClickOnCallOpenCallDetails = !dblClick.isEmpty() && dblClick != u"0";
}

void ReadEventsSettings(EventsSettings which) {
    Read(std::span(Events).first(which == EventsSettings::IncomingCall ? IncomingCallCount : Events.size()));
}

} // namespace gui::mdlFunctions
