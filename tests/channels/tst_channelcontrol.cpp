/*
 * Tests ChannelControl over real Unix sockets between processes, with the channel tool playing the
 * other program. Where the tool cannot act as needed, a test opens a raw socket or forks a child
 * that runs as another user. Each test starts with an empty home folder; a receiving end appears
 * in the channel folder as a socket file named by channel and program, such as 108.Dunlivo.
 * startListener() returns after the tool has reported that it listens, so a test can join at once,
 * while startSender() does not wait. Started processes are recorded for cleanup(), so that a
 * failed check leaves none of them running.
 */
#include <memory>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelControl.h"
#include "ChannelProtocol.h"
#include "ChannelTransport.h"
#include "OtherUser.h"
#include "TextEscape.h"

using namespace channels;
using namespace Qt::StringLiterals;
using Role = ChannelControl::Role;

namespace {

const QString Tool = QStringLiteral(VELLUMOR_PROGRAM_DIR "/channel");

// About 10 KB with line breaks, the mail separator, a backslash and a non-ASCII letter in it.
QString largeText() {
    QString text;
    // The size is tested before each append, so the text ends on a whole line and passes 10240
    // characters by less than one line. The running number makes the lines differ, so a lost or
    // swapped piece shows in the comparison.
    for (int i = 0; text.size() < 10 * 1024; ++i)
        text += u"Line "_s + QString::number(i) + u" Zo\u00eb\x14 tab\t\\ end\r\n"_s;
    return text;
}

// A child process that runs as nobody; it only makes raw system calls and then _exit()s.
void becomeNobody() {
    alarm(20); // never outlive a test that went wrong
    // The group is changed first: once setuid() has given up root, the process may no longer
    // change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        _exit(10);
}

// waitForFinished() is false for a process that already ended while events were handled.
bool finish(QProcess* process, int ms) {
    return process->state() == QProcess::NotRunning || process->waitForFinished(ms);
}

sockaddr_un addressOf(const QString& path) {
    // Zeroed first, so that the bytes after the copied path end it.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    return addr;
}

} // namespace

class tst_ChannelControl final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void largeTextReachesAnotherProcess();
    void largeTextFromAnotherProcessThenClosed();
    void framesKeepTheirOrder();
    void receiverJoiningLaterGetsTheNextText();
    void disconnectClosesTheReceivingEnd();
    void textWithoutReceiverIsDropped();
    void receivingEndHeldByLiveProcessStaleOneReplaced();
    void sendingConnectFollowsReceiverLiveness();
    void brokenConnectionSeenInAnUnchangedFolder();
    void sendReachesReceiverThatDroppedTheConnection();
    void sendNeverLoopsBackIntoSendingProcess();
    void bothEndsTalkBothWays();
    void peerOfAnotherUserIsRefused();
    void receiverOfAnotherUserGetsNothing();

private:
    // Null if the tool ended or did not report within ten seconds. The process belongs to
    // m_processes in both cases, so the caller must not delete it.
    QProcess* startListener(const QString& program, int channel, const QStringList& extra = {});
    // Returns before the text has gone out; a caller waits for its arrival or for the end of the
    // process.
    QProcess* startSender(const QString& program, int channel, const QString& text);
    QString folder() const { return transport::channelFolder(); }

    std::unique_ptr<QTemporaryDir> m_home;
    QList<QProcess*> m_processes;
    QList<pid_t> m_children;
};

void tst_ChannelControl::init() {
    QVERIFY2(QFileInfo::exists(Tool), "the channel tool must be built");
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The tools inherit this variable, so they and the controls in this process meet in the same
    // channel folder.
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
}

