/*
 * Offers the folders of the calls store as a tree and hands the picked one back as a key. The
 * constructor ties the view to m_tree and runs Form_Load, which sets the translated texts and has
 * FillTree build the nodes. Each node carries its key in KeyRole; cmdOK_Click copies the selected
 * node's key into m_choice, while Cancel closes without touching it.
 */
#include "frmSearchTo.h"

#include <QHeaderView>

#include "ImageLists.h"
#include "mdlTrans.h"
#include "mdlTree.h"
#include "ui_frmSearchTo.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// The window's size as a dialog of the platform had it: 4950 x 5535 twips.
constexpr QSize WindowSize(330, 369);

} // namespace

frmSearchTo::frmSearchTo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::frmSearchTo>()) {
    setObjectName(u"frmSearchTo"_s);
    m_ui->setupUi(this);
    // The view needs its model before Form_Load runs, because FillTree expands and selects nodes
    // through the view.
    m_ui->vbalTreeView1->setModel(&m_tree);
    m_ui->vbalTreeView1->header()->setStretchLastSection(false);
    m_ui->vbalTreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree.setImageList(ImageLists::imgTree());
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmSearchTo::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
}

frmSearchTo::~frmSearchTo() = default;

void frmSearchTo::Form_Load() {
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        // On the right whichever way its own text reads.
        m_ui->lblSearchIn->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    setWindowTitle(sTrans(163));
    m_ui->lblSearchIn->setText(u"&"_s + sTrans(164));
    m_ui->cmdOK->setText(sTrans(11));
    m_ui->cmdCancel->setText(sTrans(12));
    FillTree();
    // Takes the larger of each dimension, so long translations still fit: a hint of 400 x 300
    // gives 400 x 369. It comes after the texts are set, since they decide the hint.
    setFixedSize(WindowSize.expandedTo(minimumSizeHint()));
    m_ui->cmdOK->setFocus();
}

void frmSearchTo::FillTree() {
    m_tree.clear();
    QStandardItem* root = m_tree.addNode(nullptr, RootKey.toString(), u"TOP"_s, mdlTree::RootKind);
    QStandardItem* diary = m_tree.addNode(root, u"\\Data\\Log"_s, sTrans(125), mdlTree::DiaryKind);
    QStandardItem* saved = m_tree.addNode(root, u"\\Data\\Saved"_s, sTrans(126), mdlTree::SavedKind);
    m_tree.addNode(root, u"\\Data\\Recycle"_s, sTrans(128), mdlTree::RecycleKind);
    // The recycle bin is left out, so it stays a single node without subfolders.
    for (QStandardItem* top : {diary, saved})
        mdlTree::AddFolderNodesPlain(top, top->data(FolderTreeModel::KeyRole).toString(),
                                     mdlTree::DateFolderKind);
    m_ui->vbalTreeView1->expand(root->index());
    // A choice is always there: the whole store until another folder is picked.
    m_ui->vbalTreeView1->setCurrentIndex(root->index());
}

void frmSearchTo::cmdOK_Click() {
    const QModelIndex picked = m_ui->vbalTreeView1->currentIndex();
    m_choice = picked.isValid() ? picked.data(FolderTreeModel::KeyRole).toString() : QString();
    accept();
}

} // namespace gui
