#pragma once

#include <QObject>

class QSocketNotifier;

namespace svc {

// SIGTERM and SIGINT as an event of the main thread, for the line service run as a plain process (the
// service manager's stop takes another way). The signal handler only writes the signal's number to a
// socket pair; a notifier on the other end emits StopRequested. One instance at a time.
class StopSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopSignals)

public:
    explicit StopSignals(QObject* parent = nullptr);
    // Gives both signals back their default handling.
    ~StopSignals() override;

    // False when the socket pair or the handlers could not be set up (the signals then end the process).
    bool isValid() const { return m_notifier != nullptr; }

signals:
    void StopRequested(int signalNumber);

private:
    void readSignals();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace svc
