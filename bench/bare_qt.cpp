// The baseline a benchmark measures a program against: a bare QCoreApplication, linked with Qt Core only.
//   bare_qt              starts, runs one turn of its event loop and ends
//   bare_qt idle         prints "ready" and idles in its event loop until killed
//   bare_qt echo PATH    listens on the Unix socket PATH and sends every byte back to its sender

#include <cstdio>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

namespace {

int listenOn(const QByteArray& path) {
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path.constData());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

// One client at a time, served on the event loop as any Qt program serves a socket.
void serveEcho(int listener, QCoreApplication& app) {
    auto* accepting = new QSocketNotifier(listener, QSocketNotifier::Read, &app);
    QObject::connect(accepting, &QSocketNotifier::activated, &app, [&app, listener] {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        auto* reading = new QSocketNotifier(client, QSocketNotifier::Read, &app);
        QObject::connect(reading, &QSocketNotifier::activated, reading, [reading, client] {
            char buffer[4096];
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) {
                reading->setEnabled(false);
                ::close(client);
                reading->deleteLater();
                return;
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t written = ::write(client, buffer + done, size_t(n - done));
                if (written <= 0)
                    return;
                done += written;
            }
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode.isEmpty()) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("echo")) {
        const int listener = listenOn(QFile::encodeName(arguments.value(1)));
        if (listener < 0)
            return 1;
        serveEcho(listener, app);
    } else if (mode != QLatin1String("idle")) {
        return 2;
    }
    QTimer::singleShot(0, &app, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
