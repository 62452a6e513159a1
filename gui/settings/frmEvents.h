#pragma once

#include <QDialog>

namespace gui {

// The Events window: what happens on an incoming call and at the end of a call. Made by the main
// window's load and kept, hidden, until the exit; its tabs come with the settings.
class frmEvents final : public QDialog {
public:
    explicit frmEvents(QWidget* parent = nullptr);
};

} // namespace gui
