#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QTimer>

#include "CallsGridModel.h"
#include "ContactBook.h"
#include "WavePlayer.h"
#include "cTextBoxXP.h"

namespace Ui {
class frmCallDetails;
}

namespace gui {

class CallsGrid;
class CallsInBackground;
class cPopupMenu;

// One call of a calls grid (the main calls grid or the search results): who called, when, the
// response, the caller's contact, the note written back into the call's record, the message player,
// and the actions on the call. It keeps the call it shows, so that a grid reloaded under it (a call
// ending meanwhile) never makes it write into another call: the note and every action go to that
// call, found again by its folder, record number and identity.
class frmCallDetails final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCallDetails)

public:
    // What the window is given from outside. A command whose part is missing stays disabled.
    struct Parts {
        std::function<std::unique_ptr<EzWave::WavePlayer>()> makeWave;
        // The contact editor, modal: on contact lRecNo of the book, or on a new contact filled with
        // what is given.
        std::function<void(const QString& sContactName, int lRecNo, const QString& sCallerName,
                           const QString& sCallerNumber)>
            editContact;
        std::function<void(const QString& sCallerName, const QString& sCallerNumber,
                           const QString& sContactName)>
            newContact;
        // The dialer, modal, with that number in its number field.
        std::function<void(const QString& sNumber)> dialer;
        // The main window's runner of deletes and moves, which files the shown call off the window's
        // thread.
        CallsInBackground* calls = nullptr;
    };

    // The toolbar's buttons, by number; the others are separators.
    enum Button {
        PreviousButton = 0,
        NextButton = 1,
        SaveMoveToButton = 3,
        DeleteButton = 4,
        MarkUnreadButton = 6,
        MarkReadButton = 7,
        SaveAsButton = 9,
        ContactButton = 11,
        CallBackButton = 13
    };

    frmCallDetails(Parts parts, QWidget* owner);
    ~frmCallDetails() override;

    // Shows the grid's selected row and sets Previous and Next by it; before the window is shown.
    void SetGrid(CallsGrid& grid);
    // Looks the shown call's caller number up in the contact book and shows its contact, or none.
    void GetContact();

    // The toolbar's actions, which the menu and the Play button run too; the player's buttons (0 play,
    // 1 stop); the menu's items by number.
    void cToolbar1_ButtonClick(int button);
    void tlbrCmbPlayer_ButtonClick(int button);
    void m_cMenu_Click(int item);

    // The balloon text of a contact, kept in sContactDetails.
    QString MakeContactDetails(const common::ContactRecord& rec);

    // The shown call's contact in the book, -1 when its number has none.
    qint32 lContactRecNo = -1;
    QString sContactDetails;
    // The contact balloon was shown since the pointer last left the name.
    bool bBalloonShown = false;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void BuildMenu();
    void BuildToolbars();

    // The grid's selected row (the first one when none is), shown; the window unloads when the grid
    // has no rows.
    void ShowCall();
    void SetLabelsBold();
    void EnableNavButtons();
    // Previous (-1) and Next (1): from the shown call's row, within the grid.
    void MoveBy(int step);
    // The row of the grid that shows the call the window shows; -1 when the grid does not show it.
    int ShownRow() const;
    // After the grid was filled again: the shown call's row is selected again.
    void SelectShownCallAgain();
    // The call is no longer the record it was: nothing was written, and the user is told.
    void CallGone();

    // The note (frmCallDetailsNote.cpp).
    void SaveNote();
    // True when the key is taken from the note: it would make the note longer than its record holds.
    bool txtNote_KeyPress(const QString& text);
    QString NoteInBox() const;

    // The contact (frmCallDetailsContact.cpp).
    void lblContactInf_Click();
    void lblContactInf_MouseMove();
    void LeftContactName();
    void ContactCommand();

    // The actions (frmCallDetailsActions.cpp).
    void DeleteCall();
    void SaveMoveTo();
    void SetReadMark(bool bRead);
    void RefreshCaptions();
    // The shown call is being deleted or filed: the toolbar waits, and a close waits too, so the
    // window shows the grid's next call, or goes, once the grid has followed.
    void AwaitFiling();
    void Filed();

    // The player (frmCallDetailsPlayer.cpp).
    void ConnectPlayer();
    QString WaveFileOfCall() const;
    qint32 PlayCall(const QString& sPath);
    // Ends the play under way; the next play waits for its end.
    void StopPlay();
    void StartPendingPlay();
    void Wave1_PlayDone();
    void tmSlider_Timer();
    void cSlider1_MouseDown();
    void cSlider1_Changed();
    void cSlider1_MouseUp();

    std::unique_ptr<Ui::frmCallDetails> m_ui;
    Parts m_parts;
    std::unique_ptr<EzWave::WavePlayer> Wave1;
    CallsGrid* oGrid = nullptr;
    // The call shown, as its row showed it, and its note as shown.
    std::optional<CallRow> m_call;
    QString m_shownNote;
    cPopupMenu* m_cMenu = nullptr;
    cTextBoxXP oTextBoxXP;
    QTimer tmSlider;
    // A play asked for while the last one was still stopping starts at its end, or after this wait.
    QTimer m_playWait;
    std::optional<QString> m_pendingPlay;
    bool m_opening = false;
    bool m_unloaded = false;
    bool m_filing = false;
    // The window was closed while the call was being filed, with that result.
    std::optional<int> m_doneWhenFiled;
};

} // namespace gui
