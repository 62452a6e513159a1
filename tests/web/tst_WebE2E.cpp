/*
 * Runs the line service as a process of its own and checks its web pages from outside, with curl,
 * plain sockets and headless Chromium. Before each test init() makes a fresh program folder with
 * settings, three calls, two recordings and a contact; cleanup() stops the service and drops the
 * folder. A test first writes the settings it needs, then starts the service, then asks for pages,
 * and compares the replies with the index, settings and journals on disk. Settings and files are
 * thus the second way, besides HTTP, in which test and service meet.
 */
#include <cstdio>
#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "CallFixture.h"
#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "ContactBook.h"
#include "DunlivoProcess.h"
#include "HeadlessChromium.h"
#include "Journal.h"
#include "ProgramFolder.h"
#include "ProgramLogs.h"
#include "WebClient.h"

using namespace Qt::StringLiterals;
using namespace webtest;

namespace {

// In milliseconds; the default limit for programs run and for waiting until the server answers.
constexpr int Deadline = 30000;
const QString WebKey = u"RemoteAccess\\TabInternetAccess"_s;

// The defaults describe a run that failed, and finished tells whether the program ended by itself
// in time.
struct Run {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
};

// A program with an argument list, its standard output kept.
Run run(const QString& program, const QStringList& arguments, int deadlineMs = Deadline) {
    Run result;
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started and one that outlives the deadline both leave finished
    // false.
    result.finished = process.waitForStarted() && process.waitForFinished(deadlineMs);
    if (!result.finished)
        process.kill();
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    return result;
}

// A file that cannot be opened reads as empty, just like an empty one, so a caller that compares
// contents must also know that they are not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The line service's web server as a browser and curl reach it.
class tst_WebE2E final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, so no test sees the
    // calls or settings another has changed.
    void init();
    void cleanup();
    void callsPageDeleteAndDownloadWithCurl();
    void capChangedByAnotherProgramIsSeenByTheNextPage();
    void restoredSettingsAreSeenByTheNextPage();
    void protectionWithCurl();
    void optionsFormWithCurl();
    void journalPage();
    void logoFromTheProgramFolder();
    void portTakenThenOpenWebTriesAgain();
    void calls_pageRendersInChromium();
    void optionsFormSubmittedInChromium();

private:
    bool startService();
    bool serving(int deadlineMs = Deadline);
    // The path must start with a slash and be percent-encoded already. It is put in last, so that
    // no later arg() reads a %20 in it as a place marker.
    QString url(const QString& path) const { return u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path); }

    // Declared before the service, so that it is destroyed after it: the service works in this
    // folder.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<e2e::DunlivoProcess> m_service;
    quint16 m_port = 0;
    // The bytes of Ann's recording, kept to compare with what a download brings.
    QByteArray m_wave;
};

void tst_WebE2E::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_port = freePort();
    // These settings are written before any service is started, so it finds web access allowed and
    // its port set when it loads.
    QVERIFY(m_folder->setting(WebKey, u"chkAllowWWWRemoteAccess"_s, u"1"_s));
    QVERIFY(m_folder->setting(WebKey, u"txtWWWPort"_s, QString::number(m_port)));
    // Turns on the web journal, whose _WWW.txt files several tests read.
    QVERIFY(m_folder->setting(u"Properties\\TabLog"_s, u"chkLogWWW"_s, u"1"_s));

    // Three calls, newest first, and an index line whose record is gone.
    const QString day = QString::fromLatin1(DayKey);
    const common::CallRecord ann = call(u"Ann"_s, u"5551234"_s, u"2"_s, u"9:05:07 PM"_s);
    const common::CallRecord bob =
        call(u"<script>alert(1)</script>"_s, u"5550000"_s, u"0"_s, u"9:10:00 PM"_s);
    const common::CallRecord cid = call(u"Cid"_s, u"5559999"_s, u"3"_s, u"9:20:00 PM"_s);
    // The numbers returned are the record numbers that the index lines below refer to, so the
    // order of these three calls matters.
    QCOMPARE(addRecord(day, ann), 1);
    QCOMPARE(addRecord(day, bob), 2);
    QCOMPARE(addRecord(day, cid), 3);
    // 70020 bytes in all, with a zero byte and a 0xff near the end. The explicit length 4 is
    // needed because the last piece starts with a zero byte and would otherwise count as empty.
    m_wave = QByteArray("RIFF....WAVEfmt ") + QByteArray(70000, '\x5a') + QByteArray("\0\x01\x02\xff", 4);
    // Ann and Cid get a recording and Bob none, so the page has calls of both kinds to show.
    QVERIFY(!writeWave(day, ann, m_wave).isEmpty());
    QVERIFY(!writeWave(day, cid, "short").isEmpty());
    // Record 9 was never added. Its line stands between good ones, so dropping it must leave its
    // neighbours and their order alone.
    writeIndex({u"3:"_s + day, u"2:"_s + day, u"9:"_s + day, u"1:"_s + day});
    // Has the name and number of Ann's call, so the calls page can show "Ann Smith" for it.
    common::ContactRecord contact;
    contact.ContactName = u"Ann Smith"_s;
    contact.CallerName = u"Ann"_s;
    contact.CallerNumber = u"5551234"_s;
    QCOMPARE(common::ContactBook::AppendContact(contact), 1);
}

