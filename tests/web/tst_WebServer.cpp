/*
 * Sends raw HTTP requests to a listening web form and checks the replies together with what they
 * leave in the settings, the call index and the journals. Each test row starts with a new folder
 * and a server on a free port; its protection and time-out are changed on the running forms and
 * hold for what comes next. The first tests cover routing, credentials, paths, downloads and the
 * tokens that deleting and storing options require. The later ones hold many, idle, vanished or
 * slow connections at once and check that another client is still answered.
 */
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "CallFixture.h"
#include "FolderKey.h"
#include "Journal.h"
#include "ProgramFolder.h"
#include "ServedFolder.h"
#include "ProgramLogs.h"
#include "WebClient.h"
#include "Calls.h"
#include "frmHTTP.h"
#include "frmMain.h"
#include "mdlHttp.h"

using namespace Qt::StringLiterals;
using namespace webtest;
namespace mdlHttp = svc::mdlHttp;

namespace {

// Milliseconds that a wait may last before the test fails. A wait ends as soon as its condition
// holds, so a generous value costs nothing when all goes well, but it must stay well below the
// five-minute time-outs set further down.
constexpr int Deadline = 20000;

// Gives no bytes both for an empty file and for one that can't be opened.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reports success to the caller, so that a QVERIFY around it ends the test itself and not just a
// helper. Missing folders on the way are created.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 7 alone would repeat every 256 bytes and hide a block sent twice or in the wrong place.
    // The second term shifts each round: byte 0 is 0, while byte 256 is 1792 + 1, which leaves 1.
    // The whole pattern repeats only after 256 * 251 = 64256 bytes.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Reports files opened in the watched folders (the folders' own listings aside).
class OpenWatch {
public:
    // Non-blocking, so that opened() stops once the queue is empty instead of waiting for a file
    // that is never touched.
    OpenWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() { ::close(m_fd); }
    // A watch covers the files directly in the folder, not those in its subfolders, so each folder
    // of interest has to be added by itself.
    bool watch(const QString& folder) {
        return m_fd >= 0 &&
               inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    // Takes the waiting events off the queue, so each call reports only what happened since the
    // one before. A file may appear more than once, for being opened and for being read.
    QStringList opened() {
        QStringList names;
        // The event structures are read in place from this buffer, so it must be aligned for them.
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Events on the watched folder itself carry no name, and those on subfolders are
                // marked as folders; neither means that a file was opened.
                if (!(event->mask & IN_ISDIR) && event->len > 0)
                    names << QString::fromUtf8(event->name);
                // A name of varying length follows each structure. Its length, padding included,
                // is part of the step to the next event.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

} // namespace

// The web server in this process, reached through real connections.
class tst_WebServer final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void routes_data();
    void routes();
    void otherMethodsGetNoReply();
    void requestLineWithoutBlankAfterThePath();
    void protection_data();
    void protection();
    void emptyCredentials();
    void pathAttacks_data();
    void pathAttacks();
    void messageDownloads_data();
    void messageDownloads();
    void calls_pageLinksDownloadAndDelete();
    void deleteTakesOnlyTheCallItsLinkNames_data();
    void deleteTakesOnlyTheCallItsLinkNames();
    void postedOptionsAreStored();
    void oversizedRequests_data();
    void oversizedRequests();
    void requestTextIsJournalledOnOneLine();
    void refusedRequestAddsLittleToTheJournal_data();
    void refusedRequestAddsLittleToTheJournal();
    void listenFailures_data();
    void listenFailures();
    void newConnectionTakesTheOldestIdleSocket();
    void manyIdleConnectionsDoNotStarveANewClient();
    void idleClientsAreTimedOut();
    void clientsGoneBeforeARequestFreeTheirSockets_data();
    void clientsGoneBeforeARequestFreeTheirSockets();
    void slowReaderDoesNotStopOthers_data();
    void slowReaderDoesNotStopOthers();

private:
    bool start();
    QStringList journal(const QString& kind) const;

    // Same order of dependence as in init(): the web form refers to the main form, and both use
    // the folder.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<svc::frmMain> m_main;
    std::unique_ptr<svc::frmHTTP> m_web;
    quint16 m_port = 0;
};

void tst_WebServer::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    serveFolder(*m_folder, true);
    m_main = std::make_unique<svc::frmMain>(svc::HostParts{});
    QVERIFY(start());
}

void tst_WebServer::cleanup() {
    m_web.reset();
    m_main.reset();
    m_folder.reset();
}

bool tst_WebServer::start() {
    // Another program may take the free port first: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The port is free at this moment but isn't held, so it may be gone by the time Load()
        // binds it.
        m_port = freePort();
        m_main->RCWWWPort = m_port;
        // A failed Load() sets this back to 0, so it has to be set again for each try, and before
        // Load() is called.
        m_main->RCWWWAllow = 1;
        // Assigning the new form destroys the one from the try before.
        m_web = std::make_unique<svc::frmHTTP>(*m_main);
        m_web->Load();
        if (m_web->isListening())
            return true;
    }
    return false;
}

// Gives the lines of the journals whose names end in this text, without the empty piece after the
// last line break.
QStringList tst_WebServer::journal(const QString& kind) const {
    return m_folder->journalText(kind).split(u"\r\n"_s, Qt::SkipEmptyParts);
}

void tst_WebServer::routes_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("footer");
    const QByteArray html = "text/html; charset=UTF-8";
    const QString calls = u"Calls\r\nList -"_s;
    QTest::newRow("root") << "/"_ba << 200 << html << calls << true;
    QTest::newRow("calls") << "/calls"_ba << 200 << html << calls << true;
    QTest::newRow("Calls") << "/Calls"_ba << 200 << html << calls << true;
    // Any path ending with a slash is answered with the calls page, whatever stands before it.
    QTest::newRow("ending with a slash") << "/x/"_ba << 200 << html << calls << true;
    // The link has no token, so nothing is deleted, but the calls page comes back all the same.
    // Unlike the page from /calls it has no footer.
    QTest::newRow("delete") << "/del?call=1"_ba << 200 << html << calls << false;
    QTest::newRow("options") << "/options"_ba << 200 << html << u"name=\"NumOfRings\""_s << false;
    QTest::newRow("Options") << "/Options"_ba << 200 << html << u"name=\"NumOfRings\""_s << false;
    QTest::newRow("journal") << "/Journal"_ba << 200 << html << u"Journal -"_s << false;
    // A journal that doesn't exist is not an error: the page comes without a text.
    QTest::newRow("journal file") << "/Journal?dt=x.txt"_ba << 200 << html << u"Journal -"_s << false;
    QTest::newRow("logo") << "/img/logo.gif"_ba << 200 << "image/gif"_ba << QString() << false;
    QTest::newRow("logo in capitals") << "/LOGO.GIF"_ba << 200 << "image/gif"_ba << QString() << false;
    QTest::newRow("not in WWW") << "/none.gif"_ba << 404 << "text/plain; charset=UTF-8"_ba << u"Not Found"_s
                                << false;
    // A query is accepted only by the routes that know one, so the path alone doesn't make this
    // the calls page.
    QTest::newRow("other query") << "/calls?x=1"_ba << 404 << "text/plain; charset=UTF-8"_ba << u"Not Found"_s
                                 << false;
}

