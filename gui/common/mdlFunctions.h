#pragma once

#include <QDate>
#include <QString>

class QComboBox;
class QWidget;

namespace EzTapi {
class Tapi;
}
namespace EzWave {
class Wave;
}

namespace gui {
class cTextBoxXP;
}

// The desktop program's small shared routines and the state its windows share.
namespace gui::mdlFunctions {

// "Vellumor 1.1": the last part of the product key; captions, tray tip, balloon titles.
extern QString sAppName;
// The product name alone: the title of every message box.
inline constexpr char16_t MessageTitle[] = u"Vellumor";

// Shared state, written by the windows named beside each and read where its meaning says.
extern bool bAppExiting;                    // the program really exits: kept windows unload (main window)
extern bool bLoading;                       // start-up in progress (main window, service manager)
extern bool bMarkAsReadInPlay;              // playing a call marks it read (main window, Properties)
extern bool bMoveNextMessageInPlay;         // play the next call when one ends (main window, Properties)
extern bool bPlayStopped;                   // the user stopped playback (player, Call Details)
extern bool bDblClickOnCallOpenCallDetails; // a double-click opens the call's details
extern bool bDelFromDiaryWhenDelLast;       // deleting in Recent Calls deletes the call too
// Incoming-call actions (main window, Events, the service manager for a contact's own events).
extern bool bICViewCD;
extern qint32 lCallDisplayStyleIncomming;
extern bool bViewLineControl_IC;
extern bool bWhenCallerID;
// End-of-call actions (main window, Events).
extern bool bDCViewCD;
extern qint32 lCallDisplayStyleDiconnect;
extern bool bOpenApplication_DC;
extern bool bOnlyIfGotMessage;
// The call card: slide in and out, slide speed, close by itself, seconds before it closes.
extern bool bAnimate;
extern qint32 lAnimateVal;
extern bool bClosePersonalAfter;
extern qint32 lClosePersonalAfter;
extern qint32 lNewCallsCount; // calls ended since the user last looked (service manager, main window)
// Once per call (service manager): the incoming-call and end-of-call notifications were given, the
// end of the call was acted on.
extern bool bInCallActionsDone;
extern bool bEndActionsDone;
extern bool bIdleHandled;
// The dialer's call under way: a standard or a recorded outgoing call, and its seconds so far.
extern bool bCallOutStandard;
extern bool bCallOutRecord;
extern qint32 lCallOutSeconds;
extern qint32 lCol;         // sorted column of the calls grid
extern QString g_sColOrder; // "DESC" or empty
extern qint32 lSoundDev;    // sound device for playing and recording (main window, Properties)
extern QString sLastDate;   // the short date of the last day change the main window's clock saw

// Reads the general options kept in memory above from the store again. A missing or unreadable value
// leaves its copy as it was.
void ReadCachedSettings();

// The Events settings kept in memory: all twelve, or the incoming call's four (bICViewCD,
// lCallDisplayStyleIncomming, bViewLineControl_IC, bWhenCallerID), which a caller's own options replace
// during a call. Each stored value is read as a whole number, any but 0 being true; a missing or
// unreadable one leaves its copy as it was.
enum class EventsSettings { All, IncomingCall };
void ReadEventsSettings(EventsSettings which);

// Waits, texts and message boxes ----------------------------------------------------------------------

// Waits about that many tenths of a second in a nested event loop: every handler of the program, a
// timer or a channel text, runs meanwhile, and may start another wait. 0 handles pending events once.
void Pause(qint32 lTenths);

// The text with its first "<%S>" replaced by the value; a text without "<%S>" stays as it is.
QString FillPlaceholder(const QString& sText, const QString& sValue);

// The answers of ShowMessage.
inline constexpr qint16 AnswerFailed = 0;
inline constexpr qint16 AnswerOK = 1;
inline constexpr qint16 AnswerYes = 6;
inline constexpr qint16 AnswerNo = 7;

// A modal message box titled with the product name, information icon, Yes and No or OK alone, right to
// left when the language reads so. The button pressed: AnswerOK, AnswerYes, AnswerNo; AnswerFailed
// when it could not be shown.
qint16 ShowMessage(const QString& sPrompt, bool bYesNo);

QString YesNoText(bool bFlag);

// A multi-line box shows lines; files and settings keep them with CR LF, as the Windows boxes wrote
// them.
QString ShownLines(QString sStored);
QString StoredLines(QString sShown);

// True while a window of exactly that object name (case included) exists, shown or hidden.
bool IsFormLoaded(const QString& sName);

// Files, folders, dates and checks ---------------------------------------------------------------------

// Copies a file over another (real paths) through a temporary file, so a failed copy leaves any old
// target as it was. True when the whole file was copied.
bool CopyFileReplacing(const QString& sSource, const QString& sTarget);

// Cuts (or lengthens) an existing file to lLength bytes; does nothing when it cannot be opened.
void TruncateFile(const QString& sPath, qint64 lLength);

// sDate with each "/" and ":" turned into "-" (bDashes) or dropped; then, when sTime is not empty,
// "_" (bDashes) and sTime with each ":" turned into "-" or dropped.
QString MakeDateTimeStamp(const QString& sDate, const QString& sTime, bool bDashes);

// The part after the last "\"; a path ending in "\" gives "".
QString FileNameOfPath(const QString& sPath);

// Every "\"-separated part but the last, each followed by "\"; an empty part drops what was gathered
// before it (\Data\Saved\Sub gives Data\Saved\).
QString FolderOfPath(const QString& sPath);

// Makes today's sBase\yyyy\MM\dd level by level where missing (sBase Windows-spelled, ending in "\");
// a level that cannot be made goes to the calls journal. True when the day folder is there.
bool EnsureDateFolders(const QString& sBase);
// The same for the given day.
bool EnsureDateFolders(const QString& sBase, QDate day);

// The real path of a contact's picture: a plain file name in the program folder's \Pics\; "" for an empty
// name or one that would lead elsewhere.
QString ContactPicturePath(const QString& sPicFile);

// Asks for a wave file ("Add Sound") and copies it into sTargetFolder (Windows-spelled, ending in "\"),
// replacing a file of that name. Its file name; "" when cancelled or when the copy failed. A file
// that already is the target is not copied; a hidden one is refused with HiddenNameText.
QString ImportSoundFile(QWidget* owner, const QString& sTargetFolder);

// Asks for a name to save a copy of sSource under (the extension names the filter) and copies it
// there; an existing file is replaced only after the user agreed. With bTextOnly, nothing is copied:
// the chosen name with ".txt" is made empty unless it exists. Does nothing for an empty sSource.
void ExportFileAs(const QString& sSource, QWidget* owner, const QString& sExtension, bool bTextOnly);

bool IsValidEmail(const QString& sAddress);

// False for "", ".", ".." and names holding any of ? * : > < | \ " /, or nothing visible (blanks,
// zero-width and other format characters only).
bool IsValidFileName(const QString& sName);
// A name that begins with ".": the file lists and the folder trees do not show it, so a greeting, sound
// or folder of that name could never be chosen again. HiddenNameText says so.
bool IsHiddenName(const QString& sName);
inline constexpr int HiddenNameText = 892;

// Hours (no leading zeros), ":", minutes, ":", seconds: 3725 gives "1:02:05".
QString FormatDuration(qint32 lSeconds);

// Device lists, file lists and system routines ---------------------------------------------------------

// Fills the combo box with the files matching sPattern (a Windows-spelled folder and a wildcard such as
// "...\Greets\*.wav"), greetings without their extension, then selects sSelect or the first entry.
void FillGreetingCombo(QComboBox* combo, const QString& sPattern, const QString& sSelect);
void FillFileCombo(QComboBox* combo, const QString& sPattern, const QString& sSelect);

// Lists the line devices (only the recommended ones when asked) and selects the device selected before
// by its name, none when it is not listed. False when the list is empty. The line control's LineIndex is left
// at the last device.
bool FillModemDevices(EzTapi::Tapi& tapi, QComboBox* combo, bool bOnlyRecommended);
void FillSoundDevices(const EzWave::Wave& wave, QComboBox* combo);

// The first line device of exactly that name, -1 when none.
qint32 FindModemDevice(EzTapi::Tapi& tapi, const QString& sName);
// The last sound device of exactly that name, 0 when none.
qint32 FindSoundDevice(const EzWave::Wave& wave, const QString& sName);
QString SoundDeviceName(const EzWave::Wave& wave, qint32 lIndex);

// The speech engine (espeak-ng with its data) is there.
bool IsSapiInstalled();

// The name of the Windows version the program runs on: always "" here, which no caller takes for an
// old system.
QString GetWindowsVersionName();

// Shows only the parts of the widget that its direct child controls cover, visible or not; without
// children the whole widget shows again.
void ShapeFormToControls(QWidget* container);

// An information balloon on the text box the object is bound to.
void ShowBalloonTip(cTextBoxXP& textBox, const QString& sTitle, const QString& sText);

} // namespace gui::mdlFunctions
