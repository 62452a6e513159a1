#include "frmLine.h"

#include <utility>

#include "ChannelProtocol.h"
#include "Journal.h"
#include "SettingsDatabase.h"
#include "SpVoice.h"
#include "SpeechEngine.h"
#include "mdlAutoMode.h"
#include "mdlGlobal.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using channels::ChannelControl;

namespace svc {

namespace {

const QString LoadSource = u"errForm_Load"_s;

// The error VB raises when an automation object cannot be made: the speech engine is missing.
constexpr qint32 ErrCannotCreateObject = 429;

} // namespace

frmLine::frmLine(EzTapi::Tapi& tapi, SpeechForm* speech, QObject* parent)
    : QObject(parent), Tapi1(tapi),
      udiOut(ChannelControl::Role::Sending, ChannelProtocol::ProgramDunlivo.toString()),
      udiIn(ChannelControl::Role::Receiving, ChannelProtocol::ProgramDunlivo.toString()),
      udiCallerID(ChannelControl::Role::Sending, ChannelProtocol::ProgramDunlivo.toString()),
      udiIdle(ChannelControl::Role::Sending, ChannelProtocol::ProgramDunlivo.toString()),
      udiMail(ChannelControl::Role::Sending, ChannelProtocol::ProgramDunlivo.toString()), m_speech(speech) {
    tmrAutoMode.setInterval(1000);
    tmrRecRingCounter.setInterval(100);
    tmrRecFreqCounter.setInterval(100);
    tmrSilence.setInterval(100);
    tmrRecLong.setInterval(1000);
    tmrPassRC.setInterval(1000);
    tmrIDLE.setInterval(1000);

    connect(&tmrAutoMode, &QTimer::timeout, this, &frmLine::tmrAutoMode_Timer);
    connect(&Tapi1, &EzTapi::Tapi::DevicesChanged, this, &frmLine::Tapi1_DevicesChanged);
    connect(&Tapi1, &EzTapi::Tapi::LineLost, this, &frmLine::Tapi1_LineLost);
    connect(&Tapi1, &EzTapi::Tapi::LineOpened, this, &frmLine::Tapi1_LineOpened);
    connect(&udiIn, &ChannelControl::Received, this, &frmLine::udiIn_Received);
    connect(&WavePlayer, &EzWave::Wave::PlayDone, this, &frmLine::WavePlayer_PlayDone);
    connectEndOfCallEvents();
    connectCallEvents();
    connectCommEvents();
}

frmLine::~frmLine() {
    Unload();
}

void frmLine::journal(const QString& text, qint32 number, const QString& source) const {
    mdlLog::WriteSys(text, number, source);
}

SysJournal frmLine::journalFor() const {
    return [](const QString& text, long number, const QString& source) {
        mdlLog::WriteSys(text, static_cast<qint32>(number), source);
    };
}

QString frmLine::readSetting(const QString& subkey, const QString& name) {
    Reg.Subkey = subkey;
    return Reg.GetRegistryValue(name).toString();
}

void frmLine::Load() {
    if (m_loaded)
        return;
    m_loaded = true;

    // The main form has initialised the same control already; this only makes sure.
    Tapi1.LineInitialize();

    for (EzWave::Wave* wave : {&Wave1, &WavePlayer}) {
        if (const qint32 result = wave->Initialize(); result != 0)
            journal(wave->PlayErrorText(result), result, LoadSource);
    }

    Reg.hkey = RegistryRoutines::HKEY_LOCAL_MACHINE;
    Reg.KeyRoot = u"SOFTWARE\\Brivane\\"_s + mdlGlobal::sAppName;
    Reg.Subkey.clear();

    LoadCallOptions();
    // Before the line opens: a call a cut left unrecorded is listed first.
    KeepCutCall();

    // The line does not wait for the speech engine, not even for its data to be found: the voice is
    // made once the engine has started, or by the first use that needs it before then.
    speech::SpeechEngine::instance().whenInitialised(this, [this] { lineVoice(); });

    GetOptions();

    udiOut.Connect(ChannelProtocol::ReportChannel);
    udiIn.Connect(ChannelProtocol::CommandChannel);
    udiCallerID.Connect(ChannelProtocol::CallerIdChannel);
    udiIdle.Connect(ChannelProtocol::CallEndChannel);
    udiMail.Connect(ChannelProtocol::MailRequestChannel);
}

SpVoice* frmLine::lineVoice() {
    if (Voice || m_voiceTried)
        return Voice.get();
    m_voiceTried = true;
    Voice = SpVoice::createNoWait();
    if (!Voice) {
        journal(u"Can't create the line voice: the speech engine is not installed"_s, ErrCannotCreateObject,
                LoadSource);
        return nullptr;
    }
    connect(Voice.get(), &SpVoice::EndStream, this, &frmLine::Voice_EndStream);
    // What was chosen before the voice was there.
    if (const std::optional<int> index = std::exchange(m_pendingVoiceIndex, std::nullopt))
        Voice->setVoiceIndex(*index);
    if (const std::optional<int> rate = std::exchange(m_pendingRate, std::nullopt))
        Voice->setRate(*rate);
    return Voice.get();
}

bool frmLine::joined(channels::ChannelControl& end, int channel) {
    // Joined once: each send finds the receiving ends that came or went since.
    return end.channel() == channel || end.Connect(channel);
}

void frmLine::Unload() {
    if (!m_loaded)
        return;
    tmrAutoMode.stop();
    CloseLine(false);
    Wave1.Terminate();
    WavePlayer.Terminate();
    if (MSComm1.PortOpen())
        CommDisconnect();
    // No command or timer reaches a form that is going.
    udiIn.Disconnect();
    for (QTimer* timer :
         {&tmrRecRingCounter, &tmrRecFreqCounter, &tmrSilence, &tmrRecLong, &tmrPassRC, &tmrIDLE})
        timer->stop();
    m_loaded = false;
}

void frmLine::GetOptions() {
    const common::registry::ReadSnapshot snapshot;
    svc::GetOptions(Reg, RemoteAccess, journalFor());
    ReadSpeechOptions();
}

void frmLine::LoadCallOptions() {
    // The settings are read again only once they changed: a call starts faster than reading them allows.
    const std::optional<common::registry::Version> version = common::registry::version();
    const bool reuse = version && m_readOptions && m_readOptions->version == *version;
    std::optional<common::registry::ReadSnapshot> snapshot; // read in one go, as they stand at one moment
    qint32 journalled = 0;
    const quint64 sharedLines = common::systemJournalCount();
    const SysJournal journal = [&journalled](const QString& text, long number, const QString& source) {
        ++journalled;
        mdlLog::WriteSys(text, static_cast<qint32>(number), source);
    };
    SpeechOptions speech;
    if (reuse) {
        RemoteAccess = m_readOptions->remoteAccess;
        speech = m_readOptions->speech;
    } else {
        snapshot.emplace();
        svc::GetOptions(Reg, RemoteAccess, journal);
        speech = readSpeechSettings();
    }
    applySpeechOptions(speech);

    // What the previous call left behind. The voice menu ends with its call: a text still being
    // spoken would otherwise move it on after the caller hung up.
    bRemoteAccess = false;
    bRCMenuActive = false;
    if (Voice)
        Voice->Speak(QString(), SVSFPurgeBeforeSpeak);
    sKeyedDigits.clear();
    lCodeTries = 0;
    lCodeTicks = 0;
    lAfterCallCount = 0;
    lRingTicks = 0;
    lFreqTicks = 0;
    bCallRecording = false;
    bAnsweringMachine = false;
    lRecSeconds = 0;
    lLevel = 0;
    lSilenceTicks = 0;
    bRecordThisCall = false;
    Wave1.FreqCounter = false;
    bDoNothing = false;
    bDropOnConnect = false;
    // The wait for a right code belongs to its call: left on, it would hang up the next one.
    for (QTimer* timer : {&tmrSilence, &tmrRecFreqCounter, &tmrRecLong, &tmrPassRC})
        timer->stop();
    bCallOutRec = false;
    CurCall.Response = mdlTrans::sCallTexts[1];
    dMaxRecMinutes = 0;

    if (reuse) {
        CallOptions = m_readOptions->call;
        Program = m_readOptions->program;
        Reg.Subkey = m_readOptions->subkey;
        return;
    }
    // Clears every option before it reads them.
    svc::LoadCallOptions(Reg, CallOptions, Program, journal);
    if (version && journalled == 0 && common::systemJournalCount() == sharedLines)
        m_readOptions = ReadOptions{*version, RemoteAccess, speech, CallOptions, Program, Reg.Subkey};
    else
        m_readOptions.reset();
}

} // namespace svc
