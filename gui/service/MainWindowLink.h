#pragma once

#include <QString>

namespace gui {

class frmSysTray;

// What the service manager drives in the main window: its status bar, the line button, the tray, the
// calls it shows and the program's exit. The main window implements it; tests hand in a fake.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;

    // Panel 5 of the status bar: line and call notes.
    virtual void SetLinePanelText(const QString& text) = 0;
    // The main toolbar's line button: its caption and image (0 line on, 1 line off).
    virtual void SetLineButton(const QString& caption, int image) = 0;
    // The tray menu's check marks: on the line-on item while the line is on, on the line-off item
    // while it is off.
    virtual void SetLineChecks(bool bLineOn) = 0;

    virtual frmSysTray& SysTray() = 0;
    // A tray balloon with the information icon for 30 seconds.
    virtual void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) = 0;
    // The tray icon blinks until the user looks.
    virtual void StartBlink() = 0;

    // Restores the main window to its normal state and shows it.
    virtual void ShowMainWindow() = 0;
    // Shows the call controller; with bClose unloads it instead.
    virtual void DisplayCallControl(bool bClose) = 0;
    // The program exits in order.
    virtual void ExitApp() = 0;

    // Reads the shown folder again, as selecting it does.
    virtual void ReloadShownFolder() = 0;
    // After a call: the shown folder read again (not the diary's calendar) and the unread counts of
    // the shown folder, the recent calls and today refreshed.
    virtual void RefreshAfterCall() = 0;
    // The diary's year, month and day folders in the folder tree: added (and the diary selected) or
    // taken away.
    virtual void ShowDiaryFolders(bool bShow) = 0;
};

} // namespace gui