void tst_WebE2E::cleanup() {
    // There is no service if init() failed or if the test has already stopped and reset its own.
    if (m_service)
        QVERIFY(m_service->stop());
    m_service.reset();
    m_folder.reset();
}

// Returns once the service is loaded and its web server answers; a step that fails skips the rest.
// Settings the service should start with have to be written before this call.
bool tst_WebE2E::startService() {
    m_service = std::make_unique<e2e::DunlivoProcess>();
    return m_service->start() && m_service->waitLoaded() && serving();
}

bool tst_WebE2E::serving(int deadlineMs) {
    // Waits for a 200, so this does not suit a test that expects a refusal or a port that is
    // taken; those start the service themselves.
    return waitFor([this] { return get(m_port, "/options").status == 200; }, deadlineMs);
}

void tst_WebE2E::callsPageDeleteAndDownloadWithCurl() {
    QVERIFY(startService());
    const QString day = QString::fromLatin1(DayKey);
    // The bare root and both spellings of the path must give the same page.
    for (const QString& path : {u"/"_s, u"/calls"_s, u"/Calls"_s}) {
        // With --fail curl ends with an error code on an HTTP error status, so exit code 0 also
        // vouches for the reply's status.
        const Run page = run(u"curl"_s, {u"-sS"_s, u"--fail"_s, url(path)});
        QVERIFY2(page.finished && page.exitCode == 0, qPrintable(path));
        // Each call has one delete link, so counting the links counts the rows. The index line for
        // record 9 must give none.
        QCOMPARE(page.out.count("/del?call="), 3);
        // In the file name the colons of the time are hyphens, and in the link its blank is %20:
        // "9:20:00 PM" becomes "9-20-00%20PM".
        QVERIFY(
            page.out.contains("<td bgcolor=\"#ffffff\" height=\"25\" align=\"center\"><font face=\"Arial\" "
                              "size=\"2\"><a href=\"/messages/Data/Log/2026/12/16/"
                              "Cid_5559999_12-16-2026_9-20-00%20PM.wav\">Record In</a>"));
        QVERIFY(page.out.contains(">12/16/2026-9:05:07 PM<"));
        QVERIFY(page.out.contains(">Ann Smith<"));
        QVERIFY(page.out.contains(">&lt;script&gt;alert(1)&lt;/script&gt;<"));
        // The caller's name is the one source of a script tag here, and it has to arrive as text.
        QVERIFY(!page.out.contains("<script"));
    }
    // The dead line went with the first page.
    QCOMPARE(readIndex(), QStringList({u"3:"_s + day, u"2:"_s + day, u"1:"_s + day}));

    const QString downloaded = m_folder->path(u"downloaded.wav"_s);
    const Run download =
        run(u"curl"_s, {u"-sS"_s, u"--fail"_s, u"-o"_s, downloaded,
                        url(u"/messages/Data/Log/2026/12/16/Ann_5551234_12-16-2026_9-05-07%20PM.wav"_s)});
    QVERIFY(download.finished && download.exitCode == 0);
    QVERIFY(readAll(downloaded) == m_wave);

    // The second row's link, as the page gives it.
    const QList<QByteArray> links = deleteLinks(run(u"curl"_s, {u"-sS"_s, url(u"/calls"_s)}).out);
    // Checked before links.at(1) is used, which needs at least two entries.
    QCOMPARE(links.size(), 3);
    // The second row is record 2, the call with markup for a name. The link is taken from the page
    // and not built here, so whatever the page puts into it goes along.
    const Run deleted = run(u"curl"_s, {u"-sS"_s, u"--fail"_s, url(QString::fromUtf8(links.at(1)))});
    QVERIFY(deleted.finished && deleted.exitCode == 0);
    QCOMPARE(readIndex(), QStringList({u"3:"_s + day, u"1:"_s + day}));
    // curl is not told to follow redirects, so the page with the two remaining calls must be the
    // direct answer to the deletion.
    QCOMPARE(deleted.out.count("/del?call="), 2);
    QVERIFY(!deleted.out.contains("alert(1)"));
}

