#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QString>

#include "RegistryRoutines.h"
#include "cTextBoxXP.h"

class QAbstractButton;

namespace EzTapi {
class Tapi;
}

namespace Ui {
class frmProperties;
}

namespace gui {

class MainWindowLink;
class SpeechSender;
class TypedKeyFilter;
class frmProc;

// What the devices page's caller-ID probe hands the caller-ID window before it shows it.
struct CallerIdProbe {
    // The line state that window gives back when it closes: 0 on, 1 off, 2 automatic.
    int nLineState = 0;
    QString sDeviceName;
    // The modem's serial port; negative when it has none.
    qint32 lPortNum = -1;
    // The device report the window's results start with (CR LF line ends).
    QString txtReport;
};

// The Properties window: general options, devices, the line state schedule, the speech voice, the
// journal and the advanced options. The main window's load makes it and it stays loaded, hidden, until
// the exit. Each opening reads the stored values again, since the service manager and the web pages
// change some of them meanwhile; OK stores every page and tells the line service what changed.
class frmProperties final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmProperties)

public:
    // What the window works with besides the settings.
    struct Links {
        // The main window's line control: the line device list, the device report and the probe.
        EzTapi::Tapi* tapi = nullptr;
        // The diary's folders in the main window's tree.
        MainWindowLink* main = nullptr;
        // The service manager, whose channel ends carry every message; null until it is loaded.
        std::function<frmProc*()> proc;
        SpeechSender* speech = nullptr;
        // Shows the caller-ID window modally with what the probe found, and gives the line back when it
        // closes. While empty the probe's button stays disabled: the probe switches the line off.
        std::function<void(const CallerIdProbe&)> callerId;
    };

    explicit frmProperties(Links links, QWidget* parent = nullptr);
    ~frmProperties() override;

    // Reads the stored values, shows the page with that key ("1" to "6") and the window, modal.
    void Open(const QString& sPage);
    // Shows the page of the node with that key and selects the node; key "3" makes the next OK send
    // the line state. Another key shows no page.
    void vbalTreeView1_NodeClick(const QString& sKey);
    // Fills every control from the settings and the autostart entry.
    void LoadProperties();
    // The line state the line service reported: 0 on, 1 off, 2 automatic; chosen as a click would.
    void ShowLineState(int nState);

    // The line device's capability report: index, name and the four capabilities, each line ended by
    // CR LF.
    QString ModemDeviceReport();

    // The device names right after LoadProperties selected the stored ones; OK tells a change by them.
    QString sOriginalModemDeviceName;
    QString sOriginalSoundDeviceName;
    // The line-state page was opened or an option chosen since the last load or OK: OK sends the state.
    bool bModemStateClicked = false;

    QAbstractButton* cmdOK() const;
    QAbstractButton* cmdCancel() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void SetTexts();
    void MirrorLayout();
    void BuildPageTree();
    void FillTimeLists();
    void ReadDevices();
    // Fills the line-device list from the line control, as the filter says; the stored device stays
    // listed (under its stored name) while the line control has not found it, and the entry chosen
    // stays chosen.
    void FillLineDevices();
    void ReadGeneral();
    void ReadLineState();
    void ReadSpeech();

    void cmdOK_Click();
    // Writes or removes the autostart entry as the box says; false, the owner told why, when it failed.
    bool ApplyAutostart();
    void StoreDevices();
    // The owner chose another line device than the stored one.
    bool ModemDeviceChosen() const;
    void StoreGeneral();
    void StoreLog();
    void StoreSpeechAndTimes();
    void ApplyModemDevice(frmProc& proc);
    void ApplyLineState(frmProc* proc, int nChosen);
    void ApplyServiceMode(frmProc* proc);
    // 0 on, 1 off, 2 automatic; -1 while no option is chosen.
    int ChosenLineState() const;

    void chkDisplayRecomendedDevices_Click();
    void lblModemDeviceDetails_Click();
    void cmdCallerIDfeature_Click();
    void cmdSay_DC_Click();
    void cmdStopSay_DC_Click();
    void cmdDisplayLog_Click();
    void LineStateOption_Click();
    void EnableAutoTimes();

    frmProc* Proc() const;
    bool Store(const QString& sName, const QString& sValue);
    bool StoreCheck(const QString& sName, const QAbstractButton* box);

    std::unique_ptr<Ui::frmProperties> m_ui;
    Links m_links;
    RegistryRoutines m_settings;
    cTextBoxXP m_textBox;
    TypedKeyFilter* m_digits = nullptr;
    // What the window shows for a key of no page.
    QWidget* m_noPage = nullptr;
    // The line device stored when the window last read the settings.
    QString m_storedModemDevice;
};

} // namespace gui
