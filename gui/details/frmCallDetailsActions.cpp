#include "frmCallDetails.h"

#include <utility>

#include <QStandardItem>
#include <QToolBar>

#include "CallExport.h"
#include "CallsGrid.h"
#include "CallsInBackground.h"
#include "FolderKey.h"
#include "FolderTreeModel.h"
#include "RecordFile.h"
#include "frmSaveTo.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlTree.h"
#include "ui_frmCallDetails.h"

using namespace Qt::StringLiterals;

// The toolbar's actions on the shown call: along the grid, filed, deleted, marked, saved to the
// computer, its contact and a call back. Each acts on the shown call alone, whatever else the grid
// has selected.
namespace gui {

namespace {

// The call is still the record its row named.
bool stillStored(const CallRow& call) {
    const std::optional<common::StoredRecord> stored = common::RecordFile::read(call.folderKey, call.index);
    return stored && call.identity().matches(stored->record);
}

} // namespace

void frmCallDetails::cToolbar1_ButtonClick(int button) {
    // Every action ends a play.
    m_pendingPlay.reset();
    m_playWait.stop();
    Wave1->Stop();
    if (!oGrid || m_unloaded || m_filing)
        return;
    switch (button) {
    case PreviousButton:
        MoveBy(-1);
        break;
    case NextButton:
        MoveBy(1);
        break;
    case SaveMoveToButton:
        SaveMoveTo();
        break;
    case DeleteButton:
        DeleteCall();
        break;
    case MarkUnreadButton:
    case MarkReadButton:
        SetReadMark(button == MarkReadButton);
        break;
    case SaveAsButton:
        if (m_call)
            ExportCall(*m_call, this);
        break;
    case ContactButton:
        ContactCommand();
        break;
    case CallBackButton:
        if (m_call && m_parts.dialer)
            m_parts.dialer(m_call->record.CallerNumber);
        break;
    default:
        break;
    }
    if (m_unloaded)
        return;
    if (oGrid->Rows().rowCount() > 0)
        EnableNavButtons();
    else
        done(Rejected);
}

void frmCallDetails::SaveMoveTo() {
    SaveNote();
    const int row = ShownRow();
    if (row < 0) {
        CallGone();
        return;
    }
    if (!m_parts.calls)
        return;
    frmSaveTo dialog(oGrid->FolderTree(), *oGrid, *m_parts.calls, this);
    dialog.SetGrid(oGrid->Rows(), {row}, row, oGrid->ShownFolderKey());
    dialog.exec();
    if (m_parts.calls->running())
        AwaitFiling();
    else
        ShowCall();
}

void frmCallDetails::DeleteCall() {
    if (!m_call || !m_parts.calls)
        return;
    if (!stillStored(*m_call)) {
        CallGone();
        return;
    }
    // Saved first: a call moved to the recycle folder keeps its note.
    SaveNote();
    const CallRow call = *m_call;
    CallsInBackground& calls = *m_parts.calls;
    const CallsInBackground::Shown shown{&oGrid->Rows(), oGrid};
    const QString recycle = common::RecycleFolderKey.toString();
    bool started = false;
    if (common::sameFolderKey(call.folderKey, recycle)) {
        const int row = ShownRow();
        if (row < 0) {
            CallGone();
            return;
        }
        started = calls.DeleteSelectedForGood({row}, shown);
    } else if (oGrid->ShownFolderKey() == common::LastFolderKey && !mdlFunctions::bDelFromDiaryWhenDelLast &&
               !mdlFunctions::IsFormLoaded(u"frmSearch"_s)) {
        // The recent calls only forget it; it stays in its folder.
        started = calls.RemoveCallsFromLast({call}, shown);
    } else {
        started = calls.CopyOrMoveCalls({call}, call.folderKey, recycle, false, shown);
    }
    if (started)
        AwaitFiling();
}

void frmCallDetails::AwaitFiling() {
    m_filing = true;
    m_ui->cToolbar1->setEnabled(false);
    connect(m_parts.calls, &CallsInBackground::finished, this, &frmCallDetails::Filed,
            Qt::SingleShotConnection);
}

void frmCallDetails::Filed() {
    m_filing = false;
    m_ui->cToolbar1->setEnabled(true);
    if (m_unloaded)
        return;
    RefreshCaptions();
    // The grid's next call, which a close asked for meanwhile leaves the note of.
    ShowCall();
    if (m_unloaded)
        return;
    if (m_doneWhenFiled)
        done(*std::exchange(m_doneWhenFiled, std::nullopt));
    else
        EnableNavButtons();
}

void frmCallDetails::SetReadMark(bool bRead) {
    if (!m_call)
        return;
    if (!mdlCallsList::SetReadMark(m_call->index, m_call->folderKey, bRead ? u"1"_s : u"0"_s,
                                   m_call->identity())) {
        CallGone();
        return;
    }
    m_call->bold = !bRead;
    if (const int row = ShownRow(); row >= 0)
        oGrid->Rows().SetRowBold(row, !bRead);
    RefreshCaptions();
    SetLabelsBold();
}

void frmCallDetails::RefreshCaptions() {
    QStringList keys{common::LastFolderKey.toString()};
    if (mdlTree::nodToday)
        keys << mdlTree::nodToday->data(FolderTreeModel::KeyRole).toString();
    // The folder the call lies in too: from the search results it need not be the one shown.
    keys << oGrid->ShownFolderKey();
    if (m_call)
        keys << m_call->folderKey;
    keys.removeAll(QString());
    keys.removeDuplicates();
    for (const QString& key : keys)
        oGrid->refreshFolderCaption(key);
}

} // namespace gui
