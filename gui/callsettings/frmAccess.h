#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QDialog>

#include "RegistryRoutines.h"
#include "cTextBoxXP.h"

namespace channels {
class ChannelControl;
}

namespace Ui {
class frmAccess;
}

class QTabWidget;

namespace gui {

class SpeechSender;
class WebPortCheck;

// The Remote Access dialog: how the owner reaches the calls from outside, by telephone (the access
// code, the caller let in by number, the voice menu) and by browser (the line service's web server),
// in RemoteAccess\TabPhoneAccess and RemoteAccess\TabInternetAccess. Made for one opening: it reads the
// settings when made; OK stores both tabs and tells the line service to open or close its web server;
// the web tab's Test stores the web values, opens the server and the browser on it, unless another
// program holds the port, which the owner is told.
class frmAccess final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAccess)

public:
    // udiProc: the service manager's sending end for the line service's process channel (105), null
    // when there is none; speech and now serve the voice-menu dialog's previews.
    frmAccess(channels::ChannelControl* udiProc, SpeechSender& speech, std::function<QDateTime()> now,
              QWidget* parent = nullptr);
    ~frmAccess() override;

    QTabWidget* TabControl1() const;

private:
    void Form_Load();
    void SetTexts();
    void LoadSettings();
    // The enabling rules of the four check boxes.
    void chkAllowRemoteAccess_Click();
    void chkAllowCallerNameNumAccess_Click();
    void chkAllowWWWRemoteAccess_Click();
    void chkWWWProtect_Click();
    void cmdOk_Click();
    void cmdTest_Click();
    void cmdHelp_Click();
    void cmdEditVoiceMenu_Click();
    // An empty port box becomes the web server's default; false, with the owner told, when the port is
    // no TCP port.
    bool CheckPort();
    // Writes the web tab's values; false, with the owner told, when the password could not be stored.
    bool SaveInternetValues();
    bool SavePhoneValues();
    // "OPEN_WEB" or "CLOSE_WEB" to the line service, when it is there.
    void SendToLineService(QStringView keyword);
    // Tells the owner that a secret could not be stored and puts the focus in its box.
    void SecretNotStored(QWidget* box);

    std::unique_ptr<Ui::frmAccess> m_ui;
    channels::ChannelControl* m_udiProc;
    SpeechSender& m_speech;
    const std::function<QDateTime()> m_now;
    RegistryRoutines m_settings;
    cTextBoxXP m_textBox;
    // The check of the web port that Test runs before it opens the browser; null between tests.
    WebPortCheck* m_portCheck = nullptr;
};

} // namespace gui