void tst_ChannelControl::cleanup() {
    // The processes are ended before m_home is reset, so the folder is not removed while they
    // still use it.
    for (QProcess* process : std::as_const(m_processes)) {
        process->kill();
        finish(process, 5000);
        delete process;
    }
    m_processes.clear();
    // waitpid() collects the killed child, so that no zombie is left for the following tests.
    for (pid_t child : std::as_const(m_children)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    m_children.clear();
    m_home.reset();
}

QProcess* tst_ChannelControl::startListener(const QString& program, int channel, const QStringList& extra) {
    auto* process = new QProcess;
    m_processes.append(process);
    process->start(Tool, QStringList{u"--as"_s, program, u"listen"_s, QString::number(channel)} + extra);
    QByteArray err;
    const bool ready = QTest::qWaitFor(
        [&] {
            // Each read takes away what it returns, so the pieces are gathered until "listening"
            // is complete. An early exit ends the wait too, which spares the full ten seconds when
            // the tool cannot start.
            err += process->readAllStandardError();
            return err.contains("listening") || process->state() == QProcess::NotRunning;
        },
        10000);
    // The wait also succeeds when the tool has exited, so the word itself is looked for again.
    return ready && err.contains("listening") ? process : nullptr;
}

QProcess* tst_ChannelControl::startSender(const QString& program, int channel, const QString& text) {
    auto* process = new QProcess;
    m_processes.append(process);
    // The text travels as one escaped argument and the tool restores it before sending: the
    // receiver in largeTextFromAnotherProcessThenClosed() gets the original line breaks back.
    process->start(Tool, {u"--as"_s, program, u"send"_s, QString::number(channel), escapeText(text)});
    return process;
}

void tst_ChannelControl::largeTextReachesAnotherProcess() {
    // With --count 1 the listener ends by itself after one text, so its exit shows that the whole
    // text has come in.
    QProcess* listener = startListener(u"Dunlivo"_s, 108, {u"--count"_s, u"1"_s});
    QVERIFY(listener);
    ChannelControl sender(Role::Sending, u"Vellumor"_s);
    QVERIFY(sender.Connect(108));
    const QString text = largeText();
    QVERIFY(sender.Send(text));
    QVERIFY(finish(listener, 10000));
    QCOMPARE(listener->exitCode(), 0);
    // The tool prints a text escaped and on one line, so the single plain line break is the one
    // that ends the output.
    QCOMPARE(QString::fromUtf8(listener->readAllStandardOutput()), escapeText(text) + u'\n');
}

void tst_ChannelControl::largeTextFromAnotherProcessThenClosed() {
    ChannelControl receiver(Role::Receiving, u"Vellumor"_s);
    QVERIFY(receiver.Connect(107));
    QStringList events;
    connect(&receiver, &ChannelControl::Received, this, [&](const QString& text) { events.append(text); });
    connect(&receiver, &ChannelControl::Closed, this, [&] { events.append(u"<closed>"_s); });

    const QString text = largeText();
    QProcess* sender = startSender(u"Dunlivo"_s, 107, text);
    // The whole text must come as one Received, followed by Closed when the sending tool ends. A
    // text handed over in pieces would make more than two events or fail the comparison below.
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 10000);
    // The sizes are compared first, so that a cut text is reported as two numbers and not as 10 KB
    // of characters.
    QCOMPARE(events.at(0).size(), text.size());
    QCOMPARE(events.at(0), text);
    QCOMPARE(events.at(1), u"<closed>"_s);
    QVERIFY(finish(sender, 5000));
    QCOMPARE(sender->exitCode(), 0);
}

void tst_ChannelControl::framesKeepTheirOrder() {
    QProcess* listener = startListener(u"Dunlivo"_s, 108, {u"--count"_s, u"200"_s});
    QVERIFY(listener);
    ChannelControl sender(Role::Sending, u"Vellumor"_s);
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        const QString text = ChannelProtocol::message(ChannelProtocol::CallOut, {QString::number(i)});
        // Joining again before each text must neither lose nor repeat anything: the numbers 0 to
        // 199 have to come out once each and in order.
        QVERIFY(sender.Connect(108));
        QVERIFY(sender.Send(text));
        expected.append(escapeText(text));
    }
    QVERIFY(finish(listener, 10000));
    QCOMPARE(listener->exitCode(), 0);
    QCOMPARE(QString::fromUtf8(listener->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), expected);
}

