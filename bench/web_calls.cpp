// Measures the line service's recent-calls page with 500 index entries against the same page served
// as a static file by nginx (configured as its users run it, started here on another port), at 1, 16
// and 256 concurrent clients, side by side in one run, by this program's own load client and by wrk,
// and prints the ratios beside their aims.
//   bench_web_calls [seconds per run, default 5]
#include <cstdio>
#include <cstdlib>

#include <csignal>
#include <optional>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "CallRecord.h"
#include "ContactBook.h"
#include "FolderKey.h"
#include "LastEntry.h"
#include "LoadClient.h"
#include "RegistryRoutines.h"
#include "ServerProcess.h"
#include "WrkClient.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int IndexEntries = 500;
constexpr int Contacts = 50;

// The body of one GET, empty when none came.
QByteArray fetchBody(quint16 port, const QByteArray& path) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET " + path + " HTTP/1.0\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype end = reply.indexOf("\r\n\r\n");
    return reply.startsWith("HTTP/1.") && reply.contains(" 200 ") && end > 0 ? reply.sliced(end + 4)
                                                                             : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The store: 500 calls over five days, listed in the index newest first, and a contact book.
bool layOutCalls(const QString& root) {
    QStringList index;
    for (int day = 1; day <= 5; ++day) {
        const QString key = common::dayFolderKey(QDate(2026, 12, day));
        if (!QDir().mkpath(root + QString(key).replace(u'\\', u'/')))
            return false;
        QByteArray records;
        for (int n = 1; n <= IndexEntries / 5; ++n) {
            common::CallRecord call;
            call.EmergencyMark = u"0"_s;
            call.CallType = QString::number(n % 5);
            call.CallerName = u"Caller %1-%2"_s.arg(day).arg(n);
            call.CallerNumber = u"555%1"_s.arg(day * 1000 + n, 4, 10, QChar(u'0'));
            call.CallDate = u"12/%1/2026"_s.arg(day);
            call.CallTime = u"%1:%2:07 PM"_s.arg(1 + n % 12).arg(n % 60, 2, 10, QChar(u'0'));
            call.Length = u"0:00:%1"_s.arg(n % 60, 2, 10, QChar(u'0'));
            call.LineNumber = u"0"_s;
            call.ReadMark = u"0"_s;
            call.Response = u"Call"_s;
            records += call.encode();
            index.prepend(common::LastEntry{n, key}.format());
        }
        if (!writeFile(root + QString(key).replace(u'\\', u'/') + u"Data"_s, records))
            return false;
    }
    if (!writeFile(root + u"/Data/Last"_s, common::joinIndexLines(index)))
        return false;
    for (int n = 1; n <= Contacts; ++n) {
        common::ContactRecord contact;
        contact.ContactName = u"Contact %1"_s.arg(n);
        contact.CallerName = u"Caller 1-%1"_s.arg(n * 2);
        contact.CallerNumber = u"555%1"_s.arg(1000 + n * 2, 4, 10, QChar(u'0'));
        if (common::ContactBook::AppendContact(contact) != n)
            return false;
    }
    return true;
}

