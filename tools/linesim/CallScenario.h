#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class LineConnection;

// One incoming call as a person makes it: offer, caller ID after the first ring, rings until answered,
// the message said after the beep (the line's RECORD), digits once the line listens for them, hang-up.
class CallScenario final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallScenario)

public:
    struct Options {
        QString number;
        QString name;
        int rings = 4;
        int ringIntervalMs = 1000;
        QString sayPath; // absolute
        int sayMs = 0;
        QString digits;
        int hangupAfterMs = -1; // from the answer; -1: after the message
    };

    CallScenario(LineConnection& line, Options options, QObject* parent = nullptr);

    void start();

signals:
    // 0 the call ended (IDLE), 2 the line refused the call, 1 the connection was lost.
    void finished(int exitCode);

private:
    void onEvent(const QString& event);
    void ring();
    void sendDigits();
    void hangUpIn(int ms);
    void hangUp();

    LineConnection& m_line;
    const Options m_options;
    QTimer m_ringTimer;
    QTimer m_hangupTimer;
    int m_ringsSent = 0;
    bool m_started = false;
    QElapsedTimer m_busyFor; // since the line first said it was busy before the call
    bool m_answered = false;
    bool m_said = false;
    bool m_digitsSent = false;
    bool m_hungUp = false;
};
