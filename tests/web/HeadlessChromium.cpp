/*
 * Runs Chromium as a child process and talks to it in JSON messages, each ended by a zero byte,
 * over two pipes. start() makes the pipes and the process, open() then creates a tab and keeps its
 * session id, and evaluate() runs scripts in that tab. All of them but start() go through call(),
 * which sends one command and blocks until the answer with its id comes or the deadline passes.
 * Bytes read beyond that answer stay in m_received for the next call. A failure leaves its reason
 * in m_error.
 */
#include "HeadlessChromium.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QStandardPaths>

namespace webtest {
namespace {

// The browser reads its commands on descriptor 3 and answers on 4.
constexpr int CommandFd = 3;
constexpr int AnswerFd = 4;

// A descriptor above the ones the child is given, closed on exec.
int highCopy(int fd) {
    // A number of 10 or more can never be 3 or 4, so neither dup2() in the child overwrites a
    // descriptor the other still needs. It also keeps source and target different: dup2() onto the
    // same number would leave close-on-exec set, and the browser would lose the pipe.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return copy;
}

} // namespace

HeadlessChromium::HeadlessChromium() = default;

HeadlessChromium::~HeadlessChromium() {
    // The browser is ended and waited for here because m_profile, declared after m_process, is
    // destroyed before it: the profile folder would otherwise be removed under a running browser.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // A descriptor is still -1 when start() did not get as far as making the pipes.
    for (const int fd : {m_toBrowser, m_fromBrowser}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HeadlessChromium::start() {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty() || !m_profile.isValid()) {
        m_error = QStringLiteral("chromium is not installed (scripts/install-deps installs it)");
        return false;
    }
    int commands[2];
    int answers[2];
    // Close-on-exec keeps this process's own ends out of the browser. If it inherited the writing
    // end of its command pipe, it would never see that pipe close.
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe");
        return false;
    }
    const int childCommands = highCopy(commands[0]);
    const int childAnswers = highCopy(answers[1]);
    m_toBrowser = commands[1];
    m_fromBrowser = answers[0];
    // Runs in the child between fork and exec, where only plain system calls such as dup2() are
    // fit to use. The new descriptors 3 and 4 do not carry close-on-exec, so they survive into
    // Chromium.
    m_process.setChildProcessModifier([childCommands, childAnswers] {
        ::dup2(childCommands, CommandFd);
        ::dup2(childAnswers, AnswerFd);
    });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(chromium,
                    {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                     QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                     QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                     QStringLiteral("--user-data-dir=") + m_profile.path(),
                     QStringLiteral("--remote-debugging-pipe"), QStringLiteral("about:blank")});
    // The child's ends are closed here once it has its own copies. With the answer pipe's writing
    // end still open in this process, read() in call() would not see the end of file when the
    // browser exits.
    const bool started = m_process.waitForStarted();
    ::close(childCommands);
    ::close(childAnswers);
    if (!started)
        m_error = QStringLiteral("chromium did not start: ") + m_process.errorString();
    return started;
}

bool HeadlessChromium::open(const QString& url, int deadlineMs) {
    // This command and the next go to the browser itself, not to a tab, hence the false: m_session
    // may still name a tab opened earlier. Each command may wait the full deadlineMs, and the
    // loading loop below starts a deadline of its own.
    const std::optional<QJsonObject> target =
        call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url}}, deadlineMs, false);
    if (!target)
        return false;
    const std::optional<QJsonObject> attached =
        call(QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), target->value(QStringLiteral("targetId"))},
              {QStringLiteral("flatten"), true}},
             deadlineMs, false);
    if (!attached)
        return false;
    // From here on, call() addresses this tab by default, so a later open() moves evaluate() to
    // the newer tab.
    m_session = attached->value(QStringLiteral("sessionId")).toString();
    // The document of url, loaded whole. The tab starts on a blank page: a wait begun there ends with
    // its page, and is begun again in the next.
    const QDeadlineTimer deadline(deadlineMs);
    while (!deadline.hasExpired()) {
        // The promise looks every 20 ms and has only the time left of the loop's deadline. As it
        // waits for an address other than about:blank, that page itself cannot be opened this way.
        const QJsonObject loaded = evaluate(
            QStringLiteral(
                "new Promise(done => { const look = () => location.href !== 'about:blank' && "
                "document.readyState === 'complete' ? done(true) : setTimeout(look, 20); look(); })"),
            int(deadline.remainingTime()));
        // A wait cut off by the page change gives an object with "error" and no "value", which
        // reads as false and leads to another round.
        if (loaded.value(QStringLiteral("value")).toBool())
            return true;
    }
    m_error = QStringLiteral("the page did not load in time");
    return false;
}