bool waitServing(quint16 port, const QByteArray& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!fetchBody(port, path).isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

QByteArray nginxConfig(const QString& dir, quint16 port) {
    // As its users run it: a worker per core, files handed to the socket by the system (sendfile) and
    // the reply's head sent with its first bytes (tcp_nopush). Workers started by root keep root here,
    // so they can read the temporary folder.
    const QByteArray user = ::geteuid() == 0 ? QByteArray("user root;\n") : QByteArray();
    return user + u"daemon off;\n"
                  u"worker_processes auto;\n"
                  u"pid %1/nginx.pid;\n"
                  u"error_log %1/error.log;\n"
                  u"events { worker_connections 1024; }\n"
                  u"http {\n"
                  u"    access_log off;\n"
                  u"    sendfile on;\n"
                  u"    tcp_nopush on;\n"
                  u"    client_body_temp_path %1/body;\n"
                  u"    proxy_temp_path %1/proxy;\n"
                  u"    fastcgi_temp_path %1/fastcgi;\n"
                  u"    uwsgi_temp_path %1/uwsgi;\n"
                  u"    scgi_temp_path %1/scgi;\n"
                  u"    types { text/html html; }\n"
                  u"    server { listen 127.0.0.1:%2 backlog=512; root %1/html; }\n"
                  u"}\n"_s.arg(dir)
                      .arg(port)
                      .toUtf8();
}

// The CPU time a process has used so far, user and system, in microseconds; 0 when it cannot be read.
double cpuMicroseconds(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1e6 /
           double(::sysconf(_SC_CLK_TCK));
}

// Replies per second of ours against theirs; 0 when theirs has none.
double ratioOf(const bench::LoadResult& ours, const bench::LoadResult& theirs) {
    return theirs.perSecond() > 0 ? ours.perSecond() / theirs.perSecond() : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::signal(SIGPIPE, SIG_IGN);

    QTemporaryDir home(QDir::tempPath() + u"/vellumor-bench-XXXXXX"_s);
    if (!home.isValid())
        return 1;
    const QString root = home.path();
    qputenv("VELLUMOR_HOME", QFile::encodeName(root));
    for (const QString& folder : {u"Data/Saved"_s, u"Data/Recycle"_s, u"Journal"_s, u"nginx/html"_s})
        QDir(root).mkpath(folder);
    if (!layOutCalls(root)) {
        std::fprintf(stderr, "cannot lay out the calls in %s\n", qPrintable(root));
        return 1;
    }
    const quint16 webPort = bench::freePort();
    const quint16 nginxPort = bench::freePort();
    const QString web = u"RemoteAccess\\TabInternetAccess"_s;
    RegistryRoutines(web).SetRegistryValue(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    RegistryRoutines(web).SetRegistryValue(u"txtWWWPort"_s, QString::number(webPort));
    RegistryRoutines(u"Properties\\TabLineStat"_s).SetRegistryValue(u"cmbLineStat"_s, u"1"_s);
    // The page shows as many calls as the recent-calls cap allows.
    RegistryRoutines(u"Properties\\TabGeneral"_s)
        .SetRegistryValue(u"txtlNumOfItemsInLast"_s, QString::number(IndexEntries));

    QProcess dunlivo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VELLUMOR_HOME"_s, root);
    environment.insert(u"VELLUMOR_SOUND"_s, u"null"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    dunlivo.setProcessEnvironment(environment);
    dunlivo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dunlivo.start(QStringLiteral(VELLUMOR_PROGRAM_DIR) + u"/Dunlivo"_s, {u"-gc"_s});
    if (!dunlivo.waitForStarted() || !waitServing(webPort, "/calls")) {
        std::fprintf(stderr, "the line service does not serve on port %d\n", webPort);
        bench::stop(dunlivo);
        return 1;
    }
    const QByteArray page = fetchBody(webPort, "/calls");
    const QString nginxDir = root + u"/nginx"_s;
    QProcess nginx;
    if (!writeFile(nginxDir + u"/html/calls.html"_s, page) ||
        !writeFile(nginxDir + u"/nginx.conf"_s, nginxConfig(nginxDir, nginxPort))) {
        bench::stop(dunlivo);
        return 1;
    }
    nginx.setProcessChannelMode(QProcess::ForwardedChannels);
    nginx.start(u"nginx"_s, {u"-p"_s, nginxDir, u"-c"_s, nginxDir + u"/nginx.conf"_s, u"-e"_s,
                             nginxDir + u"/error.log"_s});
    if (!nginx.waitForStarted() || !waitServing(nginxPort, "/calls.html")) {
        std::fprintf(stderr, "nginx does not serve on port %d (is it installed?)\n", nginxPort);
        bench::stop(nginx);
        bench::stop(dunlivo);
        return 1;
    }

    std::printf("Recent-calls page with %d index entries (%lld bytes), %.1f s per run\n", IndexEntries,
                static_cast<long long>(page.size()), seconds);
    std::printf("nginx: a worker per core, sendfile and tcp_nopush on\n");
    std::printf("%8s  %-6s %-8s %12s %10s %10s %9s %14s\n", "clients", "client", "server", "replies/s",
                "p50 ms", "p99 ms", "failures", "CPU us/reply");
    struct Ratio {
        int clients;
        double perSecond;
        double p99;
        std::optional<double> byWrk;
    };
    std::vector<Ratio> ratios;
    bool wrkRan = true;
    const auto show = [](int clients, const char* client, const char* server, const bench::LoadResult& result,
                         double cpu = 0) {
        std::printf("%8d  %-6s %-8s %12.1f %10.2f %10.2f %9llu", clients, client, server, result.perSecond(),
                    result.p50Ms, result.p99Ms, static_cast<unsigned long long>(result.failures));
        if (cpu > 0 && result.replies > 0)
            std::printf(" %14.1f", cpu / double(result.replies));
        std::printf("\n");
    };
    for (const int clients : {1, 16, 256}) {
        // The line service's CPU for each reply: what its one thread spends, however busy the machine is.
        const double cpuBefore = cpuMicroseconds(dunlivo.processId());
        const bench::LoadResult ours = bench::runLoad(webPort, "/calls", clients, seconds);
        const double cpu = cpuMicroseconds(dunlivo.processId()) - cpuBefore;
        const bench::LoadResult theirs = bench::runLoad(nginxPort, "/calls.html", clients, seconds);
        show(clients, "own", "Dunlivo", ours, cpu);
        show(clients, "own", "nginx", theirs);
        Ratio ratio{clients, ratioOf(ours, theirs), theirs.p99Ms > 0 ? ours.p99Ms / theirs.p99Ms : 0, {}};
        // The same figure as an outside load generator sees it.
        const std::optional<bench::LoadResult> oursByWrk = bench::runWrk(webPort, "/calls", clients, seconds);
        const std::optional<bench::LoadResult> theirsByWrk =
            oursByWrk ? bench::runWrk(nginxPort, "/calls.html", clients, seconds) : std::nullopt;
        if (oursByWrk && theirsByWrk) {
            show(clients, "wrk", "Dunlivo", *oursByWrk);
            show(clients, "wrk", "nginx", *theirsByWrk);
            ratio.byWrk = ratioOf(*oursByWrk, *theirsByWrk);
        } else {
            wrkRan = false;
        }
        ratios.push_back(ratio);
    }
    if (!wrkRan)
        std::printf("wrk did not run (is it installed?): its figures are missing\n");
    std::printf("\nDunlivo / nginx\n%8s %12s %12s %12s  %s\n", "clients", "replies/s", "by wrk",
                "p99 latency", "aim (replies/s, both clients)");
    for (const Ratio& ratio : ratios) {
        // One client at a time at least as many replies as nginx; many at once, most of its figure.
        const double aim = ratio.clients == 1 ? 1.0 : 0.8;
        const bool met = ratio.perSecond >= aim && ratio.byWrk && *ratio.byWrk >= aim;
        std::printf("%8d %11.3fx %11.3fx %11.2fx  at least %.1fx  %s\n", ratio.clients, ratio.perSecond,
                    ratio.byWrk.value_or(0), ratio.p99, aim, met ? "met" : "missed");
    }

    bench::stop(nginx);
    bench::stop(dunlivo);
    return 0;
}
