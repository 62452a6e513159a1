#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace EzMailSender {

// The mail control as its users see it: one send operation, and the events of the sending, all
// delivered on the thread that owns the control. Callers hold this type, so a test can hand in a fake.
//
// Events of one send, in order:
// - Status(text): a step ("Connecting to <server>", "Sending the mail to <recipient>", the server's reply);
// - Progress(total, sent): bytes of the message handed to the server so far; ends with sent == total;
// - on success: Sent() when the server accepted the mail, then Closed() when the session ended, then
//   Finished(size) with the size of the message in bytes;
// - on failure: Error(text) with the transport's description and the server's last reply, and nothing
//   after it. The texts never hold the password.
// An attachment that is no longer there when the mail's turn comes is left out: AttachmentLeftOut(path)
// comes first, and the body ends with the note set by setMissingAttachmentNote after a blank line.
// Sends made while one is under way are carried out one after the other.
class MailControl : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailControl)

public:
    explicit MailControl(QObject* parent = nullptr) : QObject(parent) {}
    ~MailControl() override = default;

    // server: "host", "host:port", "[v6]:port", or an smtp:// / smtps:// address (port 25 by default,
    // 465 means SMTPS). fromName is the sender's display name; mailer goes into X-Mailer; extra is kept
    // for the call sites and not used. attachment "" sends none; a file is attached as audio/wav.
    // user "" sends without AUTH; with a user the session must be encrypted (the server offers STARTTLS,
    // or smtps://), else nothing is sent and Error says so. Returns false when the send was refused at once
    // (no server, no addresses, an attachment there that cannot be read); Error then follows as for any
    // failure.
    virtual bool Send(const QString& server, const QString& from, const QString& fromName, const QString& to,
                      const QString& subject, const QString& body, const QString& attachment,
                      const QString& user, const QString& password, const QString& mailer,
                      const QString& extra) = 0;

    // The note of the mails sent from now on whose attachment is gone.
    void setMissingAttachmentNote(const QString& note) { m_missingAttachmentNote = note; }
    QString missingAttachmentNote() const { return m_missingAttachmentNote; }

Q_SIGNALS:
    void AttachmentLeftOut(const QString& path);
    void Progress(qint32 total, qint32 sent);
    void Status(const QString& text);
    void Error(const QString& text);
    void Sent();
    void Closed();
    void Finished(qint32 size);

private:
    QString m_missingAttachmentNote;
};

// The sender's address a mail goes out with: the one set, or, while none is set, its recipient's, so
// that a mail set up with a recipient alone is delivered. The test mail and the calls' mails both ask it.
QString senderAddress(const QString& from, const QString& to);

namespace detail {
class MailWorker;
}

// The control over libcurl: SMTP with STARTTLS when the server offers it (required for a login), on a
// worker thread of its own.
// Destroying it aborts a send under way without further events.
class Mail final : public MailControl {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Mail)

public:
    explicit Mail(QObject* parent = nullptr);
    ~Mail() override;

    bool Send(const QString& server, const QString& from, const QString& fromName, const QString& to,
              const QString& subject, const QString& body, const QString& attachment, const QString& user,
              const QString& password, const QString& mailer, const QString& extra) override;

private:
    std::unique_ptr<detail::MailWorker> m_worker;
};

} // namespace EzMailSender
