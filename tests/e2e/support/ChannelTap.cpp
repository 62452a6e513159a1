/*
 * Records the texts arriving on a channel and lets a test pick them out, and holds the sending
 * counterpart. Arrivals are appended to m_received by a signal handler; the public waits differ in
 * their match test and all end in waitForMatch, which marks the text it returns as consumed.
 * ChannelSender keeps one control per channel number and connects it whenever it is used.
 */
#include "ChannelTap.h"

#include <QDateTime>
#include <QTest>

#include "ChannelProtocol.h"

namespace e2e {

ChannelTap::ChannelTap(int channel, const QString& program)
    : m_channel(channel), m_control(channels::ChannelControl::Role::Receiving, program) {
    QObject::connect(&m_control, &channels::ChannelControl::Received, &m_control,
                     [this](const QString& text) {
                         m_received.append(Text{text, QDateTime::currentMSecsSinceEpoch(), false});
                     });
    // Connecting comes after the handler is attached, so no text can arrive unrecorded.
    m_control.Connect(channel);
}

QString ChannelTap::keywordOf(const QString& text) {
    return ChannelProtocol::keyword(text).section(ChannelProtocol::MailSeparator, 0, 0);
}

QString ChannelTap::waitFor(const QString& keyword, int deadlineMs) {
    return waitFor(keyword, QStringList(), deadlineMs);
}

QString ChannelTap::waitFor(const QString& keyword, const QStringList& fields, int deadlineMs) {
    return waitForMatch(
        [&](const QString& text) {
            if (keywordOf(text) != keyword)
                return false;
            if (fields.isEmpty())
                return true;
            const QStringList parts = ChannelProtocol::split(text);
            // Part 0 is the keyword, so comparison starts at part 1: fields {"0", "2"} need at
            // least three parts, and further parts are ignored.
            return parts.size() > fields.size() && parts.mid(1, fields.size()) == fields;
        },
        deadlineMs);
}

QString ChannelTap::waitForPrefix(const QString& prefix, int deadlineMs) {
    return waitForMatch([&](const QString& text) { return text.startsWith(prefix); }, deadlineMs);
}

QString ChannelTap::waitForMatch(const std::function<bool(const QString&)>& matches, int deadlineMs) {
    QString found;
    // Runs again at each poll, from the oldest entry on. Texts passed over stay available to later
    // waits, so tests may ask in another order than arrival; two equal texts satisfy two waits.
    const auto take = [&] {
        for (Text& entry : m_received) {
            if (!entry.consumed && matches(entry.text)) {
                entry.consumed = true;
                m_lastArrival = entry.arrivedMs;
                found = entry.text;
                return true;
            }
        }
        return false;
    };
    return QTest::qWaitFor(take, deadlineMs) ? found : QString();
}

QStringList ChannelTap::waitForFields(const QString& keyword, int deadlineMs) {
    const QString text = waitFor(keyword, deadlineMs);
    return text.isEmpty() ? QStringList() : ChannelProtocol::split(text);
}

QStringList ChannelTap::texts() const {
    // Consumed texts are included.
    QStringList all;
    for (const Text& entry : m_received)
        all.append(entry.text);
    return all;
}

ChannelSender::ChannelSender(const QString& program) : m_program(program) {}

channels::ChannelControl& ChannelSender::control(int channel) {
    for (const auto& [number, control] : m_controls)
        if (number == channel)
            return *control;
    // A new control is not connected yet; reachable does that. The unique_ptr keeps each control
    // at its address when the vector grows, so references handed out earlier stay valid.
    m_controls.emplace_back(channel, std::make_unique<channels::ChannelControl>(
                                         channels::ChannelControl::Role::Sending, m_program));
    return *m_controls.back().second;
}

bool ChannelSender::reachable(int channel) {
    // Connect is called at every query and before every send, so a receiving end that appears
    // later is still found.
    return control(channel).Connect(channel);
}

bool ChannelSender::send(int channel, const QString& text) {
    return reachable(channel) && control(channel).Send(text);
}

} // namespace e2e
