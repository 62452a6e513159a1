#include "frmHTTP.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/socket.h>

#include <QScopedValueRollback>
#include <QTcpServer>
#include <QTcpSocket>

#include "LanguageFile.h"
#include "frmMain.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {
namespace {

// Hands the parts to the system in one call, without copying them; what it does not take at once
// goes to the socket's buffer, which sends it as the connection takes it. Gives the bytes handed.
qint64 handOver(QTcpSocket& socket, const QByteArrayList& parts) {
    if (parts.isEmpty())
        return 0;
    std::vector<iovec> pieces;
    qint64 size = 0;
    for (const QByteArray& part : parts) {
        pieces.push_back({const_cast<char*>(part.constData()), size_t(part.size())});
        size += part.size();
    }
    msghdr message{};
    message.msg_iov = pieces.data();
    message.msg_iovlen = pieces.size();
    // Only past what the socket holds, so the bytes keep their order. A failure is left to the socket,
    // which meets it again and reports it.
    qint64 sent = 0;
    if (socket.bytesToWrite() == 0)
        sent = std::max<qint64>(
            0, ::sendmsg(int(socket.socketDescriptor()), &message, MSG_NOSIGNAL | MSG_DONTWAIT));
    for (const QByteArray& part : parts) {
        if (sent < part.size())
            socket.write(part.constData() + sent, part.size() - sent);
        sent = std::max<qint64>(0, sent - part.size());
    }
    return size;
}

} // namespace

frmHTTP::frmHTTP(frmMain& main, QObject* parent) : QObject(parent), m_main(main) {
    m_reg.hkey = RegistryRoutines::HKEY_LOCAL_MACHINE;
    m_reg.KeyRoot = RegistryRoutines::ProductKey();
    // The pages are English, their notices too.
    m_notices = common::readLanguageFile(mdlGlobal::sAppPath + u"\\Trans\\English.txt"_s, 999).lines.mid(995);
    connect(&m_timeOuts, &QTimer::timeout, this, &frmHTTP::CheckTimeOuts);
    setTimeOut(DefaultTimeOut);
}

frmHTTP::~frmHTTP() {
    for (Slot& slot : m_slots) {
        if (slot.socket) {
            slot.socket->disconnect(this);
            slot.socket->abort();
        }
    }
    DeleteClosed();
}

void frmHTTP::Load() {
    if (m_listener)
        return;
    m_listener = new QTcpServer(this);
    // Room in the system's queue for a burst of connections as large as the sockets that take them.
    m_listener->setListenBacklogSize(SocketCount);
    connect(m_listener, &QTcpServer::newConnection, this, &frmHTTP::listener_NewConnection);
    const qint32 port = m_main.RCWWWPort;
    QString description;
    qint32 number = 0;
    if (port < 1 || port > 65535) {
        description = u"The port "_s + QString::number(port) + u" is not a port from 1 to 65535"_s;
    } else if (!m_listener->listen(QHostAddress::Any, quint16(port))) {
        // Named with its port: another program holding it is the usual cause.
        description =
            u"The port "_s + QString::number(port) + u" cannot be opened: "_s + m_listener->errorString();
        number = m_listener->serverError();
    } else {
        return;
    }
    mdlLog::WriteWWW(u"Can't opening WWW,"_s + description + u" ("_s + QString::number(number) + u')');
    mdlLog::WriteSys(u"Can't opening WWW - "_s + description, number, u"OpenWeb"_s);
    m_main.RCWWWAllow = 0;
}

bool frmHTTP::isListening() const {
    return m_listener && m_listener->isListening();
}

void frmHTTP::setTimeOut(std::chrono::milliseconds timeOut) {
    m_timeOut = timeOut;
    // Checked a few times per time-out, so a socket is taken back soon after its time is up.
    m_timeOuts.setInterval(
        std::clamp(timeOut / 4, std::chrono::milliseconds(50), std::chrono::milliseconds(1000)));
}

