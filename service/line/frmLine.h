#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "CallInfo.h"
#include "CallOptions.h"
#include "ChannelControl.h"
#include "HostParts.h"
#include "MSComm.h"
#include "Mail.h"
#include "Process.h"
#include "RegistryRoutines.h"
#include "SettingsDatabase.h"
#include "Tapi.h"
#include "Wave.h"

class SpVoice;

namespace svc {

// The hidden line controller ("Line Control"): owns the telephone line, opens and closes it by hand
// or by the time window, reports the line state on 107 and carries out the commands of 108. Its
// call handling keeps the state of the call in progress in the members below.
class frmLine final : public QObject, public LineForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLine)

public:
    // tapi: the telephony control the main form initialised, shared with it; speech: the speech
    // form, or null when it is not loaded. Both outlive this form.
    frmLine(EzTapi::Tapi& tapi, SpeechForm* speech, QObject* parent = nullptr);
    // Unloads when loaded.
    ~frmLine() override;

    void Load();
    void Unload();
    bool IsLoaded() const { return m_loaded; }

    // Line open and close.
    void OpenLine() override;
    // Opens the given device; a device that is readied on its own thread goes on in Tapi1_LineOpened.
    void OpenTheLine(int lineIndex);
    int CloseTheLine();
    void CloseLine(bool bUnLoad);
    // "LineStatus" on 107 when the desktop program listens.
    void SendLineStatus();
    // The "Device Details -" journal text of a line device.
    static QString DeviceDetails(int lineIndex, const EzTapi::LineDevCaps& caps);
    // The line counts as open: the telephony line, or the serial port on that path.
    bool LineIsUp() const;

    // Call options (the data layer reads them; these add the controller's own part).
    void GetOptions();
    void LoadCallOptions();

    // The line voice.
    // Makes the voice on its first need (waiting for the speech engine's data to be found); null
    // without a speech engine.
    SpVoice* lineVoice();
    bool SetLineVoiceOutput(int deviceIndex);
    // The text's stream number, whose end the voice reports; 0 when nothing is spoken.
    int SpeakOnLine(const QString& text);
    void SetLineVoice(int voiceIndex);
    void SetLineRate(int rate);
    void ReadSpeechOptions();

    // The call in progress.
    // The call's starting details, and its day, whose folder is made now or by the caller (MadeLater).
    enum class DayFolder { MakeNow, MadeLater };
    QDate SetCallInfo(DayFolder folder = DayFolder::MakeNow);
    void AnswerCall();
    void DropCall();
    void StopRecMessage();

    // The serial-port caller-ID path.
    void InitVals();
    void CommConnect(int lPort, const QString& sCommand);
    void CommDisconnect();
    bool CommPortOpen() const { return MSComm1.PortOpen(); }
    void FillATCommands();
    void MSComm1_OnComm();
    void ParseModemLine(const QString& line);
    void tmrIDLE_Timer();
    void GetTapiFromComm();
    void CommCloseTapi();

    // Handlers.
    void udiIn_Received(const QString& text);
    void tmrAutoMode_Timer();
    void WavePlayer_PlayDone();

    QString Caption = QStringLiteral("Line Control");

    // Controls.
    EzTapi::Tapi& Tapi1;
    EzWave::Wave Wave1;             // the line's recorder and player
    EzWave::Wave WavePlayer;        // the PC sound card's player
    std::unique_ptr<SpVoice> Voice; // the line voice; null until made (lineVoice) or without an engine
    MSCommLib::MSComm MSComm1;      // the modem's serial port on the serial caller-ID path
    RegistryRoutines Reg;
    channels::ChannelControl udiOut;      // 107
    channels::ChannelControl udiIn;       // 108
    channels::ChannelControl udiCallerID; // 109
    channels::ChannelControl udiIdle;     // 110
    channels::ChannelControl udiMail;     // 111

    QTimer tmrAutoMode;       // 1000 ms: the time window
    QTimer tmrRecRingCounter; // 100 ms: answers to record 7.1 s after the last ring
    QTimer tmrRecFreqCounter; // 100 ms
    QTimer tmrSilence;        // 100 ms: silence rule
    QTimer tmrRecLong;        // 1000 ms: maximum recording length
    QTimer tmrPassRC;         // 1000 ms: wait for a right access code
    QTimer tmrIDLE;           // 1000 ms: serial-port idle

    // Line state.
    bool bLineOpen = false;
    bool bInCall = false;
    bool bPlayingBeep = false;

    // Options, refreshed by LoadCallOptions.
    svc::CallOptions CallOptions;
    RemoteAccessOptions RemoteAccess;
    ProgramOptions Program;

    // The call in progress and the call the voice menu is at.
    CallInfo CurCall;
    CallInfo RCCall;

    // Call flags, cleared by every refresh of the options but bInCall.
    bool bRecordThisCall = false;
    bool bCallRecording = false;
    bool bAnsweringMachine = false;
    bool bDropOnConnect = false;
    bool bDoNothing = false;
    bool bRemoteAccess = false;
    bool bCallOutRec = false;
    bool bRCMenuActive = false;

    // Counters.
    qint32 lIncomingCount = 0; // never cleared by a refresh
    qint32 lRingTicks = 0;
    qint32 lFreqTicks = 0;
    qint32 lRecSeconds = 0;
    qint32 lLevel = 0;
    qint32 lSilenceTicks = 0;
    qint32 lAfterCallCount = 0;
    qint32 lCodeTries = 0;
    qint32 lCodeTicks = 0;
    QString sKeyedDigits;

    // Recording and the voice menu.
    double dMaxRecMinutes = 0;
    qint16 iRecFormat = 0;
    QString sNextStep;
    QString sDayFolderPath;
    QString sCallWaveFile;
    QString sPlayerEvent;
    QString sRCStep;
    qint32 NumOfCalls = 0;
    qint32 NumOfMessages = 0;
    qint32 NumOfNewCalls = 0;
    qint32 NumOfNewMessages = 0;
    qint32 lCurCallRC = 0;

    // The serial-port path: the scenario's commands still to be answered (the first is the one sent
    // last), the modem line being read, and the caller values of the ring cycle.
    QStringList colATCommands;
    QByteArray sModemLine;
    bool bSkipNextByte = false;
    qint32 lNumOfRing = 0;
    QString sCallerName = QStringLiteral("UNKNOWN");
    QString sCallerNumber = QStringLiteral("UNKNOWN");
    bool bNameReceived = false;
    bool bNumberReceived = false;
    bool bIncomingReported = false;
    bool bCallerIdReported = false;
    qint32 lIdleTicks = 0;
    qint32 lConnectRetries = 0;
    qint32 lTapiOpenRetries = 0;

