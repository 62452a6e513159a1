#include "OtherUser.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "ChannelTransport.h"

namespace e2e {

namespace {

constexpr uid_t Nobody = 65534;

} // namespace

OtherUserSend sendAsNobody(const QString& socketPath, const QString& text, int deadlineMs) {
    if (::geteuid() != 0)
        return OtherUserSend::Failed;
    const QString folder = QFileInfo(socketPath).absolutePath();
    for (const QString& path : {QFileInfo(folder).absolutePath(), folder, socketPath})
        if (::chmod(QFile::encodeName(path).constData(),
                    path == QFileInfo(folder).absolutePath() ? 0755 : 0777) != 0)
            return OtherUserSend::Failed;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    if (static_cast<size_t>(native.size()) >= sizeof address.sun_path)
        return OtherUserSend::Failed;
    memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const QByteArray frame = channels::transport::encodeFrame(text);

    const pid_t child = ::fork();
    if (child < 0)
        return OtherUserSend::Failed;
    if (child == 0) {
        // Only raw system calls from here on, then _exit().
        alarm(static_cast<unsigned>(deadlineMs / 1000 + 1));
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            _exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            _exit(11);
        // A receiving end that refuses may close before the frame is written whole: that is a refusal
        // too, not a signal that ends the child.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
        if (::write(fd, frame.constData(), static_cast<size_t>(frame.size())) != frame.size())
            _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 12);
        char c;
        ssize_t got;
        while ((got = ::read(fd, &c, 1)) > 0) {
        }
        _exit(got == 0 || errno == ECONNRESET ? 0 : 13);
    }

    int status = -1;
    // The alarm ends a child whose connection was kept; the wait allows for it.
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, deadlineMs + 5000)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return OtherUserSend::Failed;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return OtherUserSend::Kept;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OtherUserSend::Refused : OtherUserSend::Failed;
}

} // namespace e2e