// The sender keeps what it found in the channel folder while the folder stays as it was: a receiving
// end that comes later changes the folder, and the next text reaches it too.
void tst_ChannelControl::receiverJoiningLaterGetsTheNextText() {
    QProcess* first = startListener(u"Vellumor"_s, 109, {u"--count"_s, u"2"_s});
    QVERIFY(first);
    // A folder last changed a minute ago, as it is once the programs are up.
    const timespec aMinuteAgo{::time(nullptr) - 60, 0};
    // Set back after the listener is up, because creating its socket file stamps the folder with
    // the current time.
    const timespec times[2] = {aMinuteAgo, aMinuteAgo};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder()).constData(), times, 0), 0);
    ChannelControl sender(Role::Sending, u"Dunlivo"_s);
    QVERIFY(sender.Connect(109));
    QVERIFY(sender.Send(u"one"_s));

    QProcess* second = startListener(u"Orrindel"_s, 109, {u"--count"_s, u"1"_s});
    QVERIFY(second);
    QVERIFY(sender.Connect(109));
    QVERIFY(sender.Send(u"two"_s));
    QVERIFY(finish(first, 10000));
    QVERIFY(finish(second, 10000));
    // A send goes to each receiving end on the channel, not to one of them: the first listener,
    // counting to two, gets both texts, the later one just "two".
    QCOMPARE(QString::fromUtf8(first->readAllStandardOutput()), u"one\ntwo\n"_s);
    QCOMPARE(QString::fromUtf8(second->readAllStandardOutput()), u"two\n"_s);
}

void tst_ChannelControl::disconnectClosesTheReceivingEnd() {
    // No --count here, so the listener does not end by itself after the text, and the "closed"
    // awaited below answers the sender's Disconnect().
    QProcess* listener = startListener(u"tts"_s, 7);
    QVERIFY(listener);
    ChannelControl sender(Role::Sending, u"Vellumor"_s);
    QVERIFY(sender.Connect(7));
    QVERIFY(sender.Send(u"GVC:"_s));
    QByteArray out;
    QVERIFY(QTest::qWaitFor([&] { return (out += listener->readAllStandardOutput()).contains("GVC:\n"); },
                            10000));

    sender.Disconnect();
    QByteArray err;
    QVERIFY(
        QTest::qWaitFor([&] { return (err += listener->readAllStandardError()).contains("closed"); }, 10000));
    // Compare textWithoutReceiverIsDropped(): after a failed Connect() a send still joins by
    // itself once a receiver is there, but after Disconnect() it must fail.
    QVERIFY(!sender.Send(u"ULD:"_s)); // no longer joined
}

void tst_ChannelControl::textWithoutReceiverIsDropped() {
    // A receiving end that died leaves its socket file behind.
    QProcess* dead = startListener(u"Dunlivo"_s, 108);
    QVERIFY(dead);
    // kill() gives the tool no chance to remove its socket file, as an orderly Disconnect() does.
    dead->kill();
    QVERIFY(finish(dead, 5000));
    QVERIFY(QFileInfo::exists(folder() + u"/108.Dunlivo"_s));

    ChannelControl sender(Role::Sending, u"Vellumor"_s);
    // The file alone does not count as a receiver; a join needs a live process listening behind
    // it.
    QVERIFY(!sender.Connect(108));
    QVERIFY(!sender.Send(u"early"_s));

    // Nothing was kept for a receiver that comes later.
    QProcess* listener = startListener(u"Dunlivo"_s, 108, {u"--count"_s, u"1"_s});
    QVERIFY(listener);
    // No new Connect() is needed: the send looks for receivers itself. Since the listener takes
    // just one text, a kept "early" would have been printed in place of "later".
    QVERIFY(sender.Send(u"later"_s));
    QVERIFY(finish(listener, 10000));
    QCOMPARE(listener->readAllStandardOutput(), QByteArray("later\n"));
}

