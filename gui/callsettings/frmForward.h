#pragma once

#include <memory>

#include <QDialog>

#include "RegistryRoutines.h"

namespace EzMailSender {
class MailControl;
}

namespace process {
class Launcher;
}

namespace Ui {
class frmForward;
}

class QTabWidget;

namespace gui {

class frmMAPI;

// The Forward Call dialog: how the line service passes a finished call on, by a mail notice to one
// address (Forward\Mail) and by starting a program with the call's details (Forward\App), with a test
// of each. Made for one opening: it reads the settings when made and OK stores them.
class frmForward final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmForward)

public:
    // mail: the mail control the SMTP test mail goes through; mapi: the desktop program's mail queue
    // (null when there is none); launcher starts the test program.
    frmForward(std::unique_ptr<EzMailSender::MailControl> mail, frmMAPI* mapi, process::Launcher& launcher,
               QWidget* parent = nullptr);
    // A test mail still under way is left to finish on its own.
    ~frmForward() override;

    QTabWidget* TabControl1() const;

signals:
    // OK stored the settings: the contact editor shows them as its defaults.
    void NoticeStored();

private:
    void Form_Load();
    void SetTexts();
    void LoadSettings();
    void chkSendToMail_Click();
    void chkApp_Click();
    void cmdOk_Click();
    void cmdTestMail_Click();
    void cmdTestApp_Click();
    // The address and the mail transport as OK and the test mail check them; false, with the owner
    // told (and the transport dialog shown), when either is missing.
    bool MailReady();

    std::unique_ptr<Ui::frmForward> m_ui;
    std::unique_ptr<EzMailSender::MailControl> Mail1;
    frmMAPI* m_mapi;
    process::Launcher& m_launcher;
    RegistryRoutines m_settings;
    // A test mail was handed to Mail1 and has not ended yet.
    bool m_mailUnderWay = false;
};

} // namespace gui
