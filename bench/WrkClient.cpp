/*
 * Runs wrk as a child process, waits for it and reads its printed summary into a LoadResult. The
 * text is taken line by line, each recognised by its words, and one helper brings wrk's time units
 * to milliseconds. A run that fails or prints no request count gives no result, while an
 * unreadable percentile stays 0.
 */
#include "WrkClient.h"

#include <algorithm>
#include <cmath>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

using namespace Qt::StringLiterals;

namespace bench {
namespace {

// "312.45us", "1.20ms", "2.00s" in milliseconds; nullopt when the text is none of those.
std::optional<double> milliseconds(const QString& text) {
    static const QRegularExpression pattern(u"^([0-9.]+)(us|ms|s|m)$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double value = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    if (unit == u"us")
        return value / 1000;
    if (unit == u"ms")
        return value;
    // The last unit left is the minute: 1.5m gives 90000.
    return unit == u"s" ? value * 1000 : value * 60000;
}

} // namespace

// clients must be at least 1, since std::clamp needs an upper bound no lower than its lower one.
// With 16 cores and 4 clients, 8 is cut to 4 threads.
std::optional<LoadResult> runWrk(std::uint16_t port, const std::string& path, int clients, double seconds) {
    // A thread for every few connections, and no more than half the cores: the servers need the rest.
    const int threads = std::clamp(QThread::idealThreadCount() / 2, 1, clients);
    const QStringList arguments{u"-t"_s,
                                QString::number(threads),
                                u"-c"_s,
                                QString::number(clients),
                                u"-d"_s,
                                QString::number(std::max(1L, std::lround(seconds))) + u's',
                                u"--latency"_s,
                                u"-H"_s,
                                u"Connection: close"_s,
                                u"http://127.0.0.1:%1%2"_s.arg(port).arg(QString::fromStdString(path))};
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    wrk.start(u"wrk"_s, arguments);
    // The wait allows a minute beyond the load itself; a wrk still running after that is killed
    // when the QProcess is destroyed.
    if (!wrk.waitForStarted() || !wrk.waitForFinished(int(seconds * 1000) + 60000) ||
        wrk.exitStatus() != QProcess::NormalExit || wrk.exitCode() != 0)
        return std::nullopt;

    LoadResult result;
    bool counted = false;
    const QString output = QString::fromLocal8Bit(wrk.readAll());
    for (const QString& line : output.split(u'\n')) {
        const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
        // "1200 requests in 10.01s, 3MB read" gives 1200 replies and, with the comma removed,
        // 10.01 seconds.
        if (words.size() >= 4 && words.at(1) == u"requests" && words.at(2) == u"in") {
            result.replies = words.at(0).toULongLong();
            result.seconds = milliseconds(QString(words.at(3)).remove(u',')).value_or(0) / 1000;
            counted = true;
        } else if (words.size() == 2 && words.at(0) == u"50%") {
            result.p50Ms = milliseconds(words.at(1)).value_or(0);
        } else if (words.size() == 2 && words.at(0) == u"99%") {
            result.p99Ms = milliseconds(words.at(1)).value_or(0);
        } else if (line.contains(u"Socket errors:"_s)) {
            // "Socket errors: connect 0, read 0, write 0, timeout 0"
            for (qsizetype i = 3; i < words.size(); i += 2)
                result.failures += QString(words.at(i)).remove(u',').toULongLong();
        } else if (line.contains(u"Non-2xx or 3xx responses:"_s)) {
            // wrk counts these among its requests, so they move over: 1000 with 30 refused become
            // 970 replies and 30 failures. The count line must have been read first; the minimum
            // keeps the unsigned difference from wrapping.
            const std::uint64_t refused = words.last().toULongLong();
            result.failures += refused;
            result.replies -= std::min(result.replies, refused);
        }
    }
    if (!counted || result.seconds <= 0)
        return std::nullopt;
    return result;
}

} // namespace bench
