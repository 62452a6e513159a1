#pragma once

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "MSComm.h"
#include "RegistryRoutines.h"

namespace EzTapi {
class Tapi;
}

namespace Ui {
class frmCallerID;
}

namespace gui {

struct CallerIdProbe;
class frmProc;

// Where the line service takes the caller's identity from (the telephony line, or the modem's serial
// port after an AT-command scenario), the scenario itself, and a tester that sends the scenario to the
// modem one command per answer and shows all the modem says. Made for each opening from the devices
// page, which has asked the line service to let the line go; closing gives the line back.
class frmCallerID final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCallerID)

public:
    struct Links {
        // The main window's line control, shut down before the line is given back.
        EzTapi::Tapi* tapi = nullptr;
        // The service manager, whose channel carries the line state; null until it is loaded.
        std::function<frmProc*()> proc;
        // The opener's OK and Cancel: no second close may start while the line is given back.
        QList<QPointer<QAbstractButton>> ownerButtons;
    };

    explicit frmCallerID(Links links, QWidget* parent = nullptr);
    ~frmCallerID() override;

    // Made with what the devices page's probe found, shown modally, unloaded when closed.
    static void Show(const CallerIdProbe& probe, Links links, QWidget* parent);

    // Set by the opener before showing. The device's name is kept only.
    QString sDeviceName;
    // The modem's serial port; negative when the device has none.
    qint32 lPortNum = -1;
    // The line state given back when the window closes: 0 on, 1 off, 2 automatic.
    qint16 nLineState = 0;

    // The results box as the program wrote it: CR LF line ends, every received byte as it came.
    QString txtReport() const { return m_report; }
    void setTxtReport(const QString& sText);

    // Closing by OK, Cancel, Escape or the close box: the port closes and the line goes back.
    void done(int result) override;

private:
    void Form_Load();
    void SetTexts();
    void UpdateModeControls();
    void LoadTextFile(const QString& sPath);
    bool SaveTextFile(const QString& sPath);
    void FillATCommands();
    void CommConnect(qint32 lPort, const QString& sCommand);
    void SendCommand(const QString& sCommand);
    void MSComm1_OnComm();
    void ProcessModemReply(const QString& line);
    void AppendReport(const QString& sText);

    void cmdTestATCommand_Click();
    void cmdClearResults_Click();
    void cmdOK_Click();
    void GiveLineBack();

    std::unique_ptr<Ui::frmCallerID> m_ui;
    Links m_links;
    RegistryRoutines m_settings;
    MSCommLib::MSComm MSComm1;
    // The commands of this test run in scenario order; the first one is sent and not yet answered.
    QStringList ATCommands;
    // The last byte was DLE: the next one stays out of the modem line.
    bool bSkipNext = false;
    // The bytes of the modem line being received, kept from one receive event to the next.
    QByteArray sModemLine;
    QString m_report;
    bool m_unloading = false;
};

} // namespace gui