void tst_WebE2E::capChangedByAnotherProgramIsSeenByTheNextPage() {
    QVERIFY(startService());
    // Fetches the calls page anew each time and counts its rows by their delete links.
    const auto rows = [this] { return get(m_port, "/calls").body.count("/del?call="); };
    // Uses a separate program, so the service can learn of the change only from the stored
    // settings.
    const auto setCap = [](const QString& cap) {
        return run(QStringLiteral(VELLUMOR_PROGRAM_DIR "/regtool"),
                   {u"add"_s, u"HKLM\\SOFTWARE\\Brivane\\Vellumor 1.1\\Properties\\TabGeneral"_s,
                    u"txtlNumOfItemsInLast"_s, cap})
                   .exitCode == 0;
    };
    QCOMPARE(rows(), 3);
    // Each page after a change shows it, however many pages were served meanwhile: the server keeps the
    // cap it read only while the settings stay as they were.
    for (const auto& [cap, shown] : {std::pair{u"1"_s, 1}, std::pair{u"2"_s, 2}, std::pair{u"100"_s, 3}}) {
        // A cap of 1 shows one row and 2 shows two, while 100 still shows three because there are
        // no more calls.
        QVERIFY(setCap(cap));
        QCOMPARE(rows(), shown);
        // Asked again with nothing changed, the server may use the cap it kept, and the answer
        // must be the same.
        QCOMPARE(rows(), shown);
    }
}

void tst_WebE2E::restoredSettingsAreSeenByTheNextPage() {
    QVERIFY(startService());
    const auto rows = [this] { return get(m_port, "/calls").body.count("/del?call="); };
    const QString cap = u"txtlNumOfItemsInLast"_s;
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, cap, u"1"_s));
    // Makes the server read the cap of 1 before the database is replaced, so a value kept too long
    // would show up below.
    QCOMPARE(rows(), 1);

    // The settings as a backup kept them, made as a database of their own and put in place of the one
    // in use, as a restore while the line service runs does.
    const QString restored = m_folder->path(u"Registry.restored"_s);
    // Sends the writes that follow to a new database. The running service keeps the environment it
    // was started with and so stays on the old one.
    qputenv("VELLUMOR_REGISTRY", QFile::encodeName(restored));
    // The result is kept and checked only after the variable is unset: a QVERIFY failing here
    // would return at once and leave later tests pointed at this file.
    const bool made = m_folder->setting(WebKey, u"chkAllowWWWRemoteAccess"_s, u"1"_s) &&
                      m_folder->setting(WebKey, u"txtWWWPort"_s, QString::number(m_port)) &&
                      m_folder->setting(u"Properties\\TabGeneral"_s, cap, u"2"_s);
    qunsetenv("VELLUMOR_REGISTRY");
    QVERIFY(made);
    // Still 1, the value in the database in use: the cap of 2 went to the copy alone.
    QCOMPARE(m_folder->settingValue(u"Properties\\TabGeneral"_s, cap), u"1"_s); // the copy is closed
    // With no write-ahead log beside it, the copy has all its data in the one file, so renaming
    // that file moves everything.
    QVERIFY(!QFile::exists(restored + u"-wal"_s));
    // The log beside the database in use shows that it is still open when it is replaced.
    QVERIFY(QFile::exists(m_folder->path(u"Registry.db-wal"_s)));
    // The system's rename() puts the new file in place of an existing one in a single step, which
    // QFile::rename refuses to do.
    QCOMPARE(::rename(QFile::encodeName(restored).constData(),
                      QFile::encodeName(m_folder->path(u"Registry.db"_s)).constData()),
             0);
    // Nothing was written to the old database, so the server has to notice that another file now
    // stands in its place.
    QCOMPARE(rows(), 2);
    QCOMPARE(rows(), 2);
}

