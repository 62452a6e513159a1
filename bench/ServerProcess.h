#pragma once

#include <QProcess>
#include <QTcpServer>

// What the web benchmarks share about the servers they start.
namespace bench {

// A local TCP port nothing listens on right now.
inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Asks the server to end, and ends it when it does not.
inline void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

} // namespace bench
