#include "SimLine.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

#include "AppPaths.h"
#include "LineText.h"
#include "SimLineAudio.h"
#include "SimLineBackend.h"
#include "SocketListener.h"
#include "StreamSocket.h"

namespace EzTapi {

namespace {

// The socket each path is held by in this process (all line controls live on the main thread).
QHash<QString, SimLine*>& holders() {
    static QHash<QString, SimLine*> map;
    return map;
}

// Every line of this process, for the hand-over of a socket between them.
QList<SimLine*>& allLines() {
    static QList<SimLine*> lines;
    return lines;
}

constexpr int ProbeMs = 200;
constexpr int ExtraGraceMs = 1000;

void dropSocket(common::StreamSocket* socket, QObject* receiver) {
    socket->disconnect(receiver);
    socket->abort();
    socket->deleteLater();
}

// A listening socket bound to path, non-blocking; -1 with errno set when it cannot be made.
int listenOn(const QByteArray& path) {
    sockaddr_un address{};
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

SimLine::SimLine(SimLineBackend& backend, int index, const QString& folder, bool reachableWhileClosed)
    : m_backend(backend), m_index(index),
      m_path(folder + QLatin1Char('/') + QString::number(index) + QLatin1String(".sock")),
      m_audio(std::make_shared<SimLineAudio>(folder + QLatin1Char('/') + QString::number(index) +
                                             QLatin1String("-out.wav"))),
      m_reachableWhileClosed(reachableWhileClosed) {
    m_audio->setReporter(this, [this](const QString& event) { sendEvent(event); });
    allLines().append(this);
}

SimLine::~SimLine() {
    allLines().removeOne(this);
    m_audio->setReporter(nullptr, {});
    if (m_open)
        close();
    stopWaiting();
    release();
}

void SimLine::startListening() {
    acquire(false);
}

void SimLine::open(int privileges, int mediaModes) {
    m_open = true;
    m_privileges = privileges;
    m_mediaModes = mediaModes;
    m_audio->clearInput();
    LineAudioPort::publish(SimLineBackend::waveId(m_index), m_audio);
    sendEvent(stateEvent());
    acquire(true);
}

bool SimLine::refuseOpen(int privileges, int mediaModes) {
    if (m_refusals == 0)
        return false;
    --m_refusals;
    sendEvent(QStringLiteral("REFUSED %1 %2").arg(privileges).arg(mediaModes));
    return true;
}

void SimLine::close() {
    m_open = false;
    stopWaiting();
    m_audio->clearInput();
    // Another control of this program may have published the same device since.
    const int id = SimLineBackend::waveId(m_index);
    if (LineAudioPort::forWaveId(id) == m_audio)
        LineAudioPort::withdraw(id);
    sendEvent(QStringLiteral("CLOSED"));
    if (!m_reachableWhileClosed)
        release();
    else if (m_listener)
        wakeWaitingLines();
}

void SimLine::startCall() {
    m_audio->clearInput();
    m_audio->restartOutput();
}

void SimLine::acquire(bool takeOver) {
    if (m_listener)
        return;
    auto& held = holders();
    if (SimLine* holder = held.value(m_path); holder && holder != this) {
        if (!takeOver || holder->isOpen())
            return;
        holder->release();
    }

    const QByteArray path = QFile::encodeName(m_path);
    int fd = listenOn(path);
    if (fd < 0) {
        if (errno != EADDRINUSE || heldElsewhere(takeOver))
            return;
        // Left behind by a program that ended without letting go.
        ::unlink(path.constData());
        fd = listenOn(path);
        if (fd < 0)
            return;
    }
    stopWaiting();
    m_listener = new common::SocketListener(fd, QStringLiteral("Simulated line %1").arg(m_index), this);
    connect(m_listener, &common::SocketListener::accepted, this, &SimLine::onNewConnection);
    held.insert(m_path, this);
}

bool SimLine::heldElsewhere(bool takeOver) {
    auto probe = std::make_unique<common::StreamSocket>(this);
    if (!probe->connectToPath(m_path, ProbeMs))
        return false;
    if (!takeOver)
        return true;
    // A live program holds the device; one whose line is closed gives it up when asked, and closes
    // this connection as it lets go. One whose line is open turns the asker away: asked again then.
    probe->write("YIELD\n");
    probe->flush();
    stopWaiting();
    m_asking = probe.release();
    connect(m_asking, &common::StreamSocket::readyRead, m_asking, [socket = m_asking] { socket->readAll(); });
    connect(m_asking, &common::StreamSocket::disconnected, this,
            [this] { QMetaObject::invokeMethod(this, &SimLine::takeOverIfOpen, Qt::QueuedConnection); });
    // A holder of another kind may let go without closing the connection: its socket goes all the same.
    m_folderWatch = new QFileSystemWatcher({QFileInfo(m_path).path()}, this);
    connect(m_folderWatch, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!QFileInfo::exists(m_path))
            takeOverIfOpen();
    });
    return true;
}

void SimLine::takeOverIfOpen() {
    if (m_open)
        acquire(true);
}

void SimLine::stopWaiting() {
    if (m_asking) {
        dropSocket(m_asking, this);
        m_asking = nullptr;
    }
    if (m_folderWatch) {
        // It may be the one reporting now.
        m_folderWatch->disconnect(this);
        m_folderWatch->deleteLater();
        m_folderWatch = nullptr;
    }
}

void SimLine::release() {
    if (!m_listener)
        return;
    // The path first, while the socket is still ours, then the connections: whoever waits on one of
    // them finds the path free, and no socket bound there since is taken away.
    ::unlink(QFile::encodeName(m_path).constData());
    delete m_listener;
    m_listener = nullptr;
    if (holders().value(m_path) == this)
        holders().remove(m_path);
    if (common::StreamSocket* caller = std::exchange(m_caller, nullptr)) {
        caller->disconnect(this);
        // What the caller was last told (that the line closed) still reaches it.
        caller->flush();
        dropSocket(caller, this);
    }
    for (common::StreamSocket* extra : std::as_const(m_extras))
        dropSocket(extra, this);
    m_extras.clear();
    wakeWaitingLines();
}

void SimLine::wakeWaitingLines() {
    for (SimLine* line : std::as_const(allLines())) {
        if (line != this && line->m_path == m_path && line->m_open && !line->m_listener)
            QMetaObject::invokeMethod(line, &SimLine::takeOverIfOpen, Qt::QueuedConnection);
    }
}

void SimLine::onNewConnection(int fd) {
    auto* socket = new common::StreamSocket(this);
    if (!socket->setDescriptor(fd)) {
        delete socket;
        return;
    }
    if (!m_caller) {
        m_caller = socket;
        m_connectedAt.start();
        connect(socket, &common::StreamSocket::readyRead, this, &SimLine::onCallerData);
        connect(socket, &common::StreamSocket::disconnected, this, [this, socket] {
            if (m_caller == socket)
                m_caller = nullptr;
            socket->deleteLater();
        });
        sendEvent(stateEvent());
        return;
    }
    // One caller at a time; a second connection may only ask for the device (YIELD).
    m_extras.append(socket);
    socket->write("0 ERROR busy\n");
    connect(socket, &common::StreamSocket::readyRead, this, [this, socket] { onExtraData(socket); });
    auto drop = [this, socket] {
        if (m_extras.removeOne(socket))
            dropSocket(socket, this);
    };
    connect(socket, &common::StreamSocket::disconnected, this, drop);
    QTimer::singleShot(ExtraGraceMs, socket, drop);
}

void SimLine::onExtraData(common::StreamSocket* socket) {
    if (!socket->canReadLine())
        return;
    if (socket->readLine().trimmed() == "YIELD")
        yieldIfClosed();
}

void SimLine::yieldIfClosed() {
    if (m_open)
        return;
    // Let go after the handler that asked has returned, unless the line has been opened meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (!m_open)
            release();
    });
}