void tst_WebE2E::protectionWithCurl() {
    QVERIFY(m_folder->setting(WebKey, u"chkWWWProtect"_s, u"1"_s));
    QVERIFY(m_folder->setting(WebKey, u"txtWWWUserName"_s, u"owner"_s));
    QVERIFY(m_folder->setProtected(WebKey, u"txtWWWPass"_s, u"Tr0ub4dor&3"_s));
    // startService() would wait for a 200, so this test starts the service itself and waits for
    // the 401 that a request without a password gets.
    m_service = std::make_unique<e2e::DunlivoProcess>();
    QVERIFY(m_service->start() && m_service->waitLoaded());
    QVERIFY(waitFor([this] { return get(m_port, "/calls").status == 401; }, Deadline));

    // Throws the body away and prints just the status code. A curl that did not finish gives a
    // text that equals no code, so the comparison fails with a readable reason.
    const auto status = [this](const QStringList& extra) {
        const Run result =
            run(u"curl"_s, QStringList{u"-s"_s, u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{http_code}"_s} + extra +
                               QStringList{url(u"/calls"_s)});
        return result.finished ? result.out : QByteArray("curl did not finish");
    };
    // No credentials, a wrong password, the right one with a letter added and a user name in other
    // case are all refused; only the exact pair gets in.
    QCOMPARE(status({}), "401"_ba);
    QCOMPARE(status({u"-u"_s, u"owner:wrong"_s}), "401"_ba);
    QCOMPARE(status({u"-u"_s, u"owner:Tr0ub4dor&3x"_s}), "401"_ba);
    QCOMPARE(status({u"-u"_s, u"Owner:Tr0ub4dor&3"_s}), "401"_ba);
    QCOMPARE(status({u"-u"_s, u"owner:Tr0ub4dor&3"_s}), "200"_ba);

    const Run refused = run(u"curl"_s, {u"-s"_s, u"-i"_s, url(u"/calls"_s)});
    QVERIFY(refused.out.startsWith("HTTP/1.0 401 "));
    QVERIFY(refused.out.contains("WWW-Authenticate: Basic realm=\"Vellumor\"\r\n"));

    // Stopped before the journals are read, so that nothing more is written to them, and reset so
    // that cleanup() has nothing left to stop.
    QVERIFY(m_service->stop());
    m_service.reset();
    const QString journals = m_folder->journalText(u"_WWW.txt"_s) + m_folder->journalText();
    // The journal shows line ends as written-out escapes, so this looks for backslashes and
    // letters. The scheme stays and the value after it is gone.
    QVERIFY(journals.contains(u"Authorization: Basic \\r\\n"_s));
    // Looks for the password both as typed and as sent. Twelve base64 characters stand for the
    // first nine bytes, so the search depends neither on padding nor on how the password ends.
    for (const QString& secret :
         {u"Tr0ub4dor"_s, QString::fromLatin1("owner:Tr0ub4dor&3"_ba.toBase64().left(12))})
        QVERIFY2(!journals.contains(secret), qPrintable(secret));
}

void tst_WebE2E::optionsFormWithCurl() {
    // The four settings behind the form's four fields; the post below changes each of them, so a
    // field that was not saved cannot go unnoticed.
    QVERIFY(m_folder->setting(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"0"_s));
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"4"_s));
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s));
    QVERIFY(startService());

    const Run shown = run(u"curl"_s, {u"-sS"_s, url(u"/Options"_s)});
    for (const char* marked :
         {"name=\"RunCallRecordWare\"><option selected>On</option>",
          "name=\"RunAnsweringMachine\"><option>On</option><option selected>Off</option>",
          "<option selected>4</option>", "name=\"GetMessages\"><option selected>Yes</option>"})
        QVERIFY2(shown.out.contains(marked), marked);

    // With -d curl sends a POST. The token has to come from the page just fetched, as a browser
    // would send it back.
    const Run posted =
        run(u"curl"_s, {u"-sS"_s, u"-d"_s,
                        u"RunCallRecordWare=Off&RunAnsweringMachine=On&NumOfRings=7&GetMessages=No&token="_s +
                            QString::fromLatin1(formToken(shown.out)),
                        url(u"/Options"_s)});
    // There is no --fail here, so exit code 0 says only that a reply came; the settings read next
    // show that the form was accepted.
    QVERIFY(posted.finished && posted.exitCode == 0);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s), u"0"_s);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s), u"1"_s);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s), u"7"_s);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s), u"0"_s);
    // The reply to the post is the form again, already with the new choices selected.
    for (const char* marked :
         {"name=\"RunCallRecordWare\"><option>On</option><option selected>Off</option>",
          "name=\"RunAnsweringMachine\"><option selected>On</option>", "<option selected>7</option>",
          "<option>Yes</option><option selected>No</option>"})
        QVERIFY2(posted.out.contains(marked), marked);
}