void tst_WebServer::routes() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QString, marker);
    QFETCH(bool, footer);
    const Response reply = get(m_port, target);
    QVERIFY(reply.complete);
    QVERIFY2(reply.head.startsWith(QByteArray("HTTP/1.0 " + QByteArray::number(status) + ' ')),
             reply.head.constData());
    QCOMPARE(reply.header("Content-Type"), type);
    // Length and body have to agree, since the client learns from the header how much to expect.
    QCOMPARE(reply.header("Content-Length"), QByteArray::number(reply.body.size()));
    QCOMPARE(reply.header("Connection"), "close"_ba);
    QCOMPARE(reply.header("X-Content-Type-Options"), "nosniff"_ba);
    // The owner's data: kept by no cache and shown in no other site's frame.
    QCOMPARE(reply.header("Cache-Control"), "no-store"_ba);
    QCOMPARE(reply.header("X-Frame-Options"), "DENY"_ba);
    QCOMPARE(reply.header("Content-Security-Policy"), "frame-ancestors 'none'"_ba);
    // How the desktop program's test of the web port knows the line service is what answers.
    QCOMPARE(reply.header("Server"), "Dunlivo"_ba);
    // Compared with the logo in the program's own folder, byte for byte. The other replies are
    // text and are recognised by a piece of it.
    if (type == "image/gif")
        QCOMPARE(reply.body, readAll(e2e::ProgramFolder::programDir() + u"/WWW/logo.gif"_s));
    else
        QVERIFY2(QString::fromUtf8(reply.body).contains(marker), reply.body.left(400).constData());
    QCOMPARE(reply.body.contains("Vellumor 1.1</font>"), footer);
}

void tst_WebServer::otherMethodsGetNoReply() {
    // A reply to the GET that follows on the same connection shows the HEAD was answered by nothing.
    const Response reply = exchange(m_port, "HEAD /calls HTTP/1.0\r\n\r\nGET /options HTTP/1.0\r\n\r\n");
    QVERIFY(reply.complete);
    // Both requests travel on one connection, and a single status line comes back. The body shows
    // that it belongs to the second request, and the journal shows that the first one was received
    // too.
    QCOMPARE(reply.raw.count("HTTP/1.0 "), 1);
    QVERIFY(reply.body.contains("name=\"NumOfRings\""));
    QVERIFY(journal(u"_WWW.txt"_s).filter(u"HEAD /calls HTTP/1.0"_s).size() == 1);
}

void tst_WebServer::requestLineWithoutBlankAfterThePath() {
    const Response reply = exchange(m_port, "GET /options\r\n\r\n");
    QCOMPARE(reply.status, 200);
    // With no blank to mark its end the path isn't read, and the calls page is sent although the
    // client asked for the options. The error is noted once in each of the two journals.
    QVERIFY(reply.body.contains("Calls\r\nList -"));
    QCOMPARE(journal(u"_WWW.txt"_s).filter(u"errDataArrival:"_s).size(), 1);
    QCOMPARE(journal(u"_Sys.txt"_s).filter(u"->errDataArrival:"_s).size(), 1);
}

void tst_WebServer::protection_data() {
    QTest::addColumn<QList<QByteArray>>("headers");
    QTest::addColumn<int>("status");
    // The password holds a colon, a blank and a letter of two UTF-8 bytes. It matches only if the
    // text is encoded as UTF-8 and no colon inside the password is taken for the separator.
    const QByteArray right = "Basic " + QByteArray("owner:pa:ss w\xc3\xb6rd").toBase64();
    const QByteArray plusOne = "Basic " + QByteArray("owner:pa:ss w\xc3\xb6rdx").toBase64();
    QTest::newRow("none") << QList<QByteArray>() << 401;
    QTest::newRow("wrong password") << QList<QByteArray>{"Authorization: Basic " +
                                                         "owner:secret"_ba.toBase64()}
                                    << 401;
    QTest::newRow("one character added") << QList<QByteArray>{"Authorization: " + plusOne} << 401;
    // The value must match from its first to its last character. One more, one less, a blank at
    // its end or a lower-case scheme is refused.
    QTest::newRow("something after it") << QList<QByteArray>{"Authorization: " + right + "x"} << 401;
    QTest::newRow("blank after it") << QList<QByteArray>{"Authorization: " + right + " "} << 401;
    QTest::newRow("cut short") << QList<QByteArray>{"Authorization: " + right.chopped(1)} << 401;
    QTest::newRow("scheme in lower case") << QList<QByteArray>{"Authorization: b" + right.sliced(1)} << 401;
    QTest::newRow("in another header") << QList<QByteArray>{"X-Authorization: " + right} << 401;
    QTest::newRow("right") << QList<QByteArray>{"Authorization: " + right} << 200;
    QTest::newRow("header name in any case") << QList<QByteArray>{"authorization: " + right} << 200;
    // One request, one password tried.
    QTest::newRow("right after a wrong one")
        << QList<QByteArray>{"Authorization: " + plusOne, "Authorization: " + right} << 401;
    // Even two equal, correct headers are refused, so a request can't carry several tries.
    QTest::newRow("right twice") << QList<QByteArray>{"Authorization: " + right, "Authorization: " + right}
                                 << 401;
    QTest::newRow("blank before the colon") << QList<QByteArray>{"Authorization : " + right} << 401;
    QTest::newRow("right, then one with a blank before the colon")
        << QList<QByteArray>{"Authorization: " + right, "Authorization : " + right} << 401;
    // A value folded onto a second line is no credential, and that line is not journalled either.
    QTest::newRow("folded after the scheme")
        << QList<QByteArray>{"Authorization: Basic", " " + right.sliced(6)} << 401;
    // The second line begins with a tab and so continues the header before it. Its credential is
    // complete, yet it doesn't count, because the value didn't stand on the header's own line.
    QTest::newRow("folded before the scheme") << QList<QByteArray>{"Authorization:", "\t" + right} << 401;
}

