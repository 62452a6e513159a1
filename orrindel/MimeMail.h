#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace orrindel {

// One notice mail as the desktop program hands it over.
struct Mail {
    QString to;
    QString subject;
    QString body;       // lines end in CR LF, as the owner's template has them
    QString attachment; // the wave file's path; empty for none
};

// The mail as a sendmail program takes it with "-t": To, Subject (RFC 2047 words when it is not plain
// ASCII), Date and the body as UTF-8, base64 so that any line length and character arrive unchanged;
// with an attachment, a multipart/mixed message whose second part is the file as base64 audio/wav.
// Header and MIME lines end in CR LF. wave: the attachment's bytes.
QByteArray composeMail(const Mail& mail, const QByteArray& wave, const QDateTime& date);

} // namespace orrindel
