#pragma once

#include <QDialog>

namespace gui {

// The Properties window: general, devices, line state, speech, journal and advanced settings. The main
// window's load makes it and it stays loaded, hidden, until the exit; its pages come with the settings.
class frmProperties final : public QDialog {
public:
    explicit frmProperties(QWidget* parent = nullptr);
};

} // namespace gui