void tst_ChannelControl::receivingEndHeldByLiveProcessStaleOneReplaced() {
    QProcess* holder = startListener(u"Dunlivo"_s, 108);
    QVERIFY(holder);
    ChannelControl receiver(Role::Receiving, u"Dunlivo"_s);
    // The same program and channel give the same socket file, 108.Dunlivo, which the live holder
    // keeps.
    QVERIFY(!receiver.Connect(108));
    QVERIFY(!receiver.isListening());

    holder->kill();
    QVERIFY(finish(holder, 5000));
    QVERIFY(QFileInfo::exists(folder() + u"/108.Dunlivo"_s));
    QVERIFY(receiver.Connect(108));
    QVERIFY(receiver.isListening());
    QVERIFY(receiver.Connect(108)); // joining again keeps the socket

    // Another instance, even in this process, cannot take the socket away.
    ChannelControl second(Role::Receiving, u"Dunlivo"_s);
    QVERIFY(!second.Connect(108));

    // A text from another process shows that the socket still leads to the first receiver after
    // the second one's attempt.
    QSignalSpy received(&receiver, &ChannelControl::Received);
    QProcess* sender = startSender(u"Vellumor"_s, 108, u"HELLO"_s);
    QVERIFY(received.wait(10000));
    QCOMPARE(received.at(0).at(0).toString(), u"HELLO"_s);
    QVERIFY(finish(sender, 5000));
    QCOMPARE(sender->exitCode(), 0);

    // An orderly Disconnect() removes the file, which frees the name for the second instance that
    // was refused before.
    receiver.Disconnect();
    QVERIFY(!QFileInfo::exists(folder() + u"/108.Dunlivo"_s));
    QVERIFY(second.Connect(108));
}

// A folder unchanged since the last look spares reading it again, never the look at the kept
// connections: one that broke meanwhile is seen.
void tst_ChannelControl::brokenConnectionSeenInAnUnchangedFolder() {
    ChannelControl sender(Role::Sending, u"Dunlivo"_s);
    QProcess* listener = startListener(u"Vellumor"_s, 107);
    QVERIFY(listener);
    // Changed long ago as far as its time stamp tells: its listing is kept from now on.
    timespec past[2];
    ::clock_gettime(CLOCK_REALTIME, &past[0]);
    past[0].tv_sec -= 10;
    past[1] = past[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder()).constData(), past, 0), 0);
    // The first join reads the folder and connects, the second finds the folder unchanged. That is
    // the state in which a break must still be noticed.
    QVERIFY(sender.Connect(107));
    QVERIFY(sender.Connect(107));

    // The killed listener leaves its socket file in place, so the folder does not change and the
    // connection alone can tell that the receiver is gone.
    listener->kill();
    QVERIFY(finish(listener, 5000));
    QVERIFY(!sender.Connect(107));
}

void tst_ChannelControl::sendReachesReceiverThatDroppedTheConnection() {
    // A receiving end of this test's own making, so that it can let a connection go and keep listening.
    QVERIFY(transport::ensureChannelFolder(folder()));
    // Named like the receiving end of Vellumor on 107, so that the sender finds it in the folder
    // as it would find a real one.
    const sockaddr_un addr = addressOf(folder() + u"/107.Vellumor"_s);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    // A failed QVERIFY or QCOMPARE returns from the function at once; the guard closes the socket
    // on that way out too.
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    QCOMPARE(::listen(listener, 4), 0);
    // Changed long ago as far as its time stamp tells: the sender keeps its listing.
    timespec past[2];
    ::clock_gettime(CLOCK_REALTIME, &past[0]);
    past[0].tv_sec -= 10;
    past[1] = past[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder()).constData(), past, 0), 0);

    ChannelControl sender(Role::Sending, u"Dunlivo"_s);
    // The kernel completes the connection through the listen queue, so this succeeds although
    // accept4() is called only afterwards, in the same thread.
    QVERIFY(sender.Connect(107));
    const int first = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(first >= 0);
    QVERIFY(sender.Send(u"one"_s));
    ::close(first); // with the first text unread; no event is handled before the next send

    const QString text = u"Tapi_Ring\r\n0\r\n1\r\nFalse"_s;
    // No Connect() comes before this send. It has to notice the closed connection itself, join
    // again and deliver this same text, not report success for a text that went nowhere.
    QVERIFY(sender.Send(text));
    // Non-blocking, so that a missing second connection fails the check at once and does not hang
    // the test.
    const int second = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    QVERIFY2(second >= 0, "the send made no new connection");
    const auto closeSecond = qScopeGuard([second] { ::close(second); });
    const QByteArray frame = transport::encodeFrame(text);
    // One byte larger than the frame: a read() that returns exactly the frame's size then shows
    // that nothing follows it, such as a repeat of the text.
    QByteArray received(frame.size() + 1, '\0');
    pollfd readable{second, POLLIN, 0};
    QCOMPARE(::poll(&readable, 1, 5000), 1);
    QCOMPARE(::read(second, received.data(), size_t(received.size())), ssize_t(frame.size()));
    QCOMPARE(received.first(frame.size()), frame);
}