private:
    using CommandHandler = void (frmLine::*)(const QStringList& fields);
    struct Command {
        QStringView keyword;
        CommandHandler handler;
    };
    static const Command Commands[];

    void cmdOn(const QStringList& fields);
    void cmdOff(const QStringList& fields);
    void cmdAuto(const QStringList& fields);
    void cmdHello(const QStringList& fields);
    void cmdGetTTSProp(const QStringList& fields);
    void cmdRecCall(const QStringList& fields);
    void cmdAnswerMachine(const QStringList& fields);
    void cmdDropTheCall(const QStringList& fields);
    void cmdDoNothing(const QStringList& fields);
    void cmdDropCall(const QStringList& fields);
    void cmdCallOut(const QStringList& fields);
    void cmdCallOutRec(const QStringList& fields);
    void callOut(const QString& number, const QString& callType);

    QString readSetting(const QString& subkey, const QString& name);
    void journal(const QString& text, qint32 number, const QString& source) const;
    SysJournal journalFor() const;
    // The line voice and rate of the settings, when they are whole numbers.
    struct SpeechOptions {
        std::optional<int> voice;
        std::optional<int> rate;
    };
    SpeechOptions readSpeechSettings();
    void applySpeechOptions(const SpeechOptions& options);

    // The options as last read and the settings' version then: a call reads them again only once the
    // settings changed, or when reading them journalled something, which every reading journals again.
    struct ReadOptions {
        common::registry::Version version;
        RemoteAccessOptions remoteAccess;
        SpeechOptions speech;
        svc::CallOptions call;
        ProgramOptions program;
        QString subkey; // where the reading left the settings object
    };
    std::optional<ReadOptions> m_readOptions;
    // Waits, letting no event run, until `closed` holds; a device that never lets go is journalled
    // with `what` and `source` and left as it is.
    void waitUntilClosed(const std::function<bool()>& closed, const QString& what, const QString& source);
    void waitUntilLineClosed(const QString& source);
    // The rest of opening the line once the device's open has its result; the journal source of it.
    void OpenTheLineDone(int result);
    static QString LineOpenSource(int lineIndex);
    // After an open that has its result: whether the time window or the device list tries again.
    void NoteOpenOutcome();
    // One try of the serial path's hand-over of a call to the line, and its result.
    void HandOverOpen();
    void HandOverOpened(int result);
    void playOpenBeep();
    void connectCommEvents();
    // The ring steps of the serial path, after every modem line.
    void commRingSteps();
    // The serial port did not open, or the line's device is not there: the time window tries again
    // when it opens next.
    bool m_autoOpenFailed = false;
    // The line waits for its device (voice modems still being looked for, or its modem gone and
    // expected back): a change of the device list opens it.
    bool m_openOnDevices = false;
    // The last open failed because the device is not there (a voice modem unplugged).
    bool m_deviceMissing = false;
    // Who waits for the device being opened: the line's opening or the serial path's hand-over.
    enum class PendingOpen { None, Line, HandOver };
    PendingOpen m_pendingOpen = PendingOpen::None;
    void Tapi1_LineOpened(int result);
    void Tapi1_DevicesChanged();
    void Tapi1_LineLost();

    // The sending end on the channel, joined now unless it is already.
    static bool joined(channels::ChannelControl& end, int channel);

    SpeechForm* m_speech = nullptr;
    bool m_loaded = false;
    // The line voice was asked for of the engine (lineVoice); the choices made before it was.
    bool m_voiceTried = false;
    std::optional<int> m_pendingVoiceIndex;
    std::optional<int> m_pendingRate;
    // The line opened last and its device's name, for the journal.
    int m_lineIndex = 0;
    QString m_deviceName;

    // Ring, caller ID, answering and recording ------------------------------------------------