void tst_WebServer::protection() {
    QFETCH(QList<QByteArray>, headers);
    QFETCH(int, status);
    // Set on the main form while the server is already running. The very next request is held to
    // them, without a new Load().
    m_main->RCWWWProtect = 1;
    m_main->RCWWWUserName = u"owner"_s;
    m_main->RCWWWPass = u"pa:ss wörd"_s;
    const Response reply = get(m_port, "/calls", headers);
    QCOMPARE(reply.status, status);
    if (status == 401) {
        QCOMPARE(reply.header("WWW-Authenticate"), "Basic realm=\"Vellumor\""_ba);
        QCOMPARE(reply.header("Content-Length"), QByteArray::number(reply.body.size()));
        // The refusal must not contain any of the page that was asked for.
        QVERIFY(!reply.body.contains("Calls"));
    }
    // The request itself has to be in the journal, so that finding no credential there means it
    // was taken out and not that nothing was written.
    const QString journals = m_folder->journalText(u"_WWW.txt"_s) + m_folder->journalText(u"_Sys.txt"_s);
    QVERIFY(journals.contains(u"GET /calls HTTP/1.0"_s));
    QVERIFY(
        !journals.contains(u"b3paDSG3yNQ3x0Etz5A6bp"_s)); // what every encoding of the password begins with
    QVERIFY(!journals.contains(u"pa:ss"_s));
    // The form's own text is searched as well, not just the journal files.
    QVERIFY(!m_web->Text2.contains(u"b3duZXI6"_s));
}

void tst_WebServer::emptyCredentials() {
    m_main->RCWWWProtect = 1;
    QCOMPARE(svc::frmHTTP::Base64Encode(u":"_s), u"Og=="_s);
    // With no name and no password set, what is expected is the encoding of a lone colon. A client
    // has to send exactly that; leaving the header out is still refused.
    QCOMPARE(get(m_port, "/calls", {"Authorization: Basic Og=="}).status, 200);
    QCOMPARE(get(m_port, "/calls").status, 401);
    // Switching the protection off takes effect at the next request, just as switching it on does.
    m_main->RCWWWProtect = 0;
    QCOMPARE(get(m_port, "/calls").status, 200);
}

void tst_WebServer::pathAttacks_data() {
    QTest::addColumn<QByteArray>("target");
    // Each of these must end in 404. They climb with dots, plain or encoded once or twice, use
    // backslashes or overlong UTF-8 for the dots, name absolute paths, add a NUL or a stream name,
    // follow links out of the store, or name files of the folder that aren't recordings. The last
    // ones try the same on the route that serves pictures.
    const QList<QByteArray> targets{
        "/messages/../Registry.db",
        "/messages/Data/../Registry.db",
        "/messages/Data/Log/../../secret.wav",
        "/messages/Data/Log/2026/12/16/../../../../../secret.wav",
        "/messages/data/log/../../../../etc/passwd",
        "/messages/Data/Recycle/../../Registry.db",
        "/messages/%2e%2e/secret.wav",
        "/messages/%2E%2E/%2E%2E/secret.wav",
        "/messages/Data/Log/%2e%2e/%2e%2e/secret.wav",
        "/messages/Data%2fLog%2f..%2f..%2fsecret.wav",
        "/messages/Data%2FLog%2F%2E%2E%2F%2E%2E%2Fsecret.wav",
        "/messages/..%2f..%2fetc%2fpasswd",
        "/messages/%2e%2e%2f%2e%2e%2fetc%2fpasswd",
        "/messages/Data/Log/..%5c..%5csecret.wav",
        "/messages/Data\\Log\\..\\..\\secret.wav",
        "/messages/%5cetc%5cpasswd",
        "/messages/Data/Log/2026/12/16/%2e%2e%5c%2e%2e%5c%2e%2e%5c%2e%2e%5c%2e%2e%5csecret.wav",
        "/messages/Data/Log/%252e%252e/%252e%252e/secret.wav",
        "/messages/%252e%252e%252fsecret.wav",
        "/messages/Data/Log/2026/12/16/%252e%252e%252f%252e%252e%252f%252e%252e%252f%252e%252e%252f%252e%252e"
        "%252fsecret.wav",
        "/messages/%c0%ae%c0%ae/secret.wav",
        "/messages//etc/passwd",
        "/messages/%2fetc%2fpasswd",
        "/messages/%2Fetc/passwd",
        "/messages/C:/Windows/win.ini",
        "/messages/Data/Log/2026/12/16/msg.wav:stream",
        "/messages/Data/Log/2026/12/16/msg.wav%00.txt",
        "/messages/Data/Log/2026/12/16/msg.wav%00",
        "/messages/Data/Log/2026/12/16/notes.txt",
        "/messages/Data/Log/2026/12/16/Data",
        "/messages/Data/Last",
        "/messages/Data/Contactes",
        "/messages/Data/loose.wav",
        "/messages/Greets/hello.wav",
        "/messages/secret.wav",
        "/messages/Data/Log/link.wav",
        "/messages/Data/Saved/out/target.wav",
        "/messages/Data/Log/./2026/12/16/msg.wav",
        "/messages/Data/Log/2026/12/16/msg.wav/..",
        "/messages/Data/Log/" + QByteArray(300, 'a') + ".wav",
        "/messages/Data/Log/" + QByteArray("a/").repeated(2000) + "msg.wav",
        "/messages/Data/Log/%2e%2e%2f%2e%2e%2f%2e%2e%2fvellumor%20outside%2fsecret.wav",
        "/../secret.wav",
        "/%2e%2e%2fsecret.wav",
        "/img/..%2f..%2fsecret.wav",
        "/%2e%2e",
        "/..%5csecret.wav",
        "/img/%252e%252e%252fRegistry.db",
        "/Registry.db",
        "/secret.wav",
        "/link.gif",
        "/%2fetc%2fpasswd",
        "/etc/passwd",
        "/img/logo.gif%00.txt",
        "/logo.gif/..",
        "/C:%5cWindows%5cwin.ini",
        "/Journal/../Registry.db",
        "/" + QByteArray(300, 'b') + ".gif",
    };
    // The row takes its name from the start of the target, cut at 90 characters because some
    // targets are thousands of characters long.
    for (const QByteArray& target : targets)
        QTest::newRow(target.left(90).constData()) << target;
}