QString SimLine::stateEvent() const {
    return m_open ? QStringLiteral("OPENED %1 %2").arg(m_privileges).arg(m_mediaModes)
                  : QStringLiteral("CLOSED");
}

void SimLine::onCallerData() {
    // What the commands that came together bring reaches the owner once they are all handled, as a
    // line reports what happened while its owner was busy (the commands themselves only tell the
    // listener, never the owner, so this line cannot go meanwhile).
    LineBackend::Listener* listener = m_backend.listener();
    if (listener)
        listener->callerEventsBegin();
    // The caller may go (and the socket with it) while a command is handled.
    while (m_caller && m_caller->canReadLine()) {
        QByteArray line = m_caller->readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            handleCommand(line);
    }
    if (listener)
        listener->callerEventsDone();
}

void SimLine::sendEvent(const QString& event) {
    if (!m_caller)
        return;
    QString text;
    if (event.startsWith(QLatin1String("SAY "))) {
        text = QLatin1String("SAY ") + LineText::encodeEscapes(QStringView(event).mid(4));
    } else {
        // Nothing in an event may break the one-line framing.
        text = event;
        for (QChar& c : text)
            if (c.unicode() < 0x20)
                c = QLatin1Char(' ');
    }
    m_caller->write(QByteArray::number(m_connectedAt.elapsed()) + ' ' + text.toUtf8() + '\n');
}

