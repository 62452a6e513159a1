// Measures what the web server's bounds hold the line service to, each beside a small baseline in the
// same run: the journal page of a 100 MB journal against that of a small one, the calls page with
// 1,000,000 recent-calls lines against one with as many lines as the cap, a new client's page while
// 2,000 idle connections are held against one with none, and what a refused request of 16 KiB adds
// to the web journal. Memory is the line service's own (/proc), time the client's.
//   bench_web_bounds
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "CallRecord.h"
#include "FolderKey.h"
#include "LastEntry.h"
#include "RegistryRoutines.h"
#include "ServerProcess.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 5;
// The same user name and password that main stores in the settings, so the two change together.
// There is no line end here; fetch adds it.
const QByteArray Credentials = "Authorization: Basic " + QByteArray("owner:bench").toBase64();

// A failed connection leaves all three at zero, and a reply that does not begin with "HTTP/1.0 "
// leaves status at 0. A time of 0 ms therefore means a fast reply only when status is 200 as well.
struct Fetched {
    int status = 0;
    qint64 bytes = 0;
    double ms = 0;
};

// Times one GET from before the connection is made to the end of the reply. It looks at no
// Content-Length: reading goes on until the server closes the connection or stays silent for 60
// seconds. A non-empty `extra` holds whole header lines, each with its own "\r\n", because what
// follows it is the blank line that ends the request.
Fetched fetch(quint16 port, const QByteArray& path, bool credentials = true, const QByteArray& extra = {}) {
    QElapsedTimer clock;
    clock.start();
    Fetched result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(60000))
        return result;
    socket.write("GET " + path + " HTTP/1.0\r\n" + (credentials ? Credentials + "\r\n" : QByteArray()) +
                 extra + "\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(60000))
        reply += socket.readAll();
    // The loop also ends when the connection closes, so take whatever is still buffered at that
    // point.
    reply += socket.readAll();
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    result.bytes = reply.size();
    // The prefix is nine characters long, so in "HTTP/1.0 200 OK" the three from index 9 are
    // "200".
    if (reply.startsWith("HTTP/1.0 "))
        result.status = reply.mid(9, 3).toInt();
    return result;
}

double medianMs(quint16 port, const QByteArray& path) {
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run)
        times.push_back(fetch(port, path).ms);
    // With five runs the sorted middle is index 5 / 2 = 2, so one slow or fast run does not move
    // the figure.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A figure of the process from /proc/<pid>/status, in kilobytes.
qint64 statusKb(qint64 pid, const QByteArray& field) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon keeps a field from matching a longer name that begins the same way. For "VmRSS:
    // 51200 kB" the text after the colon trims to "51200 kB", and its first word gives 51200.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the process's peak resident size over from what is resident now.
void resetPeak(qint64 pid) {
    // Linux takes a 5 written here as the order to set VmHWM back to the current VmRSS. Without it
    // the peak would still hold whatever the process reached earlier in its life.
    QFile refs(u"/proc/%1/clear_refs"_s.arg(pid));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A journal of about that many bytes, of lines as the web journal holds them.
bool writeJournal(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // One block of just over 1 MiB is built and then written again and again, so a 100 MB journal
    // does not need 100 MB here. The doubled backslashes put the characters \r\n into the text;
    // just the last pair of each entry is a real line end.
    QByteArray block;
    for (int n = 0; block.size() < 1024 * 1024; ++n)
        block += "9:05:07 PM : GET /calls HTTP/1.0\\r\\nHost: 127.0.0.1\\r\\nUser-Agent: bench " +
                 QByteArray::number(n) + "\\r\\n\\r\\n\r\n";
    // The last write is cut to what remains, so the file has exactly `size` bytes and may end in
    // the middle of a line: the 10 KB journal is the first 10,240 bytes of the block.
    while (file.size() < size) {
        if (file.write(block.first(std::min<qint64>(block.size(), size - file.size()))) <= 0)
            return false;
    }
    return true;
}

// One call, and an index of that many lines naming it.
bool writeIndex(const QString& root, int lines) {
    // The key names the day's folder with backslashes. The index lines need it in that form, so
    // the slashes for the disk path are put into a copy. The date matches CallDate below.
    const QString key = common::dayFolderKey(QDate(2026, 12, 16));
    common::CallRecord call;
    call.EmergencyMark = u"0"_s;
    call.CallType = u"2"_s;
    call.CallerName = u"Ann"_s;
    call.CallerNumber = u"5551234"_s;
    call.CallDate = u"12/16/2026"_s;
    call.CallTime = u"9:05:07 PM"_s;
    call.Length = u"0:00:12"_s;
    call.LineNumber = u"0"_s;
    call.ReadMark = u"0"_s;
    call.Response = u"Call"_s;
    if (!writeFile(root + QString(key).replace(u'\\', u'/') + u"Data"_s, call.encode()))
        return false;
    QFile index(root + u"/Data/Last"_s);
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray line = common::LastEntry{1, key}.format().toUtf8() + "\r\n";
    // Written in batches of up to 1,000 lines: 30 lines make one write of 30, and 1,000,000 lines
    // make 1,000 writes.
    for (int n = 0; n < lines; n += 1000)
        index.write(line.repeated(std::min(1000, lines - n)));
    return true;
}

// A connection refused while the service is still starting gives status 0, which counts as one
// more attempt. The pauses alone allow about ten seconds.
bool waitServing(quint16 port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (fetch(port, "/options").status == 200)
            return true;
        QThread::msleep(100);
    }
    return false;
}

