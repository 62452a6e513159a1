#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace gui {

// Turns the signals that end a desktop session or a program run from a terminal (SIGTERM, SIGHUP,
// SIGINT) into one call on the event loop, so the program exits in order instead of dying. The handler
// itself only writes a byte. One instance per process.
class ExitSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExitSignals)

public:
    explicit ExitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~ExitSignals() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace gui
