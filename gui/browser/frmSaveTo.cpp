/*
 * Lets the user pick a folder and choose between copying and moving, then hands the selected calls
 * to CallsInBackground. The constructor builds the dialog's own folder tree, and SetGrid must be
 * called before OK, because without a grid OK closes the window and files nothing. The calls are
 * gathered in SetGrid; the target and the kind of filing are read only when OK is clicked.
 */
#include "frmSaveTo.h"

#include <QHeaderView>

#include "CallsInBackground.h"
#include "FolderKey.h"
#include "ImageLists.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "mdlTree.h"
#include "ui_frmSaveTo.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

frmSaveTo::frmSaveTo(FolderTreeModel& mainTree, CallsWindow& window, CallsInBackground& calls, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmSaveTo>()), m_mainTree(mainTree), m_window(window), m_calls(calls) {
    setObjectName(u"frmSaveTo"_s);
    m_ui->setupUi(this);
    // Has to come before the selection signal is connected below: the view gets its selection
    // model here, and setting another model would replace it.
    m_ui->vbalTreeView1->setModel(&m_tree);
    m_ui->vbalTreeView1->header()->setStretchLastSection(false);
    // The column grows with its longest visible name, so deep or long names are reached by
    // scrolling instead of being cut off.
    m_ui->vbalTreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree.setImageList(ImageLists::imgTree());
    connect(m_ui->cmbCopyOrMove, &QComboBox::currentIndexChanged, this,
            [this] { setWindowTitle(m_ui->cmbCopyOrMove->currentText()); });
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmSaveTo::cmdOK_Click);
    // No folder is chosen when the window opens: OK waits for one, so that it never closes the window
    // having filed nothing.
    connect(m_ui->vbalTreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_ui->cmdOK->setEnabled(!PickedFolder().isEmpty()); });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
}

frmSaveTo::~frmSaveTo() = default;

void frmSaveTo::Form_Load() {
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        m_ui->cmbCopyOrMove->setLayoutDirection(Qt::RightToLeft);
    }
    m_ui->cmbCopyOrMove->clear();
    // cmdOK_Click goes by position, not by text: index 1 passes true to CopyOrMoveCalls, index 0
    // takes one of the other two routes. Keep the order.
    m_ui->cmbCopyOrMove->addItems({sTrans(415), sTrans(416)});
    m_ui->cmbCopyOrMove->setCurrentIndex(0);
    m_ui->cmdOK->setText(sTrans(11));
    m_ui->cmdCancel->setText(sTrans(12));
    m_ui->vbalTreeView1->setAccessibleName(sTrans(141));

    const QString savedKey = common::SavedFolderKey.toString();
    QStandardItem* root = m_tree.addNode(nullptr, savedKey, sTrans(126), mdlTree::SubfolderSelectedImage);
    FolderTreeModel::setNodeBold(root, true);
    // The subfolders go under the root, built from its key without the last character. Only the
    // root is then expanded, so deeper levels start closed.
    mdlTree::AddFolderNodes(root, savedKey.chopped(1), mdlTree::DateFolderKind, m_mainTree);
    m_ui->vbalTreeView1->expand(root->index());

    // Set directly as well, because setCurrentIndex(0) signals nothing when the box already stands
    // at 0.
    setWindowTitle(m_ui->cmbCopyOrMove->currentText());
    m_ui->cmdOK->setEnabled(false);
    // Enter confirms from anywhere, the tree included, as OK is the default button.
    m_ui->cmdCancel->setFocus();
}

QString frmSaveTo::PickedFolder() const {
    const QModelIndexList picked = m_ui->vbalTreeView1->selectionModel()->selectedIndexes();
    // An empty string means no folder is picked; both the state of the OK button and cmdOK_Click
    // rely on that.
    return picked.isEmpty() ? QString() : picked.first().data(FolderTreeModel::KeyRole).toString();
}

void frmSaveTo::SetGrid(CallsGridModel& grid, const QList<int>& selectedRows, int currentRow,
                        const QString& shownFolderKey) {
    m_grid = &grid;
    // Gathered now, so a later change of the grid's selection does not alter what OK files.
    m_selected = mdlCallsList::SelectedCalls(grid, selectedRows);
    // The source folder is that of the current row, not of the selection. In a grid of 5 rows, a
    // current row of -1 or 5 gives an empty key.
    m_sourceKey =
        currentRow >= 0 && currentRow < grid.rowCount() ? grid.row(currentRow).folderKey : QString();
    m_shownFolderKey = shownFolderKey;
}

void frmSaveTo::cmdOK_Click() {
    const QString target = PickedFolder();
    if (target.isEmpty())
        return;
    // The window disappears before the filing is started, not after it.
    hide();
    if (m_grid) {
        const CallsInBackground::Shown shown{m_grid, &m_window};
        if (m_ui->cmbCopyOrMove->currentIndex() == 1) {
            // This test comes first, so choosing index 1 goes the ordinary way even from the
            // recent calls.
            m_calls.CopyOrMoveCalls(m_selected, m_sourceKey, target, true, shown);
        } else if (m_shownFolderKey == common::LastFolderKey && !mdlFunctions::bDelFromDiaryWhenDelLast &&
                   !mdlFunctions::IsFormLoaded(u"frmSearch"_s)) {
            // From the recent calls the calls are filed as copies and leave the recent calls only, as a
            // drag files them.
            m_calls.CopyOutOfLast(m_selected, target, shown);
        } else {
            // The remaining case, which also takes in the recent calls when
            // bDelFromDiaryWhenDelLast is set or frmSearch is loaded.
            m_calls.CopyOrMoveCalls(m_selected, m_sourceKey, target, false, shown);
        }
    }
    // Accepted means that OK was given with a folder picked; it says nothing about how the filing
    // went.
    accept();
}

} // namespace gui
