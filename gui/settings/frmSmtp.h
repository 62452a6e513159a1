#pragma once

#include <memory>

#include <QDialog>

#include "RegistryRoutines.h"

namespace Ui {
class frmSmtp;
}

namespace gui {

// The mail transport dialog: the notice mails go through the mail program (the desktop program's mail
// queue) or by the line service's own SMTP sender with server, user name and password
// (MailForward\SMTP). Made for each opening, it reads the settings at once and writes them only on OK.
class frmSmtp final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSmtp)

public:
    explicit frmSmtp(QWidget* parent = nullptr);
    ~frmSmtp() override;

    // The server, user name and password boxes and their labels take input only for the SMTP sender.
    void EnableSmtpFields();

private:
    void Form_Load();
    void cmdOK_Click();

    std::unique_ptr<Ui::frmSmtp> m_ui;
    RegistryRoutines m_settings;
};

} // namespace gui
