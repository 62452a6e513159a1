#pragma once

#include <memory>

#include <QDialog>

#include "RegistryRoutines.h"

namespace Ui {
class frmLog;
}

namespace gui {

// The journal viewer: lists one kind of journal files newest first, shows the chosen file's lines,
// saves a copy and deletes a file. Each opening first purges the files older than the keep time.
class frmLog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLog)

public:
    explicit frmLog(QWidget* parent = nullptr);
    ~frmLog() override;

    // Purges the journal by the keep time set in the Properties (cmbLogFor).
    void RangeForLog();

private:
    void cmbWhatToShow_Click();
    void List1_Click();
    void cmdSaveAs_Click();
    void cmdDelete_Click();
    QString selectedFile() const;

    std::unique_ptr<Ui::frmLog> m_ui;
    RegistryRoutines m_settings;
};

} // namespace gui
