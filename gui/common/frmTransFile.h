#pragma once

#include <memory>

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace Ui {
class frmTransFile;
}

namespace gui {

class frmTranser;

// Names a new translation, or gives the chosen one another name or reading direction. Its OK makes
// or rewrites the file, never over another file, and refreshes the Translator.
class frmTransFile final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTransFile)

public:
    explicit frmTransFile(frmTranser& translator);
    ~frmTransFile() override;

    // "NEW" (make a new translation) or "EDIT" (rename or re-flag sOriginalTransName).
    QString sNewOrEdit;
    QString sOriginalTransName;

    // What the Translator fills: the name and the right-to-left box.
    QLineEdit* txtTransFileName = nullptr;
    QCheckBox* chkRTL = nullptr;

    // Writes a new user translation: 1000 lines, line 1 "1", line 10 "RTL" or "LTR" as the box says,
    // all else empty. False when a file of that name is there or it could not be written.
    bool CreateTransFile(const QString& sName);
    // Writes the translation with line 10 set by the box, under the new name, and deletes the old file
    // when the name changed. False, with the old file left as it was, when another file has the new
    // name or the write failed.
    bool RewriteTransFile(const QString& sOldName, const QString& sNewName);

private:
    void cmdOK_Click();

    std::unique_ptr<Ui::frmTransFile> m_ui;
    frmTranser& m_translator;
};

} // namespace gui
