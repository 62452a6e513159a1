#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QFileSystemWatcher;

namespace common {
class SocketListener;
class StreamSocket;
} // namespace common

namespace EzTapi {

class SimLineAudio;
class SimLineBackend;

// One simulated line device and its caller's socket. One caller at a time; a program that holds the
// socket of a closed line hands it over to one that opens the same device (in this process or another).
// An open line that finds the socket held waits for its holder to let go, and takes it the moment it
// does. A line that is not reachable while closed holds the socket only while it is open.
class SimLine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimLine)

public:
    SimLine(SimLineBackend& backend, int index, const QString& folder, bool reachableWhileClosed = true);
    ~SimLine() override;

    // Takes the socket when no live program holds it.
    void startListening();
    void open(int privileges, int mediaModes);
    // True when the caller asked the next opens to fail (REFUSE) and this one is among them.
    bool refuseOpen(int privileges, int mediaModes);
    void close();
    bool isOpen() const { return m_open; }
    bool isListening() const { return m_listener != nullptr; }

    // A call starts: the caller's audio and the kept output start anew.
    void startCall();
    // An event line for the caller, prefixed with the milliseconds since it connected.
    void sendEvent(const QString& event);

private:
    void acquire(bool takeOver);
    // The socket is held by a live program: true. Asked to take over, asks the holder to yield and
    // waits for it to let go.
    bool heldElsewhere(bool takeOver);
    void stopWaiting();
    // What a wait for the socket ends in, unless the line has been closed meanwhile.
    void takeOverIfOpen();
    void release();
    // The socket may be free: an open line of this process that waits for it takes it.
    void wakeWaitingLines();
    void onNewConnection(int fd);
    void onCallerData();
    void onExtraData(common::StreamSocket* socket);
    // A program that wants the device asked for it: a closed line gives its socket up.
    void yieldIfClosed();
    // "OPENED <privileges> <media>" or "CLOSED", what a caller hears first.
    QString stateEvent() const;
    void handleCommand(const QByteArray& line);
    void handleCallerId(QByteArrayView rest);
    void handleAudio(const QString& path);
    void refuse(const QString& why);

    SimLineBackend& m_backend;
    const int m_index;
    const QString m_path;
    std::shared_ptr<SimLineAudio> m_audio;
    common::SocketListener* m_listener = nullptr;
    common::StreamSocket* m_caller = nullptr;
    QList<common::StreamSocket*> m_extras;
    QElapsedTimer m_connectedAt;
    // While another program holds the socket of this open line: the connection that asked it to yield,
    // which the holder closes when it lets go (or turns the asker away while its own line is open), and
    // a watch on the socket's folder, which tells when the socket is gone.
    common::StreamSocket* m_asking = nullptr;
    QFileSystemWatcher* m_folderWatch = nullptr;
    const bool m_reachableWhileClosed;
    bool m_open = false;
    int m_privileges = 0;
    int m_mediaModes = 0;
    int m_refusals = 0;
};

} // namespace EzTapi