void heading(const char* what) {
    std::printf("\n%s\n%-44s %12s %12s %8s  %s\n", what, "", "baseline", "measured", "ratio", "aim");
}

// The aim and whether the figure meets it; nothing without an aim.
void printAim(const char* aim, bool met) {
    // The line end is printed with or without an aim, so row and figure leave their line open for
    // this call.
    if (*aim)
        std::printf("  %s  %s", aim, met ? "met" : "missed");
    std::printf("\n");
}

// The ratio is for the reader: 10 ms against 20 ms prints 2.00x. Whether the aim is met is decided
// by the caller, here mostly from the absolute figure.
void row(const char* what, double baseline, double measured, const char* unit, const char* aim = "",
         bool met = true) {
    std::printf("%-44s %9.2f %-2s %9.2f %-2s %7.2fx", what, baseline, unit, measured, unit,
                measured / baseline);
    printAim(aim, met);
}

// A figure with nothing to set beside it.
void figure(const char* what, double measured, const char* unit, const char* aim = "", bool met = true) {
    std::printf("%-44s %12s %9.2f %-2s %8s", what, "", measured, unit, "");
    printAim(aim, met);
}

// Holds that many connections open that send nothing; closed when it goes.
class IdleConnections {
public:
    // The sockets are non-blocking, so connect returns with EINPROGRESS instead of waiting for
    // each handshake in turn. The first failure ends the loop, and count() then tells how many
    // descriptors were opened.
    IdleConnections(quint16 port, int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int n = 0; n < count; ++n) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            // Stored before connect, so that the destructor closes this descriptor even if the
            // connection fails.
            m_fds.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                errno != EINPROGRESS)
                break;
        }
    }
    ~IdleConnections() {
        for (const int fd : m_fds)
            ::close(fd);
    }
    int count() const { return int(m_fds.size()); }

