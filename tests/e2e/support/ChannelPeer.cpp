/*
 * Holds one end of a channel in a child process and turns its standard output into time-stamped
 * texts. The constructor starts the listener, whose standard error is collected and searched for
 * "listening"; call waitListening before anything is sent to it. Sending is separate: it runs a
 * second, short-lived process and needs no listener object.
 */
#include "ChannelPeer.h"

#include <QTest>

#include "ProgramFolder.h"
#include "TextEscape.h"

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

QString tool() {
    return ProgramFolder::programDir() + u"/channel"_s;
}

} // namespace

ChannelPeer::ChannelPeer(const QString& program, int channel) {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readLines(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                     [this] { m_errors += m_process.readAllStandardError(); });
    m_process.start(tool(),
                    {u"--as"_s, program, u"listen"_s, QString::number(channel), u"--timeout"_s, u"600"_s});
    // Arrival times count from the launch, so they include the time the tool needs to start up.
    m_clock.start();
}

ChannelPeer::~ChannelPeer() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool ChannelPeer::waitListening(int deadlineMs) {
    // A process that ends stops the wait early; the second look at m_errors then tells success
    // from failure.
    return QTest::qWaitFor(
               [this] { return m_errors.contains("listening") || m_process.state() == QProcess::NotRunning; },
               deadlineMs) &&
           m_errors.contains("listening");
}

bool ChannelPeer::waitFor(const QString& text, int deadlineMs) {
    return QTest::qWaitFor(
        [&] {
            // Texts are not consumed: one that arrived before the call satisfies it at once,
            // however often it is asked for.
            readLines();
            return std::any_of(m_received.begin(), m_received.end(),
                               [&](const Text& got) { return got.text == text; });
        },
        deadlineMs);
}

const QList<ChannelPeer::Text>& ChannelPeer::received() {
    readLines();
    return m_received;
}

void ChannelPeer::readLines() {
    // Output may arrive cut anywhere: "ab\ncd" stores "ab" and keeps "cd" until its line break
    // comes, so a UTF-8 character is not decoded in halves.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        // The tool writes each text on one line, its line breaks escaped.
        m_received.append(
            {channels::unescapeText(QString::fromUtf8(m_pending.left(end))), m_clock.elapsed()});
        m_pending.remove(0, end + 1);
    }
}

bool ChannelPeer::send(const QString& program, int channel, const QString& text) {
    QProcess sender;
    sender.start(tool(),
                 {u"--as"_s, program, u"send"_s, QString::number(channel), channels::escapeText(text)});
    return sender.waitForFinished(15000) && sender.exitStatus() == QProcess::NormalExit &&
           sender.exitCode() == 0;
}

} // namespace e2e
