/*
 * Shows the program's dialogs with Qt's widgets; each is built on the stack and run with exec(),
 * so a call returns once the user has answered. openFile and saveFile set up a QFileDialog and
 * share chosen(), which centres it, runs it and reads the result. dialogs() returns this
 * implementation unless setDialogs has put another in the pointer that installed() keeps.
 */
#include "Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>

namespace gui {

namespace {

// Places a dialog in the middle of its owner, or of the screen; the platform may still place its own
// native dialogs where it likes.
void centre(QWidget& dialog, QWidget* owner, bool centreOnOwner) {
    // A dialog not yet shown may lack its final size, and the centring below depends on it.
    dialog.adjustSize();
    QRect area;
    if (centreOnOwner && owner)
        area = owner->window()->frameGeometry();
    else if (const QScreen* screen = owner ? owner->screen() : dialog.screen())
        area = screen->availableGeometry();
    // move() takes the top left corner, so half the dialog's size comes off: a 200 by 100 dialog
    // centred on (500, 400) goes to (401, 351), as its own centre is (99, 49). With no area known
    // the dialog stays where it is.
    if (area.isValid())
        dialog.move(area.center() - dialog.rect().center());
}

class QtDialogs final : public Dialogs {
public:
    int message(QWidget* owner, const QString& title, const QString& prompt, bool yesNo,
                bool rightToLeft) override {
        QMessageBox box(QMessageBox::Information, title, prompt,
                        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
        // Otherwise Qt would guess, and a prompt that looks like HTML would be shown as rich text.
        box.setTextFormat(Qt::PlainText);
        if (rightToLeft)
            box.setLayoutDirection(Qt::RightToLeft);
        // Escape answers No in a Yes and No box and OK in the other, as QMessageBox takes the only
        // No or the only button for it.
        switch (box.exec()) {
        case QMessageBox::Yes:
            return 6;
        case QMessageBox::No:
            return 7;
        case QMessageBox::Ok:
            return 1;
        default:
            return 0;
        }
    }

    QString openFile(QWidget* owner, const QString& title, const QString& filter, const QString& startPath,
                     bool centreOnOwner) override {
        QFileDialog dialog(owner, title, QString(), filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A folder is where to look; a file is also the one offered.
        if (QFileInfo(startPath).isDir())
            dialog.setDirectory(startPath);
        else if (!startPath.isEmpty())
            dialog.selectFile(startPath);
        return chosen(dialog, owner, centreOnOwner);
    }

    QString saveFile(QWidget* owner, const QString& title, const QString& filter, const QString& proposedName,
                     bool confirmOverwrite, bool centreOnOwner) override {
        QFileDialog dialog(owner, title, QString(), filter);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The option is a negative one, hence the inversion.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
        dialog.selectFile(proposedName);
        return chosen(dialog, owner, centreOnOwner);
    }

    std::optional<QColor> chooseColor(QWidget* owner, QColor initial, bool centreOnOwner) override {
        // The custom colours stay for the life of the program; they start almost white.
        static const bool customColoursSet = [] {
            // The initialiser of the static runs at the first call only, so colours the user adds
            // later are not reset when the dialog opens again.
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                QColorDialog::setCustomColor(i, QColor(254, 254, 254));
            return true;
        }();
        Q_UNUSED(customColoursSet);
        QColorDialog dialog(initial, owner);
        centre(dialog, owner, centreOnOwner);
        // Cancelling returns no colour rather than initial, so the caller can tell it from
        // choosing the same colour again.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    }

private:
    static QString chosen(QFileDialog& dialog, QWidget* owner, bool centreOnOwner) {
        centre(dialog, owner, centreOnOwner);
        // An accepted dialog without a file counts as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

// One pointer shared by dialogs() and setDialogs(); as a static inside a function it is ready even
// for a call made during start-up.
Dialogs*& installed() {
    static Dialogs* other = nullptr;
    return other;
}

} // namespace

Dialogs& dialogs() {
    static QtDialogs qtDialogs;
    return installed() ? *installed() : qtDialogs;
}

void setDialogs(Dialogs* other) {
    // Not owned: dialogs() hands out a reference to this object, so it must live until it is
    // replaced.
    installed() = other;
}

} // namespace gui