int frmHTTP::heldSockets() const {
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.socket; }));
}

void frmHTTP::listener_NewConnection() {
    // No socket's signal is being sent now: the closed ones can go.
    DeleteClosed();
    listener_ConnectionRequest();
}

void frmHTTP::listener_ConnectionRequest() {
    // A reply sent at once frees its socket, which takes the next waiting connection: that is taken up
    // here, by the loop already running.
    if (m_takingConnections)
        return;
    const QScopedValueRollback taking(m_takingConnections, true);
    while (m_listener && m_listener->hasPendingConnections()) {
        const auto free =
            std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot.socket; });
        // Connections that send nothing must not keep a client that does waiting: when every socket is
        // held, the one held longest without a request gives way. With every socket replying, the
        // connection waits in the listener's queue until one is free.
        Slot* slot = free != m_slots.end() ? &*free : GivingWay();
        if (!slot)
            return;
        const int index = int(slot - m_slots.data());
        if (slot->socket)
            ReleaseSocket(index, true);
        QTcpSocket* socket = m_listener->nextPendingConnection();
        *slot = Slot();
        slot->socket = socket;
        slot->idle.start();
        slot->accepted = ++m_accepted;
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { sender_DataArrival(index); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, index] { sender_SendComplete(index); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, index](QAbstractSocket::SocketError error) { sender_Error(index, error); });
        // A request mostly comes with its connection: it is read now, not on the event loop's next turn.
        if (socket->bytesAvailable() > 0)
            sender_DataArrival(index);
        else
            socket->waitForReadyRead(0);
    }
    if (!m_timeOuts.isActive() && heldSockets() > 0)
        m_timeOuts.start();
}

void frmHTTP::sender_DataArrival(int index) {
    Slot& slot = m_slots[index];
    if (!slot.socket)
        return;
    // As much as came, without readAll's room for more.
    const QByteArray bytes = slot.socket->read(slot.socket->bytesAvailable());
    // One request per connection: what comes after it while the reply goes out is not read.
    if (slot.replying)
        return;
    slot.reader.feed(bytes);
    for (;;) {
        switch (slot.reader.status()) {
        case http::RequestReader::Status::Incomplete:
            return;
        case http::RequestReader::Status::HeadTooLarge:
            JournalPair(u"errDataArrival:"_s, u"Request header over 16 KiB"_s, 431);
            SendReply(index, http::status(431, QByteArrayLiteral("Request Header Fields Too Large")));
            return;
        case http::RequestReader::Status::BodyTooLarge:
            JournalPair(u"errDataArrival:"_s, u"Request body over 16 KiB"_s, 413);
            SendReply(index, http::status(413, QByteArrayLiteral("Payload Too Large")));
            return;
        case http::RequestReader::Status::BadRequest:
            JournalPair(u"errDataArrival:"_s, u"Request body of no stated length"_s, 400);
            SendReply(index, http::status(400, QByteArrayLiteral("Bad Request")));
            return;
        case http::RequestReader::Status::Complete:
            if (std::optional<http::Reply> reply = HandleRequest(slot.reader.request())) {
                SendReply(index, std::move(*reply));
                return;
            }
            // No request this server answers: the connection may still send one before its time is up.
            slot.reader.next();
            break;
        }
    }
}

void frmHTTP::SendReply(int index, http::Reply reply) {
    Slot& slot = m_slots[index];
    if (!reply.file.isEmpty()) {
        auto file = std::make_unique<QFile>(reply.file);
        if (file->open(QIODevice::ReadOnly)) {
            slot.fileLeft = file->size();
            slot.file = std::move(file);
        } else {
            reply = http::notFound();
        }
    }
    slot.text = {reply.head(slot.file ? slot.fileLeft : reply.bodySize())};
    if (!slot.file)
        slot.text += std::move(reply.body);
    slot.replying = true;
    slot.idle.start();
    SendNextPiece(index);
}