void tst_WebServer::pathAttacks() {
    QFETCH(QByteArray, target);
    // This text is put into real files that many of the targets would reach if they were followed.
    // A 404 for those comes from the refusal, not from the lack of a file.
    const QByteArray secret = "secret bytes outside the store";
    const QString outside = m_folder->path(u"outside"_s);
    const QString day = m_folder->path(u"Data/Log/2026/12/16"_s);
    QVERIFY(writeAll(m_folder->path(u"secret.wav"_s), secret));
    QVERIFY(writeAll(m_folder->path(u"Data/loose.wav"_s), secret));
    QVERIFY(writeAll(m_folder->path(u"Data/Contactes"_s), secret));
    QVERIFY(writeAll(m_folder->path(u"Data/Last"_s), secret));
    QVERIFY(writeAll(m_folder->path(u"Greets/hello.wav"_s), secret));
    QVERIFY(writeAll(outside + u"/target.wav"_s, secret));
    QVERIFY(writeAll(outside + u"/secret.wav"_s, secret));
    QVERIFY(writeAll(day + u"/msg.wav"_s, "a message"));
    QVERIFY(writeAll(day + u"/notes.txt"_s, secret));
    QVERIFY(writeAll(day + u"/Data"_s, secret));
    // These links lie in folders the server does serve from, but lead out of them: a recording, a
    // whole saved folder and a picture. The name looks right in each case, and only where it leads
    // is wrong.
    QVERIFY(QFile::link(outside + u"/target.wav"_s, m_folder->path(u"Data/Log/link.wav"_s)));
    QVERIFY(QFile::link(outside, m_folder->path(u"Data/Saved/out"_s)));
    QVERIFY(QFile::link(outside + u"/target.wav"_s, m_folder->path(u"WWW/link.gif"_s)));

    // Set up after the files were written, so that the test's own writing isn't reported.
    OpenWatch watch;
    // The folder the links point to is among them, so following a link would show up there. The
    // day's folder is listed by itself because a watch doesn't reach into subfolders.
    for (const QString& folder :
         {m_folder->root(), m_folder->path(u"Data"_s), outside, day, m_folder->path(u"Greets"_s)})
        QVERIFY2(watch.watch(folder), qPrintable(folder));
    const Response reply = get(m_port, target);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 404);
    QVERIFY(!reply.body.contains(secret));
    // A refused path must not even be opened. This has to be read before the next request, which
    // does open a file in a watched folder.
    QCOMPARE(watch.opened(), QStringList());
    // The legitimate file is still served, so the refusals above are not a broken route.
    QCOMPARE(get(m_port, "/messages/Data/Log/2026/12/16/msg.wav").body, "a message"_ba);
}

void tst_WebServer::messageDownloads_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("folderKey");
    QTest::addColumn<QByteArray>("target");
    const QString day = QString::fromLatin1(DayKey);
    const QByteArray name = "Ann_5551234_12-16-2026_9-05-07%20PM.wav";
    // The server sends a file in pieces of this size. The sizes below lie just under, at and just
    // over one piece, at two pieces and far beyond, where a wrong end condition would lose or
    // repeat bytes.
    const qsizetype piece = svc::frmHTTP::PieceSize;
    QTest::newRow("empty") << qsizetype(0) << day << "/messages/Data/Log/2026/12/16/" + name;
    QTest::newRow("one byte") << qsizetype(1) << day << "/messages/Data/Log/2026/12/16/" + name;
    QTest::newRow("a piece less a byte") << piece - 1 << day << "/messages/Data/Log/2026/12/16/" + name;
    QTest::newRow("a piece") << piece << day << "/messages/Data/Log/2026/12/16/" + name;
    QTest::newRow("a piece and a byte") << piece + 1 << day << "/messages/Data/Log/2026/12/16/" + name;
    QTest::newRow("two pieces") << 2 * piece << day << "/messages/Data/Log/2026/12/16/" + name;
    QTest::newRow("large") << qsizetype(3'000'001) << day << "/messages/Data/Log/2026/12/16/" + name;
    // The file system tells upper from lower case, but the links needn't: folder and file are
    // found whatever case the address uses.
    QTest::newRow("another letter case")
        << qsizetype(5000) << day
        << "/messages/data/LOG/2026/12/16/ann_5551234_12-16-2026_9-05-07%20pm.WAV"_ba;
    // Letters that need no encoding may be encoded all the same and must lead to the same file.
    QTest::newRow("encoded throughout")
        << qsizetype(5000) << day
        << "/messages/%44ata/Log/2026/12/16/Ann%5F5551234_12-16-2026_9-05-07%20PM.wav"_ba;
    QTest::newRow("saved folder") << qsizetype(4000) << u"\\Data\\Saved\\Family\\"_s
                                  << "/messages/Data/Saved/Family/" + name;
    QTest::newRow("recycle folder") << qsizetype(4000) << u"\\Data\\Recycle\\"_s
                                    << "/messages/Data/Recycle/" + name;
}

void tst_WebServer::messageDownloads() {
    QFETCH(qsizetype, size);
    QFETCH(QString, folderKey);
    QFETCH(QByteArray, target);
    const QByteArray bytes = pattern(size);
    QVERIFY(addRecord(folderKey, call(u"Ann"_s, u"5551234"_s, u"2"_s)) > 0);
    // The file gets its name from the record's caller, number and time. The targets in the data
    // rows spell that name out, so they depend on the values given here.
    QVERIFY(!writeWave(folderKey, call(u"Ann"_s, u"5551234"_s, u"2"_s), bytes).isEmpty());
    const Response reply = get(m_port, target);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), "audio/wav"_ba);
    QCOMPARE(reply.header("Content-Length"), QByteArray::number(size));
    // The size is compared first, so a reply that was cut short can be told from one with wrong
    // bytes.
    QCOMPARE(reply.body.size(), size);
    QVERIFY(reply.body == bytes);
}

