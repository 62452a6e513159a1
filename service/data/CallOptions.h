#pragma once

#include <functional>

#include <QString>

class RegistryRoutines;

namespace svc {

// The line service's system journal as the line controller writes it (text, error number, source
// label); handed in so this library does not depend on the journal's owner.
using SysJournal = std::function<void(const QString& text, long number, const QString& source)>;

// Options of remote access by telephone, read by frmLine.GetOptions.
struct RemoteAccessOptions {
    QString txtDigitsToEnter; // the access code, read from its protected form
    QString cmbConfirmDigit;
    bool chkAllowRemoteAccess = false;
    bool chkAllowCallerNameNumAccess = false;
    QString txtAccessCallerNumber;

    QString RCMSGWellcome;
    QString RCMSGBeforeCall;
    QString RCMSGAfterCall;

    QString RCFirstDigit;
    QString RCNextDigit;
    QString RCPrevDigit;
    QString RCCloseRC;
    QString RCPlay;
    QString RCDelete;
    // No setting fills the mark digit: its placeholder is always removed.
    QString RCMarkUsUnRead;
};

// Everything the line controller decides a call by; members keep the names of the values that
// load them (bDetectPickUP holds chkDetectPickUp, bPlaySound_IC holds chkPlayInCall).
struct CallOptions {
    // Answer\TabAnsweringMachine
    bool chkRunAnsIfNotAnswered = false;
    qint16 txtNumOfRing = 0;
    QString CmbGreetsMessages; // the value followed by ".wav"
    bool cmdRecordMessage = false;
    bool chkMaxRec = false;
    qint16 cmbAnsweringFormatRec = 0;
    bool chkPreScreen = false;
    double txtRecLong = 0;

    // Answer\TabCallsRecord
    bool bDetectPickUP = false;
    qint16 cmbRecWhen = 0;
    qint32 lblNumOfCallToRec = 0;
    bool chkLegalRecMSG = false;
    QString cmbLegalRecMSG;
    qint16 cmbRecordFormatRec = 0;
    bool chkMaxRecCall = false;
    bool chkRecPreScreen = false;
    double cmbMaxRecCall = 0;

    // Answer\TabDisconnectMode
    bool chkDropIfSilnce = false;
    qint32 txtSilenceSec = 0;
    qint16 cSliderSilence = 0;
    bool chkDropIfSilnceRec = false;
    qint32 txtSilenceSecRec = 0;
    qint16 cSliderSilenceRec = 0;
    qint32 txtListRecMoreThen = 0;
    bool chkCutTheSilense = false;
    bool chkRecCutTheSilense = false;
    bool chkDropIfDigit = false;
    QString txtDropIfDigit;

    // Events\TabInCommingCall
    bool chkWhenCallerID = false;
    bool chkViewLineControl_IC = false;
    qint16 cmbCallDisplayStyleIncomming = 0;
    bool chkICViewCD = false;
    bool bPlaySound_IC = false;
    QString CmbPlayWhenCall;
    bool chkSayInCommingCall = false;
    QString IC_txtTTS;

    // Events\TabDisconnectCall
    bool chkPlayInDis = false;
    QString CmbPlayWhenDis;
    bool chkSayInDisCall = false;
    QString DC_txtTTS;
    bool chkOnlyIfGotMessage = false;

    // Forward\Mail
    bool chkSendToMail = false;
    qint16 cmbActMail = 0;
    QString txtMailTo;

    // MailForward\Details
    QString txtFromMail;
    QString txtSubject;
    QString txtMessage;

    // MailForward\SMTP
    QString txtSMTP;
    QString txtSMTPUserName;
    QString txtSMTPPass; // read from its protected form
    bool MAPI = false;

    // Forward\App
    bool chkApp = false;
    qint16 cmbActApp = 0;
    QString txtAppTo;
    bool chkBGAPP = false;

    // Properties\TabGeneral
    bool chkListMessagesOnly = false;

    // Set only by the contact's answer mode.
    bool bContactDrop = false;
    bool bContactIgnore = false;
};

// Values that belong to the whole line service rather than one call.
struct ProgramOptions {
    bool bRun = false;
    bool chkDoEventsWhenGUI = false;
    // Raw as stored, 0 when it does not convert; the index cap itself is lastIndexCap() of it.
    qint32 txtlNumOfItemsInLast = 0;
};

// The remote-access part of frmLine.GetOptions (the speech options are the line controller's).
// Unconvertible values are journalled with "ErrGetOptions" and keep the value they had. Like the two
// below, it reads its settings in one go, as they stood at one moment.
void GetOptions(RegistryRoutines& settings, RemoteAccessOptions& options, const SysJournal& journal);

// Clears every member of options and reads them, then the program-wide values, group by group.
// Unconvertible values are journalled with "ErrSetDefaultCallOption" and stay cleared. The line
// controller runs GetOptions and ends the previous call's state itself before calling this.
// settings' Subkey is left at the last group read.
void LoadCallOptions(RegistryRoutines& settings, CallOptions& options, ProgramOptions& program,
                     const SysJournal& journal);

// Reads the incoming-call event members again, all but chkWhenCallerID (a contact with events
// mode "1"). Unconvertible values keep what the options held and are not journalled.
void ReloadIncomingCallEvents(CallOptions& options);

} // namespace svc