void tst_ChannelControl::sendingConnectFollowsReceiverLiveness() {
    ChannelControl sender(Role::Sending, u"Dunlivo"_s);
    // Without a receiver the join is false, but the same object can be used again as soon as one
    // appears.
    QVERIFY(!sender.Connect(107));

    QProcess* first = startListener(u"Vellumor"_s, 107);
    QVERIFY(first);
    QVERIFY(sender.Connect(107));

    // The kept connection broke while no event was handled: the next join must see it.
    first->kill();
    QVERIFY(finish(first, 5000));
    QVERIFY(!sender.Connect(107));
    QVERIFY(!sender.Send(u"Tapi_Idle\r\n0\r\n2"_s));

    QProcess* second = startListener(u"Vellumor"_s, 107, {u"--count"_s, u"1"_s});
    QVERIFY(second);
    QVERIFY(sender.Send(u"Tapi_Idle\r\n0\r\n2"_s)); // the first send joins without Connect
    QVERIFY(finish(second, 10000));
    QCOMPARE(second->readAllStandardOutput(), QByteArray("Tapi_Idle\\r\\n0\\r\\n2\n"));
}

void tst_ChannelControl::sendNeverLoopsBackIntoSendingProcess() {
    ChannelControl receiver(Role::Receiving, u"Dunlivo"_s);
    QVERIFY(receiver.Connect(108));
    QStringList received;
    connect(&receiver, &ChannelControl::Received, this, [&](const QString& text) { received.append(text); });

    ChannelControl sender(Role::Sending, u"Vellumor"_s);
    // A receiver does listen on 108, but in this very process. It is passed over although its
    // program name, Dunlivo, differs from the sender's, so the join finds nobody.
    QVERIFY(!sender.Connect(108));
    QVERIFY(!sender.Send(u"own"_s));

    QProcess* other = startListener(u"Orrindel"_s, 108, {u"--count"_s, u"1"_s});
    QVERIFY(other);
    QVERIFY(sender.Connect(108));
    QVERIFY(sender.Send(u"out"_s));
    QVERIFY(finish(other, 10000));
    QCOMPARE(other->readAllStandardOutput(), QByteArray("out\n"));

    // A text from another process arrives; ours never did.
    startSender(u"Vellumor"_s, 108, u"marker"_s);
    // That a text did not arrive cannot be waited for. The marker gives a point in time: had "own"
    // or "out" looped back, it would stand in the list beside it.
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
    QCOMPARE(received, QStringList{u"marker"_s});
}

