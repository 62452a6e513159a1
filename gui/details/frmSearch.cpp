/*
 * Lets the user search the stored calls by name, number and note text, and lists the calls found.
 * cmdSearch_Click() turns the fields into a folder and a set of filters, locks the inputs and
 * starts m_search, whose signals then update the count and lead to SearchEnded(), which unlocks
 * them. The window also serves as the grid that the call details work on, passing progress, folder
 * captions and reports on to the main window when there is one. Closing it stops the walk and
 * reloads the main list if details were opened from here.
 */
#include "frmSearch.h"

#include <algorithm>
#include <array>

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include "FolderKey.h"
#include "ImageLists.h"
#include "Mnemonics.h"
#include "RegionalFormat.h"
#include "frmSearchTo.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmSearch.h"
#include "Twips.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;
using Column = CallsGridModel::Column;

namespace {

// The window's first size as a dialog of the platform had it: 8070 x 6045 twips.
constexpr QSize WindowSize(538, 403);
// The status bar's one panel: 3500 twips.
constexpr int CountPanelWidth = 3500 / TwipsPerPixel;

// The searching picture's round: from each place (left, top in twips) to the next.
struct Step {
    int fromLeft;
    QPoint to;
};
constexpr QPoint FirstPlace(100, 120);
constexpr std::array<Step, 3> SearchRound = {{{100, {300, 120}}, {300, {150, 250}}, {150, FirstPlace}}};

QPoint pixels(QPoint twips) {
    return twips / TwipsPerPixel;
}

} // namespace

frmSearch::frmSearch(Parts parts, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinMaxButtonsHint),
      m_ui(std::make_unique<Ui::frmSearch>()), m_parts(std::move(parts)) {
    setObjectName(u"frmSearch"_s);
    m_ui->setupUi(this);
    m_ui->vbalGrid1->setModel(&m_results);
    m_results.setImageList(ImageLists::imgCallType());
    m_search.setSlice(m_parts.slice);
    Timer1.setInterval(600);
    connect(&Timer1, &QTimer::timeout, this, &frmSearch::Timer1_Timer);
    connect(m_ui->cmdSearch, &QPushButton::clicked, this, &frmSearch::cmdSearch_Click);
    connect(m_ui->cmdStop, &QPushButton::clicked, this, &frmSearch::cmdStop_Click);
    connect(m_ui->cmdNew, &QPushButton::clicked, this, &frmSearch::cmdNew_Click);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex() calls in
    // this class never open the folder picker.
    connect(m_ui->cmbSearchIn, &QComboBox::activated, this, &frmSearch::cmbSearchIn_Click);
    connect(m_ui->vbalGrid1, &QAbstractItemView::doubleClicked, this, &frmSearch::vbalGrid1_DblClick);
    connect(&m_search, &FolderSearch::countChanged, this, &frmSearch::ShowCount);
    connect(&m_search, &FolderSearch::finished, this, &frmSearch::SearchEnded);
    // Return and Enter in these widgets go through eventFilter(), which starts a search or, in the
    // grid, opens the call.
    for (QWidget* input : std::initializer_list<QWidget*>{
             m_ui->txtCallerName, m_ui->txtCallerNumber, m_ui->txtNotes, m_ui->cmbSearchIn, m_ui->chkWithFlag,
             m_ui->chkWithVoiceMessage, m_ui->vbalGrid1})
        input->installEventFilter(this);
    Form_Load();
}

frmSearch::~frmSearch() {
    // Closed for good without done() (the program exits): the walk goes no further.
    m_search.stop();
}