void frmHTTP::SendNextPiece(int index) {
    Slot& slot = m_slots[index];
    // Until a piece waits in the socket, whose going out calls this again. The text is in memory
    // already: it goes over whole, to the system at once. A file follows a piece at a time.
    while (slot.socket->bytesToWrite() == 0) {
        qint64 handed = handOver(*slot.socket, std::exchange(slot.text, {}));
        if (handed < PieceSize && slot.file && slot.fileLeft > 0) {
            const qint64 wanted = std::min(PieceSize - handed, slot.fileLeft);
            const QByteArray bytes = slot.file->read(wanted);
            if (bytes.size() != wanted) {
                // The file shrank or cannot be read: the client sees a reply shorter than announced.
                CloseSocket(index, true);
                return;
            }
            slot.socket->write(bytes);
            handed += wanted;
            slot.fileLeft -= wanted;
        }
        if (handed == 0) {
            // Closing frees the slot, which a waiting connection may take at once.
            CloseSocket(index, false);
            return;
        }
    }
}

void frmHTTP::sender_SendComplete(int index) {
    Slot& slot = m_slots[index];
    if (!slot.socket || !slot.replying)
        return;
    slot.idle.start();
    // One piece in flight: the next goes once the system has taken all of this one.
    SendNextPiece(index);
}

void frmHTTP::sender_Error(int index, QAbstractSocket::SocketError error) {
    Slot& slot = m_slots[index];
    // Only the look for a request at the connection's coming times out: it waits for nothing.
    if (!slot.socket || error == QAbstractSocket::SocketTimeoutError)
        return;
    // A client that went away is no failure of the server's.
    if (error != QAbstractSocket::RemoteHostClosedError)
        JournalPair(u"sender_Error:"_s, slot.socket->errorString(), error);
    CloseSocket(index, true);
}

void frmHTTP::CloseSocket(int index, bool abort) {
    if (!m_slots[index].socket)
        return;
    ReleaseSocket(index, abort);
    listener_ConnectionRequest();
}

void frmHTTP::ReleaseSocket(int index, bool abort) {
    Slot& slot = m_slots[index];
    QTcpSocket* socket = std::exchange(slot.socket, nullptr);
    if (!socket)
        return;
    socket->disconnect(this);
    if (abort)
        socket->abort();
    else
        socket->disconnectFromHost(); // everything was handed over: the close follows it out
    // Its signal may be the one being sent now: it is deleted once none is.
    m_closed.push_back(socket);
    slot = Slot();
}

void frmHTTP::DeleteClosed() {
    for (QTcpSocket* socket : std::exchange(m_closed, {}))
        delete socket;
}

frmHTTP::Slot* frmHTTP::GivingWay() {
    Slot* oldest = nullptr;
    for (Slot& slot : m_slots) {
        if (slot.socket && !slot.replying && (!oldest || slot.accepted < oldest->accepted))
            oldest = &slot;
    }
    return oldest;
}

void frmHTTP::CheckTimeOuts() {
    DeleteClosed();
    for (int index = 0; index < SocketCount; ++index) {
        if (m_slots[index].socket && m_slots[index].idle.hasExpired(m_timeOut.count()))
            CloseSocket(index, true);
    }
    if (heldSockets() == 0)
        m_timeOuts.stop();
}

void frmHTTP::JournalPair(const QString& label, const QString& description, qint32 number) {
    const QString text = label + description + u" ("_s + QString::number(number) + u')';
    mdlLog::WriteWWW(text);
    mdlLog::WriteSys(text, 0, QString());
}

void addWebParts(HostParts& parts) {
    parts.loadWeb = [](frmMain& main) -> std::unique_ptr<LoadedPart> {
        auto web = std::make_unique<frmHTTP>(main);
        web->Load();
        return web;
    };
}

} // namespace svc
