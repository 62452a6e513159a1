#pragma once

#include <memory>

#include <QDialog>

#include "cTextBoxXP.h"

class QLineEdit;

namespace Ui {
class frmRecNumOfCallToRec;
}

namespace gui {

class frmAnsweringMode;

// Sets N of the rule that records one incoming call in N, in the Answering Mode dialog that opened it
// (stored only by that dialog's OK). Made for one opening.
class frmRecNumOfCallToRec final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmRecNumOfCallToRec)

public:
    explicit frmRecNumOfCallToRec(frmAnsweringMode& answeringMode);
    ~frmRecNumOfCallToRec() override;

    // The number box; the opener puts the current N into it.
    QLineEdit* txtRecCallNum() const;

private:
    void cmdOK_Click();

    std::unique_ptr<Ui::frmRecNumOfCallToRec> m_ui;
    frmAnsweringMode& m_answeringMode;
    cTextBoxXP m_textBox;
};

} // namespace gui