private:
    std::vector<int> m_fds;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A write to a connection the server has already closed would otherwise end the benchmark by
    // signal.
    std::signal(SIGPIPE, SIG_IGN);
    // 2,000 sockets do not fit the usual soft limit of 1,024 descriptors, so it is raised to the
    // hard limit. This comes before the line service starts, because a child process inherits the
    // limit.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    QTemporaryDir home(QDir::tempPath() + u"/vellumor-bench-XXXXXX"_s);
    if (!home.isValid())
        return 1;
    const QString root = home.path();
    qputenv("VELLUMOR_HOME", QFile::encodeName(root));
    for (const QString& folder : {u"Data/Saved"_s, u"Data/Recycle"_s, u"Journal"_s, u"Trans"_s})
        QDir(root).mkpath(folder);
    QFile::copy(QStringLiteral(VELLUMOR_PROGRAM_DIR) + u"/Trans/English.txt"_s,
                root + u"/Trans/English.txt"_s);
    std::printf("Program folder %s\n", qPrintable(root));
    if (!writeJournal(root + u"/Journal/12-1-2026_Sys.txt"_s, 100LL * 1024 * 1024) ||
        !writeJournal(root + u"/Journal/12-2-2026_Sys.txt"_s, 10 * 1024) || !writeIndex(root, 30)) {
        std::fprintf(stderr, "cannot lay out the program folder in %s\n", qPrintable(root));
        return 1;
    }
    const quint16 port = bench::freePort();
    const QString web = u"RemoteAccess\\TabInternetAccess"_s;
    RegistryRoutines(web).SetRegistryValue(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    RegistryRoutines(web).SetRegistryValue(u"txtWWWPort"_s, QString::number(port));
    RegistryRoutines(web).SetRegistryValue(u"chkWWWProtect"_s, u"1"_s);
    RegistryRoutines(web).SetRegistryValue(u"txtWWWUserName"_s, u"owner"_s);
    RegistryRoutines(web).SetRegistryValue(u"txtWWWPass"_s, u"bench"_s);
    RegistryRoutines(u"Properties\\TabLog"_s).SetRegistryValue(u"chkLogWWW"_s, u"1"_s);

    QProcess dunlivo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VELLUMOR_HOME"_s, root);
    environment.insert(u"VELLUMOR_SOUND"_s, u"null"_s);
    dunlivo.setProcessEnvironment(environment);
    dunlivo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dunlivo.start(QStringLiteral(VELLUMOR_PROGRAM_DIR) + u"/Dunlivo"_s, {u"-gc"_s});
    // waitForStarted tells only that the program was launched; a 200 from the port shows that it
    // read these settings and serves.
    if (!dunlivo.waitForStarted() || !waitServing(port)) {
        std::fprintf(stderr, "the line service does not serve on port %d\n", port);
        bench::stop(dunlivo);
        return 1;
    }
    const qint64 pid = dunlivo.processId();

    heading("Journal page: a 10 KB journal, then a 100 MB one");
    const double smallJournal = medianMs(port, "/Journal?dt=12-2-2026_sys.txt");
    // Taken after the small journal's runs, so what those added to memory is not counted. The
    // order matters: read the resident size, reset the peak, load the large page, then read VmHWM.
    // From 40,960 kB to a peak of 61,440 kB is a growth of 20 MB.
    qint64 before = statusKb(pid, "VmRSS");
    resetPeak(pid);
    const double largeJournal = medianMs(port, "/Journal?dt=12-1-2026_sys.txt");
    row("reply, median of 5", smallJournal, largeJournal, "ms", "under 1000 ms", largeJournal < 1000);
    const double journalGrowthMb = double(statusKb(pid, "VmHWM") - before) / 1024;
    figure("line service's memory growth at its peak", journalGrowthMb, "MB", "under 50 MB",
           journalGrowthMb < 50);

    heading("Calls page: an index of 30 lines, then of 1,000,000");
    const double smallIndex = medianMs(port, "/calls");
    if (!writeIndex(root, 1'000'000)) {
        bench::stop(dunlivo);
        return 1;
    }
    before = statusKb(pid, "VmRSS");
    // Timed apart from the median, because this is the first page asked for since the index was
    // replaced under the running service.
    const Fetched first = fetch(port, "/calls");
    const double largeIndex = medianMs(port, "/calls");
    row("first reply (the rows built)", smallIndex, first.ms, "ms", "under 2000 ms",
        first.status == 200 && first.ms < 2000);
    row("reply, median of 5", smallIndex, largeIndex, "ms");
    // This compares resident sizes, not the peak, so it can come out negative when the service
    // gives memory back. The aim takes the absolute value: -12 MB meets it, -60 MB does not.
    const double indexGrowthMb = double(statusKb(pid, "VmRSS") - before) / 1024;
    figure("line service's memory after, over before", indexGrowthMb, "MB", "within 50 MB",
           std::abs(indexGrowthMb) <= 50);

    heading("A new client's calls page: no idle connections, then 2,000");
    // The index still has 1,000,000 lines, for this baseline and for the loaded reply alike, so
    // the idle connections are what differs.
    const double unloaded = medianMs(port, "/calls");
    // Declared outside the block so that it outlives the idle connections, which close at the
    // block's end, before the row is printed.
    Fetched loaded;
    {
        IdleConnections idle(port, 2000);
        QThread::msleep(500); // let the server take what it can of them
        loaded = fetch(port, "/calls");
        figure("idle connections held open", idle.count(), "");
    }
    // A page, not a refusal or a dropped connection, and in time.
    row("reply", unloaded, loaded.ms, "ms", "within the time-out (20 s) and 2 s",
        loaded.status == 200 && loaded.ms < 2000);

    heading("Web journal: a request of 100 bytes refused, then one of 16 KiB");
    const QString webJournal =
        root + u"/Journal/"_s + QDate::currentDate().toString(u"M-d-yyyy"_s) + u"_WWW.txt"_s;
    // Each size comes from a new QFileInfo, since an existing one may answer from its cache. A
    // journal that does not exist yet counts as 0 bytes.
    qint64 size = QFileInfo(webJournal).size();
    fetch(port, "/calls", false);
    const qint64 small = QFileInfo(webJournal).size() - size;
    size = QFileInfo(webJournal).size();
    // The header line takes 10 + 16,344 + 2 = 16,356 bytes; with 21 for the request line and 2 for
    // the blank line the request is 16,379 bytes, just under 16 KiB. It carries no credentials, so
    // it is refused like the small one.
    fetch(port, "/calls", false, "X-Filler: " + QByteArray(16 * 1024 - 40, 'a') + "\r\n");
    const qint64 large = QFileInfo(webJournal).size() - size;
    row("bytes added to the web journal", double(small), double(large), "B", "at most 2048 B", large <= 2048);

    // The service stops before `home` goes out of scope, because QTemporaryDir then removes the
    // folder the service works in.
    bench::stop(dunlivo);
    return 0;
}