void frmSearch::Form_Load() {
    if (mdlTrans::bRTL) {
        // The criteria stand at the right edge, labels and check boxes reading from the right; the
        // labels keep to the right whichever way their own text reads.
        setLayoutDirection(Qt::RightToLeft);
        for (QLabel* label :
             {m_ui->lblSearchIn, m_ui->lblCallerName, m_ui->lblCallerNumber, m_ui->lblCallNotes})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    setWindowTitle(sTrans(151));
    // The at() calls below go by position in this list: a text inserted in the middle would shift
    // every caption after it.
    const QStringList texts = withMnemonics({sTrans(152), sTrans(153), sTrans(154), sTrans(155), sTrans(156),
                                             sTrans(157), sTrans(158), sTrans(159), sTrans(160)});
    m_ui->lblSearchIn->setText(texts.at(0));
    m_ui->lblCallerName->setText(texts.at(1));
    m_ui->lblCallerNumber->setText(texts.at(2));
    m_ui->lblCallNotes->setText(texts.at(3));
    m_ui->chkWithFlag->setText(texts.at(4));
    m_ui->chkWithVoiceMessage->setText(texts.at(5));
    m_ui->cmdSearch->setText(texts.at(6));
    m_ui->cmdStop->setText(texts.at(7));
    m_ui->cmdNew->setText(texts.at(8));
    m_ui->vbalGrid1->setAccessibleName(sTrans(151));
    m_ui->imgSearch->setPixmap(ImageLists::vbalImageList1(7).pixmap(32, 32));
    m_ui->imgSearch->move(pixels(FirstPlace));
    m_ui->picFolder->hide();
    SetCallsHeaders();

    // The positions must agree with the constants that ScopeFolder() switches on, with the three
    // dots at PickFolder. Entries behind it are folders added later, whose text is itself the
    // folder key.
    m_ui->cmbSearchIn->addItems({sTrans(120), sTrans(122), sTrans(125), sTrans(126), sTrans(128), u"..."_s});
    m_ui->cmbSearchIn->setCurrentIndex(WholeStore);

    // Made before the first ShowCount(), which writes into this label without testing it.
    m_countPanel = new QLabel(m_ui->vbalStatusBar1);
    m_countPanel->setTextFormat(Qt::PlainText);
    m_countPanel->setMinimumWidth(CountPanelWidth);
    m_ui->vbalStatusBar1->addWidget(m_countPanel);
    ShowCount(0);
    bDetailsOpened = false;

    // The window opens showing the found calls' columns up to the response whole, within the screen.
    QTableView* grid = m_ui->vbalGrid1;
    const QHeaderView* columns = grid->horizontalHeader();
    // The right edge of the response column, plus the frame on both sides and room for the
    // vertical scroll bar. It reads the widths that SetCallsHeaders() has set, so that call has to
    // come earlier.
    const int shown = columns->sectionPosition(Column::ResponseColumn) +
                      columns->sectionSize(Column::ResponseColumn) + 2 * grid->frameWidth() +
                      grid->verticalScrollBar()->sizeHint().width();
    QSize size = WindowSize.expandedTo(minimumSizeHint());
    size.setWidth(std::max(size.width(), shown));
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // At most nine tenths of the free width: on a screen with 1920 pixels available the window
    // gets no wider than 1728, and the remaining columns are reached by scrolling.
    if (screen)
        size.setWidth(std::min(size.width(), screen->availableGeometry().width() * 9 / 10));
    resize(size);
    // Uses the new size, so it follows resize(): half the window's own extent is taken off the
    // screen's centre to get the top left corner.
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void frmSearch::SetCallsHeaders() {
    m_results.setHeaderData(Column::CallerColumn, Qt::Horizontal, sTrans(136));
    m_results.setHeaderData(Column::DateColumn, Qt::Horizontal, sTrans(137));
    m_results.setHeaderData(Column::ResponseColumn, Qt::Horizontal, sTrans(138));
    m_results.setHeaderData(Column::MsgPathColumn, Qt::Horizontal, sTrans(139));
    // The icon columns are read out by what their icons stand for.
    m_results.setImageTexts(ImageLists::imgCallTypeTexts());
    QTableView* grid = m_ui->vbalGrid1;
    // The note is drawn across its row, under the other cells, never in a column of its own.
    for (const int hidden : {Column::MsgFileColumn, Column::IndexColumn, Column::BodyColumn,
                             Column::CallerNameColumn, Column::CallerNumberColumn})
        grid->setColumnHidden(hidden, true);
    // The date column holds a long date and a time: as wide as the longest of them in an unread call's
    // bold, at the least its design width.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    QFont unread = grid->font();
    unread.setBold(true);
    // The sample day is a Wednesday in September, the longest English names of both kinds, with
    // two digits for the day and the hour.
    const int longestDate =
        QFontMetrics(unread).horizontalAdvance(common::longDate(QDate(2026, 9, 30)) + u' ' +
                                               common::longTime(QTime(12, 59, 59))) +
        margin;
    // Widths in pixels. The date column takes the larger value: a longest date of 150 still gives
    // 180, one of 210 gives 210.
    const std::array<std::pair<int, int>, 6> widths = {{{Column::EmergencyColumn, 32},
                                                        {Column::FlagColumn, 32},
                                                        {Column::TypeColumn, 100},
                                                        {Column::CallerColumn, 180},
                                                        {Column::DateColumn, std::max(180, longestDate)},
                                                        {Column::ResponseColumn, 100}}};
    for (const auto& [column, width] : widths)
        grid->setColumnWidth(column, width);
    grid->verticalHeader()->setDefaultSectionSize(22);
}

void frmSearch::SetCaller(const QString& sCallerName, const QString& sCallerNumber) {
    m_ui->txtCallerName->setText(sCallerName);
    m_ui->txtCallerNumber->setText(sCallerNumber);
}

void frmSearch::AddScopeEntry(const QString& sPath) {
    m_ui->cmbSearchIn->addItem(sPath);
    m_ui->cmbSearchIn->setCurrentIndex(m_ui->cmbSearchIn->count() - 1);
}

// A text that matches no entry leaves the scope as it was.
void frmSearch::SetScopeText(const QString& sText) {
    // A folder with unread calls shows their count in its caption; the entry is the folder's name.
    const int entry = m_ui->cmbSearchIn->findText(mdlCallsList::StripUnreadSuffix(sText), Qt::MatchExactly);
    if (entry >= 0)
        m_ui->cmbSearchIn->setCurrentIndex(entry);
}

// An empty result means that no folder is chosen: the three dots are still selected, or nothing is
// (index -1, which fails the test against PickFolder). cmdSearch_Click() relies on this to tell a
// real scope from none.
QString frmSearch::ScopeFolder() const {
    const int entry = m_ui->cmbSearchIn->currentIndex();
    switch (entry) {
    case WholeStore:
        return u"\\Data"_s;
    case Today:
        return common::dayFolderKey(m_parts.today());
    case Diary:
        return u"\\Data\\Log"_s;
    case Saved:
        return u"\\Data\\Saved"_s;
    case Recycle:
        return u"\\Data\\Recycle"_s;
    case PickFolder:
        return {};
    default:
        return entry > PickFolder ? m_ui->cmbSearchIn->itemText(entry) : QString();
    }
}

void frmSearch::cmdSearch_Click() {
    // The button's state is tested too, because Enter in a field calls this directly and would
    // otherwise get past a disabled button.
    if (m_search.bSearching() || !m_ui->cmdSearch->isEnabled())
        return;
    const QString scope = ScopeFolder();
    if (scope.isEmpty()) {
        // Only puts the scope back to the whole store; the user has to press Search again to
        // start.
        m_ui->cmbSearchIn->setCurrentIndex(WholeStore);
        return;
    }
    const FolderSearch::Filters filters{m_ui->txtCallerName->text(), m_ui->txtCallerNumber->text(),
                                        m_ui->txtNotes->text(), m_ui->chkWithFlag->isChecked(),
                                        m_ui->chkWithVoiceMessage->isChecked()};
    // At least one of the three texts is needed. The check boxes narrow a search but don't start
    // one alone.
    if (filters.name.isEmpty() && filters.number.isEmpty() && filters.notes.isEmpty())
        return;
    m_results.clear();
    ShowCount(0);
    m_ui->picFolder->show();
    Timer1.start();
    // Everything is switched before the walk starts. If the walk ended within SearchFolderTree(),
    // settings made after it would undo those of SearchEnded().
    m_ui->cmdSearch->setEnabled(false);
    m_ui->cmdStop->setEnabled(true);
    m_ui->cmdNew->setEnabled(false);
    EnableInputs(false);
    // Stop keeps the keyboard's focus where it can act.
    m_ui->cmdStop->setFocus();
    m_search.SearchFolderTree(scope, filters, 0);
}

// The text fields and the scope aren't enabled here: that is done in SearchEnded(), on the walk's
// finished signal.
void frmSearch::cmdStop_Click() {
    m_search.stop();
    m_ui->cmdSearch->setEnabled(true);
    m_ui->cmdStop->setEnabled(false);
    m_ui->cmdNew->setEnabled(true);
    Timer1.stop();
}

void frmSearch::SearchEnded(int count) {
    // Asked before Stop is disabled, as Qt takes the focus away from a widget that gets disabled.
    // It is handed to Search only after that button is enabled again, since a disabled one can't
    // take it.
    const bool hadFocus = m_ui->cmdStop->hasFocus();
    EnableInputs(true);
    m_ui->cmdNew->setEnabled(true);
    Timer1.stop();
    m_ui->cmdSearch->setEnabled(true);
    m_ui->cmdStop->setEnabled(false);
    if (hadFocus)
        m_ui->cmdSearch->setFocus();
    ShowCount(count);
}

void frmSearch::cmdNew_Click() {
    m_ui->txtCallerName->clear();
    m_ui->txtCallerNumber->clear();
    m_ui->txtNotes->clear();
    QComboBox* scope = m_ui->cmbSearchIn;
    // Removes from the end, so the built-in entries in front keep their positions.
    while (scope->count() > FirstAddedEntry)
        scope->removeItem(scope->count() - 1);
    scope->setCurrentIndex(WholeStore);
    m_results.clear();
    ShowCount(0);
    m_ui->picFolder->hide();
}

void frmSearch::cmbSearchIn_Click(int index) {
    if (index != PickFolder)
        return;
    frmSearchTo picker(this);
    // A cancelled picker leaves the three dots selected; the next search then finds no folder and
    // returns to the whole store.
    if (picker.exec() != QDialog::Accepted)
        return;
    if (picker.Choice() == frmSearchTo::RootKey)
        m_ui->cmbSearchIn->setCurrentIndex(WholeStore);
    else if (!picker.Choice().isEmpty())
        AddScopeEntry(picker.Choice());
}

void frmSearch::EnableInputs(bool bEnabled) {
    for (QWidget* input : std::initializer_list<QWidget*>{m_ui->cmbSearchIn, m_ui->txtCallerName,
                                                          m_ui->txtCallerNumber, m_ui->txtNotes})
        input->setEnabled(bEnabled);
}

void frmSearch::ShowCount(int count) {
    // One call found reads in the singular, when the language file has that text.
    const QString found = count == 1 && !sTrans(912).isEmpty() ? sTrans(912) : sTrans(161);
    m_countPanel->setText(mdlFunctions::FillPlaceholder(found, QString::number(count)));
}

void frmSearch::Timer1_Timer() {
    const int left = m_ui->imgSearch->x();
    for (const Step& step : SearchRound) {
        if (left == step.fromLeft / TwipsPerPixel) {
            m_ui->imgSearch->move(pixels(step.to));
            return;
        }
    }
}

void frmSearch::vbalGrid1_DblClick() {
    // Enter in the grid leads here as well, so there may be no row at all or no current one.
    if (m_results.rowCount() == 0 || currentRow() < 0 || !m_parts.callDetails)
        return;
    bDetailsOpened = true;
    m_parts.callDetails(*this, this);
}

void frmSearch::done(int result) {
    // The clean-up runs once, however often done() is called. The flag is set first, so a call
    // coming back in from reloadMainList() skips it.
    if (!m_unloaded) {
        m_unloaded = true;
        // Closing while the walk goes on ends it as Stop does.
        m_search.stop();
        Timer1.stop();
        if (bDetailsOpened && m_parts.reloadMainList)
            m_parts.reloadMainList();
    }
    QDialog::done(result);
}

bool frmSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_ui->vbalGrid1)
                vbalGrid1_DblClick();
            else
                cmdSearch_Click();
            // Consumed here, so the dialog doesn't also press its default button for the same key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The bar shows while calls of the results are deleted or moved: the walk waits for them.
void frmSearch::showProgress(int maximum) {
    m_search.hold(true);
    if (m_parts.main)
        m_parts.main->showProgress(maximum);
}

void frmSearch::setProgress(int value) {
    if (m_parts.main)
        m_parts.main->setProgress(value);
}

void frmSearch::hideProgress() {
    // Ends the hold that showProgress() began, with or without a main window; without this call
    // the walk would stay held.
    m_search.hold(false);
    if (m_parts.main)
        m_parts.main->hideProgress();
}

void frmSearch::setItemCount(int rows) {
    ShowCount(rows);
}

int frmSearch::currentRow() const {
    const QModelIndex current = m_ui->vbalGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void frmSearch::setCurrentRow(int row) {
    // A row out of range clears the current one, after which currentRow() gives -1. With 3 rows, 0
    // to 2 are valid and 3 clears.
    if (row < 0 || row >= m_results.rowCount()) {
        m_ui->vbalGrid1->setCurrentIndex({});
        return;
    }
    m_ui->vbalGrid1->selectRow(row);
}

void frmSearch::refreshFolderCaption(const QString& folderKey) {
    if (m_parts.main)
        m_parts.main->refreshFolderCaption(folderKey);
}

void frmSearch::reportNotMoved(int calls) {
    if (m_parts.main)
        m_parts.main->reportNotMoved(calls);
}

FolderTreeModel& frmSearch::FolderTree() {
    if (m_parts.main)
        return m_parts.main->FolderTree();
    // Without a main window the tree is made on first use and kept, so later calls return the same
    // one. The reference lasts only as long as this window.
    if (!m_ownTree)
        m_ownTree = std::make_unique<FolderTreeModel>();
    return *m_ownTree;
}

} // namespace gui
