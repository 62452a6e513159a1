#pragma once

#include <memory>

#include <QDialog>

#include "RegistryRoutines.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace Ui {
class frmInfo;
}

namespace gui {

// The notice window: a title, a longer text, OK and, when the caller shows it, a check box "Don't show
// this message again" that OK stores under a setting of the product key, so the caller can skip the
// notice next time. The caller fills it and shows it modal; the close box stores nothing.
class frmInfo final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmInfo)

public:
    explicit frmInfo(QWidget* parent = nullptr);
    ~frmInfo() override;

    // The value directly under the product key that OK writes the check box into ("1" ticked, "0"
    // not); empty stores nothing.
    QString sReg;

    // What the caller fills: the title and the text (shown as plain text), and the check box, hidden
    // until the caller shows it.
    QLabel* lblTitle = nullptr;
    QPlainTextEdit* txtDetails = nullptr;
    QCheckBox* chkDontShowAgain = nullptr;

private:
    void cmdOK_Click();

    std::unique_ptr<Ui::frmInfo> m_ui;
    RegistryRoutines m_settings;
};

} // namespace gui
