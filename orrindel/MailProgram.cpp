#include "MailProgram.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "Journal.h"
#include "LanguageFile.h"
#include "OutsideText.h"
#include "RegistryRoutines.h"
#include "Sendmail.h"

using namespace Qt::StringLiterals;

namespace orrindel {

namespace {

// "SENDMAIL" and its recipient, subject, body and attachment.
constexpr qsizetype MailElements = 5;

// A wave file of the calls store that is no longer there: deleted since the mail was asked for, or left
// as a link that leads nowhere. Nothing of it is read, so where such a link points does not matter.
bool goneFromStore(const QString& path) {
    const QFileInfo file(path);
    if (!file.isAbsolute() || file.exists() || !path.endsWith(u".wav"_s, Qt::CaseInsensitive))
        return false;
    const QString data = common::programPath(u"\\Data"_s);
    const QString cleaned = QDir::cleanPath(path);
    return cleaned.startsWith(QDir::cleanPath(data) + u'/') ||
           cleaned.startsWith(QFileInfo(data).canonicalFilePath() + u'/');
}

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

MailProgram::MailProgram(std::chrono::milliseconds sendLimit, QObject* parent)
    : QObject(parent),
      udiMail(channels::ChannelControl::Role::Both, ChannelProtocol::ProgramOrrindel.toString()),
      m_sendLimit(sendLimit) {
    connect(&udiMail, &channels::ChannelControl::Received, this, &MailProgram::udiMail_Received);
    connect(&udiMail, &channels::ChannelControl::Closed, this, &MailProgram::udiMail_Closed);
}

MailProgram::~MailProgram() = default;

void MailProgram::Load() {
    m_loaded = true;
    m_logSys = RegistryRoutines(u"Properties\\TabLog"_s).GetRegistryValue(u"chkLogSys"_s).toString() == u"1";
    udiMail.Connect(ChannelProtocol::MailHelperChannel);
    // Nothing could ever reach a program that does not listen: it does not stay.
    if (!udiMail.isListening()) {
        Journal(u"Cannot listen on channel "_s + QString::number(ChannelProtocol::MailHelperChannel));
        Unload();
    }
}

void MailProgram::Unload() {
    udiMail.Disconnect();
    if (!m_loaded)
        return;
    m_loaded = false;
    emit Unloaded();
}

void MailProgram::udiMail_Received(const QString& text) {
    if (!m_loaded)
        return;
    if (text == ChannelProtocol::UNLOAD) {
        Unload();
        return;
    }
    const QStringList fields = ChannelProtocol::mailFields(text);
    if (fields.first() == ChannelProtocol::SENDMAIL)
        SendMail(fields);
}

void MailProgram::udiMail_Closed() {
    Unload();
}

void MailProgram::SendMail(const QStringList& fields) {
    Mail mail{fields.value(1), fields.value(2), fields.value(3), fields.value(4)};
    const QString about = u" to "_s + common::journalEscaped(mail.to) + u" (\""_s +
                          common::journalEscaped(mail.subject) + u"\")"_s;

    QByteArray wave;
    QString gone;
    const QString refusal = fields.size() != MailElements ? u"the request does not hold exactly four fields"_s
                                                          : Refusal(mail, wave, gone);
    if (!refusal.isEmpty()) {
        Journal(u"Refused the mail"_s + about + u": "_s + refusal);
    } else {
        if (!gone.isEmpty()) {
            // The notice still goes: the owner must hear of the call.
            Journal(u"The attachment "_s + common::journalEscaped(gone) + u" of the mail"_s + about +
                    u" is gone: the mail goes without it"_s);
            mail.body += u"\r\n\r\n"_s + common::chosenLanguageLine(common::NoRecordingAttachedLine);
        }
        const SendResult result = sendThroughSendmail(
            sendmailProgram(), composeMail(mail, wave, QDateTime::currentDateTime()), m_sendLimit);
        if (result.sent)
            Journal(u"Sent the mail"_s + about);
        else
            Journal(u"Could not send the mail"_s + about + u": "_s + result.failure);
    }
    // The desktop program hands over its next mail only after this answer, whatever became of this one.
    udiMail.Send(ChannelProtocol::DONE_SEND_MAIL.toString());
}

QString MailProgram::Refusal(Mail& mail, QByteArray& wave, QString& gone) const {
    // A line break would end the header line and let the text write header lines of its own.
    if (hasControlCharacter(mail.to))
        return u"the recipient holds control characters"_s;
    if (hasControlCharacter(mail.subject))
        return u"the subject holds control characters"_s;
    if (mail.attachment == ChannelProtocol::NOFILE) {
        mail.attachment.clear();
        return {};
    }

    // Only a recording of the calls store goes out, wherever links point. One deleted meanwhile is left
    // out.
    if (goneFromStore(mail.attachment)) {
        gone = std::exchange(mail.attachment, {});
        return {};
    }
    const QString named = common::journalEscaped(mail.attachment);
    const QFileInfo file(mail.attachment);
    const QString resolved = file.isAbsolute() ? file.canonicalFilePath() : QString();
    const QString data = QFileInfo(common::programPath(u"\\Data"_s)).canonicalFilePath();
    if (resolved.isEmpty() || data.isEmpty() || !resolved.startsWith(data + u'/') ||
        !resolved.endsWith(u".wav"_s, Qt::CaseInsensitive) || !QFileInfo(resolved).isFile())
        return u"the attachment "_s + named + u" is not a wave file of the calls store"_s;
    QFile content(resolved);
    if (!content.open(QIODevice::ReadOnly))
        return u"cannot read the attachment "_s + named + u": "_s + content.errorString();
    wave = content.readAll();
    mail.attachment = resolved;
    return {};
}

void MailProgram::Journal(const QString& text) const {
    if (m_logSys)
        common::appendJournalLine(u"_Sys.txt"_s, u"Orrindel->"_s + text);
}

} // namespace orrindel