public:
    // Connects the line's, the wave controls' and the call timers' events to the handlers below.
    void connectCallEvents();

    // Front half of a call: offered, ringing, identified, answered.
    void Tapi1_InComeCall();
    void Comm_InComeCall();
    void Tapi1_Ring(int ringCount);
    void tmrRecRingCounter_Timer();
    void Tapi1_CallerID(const QString& callerName, const QString& callerNumber);
    void Comm_CallerID(const QString& CallerName, const QString& CallerNumber);

    // A caller name or number as the line or the serial port hands it over is outside input: it is
    // cut to MaxCallerTextBytes bytes (on a character boundary) and its control characters (CR, LF,
    // 0x14, NUL ...), which would split channel fields and records, become blanks, before any use.
    static constexpr int MaxCallerTextBytes = 128;
    static QString CleanCallerText(const QString& received);

    // The connected call: greetings, recording and the rules that end it.
    void Tapi1_Connected();
    void Tapi1_Dialing();
    void Tapi1_Disconnected();
    void Tapi1_MonitorDigit(const QString& digit);
    void RecordConversation();
    qint32 PlayToLine(const QString& sFile);
    void StartRecord();
    void Wave1_PlayDone();
    void Wave1_Level(int level);
    // The recording ended by itself (a full disk): the call ends with what was written.
    void Wave1_RecordFailed(qint32 code, const QString& detail);
    void tmrSilence_Timer();
    void tmrRecLong_Timer();
    void tmrRecFreqCounter_Timer();

    // The incoming-call and end-of-call events on the PC.
    void PlayIncomingEvent();
    void PlayDisconnectEvent();

    // Remote access by telephone: the voice menu's steps, its messages and the wait for a right code.
    void RemoteMenuStep();
    qint32 PlayToAdminWave(const QString& sFileName);
    void tmrPassRC_Timer();
    // The end of a text spoken on the line.
    void Voice_EndStream(int streamNumber);

