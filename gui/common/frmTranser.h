#pragma once

#include <memory>

#include <QDialog>

#include "RegistryRoutines.h"

class QLabel;

namespace Ui {
class frmTranser;
}

namespace gui {

// The Translator: a source language file and a translation file of \Trans\ side by side, one grid row
// per text, where the user changes one translation text at a time and makes, renames and deletes
// translations of his own (line 1 "1"). Its texts are English whatever the language; what it changes
// takes effect at the program's next start.
class frmTranser final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTranser)

public:
    explicit frmTranser(QWidget* parent = nullptr);
    ~frmTranser() override;

    // Fills the grid and the edit copy (mdlTrans::sTransEdit) from the chosen files and selects that
    // row (counted from 1).
    void FillTable(qint32 lRow);
    // Line 10 of the file \Trans\<name> is "RTL"; false for a missing file.
    static bool IsRTL(const QString& sName);
    // Line 1 of the file \Trans\<name> is "1": a user's own translation.
    static bool TransEditable(const QString& sName);
    // Lists the files of \Trans\ again in both lists and chooses the given names ("" or a name not
    // listed: the first entry). The grid is not refilled.
    void SetCmbs(const QString& sSource, const QString& sTrans);
    // Load: refills the grid and selects row 1.
    void cmdLoad_Click();

    // The translation chosen, which the edits are saved to.
    QString TransName() const;
    // A file of that name is listed, letter case aside.
    bool IsListed(const QString& sName) const;

    // The Windows-spelled path of a file of \Trans\.
    static QString TransPath(const QString& sName);

private:
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void EditRow(int row);

    std::unique_ptr<Ui::frmTranser> m_ui;
    QLabel* m_rowCount = nullptr;
    RegistryRoutines m_settings;
    bool m_listing = false;
};

} // namespace gui
