#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace EzMailSender::detail {

// One mail as the control's Send receives it.
struct MailJob {
    QString server;
    QString from;
    QString fromName;
    QString to;
    QString subject;
    QString body;
    QString attachment;
    QString missingAttachmentNote; // ends the body when the attachment is gone by the time it is sent
    QString user;
    QString password;
    QString mailer;
};

// Called on the sending thread.
struct TransferHooks {
    std::function<void(const QString& text)> status;
    std::function<void(qint64 total, qint64 sent)> progress;
    const std::atomic<bool>* abort = nullptr; // set: the transfer stops as soon as curl looks
};

struct TransferResult {
    bool ok = false;
    QString error; // the transport's description and the server's last reply; never the password
    QString reply; // the server's reply to the message, else its last reply
    qint64 size = 0;
};

// Names a PEM file of the certificate authorities to trust instead of the system's (a private mail
// server's own authority, or a test server's).
inline constexpr char CaFileVariable[] = "VELLUMOR_SMTP_CAFILE";

// What makes a job unsendable before any connection; empty when it can go. An attachment that is not
// there is no reason: the mail goes without it (leaveOutGoneAttachment).
QString checkJob(const MailJob& job);

// When the job's attachment is no longer there: takes it off the job, ends the body with the job's note
// after a blank line and returns true.
bool leaveOutGoneAttachment(MailJob& job);

// Sends one mail over SMTP (STARTTLS when offered, AUTH only with a user name and only over TLS).
// Blocks until done. It lives in the mail transport module (mailtransport, over libcurl), which the
// control loads for its first mail: a program that sends none never maps curl and its TLS libraries.
TransferResult transfer(const MailJob& job, const TransferHooks& hooks);
using TransferFunction = TransferResult (*)(const MailJob& job, const TransferHooks& hooks);

// An address for the envelope and the header: one line, no angle brackets, no blanks.
QString bareAddress(const QString& address);

// The curl address of a server text: "host", "host:port", "[v6]:port" or an smtp:// / smtps:// address.
// Empty when the text is no server address.
QByteArray smtpUrl(const QString& server);

// A header field's text on one line: CR and LF become blanks, so a value cannot add header lines.
QString oneLine(const QString& text);

// A header text as it may stand in a header: as is when plain ASCII, else RFC 2047 encoded words.
QByteArray headerText(const QString& text);

// A display name and address as a From/To field value.
QByteArray mailbox(const QString& name, const QString& address);

// Removes every occurrence of the secret from a text meant for events or journals.
QString withoutSecret(QString text, const QString& secret);

} // namespace EzMailSender::detail
