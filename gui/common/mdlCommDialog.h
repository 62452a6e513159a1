#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The open, save and colour dialogs as the program's callers use them: a shared record the caller fills
// (filter, title, flags) before each call, a result record after it.
namespace gui::mdlCommDialog {

// The save dialog asks before it returns an existing file.
inline constexpr quint32 OFN_OVERWRITEPROMPT = 0x2;
// What the import and export routines put: no overwrite question from the dialog.
inline constexpr quint32 ExplorerFlags = 0x28000C;

struct FileDialogRecord {
    QString Filter; // a Qt name filter: "wav (*.wav)"
    QString Title;
    quint32 Flags = 0; // the save dialog asks before overwriting when 0 or with OFN_OVERWRITEPROMPT
    QString File;      // the full path the last dialog of either kind returned
};
// Shared by the open and the save dialog, kept for the life of the program.
extern FileDialogRecord FileDialog;

struct FileDialogResult {
    qint16 Count = 0;
    QStringList Files; // the chosen file's name without its folder
    QString Folder;    // the chosen file's folder, ending with "/"
    bool Cancelled = true;
};

struct ColorDialogResult {
    qint32 Color = -1; // 0x00BBGGRR, or -1 when cancelled
    bool Cancelled = true;
};

// An existing file; the dialog starts at the path chosen last, or in the home folder.
FileDialogResult ShowOpen(QWidget* owner, bool bCentreOnOwner);
// A name to save under, proposing defaultName in the folder of the path chosen last, or in the home folder.
FileDialogResult ShowSave(QWidget* owner, const QString& defaultName, bool bCentreOnOwner);
// A colour; the dialog starts at the colour chosen last (black the first time).
ColorDialogResult ShowColor(QWidget* owner, bool bCentreOnOwner);

} // namespace gui::mdlCommDialog
