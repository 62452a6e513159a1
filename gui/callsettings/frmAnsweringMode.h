#pragma once

#include <QDialog>

namespace gui {

// The Answering Mode dialog: answering machine, call recording and disconnect rules. Made by the main
// window's load and kept, hidden, until the exit; its tabs come with the call-handling settings.
class frmAnsweringMode final : public QDialog {
public:
    explicit frmAnsweringMode(QWidget* parent = nullptr);
};

} // namespace gui
