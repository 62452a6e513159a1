#pragma once

#include <optional>

#include <QColor>
#include <QString>

class QWidget;

namespace gui {

// The platform's message box and common dialogs. The program uses the Qt dialogs; tests install one
// that answers by itself.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box with the information icon; Yes and No when yesNo, else OK alone. The button
    // pressed as 1 (OK), 6 (Yes) or 7 (No); 0 when the box could not be shown.
    virtual int message(QWidget* owner, const QString& title, const QString& prompt, bool yesNo,
                        bool rightToLeft) = 0;

    // An existing file to open, starting at startPath (a folder, or a file offered in its folder); "" when
    // cancelled. filter is a Qt name filter such as "wav (*.wav)".
    virtual QString openFile(QWidget* owner, const QString& title, const QString& filter,
                             const QString& startPath, bool centreOnOwner) = 0;

    // A file name to save under, proposing proposedName (a path: the dialog opens in its folder); "" when
    // cancelled. confirmOverwrite: the dialog itself asks before it returns an existing file.
    virtual QString saveFile(QWidget* owner, const QString& title, const QString& filter,
                             const QString& proposedName, bool confirmOverwrite, bool centreOnOwner) = 0;

    // A colour, starting at initial; nothing when cancelled.
    virtual std::optional<QColor> chooseColor(QWidget* owner, QColor initial, bool centreOnOwner) = 0;
};

// The dialogs in use: the Qt ones until others are installed.
Dialogs& dialogs();
// Installs other dialogs (not owned); nullptr goes back to the Qt ones.
void setDialogs(Dialogs* other);

} // namespace gui
