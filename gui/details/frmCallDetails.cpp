/*
 * Shows one call picked in a grid and routes the user's commands on it. The constructor builds the
 * menu, toolbars and player; SetGrid then hands over the grid, and ShowCall copies its selected
 * row into m_call and the controls. Later steps find that call's row again through ShownRow, since
 * a refilled grid may have lost the selection. Menu items become toolbar button numbers and run
 * through cToolbar1_ButtonClick. A move to another row saves the note first, as does a close while
 * the grid has rows; the close waits while m_filing is set.
 */
#include "frmCallDetails.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolBar>

#include "CallsGrid.h"
#include "ImageLists.h"
#include "RightToLeft.h"
#include "cPopupMenu.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmCallDetails.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// The window's size as a dialog of the platform had it: 6645 x 5265 twips.
constexpr QSize WindowSize(443, 351);

} // namespace

// Wave1 is made from m_parts, not from the moved-out parameter, which works because the class
// declares m_parts before Wave1; swapping the two declarations would call an unconstructed
// function. makeWave must be set and must return a player, as Form_Load uses it without a check.
frmCallDetails::frmCallDetails(Parts parts, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::frmCallDetails>()), m_parts(std::move(parts)), Wave1(m_parts.makeWave()) {
    setObjectName(u"frmCallDetails"_s);
    m_ui->setupUi(this);
    Form_Load();
}

// Covers a window destroyed without passing through done(). The unloading sits in the body because
// it still needs m_ui, the timers and Wave1, which are destroyed only after the body ends.
frmCallDetails::~frmCallDetails() {
    Form_Unload();
}

void frmCallDetails::Form_Load() {
    Wave1->Initialize();
    if (mdlTrans::bRTL) {
        // The layouts put the titles right of the values and the picture at the left. The labels keep
        // to the right whichever way their own text reads (a caller's name is often Latin).
        setLayoutDirection(Qt::RightToLeft);
        // AlignAbsolute is what keeps these at the right: in a right-to-left widget Qt mirrors a
        // plain AlignRight to the left edge.
        for (QLabel* label :
             {m_ui->lblFrom, m_ui->lblReceive, m_ui->lblResponse, m_ui->lblContact, m_ui->lblFromInf,
              m_ui->lblReceiveInf, m_ui->lblResponseInf, m_ui->lblNotes, m_ui->lblContactInf})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        // The option is set on the document, as its default, so it holds for each note that
        // ShowCall later puts in the box.
        QTextOption noteLines = m_ui->txtNote->document()->defaultTextOption();
        noteLines.setTextDirection(Qt::RightToLeft);
        noteLines.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        m_ui->txtNote->document()->setDefaultTextOption(noteLines);
    }
    setWindowTitle(sTrans(650));
    m_ui->lblFrom->setText(sTrans(136));
    m_ui->lblReceive->setText(sTrans(137));
    m_ui->lblResponse->setText(sTrans(138));
    m_ui->lblNotes->setText(sTrans(511));
    m_ui->lblContact->setText(sTrans(679));
    m_ui->lblContact->hide();
    m_ui->lblContactInf->hide();
    m_ui->txtNote->setAccessibleName(sTrans(511));
    m_ui->cSlider1->setAccessibleName(sTrans(142));
    m_ui->imgContact->setAccessibleName(sTrans(679));
    QFont link = m_ui->lblContactInf->font();
    link.setUnderline(true);
    m_ui->lblContactInf->setFont(link);
    for (QLabel* time : {m_ui->lblTimeRun, m_ui->lblOf, m_ui->lblLength}) {
        QFont bold = time->font();
        bold.setBold(true);
        time->setFont(bold);
        QPalette grey = time->palette();
        grey.setColor(QPalette::WindowText, QColor(64, 64, 64));
        time->setPalette(grey);
    }
    BuildMenu();
    BuildToolbars();
    ConnectPlayer();

    // The pointer over the window and its panels, and a click on the response, take the balloon away.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{this, m_ui->TabDetails, m_ui->tabTitels, m_ui->lblContactInf}) {
        // Without tracking, Qt sends move events only while a mouse button is held, and a pointer
        // merely passing over would not reach eventFilter.
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
    m_ui->lblResponseInf->installEventFilter(this);
    m_ui->txtNote->installEventFilter(this);
    // Comes last because the size hint depends on the translated texts and the toolbars set above.
    // The larger value wins in each direction: a hint of 460 x 340 would give 460 x 351.
    setFixedSize(WindowSize.expandedTo(minimumSizeHint()));
}