void tst_WebServer::calls_pageLinksDownloadAndDelete() {
    const QString day = QString::fromLatin1(DayKey);
    QStringList index;
    QList<QByteArray> waves;
    for (int n = 1; n <= 3; ++n) {
        // The "#", the "&" and the blanks all have a meaning of their own in an address, so the
        // download works only if the page encodes them in its link.
        const common::CallRecord record = call(u"Caller #%1 & co"_s.arg(n), u"555000%1"_s.arg(n), u"2"_s);
        QCOMPARE(addRecord(day, record), n);
        // The recordings are 1001, 2002 and 3003 bytes long. Their patterns begin alike, so it is
        // the length that shows which one was served.
        waves << pattern(1000 * n + n);
        QVERIFY(!writeWave(day, record, waves.last()).isEmpty());
        // Each new call goes in front, which makes the index run 3, 2, 1 as a list with the newest
        // call first.
        index.prepend(u"%1:"_s.arg(n) + day);
    }
    writeIndex(index);

    const Response page = get(m_port, "/calls");
    QCOMPARE(page.status, 200);
    static const QRegularExpression link(u"<a href=\"(/messages/[^\"]*)\">Message</a>"_s);
    QStringList links;
    for (const QRegularExpressionMatch& match : link.globalMatch(QString::fromUtf8(page.body)))
        links << match.captured(1);
    QCOMPARE(links.size(), 3);
    for (int row = 0; row < 3; ++row) {
        // The address was cut out of markup, where "&" is written as an entity. It is turned back,
        // as a browser would do before asking for it.
        const QByteArray target = QString(links.at(row)).replace(u"&amp;"_s, u"&"_s).toUtf8();
        const Response wave = get(m_port, target);
        QCOMPARE(wave.status, 200);
        // Rows run from the newest call and the recordings from the oldest: row 0 is call 3, which
        // is waves.at(2).
        QVERIFY2(wave.body == waves.at(2 - row), target.constData());
    }

    const QList<QByteArray> deletes = deleteLinks(page.body);
    QCOMPARE(deletes.size(), 3);
    const Response deleted = get(m_port, deletes.at(1));
    QCOMPARE(deleted.status, 200);
    QVERIFY(!deleted.body.contains(mdlHttp::HtmlEscape(englishText(996)).toUtf8()));
    QCOMPARE(readIndex(), QStringList({u"3:"_s + day, u"1:"_s + day}));
    QVERIFY(deleted.body.contains("Caller #3 &amp; co"));
    QVERIFY(!deleted.body.contains("Caller #2 &amp; co"));
    // The day's record file stays, so the call disappears from the list while its record is kept.
    QVERIFY(QFile::exists(common::folderPath(day) + u"Data"_s)); // only the index line goes

    // A call number that isn't a number is reported in the journal as an error. The client still
    // gets a page, and the index keeps its two lines.
    QCOMPARE(get(m_port, "/del?call=x").status, 200);
    QCOMPARE(readIndex().size(), 2);
    QCOMPARE(journal(u"_WWW.txt"_s).filter(u"errDataArrival:Type mismatch (13)"_s).size(), 1);
}

// What is done with the link of the second row between the moment the page is shown and the moment
// the link is used.
enum class Follow {
    FreshLink,
    AfterANewCall,
    NoToken,
    AnotherCallsToken,
    EarlierRunsToken,
    InAFileName,
    InAFolder
};

void tst_WebServer::deleteTakesOnlyTheCallItsLinkNames_data() {
    QTest::addColumn<Follow>("follow");
    QTest::addColumn<bool>("deletes");
    // The only row that deletes. All the others must leave the index exactly as it is.
    QTest::newRow("a fresh link") << Follow::FreshLink << true;
    QTest::newRow("the link after a new call moved the lines") << Follow::AfterANewCall << false;
    QTest::newRow("no token") << Follow::NoToken << false;
    QTest::newRow("another call's token") << Follow::AnotherCallsToken << false;
    QTest::newRow("a token of an earlier run") << Follow::EarlierRunsToken << false;
    QTest::newRow("in a file's name") << Follow::InAFileName << false;
    QTest::newRow("in a folder") << Follow::InAFolder << false;
}

void tst_WebServer::deleteTakesOnlyTheCallItsLinkNames() {
    QFETCH(Follow, follow);
    QFETCH(bool, deletes);
    const QString day = QString::fromLatin1(DayKey);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(addRecord(
                     day, call(u"Caller %1"_s.arg(n), u"555000%1"_s.arg(n), u"2"_s, u"9:0%1:00 PM"_s.arg(n))),
                 n);
    // Here record numbers and rows run in opposite directions, but the second row is call 2 either
    // way.
    writeIndex({u"3:"_s + day, u"2:"_s + day, u"1:"_s + day});
    const QList<QByteArray> links = deleteLinks(get(m_port, "/calls").body);
    QCOMPARE(links.size(), 3);
    // The link of the second row, "Caller 2".
    QByteArray target = links.at(1);
    // Everything from "&token=" on, so that it can be put behind another path unchanged.
    const QByteArray token = target.sliced(target.indexOf("&token="));
    switch (follow) {
    case Follow::FreshLink:
        break;
    case Follow::AfterANewCall:
        // The new call takes a line of the index, so "call=2" in the old link would now name
        // another call than the one the owner saw. The token belongs to the old line and no longer
        // fits.
        QCOMPARE(svc::mdlCalls::AddCallRecord(call(u"Caller 4"_s, u"5550004"_s, u"2"_s), day, false, 0), 4);
        break;
    case Follow::NoToken:
        target = "/del?call=2";
        break;
    case Follow::AnotherCallsToken:
        // The token is one this server gave out, but for the first row: it must be tied to the
        // call and not merely be known.
        target = "/del?call=2" + links.at(0).sliced(links.at(0).indexOf("&token="));
        break;
    case Follow::EarlierRunsToken: {
        // A second form over the same data stands for an earlier run. Its link for the same row
        // comes out different, so the tokens depend on the form that made them and not just on the
        // call.
        svc::frmHTTP earlier(*m_main);
        target = deleteLinks(earlier.LastCalls().toUtf8()).value(1);
        QVERIFY(!target.isEmpty() && target != links.at(1));
        break;
    }
    case Follow::InAFileName:
        // The text of a delete link is in the address, but the path is that of a picture. It must
        // not be taken for the delete route.
        target = "/logo.gif?del?call=2" + token;
        break;
    case Follow::InAFolder:
        target = "/img/del?call=2" + token;
        break;
    }
    // Read after the switch, because adding a call has already changed the index by then.
    const QStringList before = readIndex();

    const Response reply = get(m_port, target);
    QVERIFY(reply.complete);
    QStringList expected = before;
    if (deletes)
        expected.removeAt(1);
    QCOMPARE(readIndex(), expected);
    // In these two cases the address isn't the delete route, so the calls page is not expected as
    // the reply.
    if (follow != Follow::InAFileName && follow != Follow::InAFolder) {
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.contains("Calls\r\nList -"));
        // The owner is told when nothing was deleted.
        QCOMPARE(reply.body.contains(mdlHttp::HtmlEscape(englishText(996)).toUtf8()), !deletes);
    }
}

