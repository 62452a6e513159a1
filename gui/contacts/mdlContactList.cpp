/*
 * Each function fills the caller's editor first and then runs it with exec(), whose result is
 * dropped, so a caller can't tell from here how the editor was closed.
 */
#include "mdlContactList.h"

#include "frmContact.h"

namespace gui::mdlContactList {

void NewContact(frmContact& editor, const QString& sCallerName, const QString& sCallerNumber,
                const QString& sContactName) {
    editor.PrepareNew(sCallerName, sCallerNumber, sContactName);
    editor.exec();
}

void EditContact(frmContact& editor, const QString& sContactName, qint32 lRecordNumber, const QString&,
                 const QString&) {
    if (editor.PrepareEdit(sContactName, lRecordNumber))
        editor.exec();
}

} // namespace gui::mdlContactList