// AddItem's result serves as the parent of the items below it; 0 puts an item at the top level.
// The last argument is the key m_cMenu_Click compares, so a key changed here has to change there
// too, or the item does nothing.
void frmCallDetails::BuildMenu() {
    m_cMenu = new cPopupMenu(this);
    const auto add = [this](int parent, const QString& caption, const char16_t* key) {
        return m_cMenu->AddItem(caption, parent, QIcon(), QString::fromUtf16(key));
    };
    const int file = add(0, u"&"_s + sTrans(21), u"mnuFileTop");
    add(file, u"&"_s + sTrans(23), u"SaveMoveTo");
    add(file, u"&"_s + sTrans(42), u"SaveAs");
    add(file, u"-"_s, u"mnuFile(3)");
    add(file, u"&"_s + sTrans(24), u"Delete");
    add(file, u"-"_s, u"mnuFile(4)");
    add(file, u"&"_s + sTrans(29), u"Exit");
    const int edit = add(0, u"&"_s + sTrans(35), u"mnuEditTop");
    add(edit, u"&"_s + sTrans(36), u"Prev");
    add(edit, u"&"_s + sTrans(37), u"Next");
    add(edit, u"-"_s, u"mnuEdit(2)");
    add(edit, u"&"_s + sTrans(40), u"AsRead");
    add(edit, u"&"_s + sTrans(41), u"AsUnread");
    m_cMenu->FillMenuBar(*m_ui->tbrMenu);
    connect(m_cMenu, &cPopupMenu::Click, this, &frmCallDetails::m_cMenu_Click);
}

void frmCallDetails::BuildToolbars() {
    using ImageLists::vbalImageList2;
    struct ToolButton {
        int number;
        int text;
        int image;
        QKeySequence shortcut;
    };
    // No key deletes: the keyboard's Delete belongs to the note.
    const std::array<ToolButton, 9> buttons = {{{PreviousButton, 36, 8, QKeySequence(Qt::ALT | Qt::Key_Up)},
                                                {NextButton, 37, 7, QKeySequence(Qt::ALT | Qt::Key_Down)},
                                                {SaveMoveToButton, 23, 6, QKeySequence(Qt::CTRL | Qt::Key_M)},
                                                {DeleteButton, 24, 4, {}},
                                                {MarkUnreadButton, 41, 0, QKeySequence(Qt::CTRL | Qt::Key_U)},
                                                {MarkReadButton, 40, 1, QKeySequence(Qt::CTRL | Qt::Key_R)},
                                                {SaveAsButton, 42, 5, QKeySequence(QKeySequence::Save)},
                                                {ContactButton, 461, 9, {}},
                                                {CallBackButton, 363, 17, {}}}};
    QToolBar* toolbar = m_ui->cToolbar1;
    int previous = -1;
    // A gap in the button numbers becomes a separator: after NextButton (1) comes SaveMoveToButton
    // (3), which is not 1 + 1, so one is added between them. DeleteButton (4) follows 3 directly
    // and gets none. Reordering the table or renumbering the enum therefore changes the grouping.
    for (const ToolButton& tool : buttons) {
        if (previous >= 0 && tool.number != previous + 1)
            toolbar->addSeparator();
        previous = tool.number;
        QAction* action = toolbar->addAction(vbalImageList2(tool.image), sTrans(tool.text));
        // The number travels with the action; the click handler, the look-up below and
        // EnableNavButtons all identify a button by it, not by its position.
        action->setData(tool.number);
        action->setShortcut(tool.shortcut);
        if (!tool.shortcut.isEmpty())
            action->setToolTip(sTrans(tool.text) + u" ("_s +
                               tool.shortcut.toString(QKeySequence::NativeText) + u')');
    }
    const auto button = [toolbar](int number) {
        for (QAction* action : toolbar->actions()) {
            // A separator holds no data, and toInt() on that gives 0, the number of
            // PreviousButton, so separators have to be ruled out first.
            if (!action->isSeparator() && action->data().toInt() == number)
                return action;
        }
        return static_cast<QAction*>(nullptr);
    };
    // The contact button may lead to editing or to a new contact, so it needs both functions. The
    // look-up gives null for a number outside the table; the four asked for here are in it.
    button(ContactButton)->setEnabled(m_parts.editContact && m_parts.newContact);
    button(CallBackButton)->setEnabled(bool(m_parts.dialer));
    button(SaveMoveToButton)->setEnabled(m_parts.calls != nullptr);
    button(DeleteButton)->setEnabled(m_parts.calls != nullptr);
    connect(toolbar, &QToolBar::actionTriggered, this,
            [this](QAction* action) { cToolbar1_ButtonClick(action->data().toInt()); });

    QToolBar* player = m_ui->tlbrCmbPlayer;
    const std::array<std::pair<int, QKeySequence>, 2> playerButtons = {
        {{184, QKeySequence(Qt::CTRL | Qt::Key_P)}, {185, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}}};
    for (int number = 0; number < 2; ++number) {
        const auto& [text, shortcut] = playerButtons[std::size_t(number)];
        QAction* action = player->addAction(ImageLists::imgPlayer(number), sTrans(text));
        action->setData(number);
        action->setShortcut(shortcut);
        // The window's keys, wherever the focus is; the player's only while it shows.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(player, &QToolBar::actionTriggered, this,
            [this](QAction* action) { tlbrCmbPlayer_ButtonClick(action->data().toInt()); });
}

