#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>

namespace orrindel {

// How a hand-over to the sendmail program went.
struct SendResult {
    bool sent = false;
    QString failure; // what went wrong, in words, with the program's first line of complaint
};

// The program that takes the mails: $VELLUMOR_SENDMAIL when set, else "sendmail" from PATH, /usr/sbin or
// /usr/lib, where the system's mail transport puts it. Empty when there is none.
QString sendmailProgram();

// Runs `program -t -i` (recipients from the mail's own header, a line of one dot is no end), writes the
// mail to its input and waits for it to end. No shell, and nothing from the mail on its command line.
// A program still running after `limit` is killed. Sent only when it ended by itself with exit code 0.
// Its standard error is read as it comes; only its first few KiB are kept, for the failure's words.
SendResult sendThroughSendmail(const QString& program, const QByteArray& mail,
                               std::chrono::milliseconds limit);

} // namespace orrindel