// Hands back the protocol's description of the result, whose "value" holds the script's value: a
// script giving true yields an object with "value" true. A command that failed and a script that
// threw both come back under "error".
QJsonObject HeadlessChromium::evaluate(const QString& script, int deadlineMs) {
    const std::optional<QJsonObject> result = call(QStringLiteral("Runtime.evaluate"),
                                                   {{QStringLiteral("expression"), script},
                                                    {QStringLiteral("awaitPromise"), true},
                                                    {QStringLiteral("returnByValue"), true}},
                                                   deadlineMs);
    if (!result)
        return {{QStringLiteral("error"), m_error}};
    // A script that throws still gets a regular answer from the browser, so the exception has to
    // be looked for inside the result.
    if (result->contains(QStringLiteral("exceptionDetails")))
        return {{QStringLiteral("error"), QString::fromUtf8(QJsonDocument(*result).toJson())}};
    return result->value(QStringLiteral("result")).toObject();
}

std::optional<QJsonObject> HeadlessChromium::call(const QString& method, const QJsonObject& params,
                                                  int deadlineMs, bool inTab) {
    // Ids start at 1 and are not reused. An event has no id and reads as 0, so it never matches,
    // and a late answer to a command that timed out carries a lower id and is passed over too.
    const int id = m_nextId++;
    QJsonObject command{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    if (inTab && !m_session.isEmpty())
        command.insert(QStringLiteral("sessionId"), m_session);
    const QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\0';
    // write() may take only part of a long command, so the loop goes on from the first unsent
    // byte.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(m_toBrowser, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n <= 0) {
            m_error = method + QStringLiteral(": the browser took no command");
            return std::nullopt;
        }
        sent += n;
    }
    const QDeadlineTimer deadline(deadlineMs);
    for (;;) {
        // Every complete message before this one's answer is an event or another answer: passed over.
        for (qsizetype end; (end = m_received.indexOf('\0')) >= 0;) {
            const QJsonObject message = QJsonDocument::fromJson(m_received.first(end)).object();
            // The message goes together with its zero byte before its id is looked at, so skipped
            // messages do not pile up and whatever follows the answer is kept.
            m_received.remove(0, end + 1);
            if (message.value(QStringLiteral("id")).toInt() != id)
                continue;
            if (message.contains(QStringLiteral("error"))) {
                m_error = method + QStringLiteral(": ") +
                          QString::fromUtf8(
                              QJsonDocument(message.value(QStringLiteral("error")).toObject()).toJson());
                return std::nullopt;
            }
            return message.value(QStringLiteral("result")).toObject();
        }
        pollfd answer{m_fromBrowser, POLLIN, 0};
        const int remaining = int(deadline.remainingTime());
        // Reached only when the buffer holds no complete message, so an answer already received
        // counts even if the deadline has passed. The check on remaining also keeps a negative
        // timeout, which means no limit, away from poll().
        if (remaining <= 0 || ::poll(&answer, 1, remaining) <= 0) {
            m_error = method + QStringLiteral(": no answer in time");
            return std::nullopt;
        }
        char buffer[65536];
        const ssize_t n = ::read(m_fromBrowser, buffer, sizeof buffer);
        if (n <= 0) {
            m_error = method + QStringLiteral(": the browser went away");
            return std::nullopt;
        }
        // One read may end in the middle of a message or bring several, so the bytes are collected
        // and split at the zero bytes above.
        m_received.append(buffer, n);
    }
}

} // namespace webtest