// Turns an item's key into a toolbar button, so menu and toolbar share one path. Exit goes through
// close(), which for a visible dialog ends in done() and so still saves the note. A key found in
// neither place, such as that of a top-level menu, does nothing.
void frmCallDetails::m_cMenu_Click(int item) {
    static const std::array<std::pair<QStringView, int>, 7> Buttons = {{{u"SaveMoveTo", SaveMoveToButton},
                                                                        {u"SaveAs", SaveAsButton},
                                                                        {u"Delete", DeleteButton},
                                                                        {u"Prev", PreviousButton},
                                                                        {u"Next", NextButton},
                                                                        {u"AsRead", MarkReadButton},
                                                                        {u"AsUnread", MarkUnreadButton}}};
    const QString key = m_cMenu->ItemKey(item);
    if (key == u"Exit") {
        close();
        return;
    }
    for (const auto& [buttonKey, button] : Buttons) {
        if (key == buttonKey)
            cToolbar1_ButtonClick(button);
    }
}

void frmCallDetails::SetGrid(CallsGrid& grid) {
    oGrid = &grid;
    // A grid filled again under the window (a call ended meanwhile) has its call selected again once
    // the filling is over.
    connect(&grid.Rows(), &QAbstractItemModel::modelReset, this, [this] {
        // Queued, so it runs from the event loop after the code that reset the model has returned;
        // rows put in and a selection made right after the reset are then in place.
        QMetaObject::invokeMethod(this, &frmCallDetails::SelectShownCallAgain, Qt::QueuedConnection);
    });
    // Search results still coming in make a Next there.
    connect(&grid.Rows(), &QAbstractItemModel::rowsInserted, this, &frmCallDetails::EnableNavButtons);
    ShowCall();
    EnableNavButtons();
}

int frmCallDetails::ShownRow() const {
    if (!oGrid || !m_call)
        return -1;
    // The selected row goes along as the second argument, with 0 standing in for the -1 of no
    // selection. The row is worked out afresh on each call, because a stored index would go stale
    // when rows are inserted or the grid is refilled.
    return oGrid->Rows().rowOfCall(*m_call, std::max(0, oGrid->currentRow()));
}

void frmCallDetails::SelectShownCallAgain() {
    // The call here was queued, so the window may have been unloaded in the meantime; the
    // selection is then left alone.
    if (m_unloaded || !oGrid)
        return;
    const int row = ShownRow();
    if (row >= 0 && row != oGrid->currentRow())
        oGrid->setCurrentRow(row);
    EnableNavButtons();
}

// Needs oGrid to be set. With no rows it ends the dialog, and Form_Unload then skips the note, as
// there is no row left to belong to. A selection outside the grid falls back to row 0, which is
// also selected so that grid and window agree.
void frmCallDetails::ShowCall() {
    CallsGridModel& rows = oGrid->Rows();
    if (rows.rowCount() == 0) {
        done(Rejected);
        return;
    }
    int row = oGrid->currentRow();
    if (row < 0 || row >= rows.rowCount()) {
        row = 0;
        oGrid->setCurrentRow(row);
    }
    // Must come before SetLabelsBold, which finds its row through m_call; otherwise the labels
    // would take the weight of the call shown before.
    m_call = rows.row(row);
    SetLabelsBold();
    m_ui->lblFromInf->setText(rows.data(rows.index(row, CallsGridModel::CallerColumn)).toString());
    const QString received = rows.cellText(row, CallsGridModel::DateColumn);
    // A date and time keeps its own order inside right-to-left text.
    m_ui->lblReceiveInf->setText(mdlTrans::bRTL ? leftToRightIsolated(received) : received);
    // m_shownNote keeps the line ends as the grid gave them; only the copy for the box is changed
    // to the single \n that Qt's text widgets use.
    m_shownNote = rows.cellText(row, CallsGridModel::BodyColumn);
    QString boxText = m_shownNote;
    boxText.replace(u"\r\n"_s, u"\n"_s);
    m_ui->txtNote->setPlainText(boxText);
    m_ui->lblResponseInf->setText(rows.cellText(row, CallsGridModel::ResponseColumn));
    GetContact();
    // An empty text in this column means the call has no recorded message, and the whole player is
    // hidden. Otherwise the same text is shown as the message's length.
    const QString length = rows.cellText(row, CallsGridModel::TypeColumn);
    const bool message = !length.isEmpty();
    m_ui->tlbrHostCmbPlayer->setVisible(message);
    m_ui->Picture1->setVisible(message);
    m_ui->cSlider1->setVisible(message);
    if (message)
        m_ui->lblLength->setText(length);
}

