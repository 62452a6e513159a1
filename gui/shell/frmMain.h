#pragma once

#include <array>
#include <memory>

#include <QMainWindow>
#include <QTimer>

#include "CallsGridModel.h"
#include "CallsWindow.h"
#include "FolderTreeModel.h"
#include "MainWindowLink.h"
#include "RegistryRoutines.h"
#include "SysTray.h"
#include "Tapi.h"
#include "Wave.h"

class QLabel;
class QProgressBar;

namespace Ui {
class frmMain;
}

namespace gui {

class Forms;

// The main window: the desktop program's one visible frame and the owner of its life. Its load builds
// the frame, reads the cached settings, loads the worker windows and puts itself where it was; closing
// it only hides it, and ExitApp shuts the program down in order with the layout saved. It owns the
// tray icon, which blinks after calls until the user looks.
class frmMain final : public QMainWindow, private CallsWindow, private MainWindowLink {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    // The status bar's panels, numbered from 1 as every writer addresses them.
    static constexpr int PanelCount = 5;
    static constexpr int ClockPanel = 3;
    static constexpr int CountPanel = 4;
    static constexpr int LinePanel = 5;
    // Window geometry is stored in twips, 15 to a pixel.
    static constexpr int TwipsPerPixel = 15;

    explicit frmMain(Forms& forms);
    ~frmMain() override;

    // The window's load; it leaves the window unshown.
    void Load();
    bool IsLoaded() const { return m_loaded; }

    // Sets the exit flag and unloads the window: the program shuts down.
    void ExitApp() override;
    // The shut-down has run.
    bool IsUnloaded() const { return m_unloaded; }

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);

    // A tray balloon with the information icon for 30 seconds.
    void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) override;
    // Opens the call controller during a call.
    void DisplayCallControl(bool bModal) override;

signals:
    // The shut-down has run: the program ends.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the calls operations drive in the window.
    void showProgress(int maximum) override;
    void setProgress(int value) override;
    void hideProgress() override;
    void setItemCount(int rows) override;
    void setNoItemsVisible(bool visible) override;
    void MakeEditMenuEna(bool bEna) override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void refreshFolderCaption(const QString& folderKey) override;
    void showSelectedFolderAgain() override;

    // What the service manager drives here.
    void SetLinePanelText(const QString& text) override;
    void SetLineButton(const QString& caption, int image) override;
    frmSysTray& SysTray() override;
    void StartBlink() override;
    void ShowMainWindow() override;
    void ReloadShownFolder() override;
    void RefreshAfterCall() override;

    // The tray icon's clicks and blinking.
    void m_frmSysTray_SysTrayMouseDown(int eButton);
    void m_frmSysTray_BalloonClicked();
    void tmrBlink_Timer();
    void StopBlink();

    void BuildToolbars();
    void SetCallsHeaders();
    void BuildStatusBar();
    void ApplyTexts();
    void ReadCachedSettings();
    void RestoreTreeWidth();
    void RestoreWindowPlacement();
    void PlaceNoItemsNotice();
    void tmrStatus_Timer();
    void ShutDown();

    Forms& m_forms;
    std::unique_ptr<Ui::frmMain> m_ui;
    RegistryRoutines m_settings;
    FolderTreeModel m_tree;
    CallsGridModel m_grid{CallsGridModel::Layout::Main};
    std::unique_ptr<frmSysTray> m_frmSysTray;
    EzWave::Wave Wave1;
    EzTapi::Tapi Tapi1;
    QTimer tmrStatus;
    QTimer tmrBlink;
    // The blink's phase: the icon is taken away on the next tick while false. It carries over from
    // one blinking to the next.
    bool m_blinkPhase = false;
    std::array<QLabel*, PanelCount> m_panels{};
    QProgressBar* vbalProgressBar1 = nullptr;
    bool bExit = false;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_shown = false;
    // The tree pane's width in pixels, as stored; the splitter takes it when the window first shows.
    int m_treeWidth = 0;
};

} // namespace gui
