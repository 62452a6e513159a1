/*
 * Shows one folder's name, contents and path, and renames the folder when that is allowed. The
 * constructor builds and translates the widgets; Fill must follow, as it supplies the key and the
 * original name that OK works with. OK checks the typed name itself but leaves the rename and the
 * caption refresh to callbacks set from outside. A refused name keeps the window open; the other
 * outcomes close it.
 */
#include "frmDirProperties.h"

#include <QGuiApplication>
#include <QScreen>

#include "Mnemonics.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmDirProperties.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// The window's size, as it was designed (5055 x 4665 twips).
constexpr QSize DesignSize(337, 311);

} // namespace

frmDirProperties::frmDirProperties(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmDirProperties>()) {
    setObjectName(u"frmDirProperties"_s);
    // Closing also deletes the dialog, so it has to be created with new, and a plain pointer to it
    // must not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmDirProperties::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::close);
    Form_Load();
}

// Defined here because the unique_ptr needs the complete Ui type, which the header only declares.
frmDirProperties::~frmDirProperties() = default;

void frmDirProperties::Form_Load() {
    if (mdlTrans::bRTL) {
        // The labels and the name read from the right, whatever the direction of their own text.
        setLayoutDirection(Qt::RightToLeft);
        // Without AlignAbsolute Qt would swap the sides in a right-to-left layout and AlignRight
        // would end up on the left.
        constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
        for (QLabel* label : {m_ui->lblFolderName, m_ui->lblThisFolderContain, m_ui->lblPath})
            label->setAlignment(Right);
        m_ui->txtFolderName->setAlignment(Right);
    }
    setWindowTitle(sTrans(91));
    const QStringList texts = withMnemonics({sTrans(92), sTrans(96), sTrans(11), sTrans(12)});
    m_ui->lblFolderName->setText(texts.at(0));
    m_ui->lblPath->setText(texts.at(1));
    m_ui->cmdOK->setText(texts.at(2));
    m_ui->cmdCancel->setText(texts.at(3));
    m_ui->lblThisFolderContain->setText(sTrans(93));
    m_ui->lblContain->setAccessibleName(sTrans(93));
    m_ui->TabControl1->setTabText(0, sTrans(121));
    // The path box reads as a locked field: the face of the window, not of a box to type in.
    QPalette locked = m_ui->txtPath->palette();
    locked.setColor(QPalette::Base, locked.color(QPalette::Window));
    m_ui->txtPath->setPalette(locked);
    setFixedSize(DesignSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), DesignSize);
        // Centred on the primary screen's free area, not on the owner: with 1920 x 1040 available
        // from (0, 0), the top left corner goes to (791, 364).
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
}

void frmDirProperties::Fill(const QString& folderKey, const QString& name, const QString& contents,
                            const QString& path, bool editable) {
    m_key = folderKey;
    m_name = name;
    m_ui->txtFolderName->setText(name);
    m_ui->lblContain->setText(contents);
    m_ui->txtPath->setPlainText(path);
    bEditFolderName = editable;
    // Comes before the focus is given, since a disabled box would not accept it.
    m_ui->txtFolderName->setEnabled(editable);
    (editable ? m_ui->txtFolderName : static_cast<QWidget*>(m_ui->cmdOK))->setFocus();
}

void frmDirProperties::cmdOK_Click() {
    const QString typed = mdlTree::TypedName(m_ui->txtFolderName->text());
    // An untouched name skips validation and rename, so OK then only refreshes the caption and
    // closes.
    if (bEditFolderName && typed != m_name) {
        if (!mdlFunctions::IsValidFileName(typed)) {
            RefuseName(mdlTree::RefusalText(mdlTree::RenameResult::InvalidName));
            return;
        }
        // An unset callback gives nullopt too, and so ends like a folder that is gone: the dialog
        // closes without a refresh.
        const std::optional<mdlTree::RenameResult> result =
            renameFolder ? renameFolder(m_key, typed) : std::nullopt;
        // The folder was deleted or renamed meanwhile: nothing is renamed.
        if (!result) {
            close();
            return;
        }
        // Zero from RefusalText means there was no refusal; any other value is the number of the
        // text to show.
        if (const int refusal = mdlTree::RefusalText(*result)) {
            RefuseName(refusal);
            return;
        }
        // The key changes with the name, so the refresh below has to ask for the new one.
        if (*result == mdlTree::RenameResult::Renamed)
            m_key = mdlTree::SiblingKey(m_key, typed);
    }
    if (refreshCaption)
        refreshCaption(m_key);
    close();
}

void frmDirProperties::RefuseName(int text) {
    mdlFunctions::ShowMessage(sTrans(text), false);
    m_ui->txtFolderName->setFocus();
    // With the whole name selected, typing replaces it at once.
    m_ui->txtFolderName->selectAll();
}

} // namespace gui