void frmCallDetails::SetLabelsBold() {
    const int row = ShownRow();
    // The grid's row is preferred because its read state may have changed since m_call was copied;
    // the copy serves when the grid no longer shows the call.
    const bool unread = row >= 0 ? oGrid->Rows().row(row).bold : m_call && m_call->bold;
    for (QLabel* label : {m_ui->lblFrom, m_ui->lblReceive, m_ui->lblFromInf, m_ui->lblReceiveInf,
                          m_ui->lblResponse, m_ui->lblResponseInf, m_ui->lblContact}) {
        QFont font = label->font();
        font.setBold(unread);
        label->setFont(font);
    }
}

void frmCallDetails::EnableNavButtons() {
    if (!oGrid)
        return;
    const int rows = oGrid->Rows().rowCount();
    const int shown = ShownRow();
    // Counted from 1. With three rows, the first gives 1, so only Next is enabled; the second
    // gives 2 and enables both; the third gives 3, so only Previous is. A single row disables
    // both.
    const int row = (shown >= 0 ? shown : oGrid->currentRow()) + 1;
    for (QAction* action : m_ui->cToolbar1->actions()) {
        const int button = action->data().toInt();
        if (action->isSeparator() || (button != PreviousButton && button != NextButton))
            continue;
        action->setEnabled(rows > 1 && (button == PreviousButton ? row > 1 : row < rows));
    }
}

void frmCallDetails::MoveBy(int step) {
    const int shown = ShownRow();
    const int from = shown >= 0 ? shown : oGrid->currentRow();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= oGrid->Rows().rowCount())
        return;
    // The order matters: SaveNote has to run while m_call and the box still belong to the call
    // being left, and ShowCall replaces both. A step past either end has returned above, so it
    // saves nothing: from row 4 of five, Next would reach 5, which equals the row count.
    SaveNote();
    oGrid->setCurrentRow(to);
    ShowCall();
}

void frmCallDetails::CallGone() {
    mdlFunctions::ShowMessage(sTrans(984), false);
}

void frmCallDetails::done(int result) {
    // While filing runs, a close only leaves its result behind and the window stays; a second
    // close replaces the first result. Nothing is unloaded yet, so the player and the note remain
    // usable.
    if (m_filing) {
        m_doneWhenFiled = result;
        return;
    }
    Form_Unload();
    QDialog::done(result);
}

void frmCallDetails::Form_Unload() {
    if (m_unloaded)
        return;
    // Set before the work starts, so that the destructor's call after done(), or one made during
    // SaveNote, returns at once and the note is not saved twice.
    m_unloaded = true;
    if (oGrid && oGrid->Rows().rowCount() > 0)
        SaveNote();
    // The waiting play is dropped and both timers are stopped before the player is terminated, so
    // none of them can reach a player already shut down.
    m_pendingPlay.reset();
    m_playWait.stop();
    tmSlider.stop();
    Wave1->Terminate();
    oTextBoxXP.HideBalloonTip();
}

// Returning true keeps the event from its widget. For the note that drops the typed key; for the
// contact name it also stops a mouse move from passing to the panel beneath, whose own filter
// would take the balloon away again. Return, Enter and Space act as a click on the name, while
// other keys go on as usual.
bool frmCallDetails::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_ui->txtNote && type == QEvent::KeyPress)
        return txtNote_KeyPress(static_cast<QKeyEvent*>(event)->text());
    if (watched == m_ui->lblContactInf) {
        switch (type) {
        case QEvent::MouseMove:
            lblContactInf_MouseMove();
            return true; // not the panel's move
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                lblContactInf_Click();
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
                return false;
            lblContactInf_Click();
            return true;
        }
        default:
            return false;
        }
    }
    if (type == QEvent::MouseMove || (watched == m_ui->lblResponseInf && type == QEvent::MouseButtonRelease))
        LeftContactName();
    return QDialog::eventFilter(watched, event);
}

} // namespace gui
