#pragma once

#include <QObject>

namespace gui {

// The desktop program's mail queue to the outside mail program. Loaded hidden by the main window's load
// and kept until the exit; the queue and its mail program come with the mail settings.
class frmMAPI final : public QObject {
public:
    explicit frmMAPI(QObject* parent = nullptr);
};

} // namespace gui
