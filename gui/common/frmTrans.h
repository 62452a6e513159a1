#pragma once

#include <memory>

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace Ui {
class frmTrans;
}

namespace gui {

class frmTranser;

// The Translator's window for one text: its number, category and source text, and the translation to
// change. OK saves it into the chosen translation file and refills the Translator; Close saves
// nothing.
class frmTrans final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTrans)

public:
    explicit frmTrans(frmTranser& translator);
    ~frmTrans() override;

    // The Translator's grid row being edited (from 1), selected again after saving.
    qint32 lSelectedRowNum = 0;

    // What the Translator fills: the text's number and category, the source and the translation.
    QLabel* lblCode = nullptr;
    QLabel* lblCat = nullptr;
    QPlainTextEdit* txtSrc = nullptr;
    QPlainTextEdit* txtTrn = nullptr;

    // The text as one line of a language file: each line break becomes a blank, or every later text
    // of the file would move.
    static QString OneLine(QString sText);

private:
    void cmdOK_Click();

    std::unique_ptr<Ui::frmTrans> m_ui;
    frmTranser& m_translator;
};

} // namespace gui
