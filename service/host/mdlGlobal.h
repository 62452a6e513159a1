#pragma once

#include <QDate>
#include <QString>

namespace svc {
class SoundDeviceList;
}

// The line service's program-wide values and small shared routines.
namespace svc::mdlGlobal {

// "Vellumor 1.1": the last part of the product key and the main form's caption.
extern QString sAppName;
// The program folder without a trailing separator; every path of the line service is built on it.
extern QString sAppPath;
// Index of the PC sound device on which the line service plays and speaks.
extern int lSoundDev;
// Caller identification comes from the telephony line (Properties\TabDevices\CallerID, Tapi "1");
// false: from the modem's serial port. Read each time the line is opened.
extern bool bCallerIdByTapi;
// The modem's COM port number, 0 until the telephony line has told it.
extern int lCommPort;
// cmbATCommands of Properties\TabDevices\CallerID, handed to the serial-port path.
extern QString sATCommands;

inline constexpr char ProductName[] = "Vellumor 1.1";

// Blocks the thread for that many tenths of a second; no event, timer or channel text runs meanwhile.
void Wait(int tenths);

// sDate with "/" turned into "-" (bDashes) or dropped; then, when sTime is not empty, "_" (bDashes) and
// sTime with ":" turned into "-" or dropped.
QString DateToFileText(const QString& sDate, const QString& sTime, bool bDashes);

// Makes today's base\yyyy\MM\dd level by level where missing; base is Windows-spelled and ends with "\".
void MakeDayFolder(const QString& base);
void MakeDayFolder(const QString& base, QDate day);

// True while a form of exactly that name (same case) is loaded.
bool IsFormLoaded(const QString& formName);
// Kept by the forms themselves as they load and unload.
void FormLoaded(const QString& formName);
void FormUnloaded(const QString& formName);

// The index of the last device of that exact name, 0 when none matches.
int GetWaveDeviceIndex(const SoundDeviceList& wave, const QString& deviceName);

QString YesNo(bool value);

} // namespace svc::mdlGlobal