void SimLine::refuse(const QString& why) {
    sendEvent(QStringLiteral("ERROR ") + why);
}

void SimLine::handleCommand(const QByteArray& line) {
    const qsizetype space = line.indexOf(' ');
    const QByteArray word = (space < 0 ? line : line.left(space)).toUpper();
    const QByteArrayView rest = space < 0 ? QByteArrayView() : QByteArrayView(line).sliced(space + 1);

    if (word == "YIELD")
        return yieldIfClosed();
    if (word == "REFUSE") {
        // Taken while the line is closed too: it is about the opens to come.
        bool ok = false;
        const int count = QString::fromUtf8(rest).trimmed().toInt(&ok);
        if (!ok || count < 0)
            return refuse(QStringLiteral("REFUSE: not a count"));
        m_refusals = count;
        return;
    }
    const QString command = QString::fromUtf8(word);
    if (word != "OFFER" && word != "RING" && word != "CID" && word != "DIGIT" && word != "AUDIO" &&
        word != "HANGUP" && word != "ANSWER")
        return refuse(QStringLiteral("unknown command ") + command);
    if (!m_open)
        return refuse(command + QLatin1String(": the line is closed"));
    LineBackend::Listener* listener = m_backend.listener();
    if (!listener)
        return refuse(command + QLatin1String(": nobody drives the line"));

    bool accepted = true;
    if (word == "OFFER") {
        accepted = listener->callerOffer(m_index);
        if (accepted)
            startCall();
    } else if (word == "RING") {
        accepted = listener->callerRing(m_index);
    } else if (word == "CID") {
        return handleCallerId(rest);
    } else if (word == "DIGIT") {
        const QString digit = QString::fromUtf8(rest).trimmed().toUpper();
        if (digit.size() != 1 || !QStringLiteral("0123456789*#ABCD").contains(digit))
            return refuse(QStringLiteral("DIGIT: not a touch-tone digit"));
        accepted = listener->callerDigit(m_index, digit);
    } else if (word == "AUDIO") {
        return handleAudio(QString::fromUtf8(rest).trimmed());
    } else if (word == "HANGUP") {
        accepted = listener->callerHangup(m_index);
    } else if (word == "ANSWER") {
        accepted = listener->callerAnswer(m_index);
    }
    if (!accepted)
        refuse(command + QLatin1String(": not possible in the call's state"));
}

void SimLine::handleCallerId(QByteArrayView rest) {
    // Number and name are split at a TAB character; a line without one may use the \t escape instead.
    QByteArray number;
    QByteArray name;
    if (const qsizetype tab = rest.indexOf('\t'); tab >= 0) {
        number = LineText::decodeEscapes(rest.first(tab));
        name = LineText::decodeEscapes(rest.sliced(tab + 1));
    } else {
        const QByteArray decoded = LineText::decodeEscapes(rest);
        const qsizetype split = decoded.indexOf('\t');
        number = split < 0 ? decoded : decoded.left(split);
        name = split < 0 ? QByteArray() : decoded.mid(split + 1);
    }
    LineBackend::Listener* listener = m_backend.listener();
    if (!listener->callerId(m_index, QString::fromUtf8(number), QString::fromUtf8(name)))
        refuse(QStringLiteral("CID: not possible in the call's state"));
}

void SimLine::handleAudio(const QString& path) {
    if (path.isEmpty())
        return refuse(QStringLiteral("AUDIO: no file named"));
    const QString full = QDir::isAbsolutePath(path) ? path : common::appPath() + QLatin1Char('/') + path;
    QString error;
    std::vector<int16_t> samples = SimLineAudio::loadWave(full, &error);
    if (samples.empty())
        return refuse(QStringLiteral("AUDIO ") + path + QLatin1String(": ") + error);
    m_audio->setInput(std::move(samples));
}

} // namespace EzTapi
