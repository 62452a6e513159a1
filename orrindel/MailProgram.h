#pragma once

#include <chrono>

#include <QObject>
#include <QString>
#include <QStringList>

#include "ChannelControl.h"
#include "MimeMail.h"

namespace orrindel {

// The mail program's hidden form: takes each "SENDMAIL" the desktop program sends on channel 112,
// hands the mail to the system's sendmail and answers "DONE_SEND_MAIL" once the mail is done with,
// sent or not; the outcome goes to the system journal. Ends on "UNLOAD" or when the channel closes.
class MailProgram final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailProgram)

public:
    // sendLimit: how long the sendmail program may take over one mail before it is ended.
    explicit MailProgram(std::chrono::milliseconds sendLimit = std::chrono::seconds(60),
                         QObject* parent = nullptr);
    ~MailProgram() override;

    // Reads the journal flag and joins channel 112; a program that cannot listen there unloads.
    void Load();
    // Leaves the channel; the program then ends.
    void Unload();

    // Channel events.
    void udiMail_Received(const QString& text);
    void udiMail_Closed();

    channels::ChannelControl udiMail;

signals:
    void Unloaded();

private:
    void SendMail(const QStringList& fields);
    // Why the mail must not go; empty when it may. Then mail.attachment holds the resolved path and
    // wave its bytes, or mail.attachment is empty: for "NOFILE", or for a recording of the calls store
    // that is gone, whose path `gone` then holds.
    QString Refusal(Mail& mail, QByteArray& wave, QString& gone) const;
    void Journal(const QString& text) const;

    const std::chrono::milliseconds m_sendLimit;
    bool m_loaded = false;
    bool m_logSys = false;
};

} // namespace orrindel
