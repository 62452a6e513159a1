/*
 * Checks StreamSocket over real Unix and loopback TCP sockets, with both ends in this one process.
 * Most tests call connectPair(), which listens on a path in a temporary folder, connects m_client
 * and waits until the listener hands over the other end as m_server. The sockets report through
 * signals, so the tests have to run the event loop by waiting before they look at a result. The
 * TCP tests use plain system calls for the far end.
 */
#include <cstring>
#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "SocketListener.h"
#include "StreamSocket.h"

using namespace Qt::StringLiterals;
using common::StreamSocket;

namespace {

int listenOnPath(const QString& path) {
    // Zeroed first, so the bytes after the copied path are NUL and end it, although the full size
    // of the structure is passed to bind().
    sockaddr_un address{};
    const QByteArray native = QFile::encodeName(path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

// A TCP socket listening on 127.0.0.1 on a port the system chose; the port through `port`.
int listenOnLoopback(quint16& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The port stays 0, which asks the system for a free one. getsockname() then fills in the port
    // really given.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    // The structure holds the port in network byte order, while connectToLocalPort() is given it
    // in the machine's own.
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// The programs' local connections on Qt Core alone: what one end writes the other reads, in order
// and whole, and what arrived before the far end went stays readable.
class tst_StreamSocket final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void linesBothWays();
    void whatCameBeforeTheEndStaysReadable();
    void largeWriteArrivesWhole();
    void writesFailOnceTheFarEndIsGone();
    void missingSocketRefused();
    void portOfThisMachine();
    void portNobodyListensOn();

private:
    // A connected pair: the client end and the accepted end.
    bool connectPair();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<common::SocketListener> m_listener;
    std::unique_ptr<StreamSocket> m_client;
    std::unique_ptr<StreamSocket> m_server;
};

// Both ends and the listener go before the folder that holds their socket path is replaced. An
// empty m_server also matters to connectPair(), which takes a set one as the sign that the
// connection was accepted.
void tst_StreamSocket::init() {
    m_server.reset();
    m_client.reset();
    m_listener.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

bool tst_StreamSocket::connectPair() {
    const QString path = m_dir->filePath(u"s"_s);
    const int fd = listenOnPath(path);
    if (fd < 0)
        return false;
    m_listener = std::make_unique<common::SocketListener>(fd, u"test"_s);
    // Runs from the event loop, not inside connectToPath(). The new socket gets the accepted
    // descriptor here.
    connect(m_listener.get(), &common::SocketListener::accepted, this, [this](int accepted) {
        m_server = std::make_unique<StreamSocket>();
        m_server->setDescriptor(accepted);
    });
    m_client = std::make_unique<StreamSocket>();
    // The system completes the connection as soon as it is queued at the listener, so the client
    // may be connected before m_server exists. Hence the wait for the other end.
    return m_client->connectToPath(path, 1000) && QTest::qWaitFor([this] { return m_server != nullptr; }) &&
           m_server->isConnected();
}

void tst_StreamSocket::linesBothWays() {
    QVERIFY(connectPair());
    // 6 + 5 + 2 bytes: two whole lines and the start of a third. The "RI" must be held back until
    // its line end arrives, and then come out joined as "RING".
    QCOMPARE(m_client->write("OFFER\nRING\nRI"), 13);
    QTRY_VERIFY(m_server->canReadLine());
    QCOMPARE(m_server->readLine(), QByteArray("OFFER\n"));
    QCOMPARE(m_server->readLine(), QByteArray("RING\n"));
    QVERIFY(!m_server->canReadLine());
    m_client->write("NG\n");
    QTRY_VERIFY(m_server->canReadLine());
    QCOMPARE(m_server->readLine(), QByteArray("RING\n"));

    // The spy is made before the write, so the signal can't slip by unseen.
    QSignalSpy arrived(m_client.get(), &StreamSocket::readyRead);
    m_server->write("0 OPENED 6 6\n");
    QVERIFY(arrived.wait());
    QCOMPARE(m_client->readAll(), QByteArray("0 OPENED 6 6\n"));
}

void tst_StreamSocket::whatCameBeforeTheEndStaysReadable() {
    QVERIFY(connectPair());
    QSignalSpy gone(m_client.get(), &StreamSocket::disconnected);
    m_server->write("0 CLOSED\n");
    // Hands the line to the system before abort() ends the connection, so that there is something
    // left for the client to read.
    m_server->flush();
    m_server->abort();
    QVERIFY(gone.wait());
    QVERIFY(!m_client->isConnected());
    QVERIFY(m_client->canReadLine());
    QCOMPARE(m_client->readLine(), QByteArray("0 CLOSED\n"));
}

void tst_StreamSocket::largeWriteArrivesWhole() {
    QVERIFY(connectPair());
    QByteArray big(4 * 1024 * 1024, 'x');
    // A letter every 997 bytes breaks up the run of 'x'. As 997 is odd, the letters fall at
    // changing places within blocks of a power of two, so a lost or swapped block shows up in the
    // comparison.
    for (qsizetype i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);
    // More than the system takes at once: the rest goes as the reader makes room.
    QCOMPARE(m_client->write(big), big.size());
    // Checked before the event loop runs again, while the reader has taken nothing: the part the
    // system refused must be waiting in the socket.
    QVERIFY(m_client->bytesToWrite() > 0);
    QByteArray received;
    // Each round empties the server end and then lets events run, in which the client sends more.
    // Without reading here the client would never get room for the rest.
    QVERIFY(QTest::qWaitFor(
        [&] {
            received += m_server->readAll();
            return received.size() >= big.size();
        },
        20000));
    QCOMPARE(received, big);
    QCOMPARE(m_client->bytesToWrite(), 0);
}

void tst_StreamSocket::writesFailOnceTheFarEndIsGone() {
    QVERIFY(connectPair());
    QSignalSpy gone(m_client.get(), &StreamSocket::disconnected);
    m_server->abort();
    QVERIFY(gone.wait());
    QCOMPARE(m_client->write("RING\n"), -1);
    // The failed write must not announce the same end a second time.
    QCOMPARE(gone.count(), 1);
}

void tst_StreamSocket::missingSocketRefused() {
    StreamSocket socket;
    // The temporary folder is new and empty, so nothing exists at this path and the connection has
    // to fail.
    QVERIFY(!socket.connectToPath(m_dir->filePath(u"nobody"_s), 100));
    QVERIFY(!socket.isConnected());
    QCOMPARE(socket.descriptor(), -1);
}

void tst_StreamSocket::portOfThisMachine() {
    quint16 port = 0;
    const int listening = listenOnLoopback(port);
    QVERIFY(listening >= 0);
    StreamSocket socket;
    QSignalSpy connected(&socket, &StreamSocket::connected);
    socket.connectToLocalPort(port);
    QVERIFY(connected.wait());
    // The connection is already waiting in the listener's queue, so this returns at once. Without
    // SOCK_NONBLOCK the accepted end blocks, and the read() below waits for the request.
    const int accepted = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(accepted >= 0);
    QCOMPARE(socket.write("GET / HTTP/1.0\r\n\r\n"), 18);
    char request[64] = {};
    QCOMPARE(::read(accepted, request, sizeof request), ssize_t(18));
    // Made before the far end closes. The reply and the end may arrive together, and the reply
    // must still be readable after the signal.
    QSignalSpy gone(&socket, &StreamSocket::disconnected);
    QCOMPARE(::write(accepted, "HTTP/1.0 200 OK\r\n\r\n", 19), ssize_t(19));
    ::close(accepted);
    ::close(listening);
    QVERIFY(gone.wait());
    QCOMPARE(socket.readAll(), QByteArray("HTTP/1.0 200 OK\r\n\r\n"));
}

void tst_StreamSocket::portNobodyListensOn() {
    quint16 port = 0;
    // Opened just to learn a port number. Once it is closed, nothing listens on that port and the
    // connection is refused.
    const int listening = listenOnLoopback(port);
    QVERIFY(listening >= 0);
    ::close(listening);
    StreamSocket socket;
    QSignalSpy failed(&socket, &StreamSocket::errorOccurred);
    socket.connectToLocalPort(port);
    // connectToLocalPort() returns no result, so the refusal is seen through the signal.
    QVERIFY(failed.wait());
    QVERIFY(!socket.isConnected());
}

QTEST_GUILESS_MAIN(tst_StreamSocket)
#include "tst_StreamSocket.moc"
