#pragma once

#include <QPointer>

#include "CallControls.h"

class QWidget;

namespace gui {

class frmDialer;
class frmLineDisplay;
class frmProc;

// The call controller and the dialer as the program has them: each window is made when it is first
// shown or touched and goes when the user closes it, so each operation acts on the window while it
// exists (or makes it, where the service manager's operation says so).
class CallWindows final : public CallControls {
public:
    // owner: the main window, over which the dialer is modal.
    CallWindows(frmProc& proc, QWidget* owner);
    // Unloads the windows that exist.
    ~CallWindows() override;
    CallWindows(const CallWindows&) = delete;
    CallWindows& operator=(const CallWindows&) = delete;

    // The call controller, null while it does not exist.
    frmLineDisplay* LineDisplay() const;
    // The dialer, loaded (not shown) when it is not.
    frmDialer& Dialer();

    void SetLineDisplayStatus(const QString& text) override;
    void SetLineDisplayCaller(const QString& sName, const QString& sNumber, const QString& sContact) override;
    void SetLineDisplayPicture(const QString& sPath) override;
    void MakeLineDisplay() override;
    void ShowLineDisplay() override;
    void UnloadLineDisplay() override;
    void RangButtons() override;

    bool DialerLoaded() const override;
    void CallReady() override;
    void SetDialerStatus(const QString& text) override;
    void SetDialerCallButtons(bool bEnabled) override;
    void SetDialerTimer(bool bEnabled) override;
    QString DialerNumber() const override;
    void ShowDialer(const std::optional<QString>& sNumber) override;

private:
    frmLineDisplay& LineDisplayWindow();

    frmProc& m_proc;
    QPointer<QWidget> m_owner;
    QPointer<frmLineDisplay> m_lineDisplay;
    QPointer<frmDialer> m_dialer;
};

} // namespace gui
