#pragma once

#include <QString>

// The desktop program's calls into the service manager for the line service's system service. Each
// operation opens what it needs, does one thing and returns a number at once, showing nothing; waiting
// for a new state and telling the user are the callers' business.
namespace gui::NTServiceControl {

// Name and display name of the line service's system service.
inline constexpr char16_t ServiceName[] = u"Dunlivo";
inline constexpr char16_t ServiceDescription[] = u"Brivane - Vellumor Service";
inline constexpr char16_t LocalSystem[] = u"LocalSystem";

// The line service runs as the system service (service mode); false: as a process the desktop starts.
extern bool bRunAsProc;
// The program folder ending in "/", where the line service's program is; the program folder when empty.
extern QString sAppPath;

// The service's current state (1 stopped .. 4 running); 0 when it is not installed or cannot be read.
int GetNTServiceState();

// 0 when the service is installed and its configuration reads, else the error number.
int QueryServiceInstalled();

// Creates the service: the line service's program with no switch, own process, automatic start, normal
// error control, the description above, for sAccount. "LocalSystem" and an account holding "\" are taken
// as they stand; a bare name gets the logon domain (or "." when there is none) and "\" in front, and
// sAccount is changed to that. The password is not kept: the service runs as the user who starts it and
// the account is only recorded. 0 when created, else the error number (the service exists already: its
// configuration stays as it was).
int InstallNTService(QString& sAccount, const QString& sPassword);

// Sends the stop request (its result is not used), then removes the service. 0 when removed.
int RemoveNTService();

// 0 when the start request was accepted; the service reports running by itself later.
int StartNTService();

// 0 when the stop request was accepted; the service reports stopped by itself later.
int StopNTService();

// The domain of the local user accounts: this computer's name; "" when it cannot be read.
QString GetLogonDomain();

} // namespace gui::NTServiceControl