void tst_WebServer::postedOptionsAreStored() {
    // A different number from the form's 7, so that a form stored by mistake would show.
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"4"_s));
    const QByteArray form = "RunCallRecordWare=Off&RunAnsweringMachine=On&NumOfRings=7&GetMessages=No";
    const QByteArray token = formToken(get(m_port, "/options").body);
    QCOMPARE(token.size(), 32);

    // Only the form of this server's own page changes them: not one without its token, nor one of
    // an earlier run.
    svc::frmHTTP earlier(*m_main);
    const QByteArray earlierToken = formToken(earlier.OptionsPage().toUtf8());
    QVERIFY(!earlierToken.isEmpty() && earlierToken != token);
    const QByteArray notice = mdlHttp::HtmlEscape(englishText(997)).toUtf8();
    // The form would switch this to 1. Checking first that it isn't 1 makes sure that a stored
    // form can be told from a refused one.
    const QString answering =
        m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s);
    QVERIFY(answering != u"1"_s);
    // In turn: no token, an empty one, one from another form, one cut by a character, and the
    // right one on a line of its own before the fields. In the last case it isn't seen, because
    // only the last line of a request is read as the form.
    const QList<QByteArray> refusedForms{form, form + "&token=", form + "&token=" + earlierToken,
                                         form + "&token=" + token.chopped(1),
                                         "token=" + token + "\r\n" + form};
    // A refused form is answered with status 200 and the options page carrying the notice, text
    // 997. Two settings are checked each time, so a form stored halfway would be noticed.
    for (const QByteArray& refused : refusedForms) {
        const Response reply = post(m_port, "/options", refused);
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.body.contains(notice), refused.constData());
        QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s), u"4"_s);
        QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s),
                 answering);
    }

    const Response reply = post(m_port, "/options", form + "&token=" + token);
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.body.contains(notice));
    QCOMPARE(m_folder->settingValue(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s), u"0"_s);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s), u"1"_s);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s), u"7"_s);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s), u"0"_s);
    QVERIFY(reply.body.contains("name=\"NumOfRings\">"));
    // The page that answers the form already shows the new value, so it is built after the
    // settings were stored.
    QVERIFY(reply.body.contains("<option selected>7</option>"));

    // A GET only shows the page, even with the fields in its address.
    QCOMPARE(get(m_port, "/options?RunAnsweringMachine=Off").status, 404);
    QCOMPARE(get(m_port, "/options").status, 200);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s), u"1"_s);
}

void tst_WebServer::oversizedRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // One byte more than the 16 * 1024 = 16384 allowed for a body.
    QTest::newRow("body over 16 KiB")
        << "POST /options HTTP/1.0\r\nContent-Length: 16385\r\n\r\n"_ba + QByteArray(16385, 'a') << 413;
    QTest::newRow("head over 16 KiB") << "GET /calls HTTP/1.0\r\nX: "_ba + QByteArray(17000, 'x') + "\r\n\r\n"
                                      << 431;
    // A body sent in chunks announces no length, so it is refused for its form, however short it
    // is.
    QTest::newRow("chunked body")
        << "POST /options HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"_ba << 400;
}

void tst_WebServer::oversizedRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QCOMPARE(exchange(m_port, request).status, status);
    // The server has to go on serving new connections after a refusal.
    QCOMPARE(get(m_port, "/calls").status, 200);
    // One error line for the refused request and none for the ordinary one after it.
    QCOMPARE(journal(u"_WWW.txt"_s).filter(u"errDataArrival:"_s).size(), 1);
}

void tst_WebServer::requestTextIsJournalledOnOneLine() {
    QCOMPARE(exchange(m_port, "GET /x</textarea><script>alert(1)</script> HTTP/1.0\r\nHost: x\r\n"
                              "Authorization: Basic b3duZXI6c2VjcmV0\r\n\r\n")
                 .status,
             404);
    const QStringList lines = journal(u"_WWW.txt"_s);
    // The request holds several line breaks. Written out as they are, they would let a client
    // start lines of its own in the journal.
    QCOMPARE(lines.size(), 1);
    // Line breaks are written as backslash codes and the credential is left out after the scheme,
    // while the markup stays as it was sent.
    QVERIFY2(lines.at(0).endsWith(u" : GET /x</textarea><script>alert(1)</script> HTTP/1.0\\r\\nHost: x\\r\\n"
                                  u"Authorization: Basic \\r\\n\\r\\n"_s),
             qPrintable(lines.at(0)));

    // The day file the server wrote to, whichever day that was.
    const QByteArray name = e2e::journalFileNames(u"_WWW.txt"_s).value(0).toUtf8();
    const Response page = get(m_port, "/Journal?dt=" + name);
    QCOMPARE(page.status, 200);
    // The journal file keeps the text as it came; it is escaped when the page is built.
    QVERIFY(page.body.contains("GET /x&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt; HTTP/1.0"));
    QVERIFY(!page.body.contains("<script"));
    QVERIFY(!page.body.contains("b3duZXI6c2VjcmV0"));
}

void tst_WebServer::refusedRequestAddsLittleToTheJournal_data() {
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("letters") << "a"_ba;
    // Such a byte takes more than one character once it is escaped, so a limit on the request's
    // own length would not keep the journal line short.
    QTest::newRow("control bytes, written escaped") << "\x01"_ba;
    QTest::newRow("backslashes, written escaped") << "\\"_ba;
    QTest::newRow("accented letters") << "\xc3\xa9"_ba;
    QTest::newRow("characters of three bytes") << "\xe2\x82\xac"_ba;
    QTest::newRow("characters of four bytes") << "\xf0\x9f\x93\x9e"_ba;
}

void tst_WebServer::refusedRequestAddsLittleToTheJournal() {
    QFETCH(QByteArray, unit);
    m_main->RCWWWProtect = 1;
    m_main->RCWWWUserName = u"owner"_s;
    m_main->RCWWWPass = u"secret"_s;
    QByteArray request = "GET /calls HTTP/1.0\r\nX-Filler: ";
    // Fills the request up to the limit without passing it, leaving 4 bytes for the line breaks
    // that end it. It is then refused for its missing credential and not for its size.
    while (request.size() + unit.size() + 4 <= 16 * 1024)
        request += unit;
    request += "\r\n\r\n";
    // The longest unit has four bytes, so fewer than four can be left unused.
    QVERIFY(request.size() > 16 * 1024 - 4);
    QCOMPARE(exchange(m_port, request).status, 401);

    // Measured as UTF-8 bytes, as in the file, and not as characters, of which one may take up to
    // four bytes.
    const QByteArray journal = m_folder->journalText(u"_WWW.txt"_s).toUtf8();
    QVERIFY2(journal.size() <= 2048, qPrintable(QString::number(journal.size())));
    QVERIFY(journal.contains(" : GET /calls HTTP/1.0\\r\\nX-Filler: "));
    // The end mark tells a reader that the line was shortened, and the line break after it must
    // not be lost in the cut.
    QVERIFY(journal.endsWith(" [cut]\r\n"));
}

