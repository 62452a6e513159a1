/*
 * Builds and takes apart the texts sent on the channels, with CRLF between the fields of ordinary
 * messages and the single character 0x14 in mail, whose fields may then hold line breaks. Fields
 * are joined as given, so a field must not contain its own form's separator or it splits in two.
 */
#include "ChannelProtocol.h"

namespace ChannelProtocol {

namespace {

// The keyword, then each field preceded by the separator.
QString joined(QStringView keyword, QStringView separator, const QStringList& fields) {
    QString text = keyword.toString();
    for (const QString& field : fields)
        text += separator % field;
    return text;
}

} // namespace

QString message(QStringView keyword, const QStringList& fields) {
    return joined(keyword, FieldSeparator, fields);
}

QStringList split(const QString& text) {
    return text.split(FieldSeparator.toString());
}

QString keyword(const QString& text) {
    const qsizetype end = text.indexOf(FieldSeparator);
    return end < 0 ? text : text.left(end);
}

QString mailText(QStringView keyword, const QStringList& fields) {
    return joined(keyword, QStringView(&MailSeparator, 1), fields);
}

QStringList mailFields(const QString& text) {
    return text.split(MailSeparator);
}

QString boolText(bool value) {
    return (value ? TrueText : FalseText).toString();
}

QString ttsCommand(QStringView prefix, QStringView value) {
    return prefix % value;
}

QString ttsSay(QStringView text, int outputIndex, int rate, int voiceIndex, int format) {
    // The prefix and text go in together as the keyword, so no CRLF parts them: "Hi", 0, 2, 1, 3
    // gives "Say:Hi" CRLF 0 CRLF 2 CRLF 1 CRLF 3.
    return message(QString(Tts::Say % text), {QString::number(outputIndex), QString::number(rate),
                                              QString::number(voiceIndex), QString::number(format)});
}

} // namespace ChannelProtocol
