/*
 * Builds a small tool window around one number box and hands the number to the dialog that opened
 * it. The constructor prepares the box and its captions. On OK the value goes straight into a
 * field of the opener, whose own handler then runs, while Cancel writes nothing there.
 */
#include "frmRecNumOfCallToRec.h"

#include <QLineEdit>

#include "Mnemonics.h"
#include "NumberBox.h"
#include "TypedKeyFilter.h"
#include "WholeNumber.h"
#include "frmAnsweringMode.h"
#include "mdlTrans.h"
#include "ui_frmRecNumOfCallToRec.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

frmRecNumOfCallToRec::frmRecNumOfCallToRec(frmAnsweringMode& answeringMode)
    : QDialog(&answeringMode,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::frmRecNumOfCallToRec>()), m_answeringMode(answeringMode) {
    setObjectName(u"frmRecNumOfCallToRec"_s);
    m_ui->setupUi(this);
    setWindowTitle(QString());
    auto* digits = new TypedKeyFilter(m_textBox, TypedKeyFilter::DigitsOnly, this);
    digits->Watch(m_ui->txtRecCallNum);
    // N is a 32-bit number in both programs.
    LimitNumber(m_ui->txtRecCallNum, LargestWholeNumber, m_textBox);
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        // AlignAbsolute is needed because a right-to-left layout would otherwise mirror AlignRight
        // to the left.
        m_ui->lblSetRecCallNum->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    // The captions are passed together and read back by position, so the indexes below must follow
    // this order.
    const QStringList texts = withMnemonics({sTrans(247), sTrans(11), sTrans(12)});
    m_ui->lblSetRecCallNum->setText(texts[0]);
    m_ui->cmdOK->setText(texts[1]);
    m_ui->cmdCancel->setText(texts[2]);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmRecNumOfCallToRec::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->cmdOK->setFocus();
}

frmRecNumOfCallToRec::~frmRecNumOfCallToRec() = default;

QLineEdit* frmRecNumOfCallToRec::txtRecCallNum() const {
    return m_ui->txtRecCallNum;
}

// An empty box counts as 3, a typed 0 is stored as 1. Text that gives no number leaves the
// opener's N unchanged.
void frmRecNumOfCallToRec::cmdOK_Click() {
    if (m_ui->txtRecCallNum->text().isEmpty())
        m_ui->txtRecCallNum->setText(u"3"_s);
    // The line service takes a number below 1 as 1: the description says what it will do.
    if (const std::optional<qint32> n = common::wholeNumber(m_ui->txtRecCallNum->text()))
        m_answeringMode.lblNumOfCallToRec = qMax(1, *n);
    // Called after the field is set, so the handler finds the new N.
    m_answeringMode.cmbRecWhen_Click();
    accept();
}

} // namespace gui
