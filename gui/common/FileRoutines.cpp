/*
 * Does the file work behind the windows: copying sounds in and files out, cutting files, making
 * day folders and locating contact pictures. ImportSoundFile and ExportFileAs fill the shared
 * mdlCommDialog::FileDialog fields before they open the dialog, then copy through
 * CopyFileReplacing. Paths from the callers of these two pass through common::mapPath before the
 * copy, while the folder and name a dialog returns are joined as they are.
 */
#include "mdlFunctions.h"

#include <cstring>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "AppPaths.h"
#include "FolderKey.h"
#include "mdlCommDialog.h"
#include "mdlLog.h"
#include "mdlTrans.h"

namespace gui::mdlFunctions {

namespace {

// canonicalFilePath resolves links and is empty for a missing file, so a target that does not
// exist yet never counts as the source.
bool sameFile(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

// QSaveFile writes to a temporary file and puts it in the target's place only at commit(), so each
// early return leaves an existing target as it was. An empty source gives an empty target.
bool CopyFileReplacing(const QString& sSource, const QString& sTarget) {
    QFile in(sSource);
    QSaveFile out(sTarget);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        // An empty block before the end of the file means that reading failed.
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
    }
    return out.commit();
}

void TruncateFile(const QString& sPath, qint64 lLength) {
    const QString path = common::mapPath(sPath);
    // Only an existing file is resized; a length past its end would make it longer, not shorter.
    if (QFileInfo(path).isFile())
        QFile::resize(path, lLength);
}

bool EnsureDateFolders(const QString& sBase) {
    return EnsureDateFolders(sBase, QDate::currentDate());
}

bool EnsureDateFolders(const QString& sBase, QDate day) {
    return common::makeDayFolder(sBase, day, [](const QString& path, int errorNumber) {
        mdlLog::WriteCallsJournal(u"ErrDiaryDirs:" + QString::fromLocal8Bit(std::strerror(errorNumber)) +
                                  u" (" + path + u") - " + QString::number(errorNumber));
    });
}

QString ContactPicturePath(const QString& sPicFile) {
    // Tested before the name becomes part of a path; a refused name gives "".
    if (!IsValidFileName(sPicFile))
        return {};
    return common::programPath(u"\\Pics\\" + sPicFile);
}

// Returns the bare name of the sound now in the target folder, or "" when the user cancelled, the
// name is a hidden one or the copy failed.
QString ImportSoundFile(QWidget* owner, const QString& sTargetFolder) {
    mdlCommDialog::FileDialog.Filter = QStringLiteral("wav (*.wav)");
    mdlCommDialog::FileDialog.Title = QStringLiteral("Add Sound");
    mdlCommDialog::FileDialog.Flags = mdlCommDialog::ExplorerFlags;
    const mdlCommDialog::FileDialogResult chosen = mdlCommDialog::ShowOpen(owner, true);
    if (chosen.Cancelled || chosen.Files.isEmpty() || chosen.Files.constLast().isEmpty())
        return {};
    const QString name = chosen.Files.constLast();
    if (IsHiddenName(name)) {
        ShowMessage(mdlTrans::sTrans(HiddenNameText), false);
        return {};
    }
    const QString source = chosen.Folder + name;
    const QString target = common::mapPath(sTargetFolder + name);
    // A sound picked from the target folder itself is already in place, and the copy would only
    // replace the file with itself.
    if (sameFile(source, target))
        return name;
    return CopyFileReplacing(source, target) ? name : QString();
}

void ExportFileAs(const QString& sSource, QWidget* owner, const QString& sExtension, bool bTextOnly) {
    if (sSource.isEmpty())
        return;
    // With sExtension "wav" the filter reads "wav (*.wav)".
    mdlCommDialog::FileDialog.Filter = sExtension + u" (*." + sExtension + u')';
    mdlCommDialog::FileDialog.Title = QStringLiteral("Save");
    mdlCommDialog::FileDialog.Flags = mdlCommDialog::ExplorerFlags;
    const mdlCommDialog::FileDialogResult chosen =
        mdlCommDialog::ShowSave(owner, FileNameOfPath(sSource), true);
    if (chosen.Cancelled || chosen.Files.isEmpty())
        return;
    const QString target = chosen.Folder + chosen.Files.constLast();
    if (bTextOnly) {
        // Made empty when missing, left as it is otherwise.
        QFile(target + u".txt").open(QIODevice::WriteOnly | QIODevice::Append);
        return;
    }
    // Any answer but Yes leaves the existing file alone.
    if (QFileInfo::exists(target) &&
        ShowMessage(FillPlaceholder(mdlTrans::sTrans(641), target), true) != AnswerYes)
        return;
    CopyFileReplacing(common::mapPath(sSource), target);
}

} // namespace gui::mdlFunctions
