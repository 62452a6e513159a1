#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace common {

// A listening Unix stream socket that hands out the descriptor of every connection it accepts. A failed
// accept never closes it: when the process runs out of descriptors it stops looking for a while and
// tries again, and the burst of failures is journalled once, when the waiting callers have all been
// accepted (a journal line needs a descriptor of its own). Everything runs on the thread that owns
// the object.
class SocketListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SocketListener)

public:
    // fd: a bound, listening, non-blocking socket, owned from now on. label names it in the journal.
    SocketListener(int fd, QString label, QObject* parent = nullptr);
    // Closes the socket (the file stays: its owner removes it).
    ~SocketListener() override;

signals:
    // A connection was accepted; its owner is whoever takes it (non-blocking, close-on-exec).
    void accepted(int fd);

private:
    void acceptPending();
    void endBurst();

    const int m_fd;
    const QString m_label;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_retry;
    // Set while accepts fail: since when, and the first failure's error number.
    QElapsedTimer m_failingSince;
    int m_failure = 0;
};

} // namespace common
