#pragma once

#include <chrono>
#include <memory>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "ChannelControl.h"
#include "Process.h"

namespace gui {

// How long a handed-over mail may go unconfirmed, the wait before a mail is handed over again, and the
// hand-overs a mail gets before it is given up.
struct MailPatience {
    std::chrono::milliseconds confirm = std::chrono::seconds(90);
    std::chrono::milliseconds retry = std::chrono::seconds(10);
    int tries = 3;
};

// The desktop program's mail queue: the mails the line service asks for (and the Forward Call
// dialog's test mail) go one at a time to the mail program Orrindel on channel 112, the next only
// once the mail program has confirmed the one before. Loaded hidden by the main window's load and
// kept until the exit.
class frmMAPI final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMAPI)

public:
    // One whole mail, copied when it is queued.
    struct QueuedMail {
        QString sToAddress;
        QString sSubject;
        QString sContent;
        QString sFilePath; // the attachment's full path, or "NOFILE"
    };

    // launcher starts the mail program.
    explicit frmMAPI(std::shared_ptr<process::Launcher> launcher = {}, MailPatience patience = {},
                     QObject* parent = nullptr);
    // Unloads when that has not been done.
    ~frmMAPI() override;

    // Starts the mail program and joins channel 112.
    void Load();
    // Tells the mail program to end; every mail still queued is journalled as not confirmed sent.
    void Unload();

    // Queues one mail; an empty or "NOFILE" attachment is none. Never fails towards the caller.
    void SendByQ(const QString& sTo, const QString& Subject, const QString& Content, const QString& FilePath);

    // The queue, oldest first: its head is handed over, or about to be, and not confirmed yet.
    const QList<QueuedMail>& MailsQueue() const { return m_mailsQueue; }

    channels::ChannelControl udiOrrindel;

private:
    void udiOrrindel_Received(const QString& text);
    // Hands the head mail over.
    void SendNextMail();
    // The head mail is confirmed; nothing when it was never handed over.
    void MailDone();
    // The head mail was not handed over, or not confirmed in time: another try later, or it is given
    // up and the next one goes.
    void HandOverFailed();
    void StartMailProgram();

    std::shared_ptr<process::Launcher> m_launcher;
    // The mail programs this program started and that may still run, with their end watches. Another
    // is started only once these have ended: one still coming up would be joined by a second. At the
    // exit each that did not hear UNLOAD (one still starting cannot) is stopped.
    struct Started {
        qint64 pid = 0;
        int end = -1;
    };
    QList<Started> m_mailPrograms;
    // Forgets the watches of the mail programs that have ended; true when one still runs.
    bool mailProgramRuns();
    const MailPatience m_patience;
    QList<QueuedMail> m_mailsQueue;
    // Hand-overs of the head mail so far, and whether one of them reached the mail program.
    int m_tries = 0;
    bool m_headHandedOver = false;
    // A hand-over is in its wait: a confirmation or a retry then only changes the queue.
    bool m_handingOver = false;
    bool m_unloaded = false;
    QTimer tmrConfirm;
    QTimer tmrRetry;
};

} // namespace gui
