#pragma once

#include <memory>

#include <QDialog>
#include <QString>

#include "FolderTreeModel.h"

namespace Ui {
class frmSearchTo;
}

namespace gui {

// The search window's folder picker: the call log, the saved calls with every folder below them, and
// the recycle bin, under a top node that stands for the whole calls store.
class frmSearchTo final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSearchTo)

public:
    // The top node's key: the whole store.
    static constexpr QStringView RootKey = u"AppName";

    explicit frmSearchTo(QWidget* owner);
    ~frmSearchTo() override;

    void FillTree();
    // OK: the selected node becomes the choice and the picker closes.
    void cmdOK_Click();
    // The key of the node chosen by OK ("\Data\Saved\Work", or RootKey); empty otherwise.
    QString Choice() const { return m_choice; }

private:
    void Form_Load();

    std::unique_ptr<Ui::frmSearchTo> m_ui;
    FolderTreeModel m_tree;
    QString m_choice;
};

} // namespace gui
