/*
 * Builds the complete message text in memory. composeMail writes the common header lines, then
 * either the body's own MIME headers and base64 text, or a multipart message with body and wave
 * between boundary marks. The file name comes from the attachment path, but the bytes come from
 * the wave argument; nothing is read from disk here.
 */
#include "MimeMail.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include "MailTransfer.h"

namespace orrindel {

namespace {

constexpr qsizetype Base64LineLength = 76;

// Base64 cut into lines of 76 characters, each ending in CR LF.
QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    // Room for two line-end bytes per line: 100 bytes encode to 136 characters, cut into 76 and
    // 60, and 136 + 2 + 2 = 140 is exact.
    lines.reserve(encoded.size() + encoded.size() / Base64LineLength * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += Base64LineLength)
        lines += encoded.mid(at, Base64LineLength) + "\r\n";
    return lines;
}

// A quote or backslash would need escaping inside the quoted form, so such values count as not
// plain, as does an empty one.
bool isPlainToken(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
            return false;
    }
    return !text.isEmpty();
}

// name="value", or the RFC 2231 form name*=UTF-8''%XX... when the value is not plain ASCII.
QByteArray parameter(const char* name, const QString& value) {
    if (isPlainToken(value))
        return QByteArray(name) + "=\"" + value.toLatin1() + '"';
    return QByteArray(name) + "*=UTF-8''" + value.toUtf8().toPercentEncoding();
}

// A boundary that no base64 line can hold, since base64 has no "_" and "=" only at a line's end.
QByteArray boundary() {
    return "=_Orrindel_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace

// The recipient goes in unencoded, so it must hold no line break; MailProgram::Refusal checks that
// first.
QByteArray composeMail(const Mail& mail, const QByteArray& wave, const QDateTime& date) {
    using EzMailSender::detail::headerText;
    QByteArray text = "To: " + mail.to.toUtf8() + "\r\n" + "Subject: " + headerText(mail.subject) + "\r\n" +
                      "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n" + "MIME-Version: 1.0\r\n";
    // It starts with header lines, so it can continue the message's own header or open the first
    // part.
    const QByteArray bodyPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: base64\r\n"
                                "\r\n" +
                                base64Lines(mail.body.toUtf8());
    if (mail.attachment.isEmpty())
        return text + bodyPart;

    const QByteArray mark = boundary();
    const QString name = QFileInfo(mail.attachment).fileName();
    text += "Content-Type: multipart/mixed; boundary=\"" + mark + "\"\r\n\r\n";
    text += "--" + mark + "\r\n" + bodyPart;
    text += "--" + mark + "\r\n" + "Content-Type: audio/wav; " + parameter("name", name) + "\r\n" +
            "Content-Transfer-Encoding: base64\r\n" + "Content-Disposition: attachment; " +
            parameter("filename", name) + "\r\n\r\n" + base64Lines(wave);
    text += "--" + mark + "--\r\n";
    return text;
}

} // namespace orrindel
