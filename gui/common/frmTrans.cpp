/*
 * Edits one translation text. OK takes the line number from the code label, puts the text as one
 * line into the shared mdlTrans::sTransEdit, has SaveTrans save under the name the Translator has
 * chosen, then refills the grid and closes. The opener must fill the labels, the boxes and
 * lSelectedRowNum before it runs the window.
 */
#include "frmTrans.h"

#include "frmTranser.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmTrans.h"

using namespace Qt::StringLiterals;

namespace gui {

frmTrans::frmTrans(frmTranser& translator)
    : QDialog(&translator), m_ui(std::make_unique<Ui::frmTrans>()), m_translator(translator) {
    m_ui->setupUi(this);
    lblCode = m_ui->lblCode;
    lblCat = m_ui->lblCat;
    txtSrc = m_ui->txtSrc;
    txtTrn = m_ui->txtTrn;
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(u"Translation"_s);
    m_ui->Label1->setText(u"Code:"_s);
    m_ui->Label2->setText(u"Category:"_s);
    m_ui->cmdOK->setText(u"OK"_s);
    m_ui->cmdCancel->setText(u"Close"_s);
    txtSrc->setAccessibleName(u"Source"_s);
    txtTrn->setAccessibleName(u"Trans"_s);
    QPalette white = txtSrc->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    txtSrc->setPalette(white);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmTrans::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmTrans::~frmTrans() = default;

QString frmTrans::OneLine(QString sText) {
    // The pair goes first, so that CR LF gives one blank and not two.
    sText.replace(u"\r\n"_s, u" "_s);
    for (const QChar lineBreak :
         {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        sText.replace(lineBreak, u' ');
    return sText;
}

void frmTrans::cmdOK_Click() {
    // Text that is no number gives 0 and is turned away with the numbers out of range.
    const int line = lblCode->text().toInt();
    if (line < 1 || line > common::LanguageLineCount)
        return;
    QString& entry = mdlTrans::sTransEdit[static_cast<size_t>(line)];
    const QString before = entry;
    entry = OneLine(txtTrn->toPlainText());
    // A text that could not be saved stays in the window, and out of the next save.
    if (!mdlTrans::SaveTrans(m_translator.TransName())) {
        entry = before;
        mdlFunctions::ShowMessage(u"Translation file could not be written"_s, false);
        return;
    }
    // This reads the files again and overwrites the whole of sTransEdit, so it must follow the
    // save.
    m_translator.FillTable(lSelectedRowNum);
    accept();
}

} // namespace gui
