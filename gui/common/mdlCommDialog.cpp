#include "mdlCommDialog.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

#include "Dialogs.h"

namespace gui::mdlCommDialog {

FileDialogRecord FileDialog;

namespace {

// The colour the last colour dialog returned, kept for the next one.
QColor& lastColor() {
    static QColor color(Qt::black);
    return color;
}

// Where a file dialog opens: the folder of the file chosen last while it is there, else the owner's home
// folder, never the folder the program happened to be started from.
QString startFolder() {
    if (!FileDialog.File.isEmpty()) {
        const QFileInfo last(FileDialog.File);
        if (last.absoluteDir().exists())
            return last.absolutePath();
    }
    return QDir::homePath();
}

FileDialogResult resultOf(const QString& path) {
    FileDialogResult result;
    if (path.isEmpty())
        return result;
    FileDialog.File = path;
    const QFileInfo info(path);
    result.Folder = info.absolutePath();
    if (!result.Folder.endsWith(u'/'))
        result.Folder += u'/';
    result.Files = {info.fileName()};
    result.Count = 1;
    result.Cancelled = false;
    return result;
}

} // namespace

FileDialogResult ShowOpen(QWidget* owner, bool bCentreOnOwner) {
    const QString start = FileDialog.File.isEmpty() || !QFileInfo(FileDialog.File).absoluteDir().exists()
                              ? startFolder()
                              : FileDialog.File;
    return resultOf(dialogs().openFile(owner, FileDialog.Title, FileDialog.Filter, start, bCentreOnOwner));
}

FileDialogResult ShowSave(QWidget* owner, const QString& defaultName, bool bCentreOnOwner) {
    const bool confirm = FileDialog.Flags == 0 || (FileDialog.Flags & OFN_OVERWRITEPROMPT) != 0;
    return resultOf(dialogs().saveFile(owner, FileDialog.Title, FileDialog.Filter,
                                       QDir(startFolder()).filePath(defaultName), confirm, bCentreOnOwner));
}

ColorDialogResult ShowColor(QWidget* owner, bool bCentreOnOwner) {
    ColorDialogResult result;
    const std::optional<QColor> chosen = dialogs().chooseColor(owner, lastColor(), bCentreOnOwner);
    if (!chosen || !chosen->isValid())
        return result;
    lastColor() = *chosen;
    result.Color = qint32(chosen->blue()) << 16 | chosen->green() << 8 | chosen->red();
    result.Cancelled = false;
    return result;
}

} // namespace gui::mdlCommDialog