void tst_ChannelControl::bothEndsTalkBothWays() {
    ChannelControl client(Role::Both, u"Vellumor"_s);
    QVERIFY(!client.Connect(ChannelProtocol::SpeechHelperChannel)); // no speech program yet
    // Role::Both does two things in one Connect(). The false above concerns the sending half; the
    // object's own receiving end is open all the same.
    QVERIFY(client.isListening());

    QProcess* tts = startListener(u"tts"_s, 7, {u"--count"_s, u"1"_s});
    QVERIFY(tts);
    QVERIFY(client.Connect(ChannelProtocol::SpeechHelperChannel));
    QVERIFY(client.Send(ChannelProtocol::ttsCommand(ChannelProtocol::Tts::GVC)));
    QVERIFY(finish(tts, 10000));
    QCOMPARE(tts->readAllStandardOutput(), QByteArray("GVC:\n"));

    QSignalSpy received(&client, &ChannelControl::Received);
    // The tts listener has ended after its one text, so this answer comes from a separate process
    // and goes to the client's own receiving end.
    startSender(u"tts"_s, 7, u"GVCS:en\r\nde"_s);
    QVERIFY(received.wait(10000));
    QCOMPARE(received.at(0).at(0).toString(), u"GVCS:en\r\nde"_s);
}

void tst_ChannelControl::peerOfAnotherUserIsRefused() {
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");

    ChannelControl receiver(Role::Receiving, u"Dunlivo"_s);
    QVERIFY(receiver.Connect(108));
    QStringList events;
    connect(&receiver, &ChannelControl::Received, this, [&](const QString& text) { events.append(text); });
    connect(&receiver, &ChannelControl::Closed, this, [&] { events.append(u"<closed>"_s); });

    QCOMPARE(e2e::sendAsNobody(folder() + u"/108.Dunlivo"_s, u"OFF"_s), e2e::OtherUserSend::Refused);

    // Our own user still gets through; the refused peer left no text and no closed notice.
    startSender(u"Vellumor"_s, 108, u"ON"_s);
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 10000);
    // Both events belong to the accepted sender: its text, then the end of its connection. A text
    // or notice from the refused peer would have come before "ON" and broken the exact comparison.
    QCOMPARE(events, (QStringList{u"ON"_s, u"<closed>"_s}));
}

void tst_ChannelControl::receiverOfAnotherUserGetsNothing() {
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");

    QVERIFY(transport::ensureChannelFolder(folder()));
    // QTemporaryDir makes its folder for the owner alone. The other user needs to pass through it
    // and to write in the channel folder before it can create a socket there.
    QVERIFY(::chmod(QFile::encodeName(m_home->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0777) == 0);
    // Made before fork(), because it calls Qt code and the child keeps to raw system calls.
    const sockaddr_un addr = addressOf(folder() + u"/108.Planted"_s);

    // Over the first pipe the child reports that its socket listens; on the second it waits, which
    // keeps the socket open while the parent tries to join.
    int ready[2];
    int hold[2];
    QVERIFY(::pipe(ready) == 0 && ::pipe(hold) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        becomeNobody();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 8) != 0)
            _exit(2);
        ::write(ready[1], "r", 1);
        char c;
        ::read(hold[0], &c, 1); // until the parent lets go
        // _exit() ends the child without running the exit handlers or flushing the output buffers
        // it copied from the test program.
        _exit(0);
    }
    // Recorded before the next check that could return from the function, so that cleanup() ends
    // the child in that case as well.
    m_children.append(child);
    ::close(ready[1]);
    ::close(hold[0]);
    // If the child fails before it writes, its end of the pipe closes: poll() still returns 1, but
    // read() then gives 0 and the test stops there.
    pollfd pfd{ready[0], POLLIN, 0};
    QCOMPARE(::poll(&pfd, 1, 10000), 1);
    char c = 0;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));

    ChannelControl sender(Role::Sending, u"Vellumor"_s);
    // The socket is live and listening, so this false is due to the user who owns it, not to a
    // dead file as in textWithoutReceiverIsDropped().
    QVERIFY(!sender.Connect(108));
    QVERIFY(!sender.Send(u"HELLO"_s));

    ::close(hold[1]);
    ::close(ready[0]);
}

QTEST_GUILESS_MAIN(tst_ChannelControl)
#include "tst_channelcontrol.moc"