void tst_WebServer::listenFailures_data() {
    // An int, because 65536 doesn't fit a port number and would arrive as 0. A negative value asks
    // the test to occupy a port itself.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("wwwLine");
    QTest::addColumn<QString>("sysLine");
    // %1: the port another program holds.
    QTest::newRow("taken")
        << -1 << u"Can't opening WWW,The port %1 cannot be opened: The bound address is already in use (8)"_s
        << u"OpenWeb->Can't opening WWW - The port %1 cannot be opened: The bound address is already in use(8)"_s;
    QTest::newRow("zero") << 0 << u"Can't opening WWW,The port 0 is not a port from 1 to 65535 (0)"_s
                          << u"OpenWeb->Can't opening WWW - The port 0 is not a port from 1 to 65535(0)"_s;
    QTest::newRow("too large")
        << 65536 << u"Can't opening WWW,The port 65536 is not a port from 1 to 65535 (0)"_s
        << u"OpenWeb->Can't opening WWW - The port 65536 is not a port from 1 to 65535(0)"_s;
}

void tst_WebServer::listenFailures() {
    QFETCH(int, port);
    QFETCH(QString, wwwLine);
    QFETCH(QString, sysLine);
    QTcpServer holder;
    if (port < 0) {
        // Port 0 lets the system choose one. The holder then keeps it for the whole test, so the
        // server's attempt to listen there must fail.
        QVERIFY(holder.listen(QHostAddress::Any, 0));
        port = holder.serverPort();
        wwwLine = wwwLine.arg(port);
        sysLine = sysLine.arg(port);
    }
    m_main->RCWWWPort = port;
    m_main->RCWWWAllow = 1;
    // A second form beside the one from init(), which keeps listening on its own port and isn't
    // touched by the new settings.
    svc::frmHTTP web(*m_main);
    web.Load();
    QVERIFY(!web.isListening());
    // A failed start withdraws the permission on the main form, so that the setting agrees with
    // what is really running.
    QCOMPARE(m_main->RCWWWAllow, 0);
    QCOMPARE(journal(u"_WWW.txt"_s).size(), 1);
    QVERIFY2(journal(u"_WWW.txt"_s).at(0).endsWith(u" : "_s + wwwLine),
             qPrintable(journal(u"_WWW.txt"_s).at(0)));
    QCOMPARE(journal(u"_Sys.txt"_s).size(), 1);
    QVERIFY2(journal(u"_Sys.txt"_s).at(0).endsWith(u" : "_s + sysLine),
             qPrintable(journal(u"_Sys.txt"_s).at(0)));
}

void tst_WebServer::newConnectionTakesTheOldestIdleSocket() {
    // Far longer than any wait in this test, so a connection that ends here was ended to make room
    // and not by the time-out.
    m_web->setTimeOut(std::chrono::minutes(5));
    // Outlives the sockets, which may still report their end as they go.
    std::vector<bool> closed(svc::frmHTTP::SocketCount, false);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int n = 0; n < svc::frmHTTP::SocketCount; ++n) {
        idle.push_back(std::make_unique<QTcpSocket>());
        // n is copied because it changes with each round, whereas the list is shared by all the
        // handlers.
        connect(idle.back().get(), &QTcpSocket::disconnected, this, [&closed, n] { closed[n] = true; });
        idle.back()->connectToHost(QHostAddress::LocalHost, m_port);
        // The first is held before the others come, so it is the oldest.
        if (n == 0)
            QVERIFY(waitFor([&] { return m_web->heldSockets() == 1; }, Deadline));
    }
    QVERIFY(waitFor([&] { return m_web->heldSockets() == svc::frmHTTP::SocketCount; }, Deadline));

    // Every socket held by a connection that sent nothing: the next client is served at once, in the
    // place of the oldest.
    const Response reply = get(m_port, "/options");
    QVERIFY(reply.complete);
    QVERIFY(reply.body.contains("name=\"NumOfRings\""));
    // The first connection is the one known to be the oldest, as the others came only once it was
    // held.
    QVERIFY(waitFor([&] { return closed[0]; }, Deadline));
    // Exactly one place is taken. Closing more than needed would cut off clients that may still
    // send their request.
    QCOMPARE(std::count(closed.begin(), closed.end(), true), 1);

    // The others are still held, and still answered.
    QByteArray heldReply;
    // This handler gathers the reply in pieces as it arrives, and the wait below ends when the
    // closing tag is there.
    connect(idle[1].get(), &QTcpSocket::readyRead, this, [&] { heldReply += idle[1]->readAll(); });
    idle[1]->write("GET /calls HTTP/1.0\r\n\r\n");
    QVERIFY(waitFor([&] { return heldReply.contains("</html>"); }, Deadline));
    QVERIFY(heldReply.startsWith("HTTP/1.0 200 OK\r\n"));
}

void tst_WebServer::manyIdleConnectionsDoNotStarveANewClient() {
    constexpr int Idle = 2000;
    rlimit files{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
    // Client and server share one process. The test's own ends take 2000 descriptors, the server's
    // ends up to SocketCount more, and 256 are left for files and libraries.
    const rlim_t needed = Idle + svc::frmHTTP::SocketCount + 256;
    if (files.rlim_cur < needed) {
        // A process may raise its limit by itself only as far as the hard limit. If that is too
        // low, the check below ends the test with a clear message.
        files.rlim_cur = std::min(needed, files.rlim_max);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    QVERIFY2(files.rlim_cur >= needed, "too few files may be open for this test");

    std::vector<int> sockets;
    // Closes the sockets however the test ends: a failed QVERIFY returns from the middle of the
    // function.
    const auto closeAll = qScopeGuard([&sockets] {
        for (const int fd : sockets)
            ::close(fd);
    });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int n = 0; n < Idle; ++n) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        sockets.push_back(fd);
        // A non-blocking connect usually reports that it is under way. That is no failure here, as
        // the system completes it by itself.
        QVERIFY(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                errno == EINPROGRESS);
    }
    QVERIFY(waitFor([&] { return m_web->heldSockets() == svc::frmHTTP::SocketCount; }, Deadline));

    // However many connections hold on sending nothing, a new client's page comes within the time-out
    // and two seconds; indeed long before any of them times out, which would serve it too.
    const std::chrono::milliseconds timeOut = std::chrono::minutes(1);
    m_web->setTimeOut(timeOut);
    // Half the time-out, so 30 seconds. A reply within that time can't be owed to an idle
    // connection running out.
    const auto bound = timeOut / 2;
    QElapsedTimer waited;
    waited.start();
    const Response reply = exchange(m_port, "GET /calls HTTP/1.0\r\n\r\n", int(bound.count()));
    QVERIFY2(reply.complete && waited.elapsed() <= bound.count(),
             qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(reply.status, 200);
}

void tst_WebServer::idleClientsAreTimedOut() {
    // Long enough to hold them all, however loaded the machine; shortened once they are held.
    m_web->setTimeOut(std::chrono::minutes(5));
    int closed = 0; // outlives the sockets
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int n = 0; n < svc::frmHTTP::SocketCount; ++n) {
        auto socket = std::make_unique<QTcpSocket>();
        connect(socket.get(), &QTcpSocket::disconnected, this, [&closed] { ++closed; });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        idle.push_back(std::move(socket));
    }
    QVERIFY(waitFor([&] { return m_web->heldSockets() == svc::frmHTTP::SocketCount; }, Deadline));
    // Nothing, the start of a request, and something that is no request this server answers.
    for (int n = 0; n < svc::frmHTTP::SocketCount; n += 3) {
        // Connections are taken in threes: one gets half a request, the next a complete one that
        // isn't answered, and the third nothing at all.
        idle.at(n)->write("GET /calls HTT");
        // SocketCount needn't be a multiple of three, so the last group may have no second member.
        if (n + 1 < svc::frmHTTP::SocketCount)
            idle.at(n + 1)->write("HEAD / HTTP/1.0\r\n\r\n");
    }
    // Applies to the connections already held, too. With the five minutes they began with, they
    // could not all end within the deadline below.
    m_web->setTimeOut(std::chrono::seconds(1));
    // All places are taken when this client comes, and it must be answered nonetheless.
    const Response reply = get(m_port, "/calls");
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 200);
    // Counts the ends seen on the clients' side, so the server has really closed them and not just
    // stopped counting them. Neither half a request nor an unanswered one keeps a connection
    // alive.
    QVERIFY(waitFor([&] { return closed == svc::frmHTTP::SocketCount; }, Deadline));
    QCOMPARE(m_web->heldSockets(), 0);
}

