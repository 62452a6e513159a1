#pragma once

#include <memory>

#include <QWidget>

#include "RegistryRoutines.h"

class QAction;
class QLabel;

namespace Ui {
class frmLineDisplay;
}

namespace gui {

class frmProc;

// The call controller: a small window that shows the caller of the current call and lets the user
// steer the call while it rings or runs (record it, have the answering machine take it, drop it,
// leave it alone, hang up), each choice one command to the line controller. Its buttons follow the
// service manager's call state. It deletes itself when the user closes it.
class frmLineDisplay final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLineDisplay)

public:
    // The toolbar's buttons by number; 4 is a separator.
    enum Button {
        RecordButton = 0,
        AnswerMachineButton = 1,
        DropTheCallButton = 2,
        DoNothingButton = 3,
        StopButton = 5
    };

    // The window's load, hidden: its place as stored, its texts and buttons.
    explicit frmLineDisplay(frmProc& proc);
    ~frmLineDisplay() override;

    // The buttons' enabled state and the Record button's pressed state, from the call state.
    void RangButtons();
    // The command of a button of the toolbar, as a click on it runs it.
    void cToolbar1_ButtonClick(int button);

    // The caller as the reports give it; a picture that cannot be read leaves the one shown.
    void SetCaller(const QString& sName, const QString& sNumber, const QString& sContact);
    bool SetContactPicture(const QString& sPath);
    // Panel 1 of the status bar.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // Stores the window's place; the close runs it, and the owner when it unloads the window itself.
    void Form_Unload();

signals:
    // The window is unloaded: the user closed it.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void FitTitles();
    QAction* Button(int button) const;

    std::unique_ptr<Ui::frmLineDisplay> m_ui;
    frmProc& m_proc;
    RegistryRoutines m_settings;
    QLabel* m_panel = nullptr;
    bool m_unloaded = false;
};

} // namespace gui
