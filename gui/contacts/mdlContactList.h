#pragma once

#include <QString>

namespace gui {
class frmContact;
}

// The openings of the contact editor. Each shows it modally and returns once it has been closed; the
// contact book's own look-ups are common::ContactBook.
namespace gui::mdlContactList {

// A new contact, each non-empty argument in its box.
void NewContact(frmContact& editor, const QString& sCallerName, const QString& sCallerNumber,
                const QString& sContactName);

// The stored contact of that name; OK overwrites its record. The caller's name and number take no
// part: the editor shows the record's own. Nothing opens when the book holds no such contact.
void EditContact(frmContact& editor, const QString& sContactName, qint32 lRecordNumber,
                 const QString& sCallerName, const QString& sCallerNumber);

} // namespace gui::mdlContactList
