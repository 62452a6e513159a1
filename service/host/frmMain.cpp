/*
 * Brings the line service up, takes it down again and carries out channel commands in between.
 * Load creates the parts through the HostParts factories, keeps them in members and reads its
 * settings through Reg; Unload releases them and emits Unloaded. The process channel controls
 * unloading, the sound device and web access, while the speech channel drives the speech form.
 * m_loaded guards Load, Unload and both handlers, so repeated or late calls do nothing.
 */
#include "frmMain.h"

#include "ChannelControl.h"
#include "ChannelProtocol.h"
#include "WaveFormats.h"
#include "mdlAutoMode.h"
#include "mdlGlobal.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

// A setting read "as a number": missing or not a number reads 0.
qint32 number(const QString& text) {
    // A fraction such as "2.5" also reads 0, as toInt accepts whole numbers only.
    return text.trimmed().toInt();
}

// Without a telephony part the line service has no line to initialise: reported as a failed start.
class NoTelephony final : public TelephonyControl {
public:
    // Any result other than 0 sends Load down its failure branch, so Load needs no null check for
    // the telephony part.
    int LineInitialize() override { return -1; }
    QString ErrorText(int) const override { return u"no telephony interface"_s; }
};

} // namespace

frmMain::frmMain(HostParts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {}

frmMain::~frmMain() {
    Unload();
}

QString frmMain::readValue(const QString& subkey, const QString& name) {
    // The subkey stays selected in Reg afterwards; ReadSoundDevice relies on that when it writes
    // its value back.
    Reg.Subkey = subkey;
    return Reg.GetRegistryValue(name).toString();
}

void frmMain::Load() {
    if (m_loaded)
        return;
    // Set before the parts come up, so a start that stops at the telephony step still counts as
    // loaded and Unload cleans up after it.
    m_loaded = true;
    mdlGlobal::FormLoaded(u"frmMain"_s);
    m_wave1 = m_parts.makeSoundDevices ? m_parts.makeSoundDevices() : nullptr;
    m_tapi1 = m_parts.makeTelephony ? m_parts.makeTelephony() : nullptr;
    if (!m_tapi1)
        m_tapi1 = std::make_unique<NoTelephony>();

    const QString program = ChannelProtocol::ProgramDunlivo.toString();
    m_udiProc = new channels::ChannelControl(channels::ChannelControl::Role::Receiving, program, this);
    m_uDiTTS = new channels::ChannelControl(channels::ChannelControl::Role::Receiving, program, this);
    // The signals are connected before the channels open, so no received text can go by without a
    // handler.
    connect(m_udiProc, &channels::ChannelControl::Received, this, &frmMain::udiProc_Received);
    connect(m_uDiTTS, &channels::ChannelControl::Received, this, &frmMain::uDiTTS_Received);
    m_udiProc->Connect(ChannelProtocol::ProcessChannel);
    m_uDiTTS->Connect(ChannelProtocol::SpeechChannel);

    Caption = mdlGlobal::sAppName;
    // Root and key must be set before the first readValue, which only changes the subkey.
    Reg.hkey = RegistryRoutines::HKEY_LOCAL_MACHINE;
    Reg.KeyRoot = u"SOFTWARE\\Brivane\\"_s + mdlGlobal::sAppName;
    Reg.Subkey.clear();

    mdlTrans::LoadLanguage(mdlGlobal::sAppPath + u"\\Trans\\"_s + readValue(u"Language"_s, u"Select"_s));

    if (m_parts.loadSpeech) {
        m_tts = m_parts.loadSpeech();
        if (m_tts)
            mdlGlobal::FormLoaded(u"frmTTS"_s);
    }

    mdlWaveFormats::InitWaveFormats();

    mdlLog::bLogSys = number(readValue(u"Properties\\TabLog"_s, u"chkLogSys"_s));
    mdlLog::bLogWWW = number(readValue(u"Properties\\TabLog"_s, u"chkLogWWW"_s));

    mdlLog::WriteSys(u"Opening "_s + mdlGlobal::sAppName + u" Process"_s, 0, QString());

    // The web part reads its options from this form while it loads, so they have to be filled in
    // first.
    GetWebOptions();
    if (readValue(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s) == u"1")
        LoadWeb();

    const int tapiResult = m_tapi1->LineInitialize();
    if (tapiResult != 0) {
        mdlLog::WriteSys(u"Can't Init Tapi->"_s + m_tapi1->ErrorText(tapiResult), 0, QString());
        // Only the line and sound device steps are skipped: the form stays loaded, and the
        // channels, speech and web parts already up remain.
        return;
    }
    mdlLog::WriteSys(u"Init Tapi->"_s + m_tapi1->ErrorText(tapiResult), 0, QString());

    mdlAutoMode::sTimeOn = readValue(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s);
    mdlAutoMode::sTimeOff = readValue(u"Properties\\TabLineStat"_s, u"txtTimeOff"_s);

    if (m_parts.loadLine) {
        m_line = m_parts.loadLine(*this);
        if (m_line)
            mdlGlobal::FormLoaded(u"frmLine"_s);
    }

    const QString lineState = readValue(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s);
    // "0" sets line mode 0 and opens the line, "1" sets mode 1 without opening it, and "2" turns
    // on automatic mode and opens it, leaving nLineMode alone. Any other value, a missing one
    // included, does none of this.
    if (lineState == u"0") {
        mdlAutoMode::nLineMode = 0;
        if (m_line)
            m_line->OpenLine();
    } else if (lineState == u"1") {
        mdlAutoMode::nLineMode = 1;
    } else if (lineState == u"2") {
        mdlAutoMode::bAutoMode = true;
        if (m_line)
            m_line->OpenLine();
    }

    ReadSoundDevice(true);
}

void frmMain::Unload() {
    if (!m_loaded)
        return;
    // The line and web parts were given a reference to this form, so they are destroyed while its
    // members still exist.
    if (m_line) {
        m_line.reset();
        mdlGlobal::FormUnloaded(u"frmLine"_s);
    }
    UnloadWeb();
    if (m_tts) {
        m_tts.reset();
        mdlGlobal::FormUnloaded(u"frmTTS"_s);
    }
    // The channel ends go with the form: a service whose forms were unloaded takes no more commands.
    for (channels::ChannelControl* channel : {m_udiProc, m_uDiTTS}) {
        // Cut off first so that closing the channel cannot call back into this form; deleteLater
        // then leaves the deletion to the event loop.
        channel->disconnect(this);
        channel->Disconnect();
        channel->deleteLater();
    }
    m_udiProc = nullptr;
    m_uDiTTS = nullptr;
    m_tapi1.reset();
    m_wave1.reset();
    // Cleared before the signal, so a slot of Unloaded already sees IsLoaded() as false.
    m_loaded = false;
    mdlGlobal::FormUnloaded(u"frmMain"_s);
    emit Unloaded();
}

void frmMain::GetWebOptions() {
    const QString subkey = u"RemoteAccess\\TabInternetAccess"_s;
    RCWWWAllow = number(readValue(subkey, u"chkAllowWWWRemoteAccess"_s));
    // Below 1024 a port needs privileges here: a port never set means 8080.
    const QString port = readValue(subkey, u"txtWWWPort"_s);
    // Only a blank text gets the default: "9090" gives 9090, but "abc" gives 0.
    RCWWWPort = port.trimmed().isEmpty() ? 8080 : number(port);
    RCWWWProtect = number(readValue(subkey, u"chkWWWProtect"_s));
    RCWWWUserName = readValue(subkey, u"txtWWWUserName"_s);
    // The protected read does not go through readValue, so the subkey is selected here for it.
    Reg.Subkey = subkey;
    RCWWWPass = Reg.GetProtectedRegistryValue(u"txtWWWPass"_s);
    // The start page and the view options are fixed here rather than read from the settings.
    RCWWWStartPage = u"Calls"_s;
    RCWWWViewCalls = 1;
    RCWWWViewOptions = 0;
    RCWWWViewLog = u"1"_s;
}

void frmMain::LoadWeb() {
    // A running server is kept as it is; to make it take new options, call UnloadWeb first, as the
    // OPEN_WEB command does.
    if (m_http)
        return;
    if (m_parts.loadWeb)
        m_http = m_parts.loadWeb(*this);
    if (m_http)
        mdlGlobal::FormLoaded(u"frmHTTP"_s);
    else
        mdlLog::WriteSys(u"No web access server to load"_s, 0, u"OpenWeb"_s);
}

void frmMain::UnloadWeb() {
    if (!m_http)
        return;
    m_http.reset();
    mdlGlobal::FormUnloaded(u"frmHTTP"_s);
}

void frmMain::ReadSoundDevice(bool replaceFirst) {
    QString name = readValue(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s);
    // "0" asks for the first device; without any device there is no name to put in its place.
    if (replaceFirst && name == u"0" && m_wave1 && m_wave1->DeviceCount() > 0) {
        name = m_wave1->DeviceName(0);
        Reg.SetRegistryValue(u"cmbSoundDev"_s, name);
        mdlLog::WriteSys(name, 0, QString());
    }
    mdlGlobal::lSoundDev = m_wave1 ? mdlGlobal::GetWaveDeviceIndex(*m_wave1, name) : 0;
}

void frmMain::udiProc_Received(const QString& text) {
    if (!m_loaded)
        return;
    if (text == ChannelProtocol::UNLOAD) {
        // After this handler has returned: the channel that carried the text goes with the form.
        QMetaObject::invokeMethod(this, &frmMain::Unload, Qt::QueuedConnection);
    }
    if (text == ChannelProtocol::GETSOUNDINDEX)
        ReadSoundDevice(false);
    if (text == ChannelProtocol::OPEN_WEB) {
        // The old server goes first, then the options are read again, so the new one loads with
        // the current settings. The "1" stored at the end makes the next Load start web access
        // too.
        UnloadWeb();
        GetWebOptions();
        LoadWeb();
        Reg.Subkey = u"RemoteAccess\\TabInternetAccess"_s;
        Reg.SetRegistryValue(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    }
    if (text == ChannelProtocol::CLOSE_WEB) {
        UnloadWeb();
        Reg.Subkey = u"RemoteAccess\\TabInternetAccess"_s;
        Reg.SetRegistryValue(u"chkAllowWWWRemoteAccess"_s, u"0"_s);
    }
}

void frmMain::uDiTTS_Received(const QString& text) {
    if (!m_loaded || !m_tts)
        return;
    // Missing fields read as empty text, or 0 as numbers.
    const QStringList fields = ChannelProtocol::split(text);
    // value() gives an empty text for an index past the end, where at() would require a valid one.
    const auto field = [&fields](int index) { return fields.value(index); };
    const QString keyword = field(0);
    if (keyword == ChannelProtocol::TestTTSSay) {
        // Fields are keyword, text, voice, rate. Voice and rate must be set before speaking to
        // affect this text; Say sets neither of them.
        m_tts->TTSSetVoice(number(field(2)));
        m_tts->SetRate(number(field(3)));
        m_tts->SpeakIt(field(1), mdlGlobal::lSoundDev);
    } else if (keyword == ChannelProtocol::Say) {
        m_tts->SpeakIt(field(1), mdlGlobal::lSoundDev);
    } else if (keyword == ChannelProtocol::StopSay) {
        m_tts->StopSpeak();
    } else if (keyword == ChannelProtocol::MakeWave) {
        // Here field 2 is the path of the wave file, not a voice.
        m_tts->SaveTextToWav(field(1), field(2), mdlGlobal::lSoundDev);
    }
}

} // namespace svc
