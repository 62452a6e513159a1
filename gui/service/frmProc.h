#pragma once

#include <QObject>
#include <QString>

#include "ChannelControl.h"

namespace gui {

// The service manager: the desktop program's link to the line service. It installs, removes and starts
// the line service's system service for the start-up, and holds the channel ends the other windows send
// through. It stays loaded, hidden, from the main window's load to the exit.
class frmProc final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmProc)

public:
    explicit frmProc(QObject* parent = nullptr);
    ~frmProc() override;

    // The window's load: program folder, account and call state. The start-up loads it before the main
    // window only to call one of the operations below.
    void Load();

    // Creates the system service (under the account of the window, the system account unless changed)
    // and starts it; service mode from now on. 0 when the service is installed and its start was
    // accepted, else the error number, which is also journalled.
    int InstallRunServ();
    // Stops the service, waits for it to stop, removes it; process mode from now on.
    void UnInstallRunServ();
    // Asks a desktop program that runs already to exit ("UnLoad_Me" on the report channel).
    void UnLoadApp();

    // The call state: "NOTHING", "INCOME" or "ANSWERED".
    QString sCallStatus;

    // Desktop program to the line controller (108); joined to the report channel for "UnLoad_Me".
    channels::ChannelControl udiOut;
    // Desktop program to the line service's main form (105).
    channels::ChannelControl udiProc;

private:
    // Polls the service's state until it reads `state` or the bound passes, handling no events meanwhile.
    void WaitForServiceState(int state);

    QString m_account;
    QString m_password;
};

} // namespace gui
