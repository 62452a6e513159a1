#pragma once

#include <QPixmap>
#include <QString>

// The call controller in a call state ("INCOME", "ANSWERED", "NOTHING") with a caller and the contact's
// picture, and the dialer with a few numbers dialled before.
bool saveLineDisplay(const QString& file, const QString& callStatus, const QPixmap& picture);
bool saveDialer(const QString& file);
