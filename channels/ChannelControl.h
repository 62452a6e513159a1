#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ChannelTransport.h"

namespace common {
class SocketListener;
class StreamSocket;
} // namespace common

namespace channels {

// One end of a numbered channel between the programs (the channel control every form carries).
// The role is fixed for the instance's life; the program name names the socket a receiving end
// listens on, so the other programs find it. Everything runs on the thread that owns the object.
class ChannelControl final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelControl)

public:
    enum class Role { Receiving, Sending, Both };

    // program: "Vellumor", "Dunlivo", "tts" or "Orrindel" (ChannelProtocol's program names).
    ChannelControl(Role role, const QString& program, QObject* parent = nullptr);
    ~ChannelControl() override;

    // Joins the channel. Receiving: true when this instance listens on it (bound now or already).
    // Sending: true when a receiving end of the channel in another process accepts a connection now.
    // Both: true when both hold. Joining another number leaves the previous one first.
    bool Connect(int channel);

    // One frame to every receiving end of the joined channel that this process did not bind.
    // Returns once the frame is written (at most 1 s per receiver); true when at least one receiver
    // took it whole. Nothing is queued: with no receiver the text is dropped. A Receiving-only
    // instance, or one never joined, sends nothing.
    bool Send(const QString& text);

    // Leaves the channel: stops listening, closes every connection. Emits nothing.
    void Disconnect();

    Role role() const { return m_role; }
    QString program() const { return m_program; }
    // The joined channel number, or -1.
    int channel() const { return m_channel; }
    // True while this instance listens on its receiving socket.
    bool isListening() const;
    // The processes of the receiving ends this sending end holds a connection to now.
    QList<qint64> receiverProcesses() const;

signals:
    // One per frame, with the whole text, posted to the owning thread's event loop in arrival order.
    void Received(const QString& text);
    // The last open connection to this receiving end closed (after the texts it carried).
    void Closed();

private:
    struct Incoming {
        common::StreamSocket* socket = nullptr;
        transport::FrameReader reader;
    };

    bool bind(int channel);
    void release();
    bool stillBound() const;
    // Check: each connection kept is asked whether its receiving end is still there. FromWrites: a
    // connection counts as there until a write to it fails.
    enum class Liveness { Check, FromWrites };
    void reachReceivers(Liveness liveness);
    void dropOutgoing();
    common::StreamSocket* connectTo(const QString& path);
    // Takes over an accepted connection's descriptor.
    void adopt(int fd);
    // "Channel <n>": where this end's journal lines come from.
    QString journalSource() const;
    void readIncoming(common::StreamSocket* socket);
    // Whatever the socket holds now, posted frame by frame.
    void takeFrames(transport::FrameReader& reader, common::StreamSocket* socket);
    void incomingGone(common::StreamSocket* socket);
    void outgoingGone(const QString& path, common::StreamSocket* socket);
    void post(std::optional<QString> item);
    void deliverNext();

    const Role m_role;
    const QString m_program;
    int m_channel = -1;

    // Receiving half.
    common::SocketListener* m_listener = nullptr;
    QString m_socketPath;
    int m_lockFd = -1;
    QHash<common::StreamSocket*, Incoming> m_incoming;

    // Sending half: receiving-end socket path -> our open connection to it; the channel folder as
    // joined, and the listing of it the connections were made from with the number of receiving
    // ends it named (others' ends only).
    QHash<QString, QPointer<common::StreamSocket>> m_outgoing;
    QString m_folder;
    quint64 m_listing = 0;
    qsizetype m_reachable = 0;

    // Texts (and, as nullopt, the closed notice) waiting for their turn on the event loop.
    QList<std::optional<QString>> m_pending;
};

} // namespace channels