void tst_WebE2E::journalPage() {
    QVERIFY(QDir().mkpath(m_folder->path(u"Journal"_s)));
    // Two dated names and one without a date, made before the service starts, to test the order of
    // the list.
    for (const QString& name : {u"2-1-2006_Sys.txt"_s, u"2-3-2006_WWW.txt"_s, u"notes.txt"_s}) {
        QFile file(m_folder->path(u"Journal/"_s + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a line of " + name.toUtf8() + "\r\n");
    }
    QVERIFY(startService());
    // Goes over a plain socket with its markup unencoded, so that it reaches the journal as it is.
    // Shown unescaped on the journal page, it would close the text area and run.
    QCOMPARE(exchange(m_port, "GET /x</textarea><script>alert(1)</script> HTTP/1.0\r\n\r\n").status, 404);

    // The day files the line service wrote to, whichever day that was: the newest of their kind.
    const QStringList webDays = e2e::journalFileNames(u"_WWW.txt"_s);
    const QStringList sysDays = e2e::journalFileNames();
    QVERIFY(!webDays.isEmpty() && !sysDays.isEmpty());
    // Taken from the files themselves and not from the clock, so a change of day during the test
    // does no harm.
    const QString today = webDays.last();
    const Run page = run(u"curl"_s, {u"-sS"_s, url(u"/Journal?dt="_s + today)});
    const QString text = QString::fromUtf8(page.out);
    // Newest first, undated last.
    const qsizetype todaySys = text.indexOf(u">"_s + sysDays.last() + u"<"_s);
    const qsizetype feb3 = text.indexOf(u">2-3-2006_WWW.txt<"_s);
    const qsizetype feb1 = text.indexOf(u">2-1-2006_Sys.txt<"_s);
    const qsizetype notes = text.indexOf(u">notes.txt<"_s);
    // A name that is missing has the position -1, which breaks this chain, so the one check covers
    // presence and order.
    QVERIFY(todaySys > 0 && todaySys < feb3 && feb3 < feb1 && feb1 < notes);
    QVERIFY(text.contains(u"<option selected>"_s + today + u"</option>"_s));
    QVERIFY(text.contains(u"GET /x&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt; HTTP/1.0"_s));
    QVERIFY(!text.contains(u"<script"_s));

    // Paths that climb out of the journal folder, a pattern, and the name of the settings
    // database. None may be opened: the text area stays empty and no entry is selected.
    for (const QString& other :
         {u"..%2FRegistry.db"_s, u"..%2F..%2Fetc%2Fpasswd"_s, u"*.txt"_s, u"Registry.db"_s}) {
        const Run nothing = run(u"curl"_s, {u"-sS"_s, u"-g"_s, url(u"/Journal?dt="_s + other)});
        static const QRegularExpression area(u"<textarea[^>]*></textarea>"_s);
        QVERIFY2(area.match(QString::fromUtf8(nothing.out)).hasMatch(), qPrintable(other));
        QVERIFY(!nothing.out.contains("<option selected>"));
    }
}

void tst_WebE2E::logoFromTheProgramFolder() {
    QVERIFY(startService());
    const Run logo = run(u"curl"_s, {u"-sS"_s, u"--fail"_s, url(u"/img/logo.gif"_s)});
    QVERIFY(logo.finished && logo.exitCode == 0);
    QCOMPARE(logo.out, readAll(m_folder->path(u"WWW/logo.gif"_s)));
    // Needed besides the comparison, which would also hold if both the reply and the file read as
    // empty.
    QVERIFY(logo.out.startsWith("GIF8"));
}

void tst_WebE2E::portTakenThenOpenWebTriesAgain() {
    auto holder = std::make_unique<QTcpServer>();
    // Takes the port before the service starts, so its first attempt to open it must fail.
    QVERIFY(holder->listen(QHostAddress::Any, m_port));
    m_service = std::make_unique<e2e::DunlivoProcess>();
    // The service has to load all the same, with its web server closed.
    QVERIFY(m_service->start() && m_service->waitLoaded());
    QVERIFY(waitFor([this] { return m_folder->journalText().contains(u"OpenWeb->Can't opening WWW - "_s); },
                    Deadline));
    const QStringList web = m_folder->journalText(u"_WWW.txt"_s).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // One line means one attempt: the failure is noted once.
    QCOMPARE(web.size(), 1);
    // Named with its port, in both journals.
    const QString taken = u"The port %1 cannot be opened: The bound address is already in use"_s.arg(m_port);
    QVERIFY2(web.at(0).contains(u" : Can't opening WWW,"_s + taken + u" (8)"_s), qPrintable(web.at(0)));
    QVERIFY(m_folder->journalText().contains(u"OpenWeb->Can't opening WWW - "_s + taken + u"(8)"_s));

    // Once the port is free nothing answers on it, until "OPEN_WEB" tries again.
    holder.reset();
    // The port is free again, yet the service has not opened it by itself.
    QVERIFY(!get(m_port, "/options").complete);
    e2e::ChannelSender sender;
    // Asks the running service over its channel to open the web server again; no restart is
    // involved.
    QVERIFY(sender.send(ChannelProtocol::ProcessChannel, ChannelProtocol::OPEN_WEB.toString()));
    QVERIFY(serving());
    // The failed attempt must not have switched web access off in the settings.
    QCOMPARE(m_folder->settingValue(WebKey, u"chkAllowWWWRemoteAccess"_s), u"1"_s);
}

void tst_WebE2E::calls_pageRendersInChromium() {
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    // A missing browser fails the test and does not skip it, so the gap cannot go unseen.
    QVERIFY2(!chromium.isEmpty(), "chromium is not installed (scripts/install-deps installs it)");
    QVERIFY(startService());
    // An empty profile for this run, removed with the object, so nothing from an earlier run plays
    // a part.
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    // With --dump-dom Chromium loads the page and prints the document it made of it. Starting a
    // browser is slow, so the limit is three minutes.
    const Run dom =
        run(chromium,
            {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--disable-quic"_s, u"--no-first-run"_s,
             u"--disable-background-networking"_s, u"--disable-component-update"_s, u"--disable-sync"_s,
             u"--user-data-dir="_s + profile.path(), u"--dump-dom"_s, url(u"/calls"_s)},
            180000);
    QVERIFY2(dom.finished, "chromium did not finish");
    const QString text = QString::fromUtf8(dom.out);
    // The browser's own document: the calls table after its heading row, one row per call.
    const qsizetype heading = text.indexOf(u"Date-Time"_s);
    QVERIFY(heading > 0);
    // Starts inside the heading row, past its own row tag, and ends with the table, so the rows
    // counted next are those of calls.
    const QString table = text.mid(heading, text.indexOf(u"</table>"_s, heading) - heading);
    QCOMPARE(table.count(u"<tr"_s), 3);
    static const QRegularExpression deleteLink(u"/del\\?call=(\\d+)"_s);
    QStringList numbers;
    for (const QRegularExpressionMatch& match : deleteLink.globalMatch(table))
        numbers << match.captured(1);
    // The links count the rows from the top; record numbers would read 3, 2, 1, as the index is
    // kept newest first.
    QCOMPARE(numbers, QStringList({u"1"_s, u"2"_s, u"3"_s}));
    QVERIFY(text.contains(u"<tbody>"_s)); // inserted by the parser: this is a DOM, not the reply
    QVERIFY(text.contains(u"&lt;script&gt;alert(1)&lt;/script&gt;"_s));
    QVERIFY(text.contains(u">Ann Smith<"_s));
    QCOMPARE(text.count(u"<script"_s), 0);
}

void tst_WebE2E::optionsFormSubmittedInChromium() {
    // Both settings start out different from what is chosen in the browser, so finding the new
    // values proves that the post was saved.
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"4"_s));
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"0"_s));
    QVERIFY(startService());
    HeadlessChromium browser;
    QVERIFY2(browser.start(), qPrintable(browser.errorString()));
    QVERIFY2(browser.open(url(u"/Options"_s), 180000), qPrintable(browser.errorString()));

    // The owner chooses on the page and presses Update: the browser posts the form, token and all.
    const QJsonObject chosen = browser.evaluate(
        u"(() => { const form = document.forms[0];"
        u" form.RunAnsweringMachine.value = 'On'; form.NumOfRings.value = '7';"
        u" form.querySelector('input[type=submit]').click(); return form.token.value.length; })()"_s,
        Deadline);
    // The script returns the length of the form's token, which must be 32. A script that failed
    // gives no such value, and the whole answer is then printed.
    QVERIFY2(chosen.value(u"value"_s).toInt() == 32, QJsonDocument(chosen).toJson().constData());
    // The click only sets the post going, so the saved setting is polled until it changes.
    QVERIFY(waitFor(
        [this] {
            return m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s) == u"7"_s;
        },
        Deadline));
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(tst_WebE2E)
#include "tst_WebE2E.moc"