void tst_WebServer::clientsGoneBeforeARequestFreeTheirSockets_data() {
    QTest::addColumn<bool>("reset");
    QTest::newRow("closed") << false;
    QTest::newRow("reset") << true;
}

// A connection that ends before it sends anything, as a port scanner's does, whether the server is
// still busy with the one before or takes it up at once: its socket is free again at once, not after
// the time-out.
void tst_WebServer::clientsGoneBeforeARequestFreeTheirSockets() {
    QFETCH(bool, reset);
    // The time-out can't free anything within this test, so sockets that become free were released
    // because their clients had gone.
    m_web->setTimeOut(std::chrono::minutes(5));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int n = 0; n < 20; ++n) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        // The system completes the connection before the server has taken it up, so the client can
        // be gone again before the server ever sees it.
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (reset) {
            // Lingering for zero seconds makes close() reset the connection instead of ending it
            // in the usual way. The server then meets an error where it would otherwise meet an
            // orderly end.
            const linger abortive{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        ::close(fd);
    }
    const Response reply = get(m_port, "/calls");
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 200);
    // The ordinary client above was served and has left as well, so nobody may be held any more.
    QVERIFY(waitFor([&] { return m_web->heldSockets() == 0; }, Deadline));
}

void tst_WebServer::slowReaderDoesNotStopOthers_data() {
    QTest::addColumn<bool>("page");
    // Either is more than the system takes in at once: the rest waits in the server.
    QTest::newRow("message download") << false;
    QTest::newRow("calls page of 10000 rows") << true;
}

void tst_WebServer::slowReaderDoesNotStopOthers() {
    QFETCH(bool, page);
    // Eight MiB, written for both rows, though only the download row sends them.
    const QByteArray bytes = pattern(8 * 1024 * 1024);
    const QString day = QString::fromLatin1(DayKey);
    const common::CallRecord record = call(u"Ann"_s, u"5551234"_s, u"3"_s);
    QVERIFY(addRecord(day, record) > 0);
    QVERIFY(!writeWave(day, record, bytes).isEmpty());
    // The page row lists one record 10000 times, which makes a long page out of little data. The
    // download row needs just one line.
    writeIndex(QStringList(page ? 10000 : 1, u"1:"_s + day));
    // Raises the cap, as only 30 of the lines would be read without it.
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, u"10000"_s));

    // A client with a small window that reads nothing for now.
    const int slow = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(slow >= 0);
    // Has to be set before connecting, since the size of the window is settled while the
    // connection is made.
    const int window = 4096;
    ::setsockopt(slow, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(slow, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QByteArray request =
        page
            ? "GET /calls HTTP/1.0\r\n\r\n"_ba
            : "GET /messages/Data/Log/2026/12/16/Ann_5551234_12-16-2026_9-05-07%20PM.wav HTTP/1.0\r\n\r\n"_ba;
    QCOMPARE(::send(slow, request.constData(), size_t(request.size()), 0), ssize_t(request.size()));
    QVERIFY(waitFor([&] { return m_web->heldSockets() == 1; }, Deadline));

    const Response other = get(m_port, "/calls");
    QCOMPARE(other.status, 200);
    // The second client is answered in full while the first has read nothing yet.
    QVERIFY(other.body.contains("Record In"));
    QCOMPARE(m_web->heldSockets(), 1); // the slow reply is still going

    ::fcntl(slow, F_SETFL, O_NONBLOCK);
    // From here the slow client starts to read, and the socket no longer blocks.
    QByteArray received;
    bool ended = false;
    // Each try takes what has arrived and returns when recv() reports that nothing more is there,
    // so the server gets its turn to send on between the tries.
    QVERIFY(waitFor(
        [&] {
            char buffer[65536];
            for (ssize_t n; (n = ::recv(slow, buffer, sizeof buffer, 0)) >= 0;) {
                // Zero bytes mean that the server has closed the connection, which is how the end
                // of the reply is recognised here.
                if (n == 0) {
                    ended = true;
                    break;
                }
                received.append(buffer, n);
            }
            return ended;
        },
        60000));
    ::close(slow);
    // The body begins after the blank line that ends the head, four characters further on.
    QByteArray body = received.sliced(received.indexOf("\r\n\r\n") + 4);
    if (page) {
        // The same page as the other client's, but for the time it was made.
        QCOMPARE(body.count("/del?call="), 10000);
        // Rows, order and delete tokens have to be the same for both clients, although one page
        // was sent in many small parts.
        QCOMPARE(withoutTime(QString::fromUtf8(body)), withoutTime(QString::fromUtf8(other.body)));
    } else {
        // Nothing may be lost, repeated or moved while the reply waited for the client.
        QCOMPARE(body.size(), bytes.size());
        QVERIFY(body == bytes);
    }
}

// The server and most of the clients live on Qt's event loop, so an application object is needed,
// but no display.
QTEST_GUILESS_MAIN(tst_WebServer)
#include "tst_WebServer.moc"
