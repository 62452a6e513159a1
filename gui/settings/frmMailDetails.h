#pragma once

#include <memory>

#include <QDialog>

#include "RegistryRoutines.h"

namespace Ui {
class frmMailDetails;
}

namespace gui {

// The mail details dialog: the sender's address and the subject and body templates of the notice mail
// the line service sends for a call (MailForward\Details). Made for each opening, it reads the
// settings at once and writes them only on OK.
class frmMailDetails final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMailDetails)

public:
    // The templates "Restore Defaults" puts in; the body is also what a first run stores.
    static QString DefaultSubject();
    static QString DefaultMessage();

    explicit frmMailDetails(QWidget* parent = nullptr);
    ~frmMailDetails() override;

private:
    void Form_Load();
    void cmdDefault_Click();
    void cmdParameters_Click();
    void cmdOK_Click();

    std::unique_ptr<Ui::frmMailDetails> m_ui;
    RegistryRoutines m_settings;
};

} // namespace gui
