#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QSocketNotifier;

namespace common {

// A connected stream socket (a Unix-domain socket, or TCP to this machine) as a sequential QIODevice,
// on Qt Core alone: the programs' local sockets need nothing of Qt Network, which brings a Kerberos,
// GSSAPI and proxy library chain into every program that links it. What is written goes to the
// system at once as far as it takes it, the rest as it can; what arrives is read into a buffer as it
// comes (readyRead), and stays readable after the far end has gone (disconnected). Everything runs on
// the owning thread.
class StreamSocket final : public QIODevice {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamSocket)

public:
    explicit StreamSocket(QObject* parent = nullptr);
    ~StreamSocket() override;

    // Connects to the Unix-domain socket at path, waiting at most waitMs while its listener's queue is
    // full. True when connected.
    bool connectToPath(const QString& path, int waitMs);
    // Starts connecting to a TCP port of this machine (127.0.0.1): connected() or errorOccurred() follows.
    void connectToLocalPort(quint16 port);
    // Takes over a connected descriptor; false (and the descriptor closed) when it cannot be used.
    bool setDescriptor(int fd);

    // -1 while not connected.
    int descriptor() const { return m_fd; }
    bool isConnected() const { return m_state == State::Connected; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool canReadLine() const override;
    bool waitForBytesWritten(int msecs) override;
    // Hands what waits to the system as far as it takes it now; true when something went.
    bool flush();
    // Ends the connection at once: what was not written is dropped, nothing is emitted.
    void abort();
    void close() override;

signals:
    void connected();
    // The far end closed the connection (or it broke); what had arrived can still be read.
    void disconnected();
    // A connection to a port could not be made.
    void errorOccurred();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 readLineData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    enum class State { Unconnected, Connecting, Connected };

    void takeOver(int fd);
    void readAvailable();
    void writable();
    void sendPending();
    // The connection ended from the far end or by an error.
    void ended();
    void dropDescriptor();

    int m_fd = -1;
    State m_state = State::Unconnected;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_in;
    QByteArray m_out;
};

} // namespace common
