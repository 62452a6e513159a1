#pragma once

#include <QString>

#include "CallOptions.h"
#include "ContactBook.h"

// The line service's look-ups in the contact book and the per-caller rules they bring.
namespace svc::mdlContacts {

// The record number in decimal of the first contact whose trimmed caller number equals
// sCallerNumber, or "-1". On a match contact holds it and its rules are applied to options. An empty
// caller number never matches: a contact without a number must not claim every unidentified caller.
QString FindContactByNumber(const QString& sCallerName, const QString& sCallerNumber, CallOptions& options,
                            common::ContactRecord& contact);

// Applies the contact's answer, events and actions modes to options.
void ApplyContactOptions(CallOptions& options, const common::ContactRecord& contact);

// The contact of a stored call (trimmed caller name and number both equal); "" when none, and for an
// empty caller number.
QString GetContactName(const QString& sCallerName, const QString& sCallerNumber);
// The same against the contact book read once (common::ContactBook::readAll), for many calls at once.
QString GetContactName(const QList<common::ContactRecord>& book, const QString& sCallerName,
                       const QString& sCallerNumber);

} // namespace svc::mdlContacts
