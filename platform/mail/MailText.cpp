/*
 * Turns text as typed by a user into forms that fit a mail header, an SMTP envelope or a curl URL,
 * and decides whether a job can be sent at all. bareAddress, headerText and mailbox pass their
 * input through oneLine first. smtpUrl and bareAddress report unusable input as an empty result,
 * which checkJob turns into a message. checkJob lets a missing attachment pass, so
 * leaveOutGoneAttachment has to run before transfer, which attaches whatever path is still set.
 */
#include "MailTransfer.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace EzMailSender::detail {

namespace {

// Accepts 0x20 to 0x7e and tab; a single other character makes headerText encode the whole text.
bool isAscii(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != u'\t'))
            return false;
    }
    return true;
}

} // namespace

// An address for the envelope and the header: one line, no angle brackets, no blanks.
QString bareAddress(const QString& address) {
    QString text = oneLine(address).trimmed();
    text.remove(u'<');
    text.remove(u'>');
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

QString oneLine(const QString& text) {
    QString line = text;
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

QByteArray headerText(const QString& text) {
    const QString line = oneLine(text);
    if (isAscii(line))
        return line.toUtf8();
    // Encoded words of at most 45 bytes of UTF-8 each (60 in base64), cut on character boundaries.
    QByteArray result;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Mail readers drop the blank between two encoded words, so it does not show up in the
        // decoded text.
        if (!result.isEmpty())
            result += ' ';
        result += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < line.size();) {
        // A surrogate pair is converted as one unit, since its halves apart have no valid UTF-8
        // form.
        const qsizetype width = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const QByteArray bytes = line.mid(i, width).toUtf8();
        // With 12 characters of framing a full word is 72 long, under the 75 that RFC 2047 allows.
        // Twenty characters of 3 bytes each give two words, of 45 and 15 bytes.
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += width;
    }
    flush();
    return result;
}

QByteArray mailbox(const QString& name, const QString& address) {
    const QByteArray bare = "<" + bareAddress(address).toUtf8() + ">";
    const QString display = oneLine(name).trimmed();
    if (display.isEmpty())
        return bare;
    // Encoded words stand without quotes, because readers do not decode them inside a quoted
    // string.
    if (!isAscii(display))
        return headerText(display) + " " + bare;
    QString quoted = display;
    // Backslashes go first; otherwise the ones added in front of quotes would be doubled and the
    // quote would end the string early.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'"', QStringLiteral("\\\""));
    return "\"" + quoted.toUtf8() + "\" " + bare;
}

QString withoutSecret(QString text, const QString& secret) {
    // Replacing an empty string would insert the stars around every character.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

QByteArray smtpUrl(const QString& server) {
    const QString text = server.trimmed();
    if (text.startsWith(QStringLiteral("smtp://"), Qt::CaseInsensitive) ||
        text.startsWith(QStringLiteral("smtps://"), Qt::CaseInsensitive)) {
        // No credentials or blanks inside the address: the user name goes its own way.
        if (text.contains(QRegularExpression(QStringLiteral("[\\s@]"))))
            return {};
        return text.toUtf8();
    }
    // These characters could add a user, path or query to the URL built below.
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("[\\s@/?#\\\\]"))))
        return {};
    QString host = text;
    QString port;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return {};
        host = text.left(close + 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return {};
            port = rest.mid(1);
        }
    } else if (text.count(u':') == 1) {
        host = text.section(u':', 0, 0);
        port = text.section(u':', 1);
    } else if (text.count(u':') > 1) {
        host = u'[' + text + u']'; // a bare IPv6 address
    }
    int number = 25;
    if (!port.isNull()) {
        bool ok = false;
        number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            return {};
    }
    if (host.isEmpty() || host == QStringLiteral("[]"))
        return {};
    // Port 465 expects TLS from the first byte, so host:465 gets smtps; on other ports the session
    // starts plain and transfer asks for STARTTLS.
    const QString scheme = number == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp");
    return (scheme + QStringLiteral("://") + host + u':' + QString::number(number)).toUtf8();
}

QString checkJob(const MailJob& job) {
    if (job.server.trimmed().isEmpty())
        return QStringLiteral("No SMTP server is set");
    if (smtpUrl(job.server).isEmpty())
        return QStringLiteral("The SMTP server address is not valid: ") + oneLine(job.server);
    if (bareAddress(job.from).isEmpty())
        return QStringLiteral("No sender's address is set");
    if (bareAddress(job.to).isEmpty())
        return QStringLiteral("No recipient's address is set");
    if (!job.attachment.isEmpty()) {
        const QFileInfo file(job.attachment);
        if (file.exists() && (!file.isFile() || !file.isReadable()))
            return QStringLiteral("Cannot read the attachment ") + oneLine(job.attachment);
    }
    return {};
}

bool leaveOutGoneAttachment(MailJob& job) {
    // Also false when nothing was attached. Since the path is cleared below, a second call adds no
    // second note.
    if (job.attachment.isEmpty() || QFileInfo::exists(job.attachment))
        return false;
    job.attachment.clear();
    if (!job.missingAttachmentNote.isEmpty())
        job.body += QStringLiteral("\r\n\r\n") + job.missingAttachmentNote;
    return true;
}

} // namespace EzMailSender::detail