private:
    void incomingCall(bool comm);
    void callerIdentified(const QString& name, const QString& number, bool comm);
    void report(QStringView keyword, const QStringList& fields = {});
    void monitorDigits(bool on);
    void remoteMenuDigit(const QString& digit);
    void accessCodeDigit(const QString& digit);
    // Ends the greeting or the message recording, and what would follow them, for the code or the menu.
    void stopCallAudio();
    void startRemoteMenu();
    void moveMenuTo(qint32 callNumber);
    void remoteMenuPlayDone();
    void StopLineAudio();
    void stopCallTimers();
    void speakAfterEventSound();
    // The event's sound on the PC's sound card; its name says which event PlayDone belongs to.
    void playEventSound(const QString& player, const QString& soundFile);
    // The event's text, filled from the call, spoken on the PC when the speech form is loaded.
    void sayEventText(const QString& textTemplate);

    // The file format of the recording about to start (a copy of a table entry).
    mdlWaveFormats::WaveFormatRecord m_recFormat;
    // The menu's text being spoken (its stream number) and whether the line plays the menu's message.
    // A digit that cuts them clears both, so the end that the cut output still reports later cannot
    // move the menu on once the digit's own text has started.
    int m_menuStream = 0;
    bool m_menuPlaying = false;
    // End of the ring, caller ID, answering and recording block ----------------------------

    // End of call and forwarding ----------------------------------------------------------
public:
    // Connects the line's Idle event and the mail control's events to the handlers below.
    void connectEndOfCallEvents();
    // Hands in another mail control (tests hand in a fake) and connects its events.
    void setMailControl(std::unique_ptr<EzMailSender::MailControl> mail);

    // Closing a call: on the telephony line's Idle, or when the serial-port path decides it is over.
    void Tapi1_Idle();
    void Comm_Idle();
    // The line is about to close: a call still in progress is closed first, as if it had ended.
    void EndCallBeforeClose();
    void SendToApp();
    void Mail1_Progress(qint32 total, qint32 sent);
    void Mail1_Sent();
    void Mail1_Error(const QString& text);
    void Mail1_AttachmentLeftOut(const QString& path);

    // "SendMail" keyword and the four fields, 0x14 between them; a 0x14 inside a field becomes a blank.
    static QString MailRequestText(const QString& to, const QString& subject, const QString& body,
                                   const QString& attachment);

    std::unique_ptr<EzMailSender::MailControl> Mail1;
    // Starts the forwarding program; tests hand in a fake.
    std::unique_ptr<process::Launcher> AppLauncher = std::make_unique<process::Launcher>();

    // A call cut off by the end of the line service (a power cut, a kill) while its recording ran:
    // its record is made from the note written when the recording started, so that what the caller
    // said is listed. Run at the load, before the line opens.
    void KeepCutCall();

private:
    // backToPort: on the serial path, give the modem back to the serial port (not when the line closes).
    void closeCall(bool serialPath, bool backToPort = true);
    void SendMail();
    // The note of the call whose recording runs: the call as its record will be (type, caller, number,
    // date and time), written before the recording starts and removed once the record is written.
    void writeCallNote();
    void removeCallNote();
    // A recording's length as its record keeps it, and the call's final type: a recording too short
    // to keep leaves the call as one with nothing kept ("0").
    void settleRecording(const QString& recordingPath, QString& callType, QString& length) const;
    // Appends the call's record to the day folder of its date and lists it; false when it could not be
    // written (and the journal says why).
    bool storeCallRecord(const common::CallRecord& record, bool notInLast, const QString& errorSource);

    // An outgoing call was dialled and has not been closed yet: bInCall covers incoming calls only,
    // and a dialled or dropped call whose Idle is still queued must not be lost when the line closes.
    bool m_outgoingCall = false;
    // End of the end of call and forwarding block ---------------------------------------------
};

} // namespace svc
