#pragma once

#include <QDialog>

namespace gui {

// The contact editor. Made by the main window's load and kept, hidden, until the exit; its fields come
// with the contacts.
class frmContact final : public QDialog {
public:
    explicit frmContact(QWidget* parent = nullptr);
};

} // namespace gui
