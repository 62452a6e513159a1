#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "ChannelControl.h"

namespace e2e {

// Stands in for the desktop program's receiving end of one channel: records every text the line
// service sends there, with its arrival time, so a test can wait for reports in the order it cares
// about. Only one receiving end per channel and program can exist, so a tap and the desktop program
// never run together.
class ChannelTap {
    Q_DISABLE_COPY_MOVE(ChannelTap)

public:
    struct Text {
        QString text;
        qint64 arrivedMs = 0; // milliseconds since the epoch, comparable across taps
        bool consumed = false;
    };

    explicit ChannelTap(int channel, const QString& program = QStringLiteral("Vellumor"));

    // False when the receiving socket could not be bound (held by another live process).
    bool isListening() const { return m_control.isListening(); }
    int channel() const { return m_channel; }

    // The first text not consumed yet whose keyword is `keyword`, consumed now; waits for it until
    // the deadline, running the event loop. Empty on timeout. The keyword ends at the first CR LF or,
    // in a mail request, at the first 0x14.
    QString waitFor(const QString& keyword, int deadlineMs = 10000);
    // As waitFor, for a text whose first fields are `fields` ("Tapi_Ring" with {"0", "2"}).
    QString waitFor(const QString& keyword, const QStringList& fields, int deadlineMs = 10000);
    // As waitFor, cut into keyword and fields (ChannelProtocol::split); empty on timeout.
    QStringList waitForFields(const QString& keyword, int deadlineMs = 10000);
    // As waitFor, for a text that begins with `prefix` (the speech program's "GVCS:" and its voices).
    QString waitForPrefix(const QString& prefix, int deadlineMs = 10000);

    // Every text received so far, in arrival order.
    QStringList texts() const;
    const QList<Text>& received() const { return m_received; }
    // The arrival time of the text last returned by waitFor; 0 when none.
    qint64 lastArrival() const { return m_lastArrival; }

    static QString keywordOf(const QString& text);

private:
    QString waitForMatch(const std::function<bool(const QString&)>& matches, int deadlineMs);

    const int m_channel;
    QList<Text> m_received;
    qint64 m_lastArrival = 0;
    // Last, so it goes first and nothing it does on its way out reaches the members above.
    channels::ChannelControl m_control;
};

// The desktop program's sending ends: one per channel number, joined on first use.
class ChannelSender {
    Q_DISABLE_COPY_MOVE(ChannelSender)

public:
    explicit ChannelSender(const QString& program = QStringLiteral("Vellumor"));

    // True when a receiving end of the channel in another process is there right now.
    bool reachable(int channel);
    // True when at least one receiving end took the whole text.
    bool send(int channel, const QString& text);

private:
    channels::ChannelControl& control(int channel);

    const QString m_program;
    std::vector<std::pair<int, std::unique_ptr<channels::ChannelControl>>> m_controls;
};

} // namespace e2e
