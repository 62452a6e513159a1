/*
 * Drives a local socket from the Qt event loop and turns its bytes into a growing list of events.
 * readLines() appends to m_received and the waiting methods move the cursor m_next over it, so an
 * event is consumed once while events() still shows it. Waiting runs the event loop, which lets
 * lines arrive and also lets the retry timer reconnect after a loss.
 */
#include "LineCaller.h"

#include <algorithm>

#include <QTest>

#include "AppPaths.h"

using namespace Qt::StringLiterals;

namespace e2e {

LineCaller::LineCaller(int line, const QString& programFolder) : m_path(socketPathFor(line, programFolder)) {
    QObject::connect(&m_socket, &QLocalSocket::readyRead, &m_socket, [this] { readLines(); });
    QObject::connect(&m_socket, &QLocalSocket::connected, &m_socket, [this] {
        ++m_connection;
        // A retry still pending would abort this new connection, since tryConnect() aborts a
        // socket in any state but unconnected.
        m_retry.stop();
    });
    // The socket may not exist yet, or the line service may give it up: keep trying.
    QObject::connect(&m_socket, &QLocalSocket::disconnected, &m_socket, [this] { m_retry.start(); });
    // Covers attempts that fail before there is a connection; an error on a live connection leaves
    // it in place.
    QObject::connect(&m_socket, &QLocalSocket::errorOccurred, &m_socket, [this] {
        if (m_socket.state() != QLocalSocket::ConnectedState)
            m_retry.start();
    });
    m_retry.setInterval(100);
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, &m_socket, [this] { tryConnect(); });
    // Comes last so that the handlers above also see an attempt that ends at once.
    tryConnect();
}

LineCaller::~LineCaller() {
    // Closing the socket reports the disconnection, which would restart the timer being torn down.
    QObject::disconnect(&m_socket, nullptr, nullptr, nullptr);
    m_retry.stop();
    m_socket.abort();
}

QString LineCaller::socketPathFor(int line, const QString& programFolder) {
    return (programFolder.isEmpty() ? common::appPath() : programFolder) + u"/.linesim/%1.sock"_s.arg(line);
}

void LineCaller::tryConnect() {
    if (m_socket.state() != QLocalSocket::UnconnectedState)
        m_socket.abort();
    m_socket.connectToServer(m_path);
}

bool LineCaller::waitConnected(int deadlineMs) {
    return QTest::qWaitFor([this] { return isConnected(); }, deadlineMs);
}

bool LineCaller::send(const QString& command) {
    return send(command.toUtf8());
}

bool LineCaller::send(const QByteArray& command) {
    if (!isConnected())
        return false;
    m_socket.write(command + '\n');
    // flush() also returns false when nothing was left to write, so an empty buffer counts as
    // sent.
    return m_socket.flush() || m_socket.bytesToWrite() == 0;
}

std::optional<QStringList> LineCaller::sync(int deadlineMs) {
    static const QString marker = u"MARK"_s;
    if (!send(marker))
        return std::nullopt;
    if (waitFor(u"ERROR unknown command "_s + marker, deadlineMs).isEmpty())
        return std::nullopt;
    // m_next is now one past the refusal. If the refusal was the fifth event, m_next is 5 and
    // indexes 0 to 3 are returned, including events that earlier waits had consumed.
    QStringList before;
    for (qsizetype i = 0; i < m_next - 1; ++i)
        before << m_received[i].text;
    return before;
}

void LineCaller::readLines() {
    while (m_socket.canReadLine()) {
        QString raw = QString::fromUtf8(m_socket.readLine());
        while (raw.endsWith(u'\n') || raw.endsWith(u'\r'))
            raw.chop(1);
        Event event;
        event.connection = m_connection;
        event.raw = raw;
        // Only a number before the first blank is taken as the time: "120 PLAY /a.wav" gives ms
        // 120 and text "PLAY /a.wav", while "PLAY /a.wav" keeps ms 0 and its whole text.
        const qsizetype space = raw.indexOf(u' ');
        bool timed = false;
        const qint64 ms = raw.left(space).toLongLong(&timed);
        if (space > 0 && timed) {
            event.ms = ms;
            event.text = raw.mid(space + 1);
        } else {
            event.text = raw;
        }
        if (event.text == u"CLOSED" || event.text.startsWith(u"OPENED"))
            m_open = event.text != u"CLOSED";
        m_received.append(event);
    }
}

QString LineCaller::waitFor(const QString& eventPrefix, int deadlineMs) {
    return waitForAny({eventPrefix}, deadlineMs);
}

QString LineCaller::waitForAny(const QStringList& eventPrefixes, int deadlineMs) {
    QString found;
    const auto matches = [&](const QString& text) {
        return std::any_of(eventPrefixes.begin(), eventPrefixes.end(), [&](const QString& prefix) {
            return text == prefix || text.startsWith(prefix + u' ');
        });
    };
    // A miss leaves the cursor where it was, so after a timeout the events that did arrive can
    // still be matched by another wait.
    const auto take = [&] {
        for (qsizetype i = m_next; i < m_received.size(); ++i) {
            if (matches(m_received[i].text)) {
                m_next = i + 1;
                m_lastMs = m_received[i].ms;
                found = m_received[i].text;
                return true;
            }
        }
        return false;
    };
    return QTest::qWaitFor(take, deadlineMs) ? found : QString();
}

QStringList LineCaller::events() const {
    QStringList texts;
    for (const Event& event : m_received)
        texts.append(event.text);
    return texts;
}

} // namespace e2e
