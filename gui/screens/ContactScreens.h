#pragma once

#include <QPixmap>
#include <QString>

// The contact editor on one tab, opened on the first contact of a fixture book, and the contact list
// over that book. prepareContacts puts the book, the contact's picture and a few greetings and sounds
// into the program folder first.
bool prepareContacts(const QString& book, const QPixmap& picture);
bool saveContactEditor(const QString& file, const QString& tab);
bool saveContactList(const QString& file);
