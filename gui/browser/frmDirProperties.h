#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "mdlTree.h"

namespace Ui {
class frmDirProperties;
}

namespace gui {

// A store folder's properties: its name, what it holds and where it is on the disk. A user folder's
// name can be changed here. The dialog keeps the key of the folder it was filled for and acts on that
// folder only, whatever folder the main window shows meanwhile.
class frmDirProperties final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDirProperties)

public:
    explicit frmDirProperties(QWidget* owner);
    ~frmDirProperties() override;

    // Binds the dialog to the folder folderKey called name (its caption less the unread count), with
    // the text of what it holds and its real path. editable: a user folder, whose name OK may change.
    void Fill(const QString& folderKey, const QString& name, const QString& contents, const QString& path,
              bool editable);
    const QString& FolderKey() const { return m_key; }

    // Whether OK may rename the folder.
    bool bEditFolderName = false;

    // What OK asks of the window that filled it: the rename of the folder with that key, nullopt when
    // no folder of the tree has the key any more (nothing is renamed then); and the refresh of a
    // folder's unread caption.
    std::function<std::optional<mdlTree::RenameResult>(const QString& key, const QString& name)> renameFolder;
    std::function<void(const QString& key)> refreshCaption;

    // Renames when allowed, refreshes the folder's caption and closes; a name refused keeps the
    // dialog open with the focus in the name box.
    void cmdOK_Click();

private:
    void Form_Load();
    // The name box gets the focus back after a refusal, with the refusal told when there is a text.
    void RefuseName(int text);

    std::unique_ptr<Ui::frmDirProperties> m_ui;
    QString m_key;
    QString m_name;
};

} // namespace gui
