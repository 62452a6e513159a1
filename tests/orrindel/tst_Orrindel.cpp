#include <csignal>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelControl.h"
#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "MailProgram.h"
#include "OrrindelProcess.h"
#include "ProgramFolder.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

// In milliseconds, and only an upper limit: the QTRY_ checks go on as soon as their condition
// holds.
constexpr int Deadline = 15000;
// The one answer to a request, whether the mail was sent, failed or was refused. It shows that the
// request is finished, not that a mail went out.
const QString Done = ChannelProtocol::DONE_SEND_MAIL.toString();
// Relative to the program folder. The tests put the root before it, except the "relative path"
// row, which sends it bare to have it refused.
const QString Message = u"Data/Log/2024/05/17/5-17-2024_10-22-31.wav"_s;

// The desktop program's receiving end of channel 112: what the mail program answers, and whether its
// connection closed, which comes after every text it carried.
class DesktopEnd {
public:
    // The handlers are connected before Connect(), so nothing that arrives once the channel is
    // open is missed. They hold this object's address, so it has to stay where it was made.
    DesktopEnd() : control(channels::ChannelControl::Role::Receiving, u"Vellumor"_s) {
        QObject::connect(&control, &channels::ChannelControl::Received, &control,
                         [this](const QString& text) { texts << text; });
        QObject::connect(&control, &channels::ChannelControl::Closed, &control, [this] { closed = true; });
        control.Connect(ChannelProtocol::MailHelperChannel);
    }

    channels::ChannelControl control;
    QStringList texts;
    // Goes to true once and is never set back, so one DesktopEnd serves one connection of the mail
    // program. init() makes a new one for each case.
    bool closed = false;
};

} // namespace

// The mail program as a process, driven on channel 112 as the desktop program drives it, with a
// stand-in for the system's sendmail that writes down each run and the mail parsed back.
class tst_Orrindel final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusedStart_data();
    void refusedStart();
    void secondInstanceEnds();
    void mailParsedBack_data();
    void mailParsedBack();
    void failedSendAnsweredOnce_data();
    void failedSendAnsweredOnce();
    void hangingSendmailEnded();
    void floodedErrorOutputIsNotKept();
    void refusedMail_data();
    void refusedMail();
    void unloadEnds();
    void closedChannelEnds();

private:
    // Starts Orrindel with the stand-in as its sendmail and waits until its channel takes texts.
    void startOrrindel(const QString& mode = u"ok"_s,
                       const QString& sendmail = QStringLiteral(SENDMAIL_STANDIN));
    // Ends Orrindel with "UNLOAD" and waits until its connection to the desktop end has closed: every
    // answer it gave is in by then.
    void stopOrrindel();
    // Run n (from 1) of the stand-in; empty when there is none.
    QJsonObject run(int n) const;
    // Qt Test calls the _data functions before init() has made the folder, so the rows write
    // "<root>" and the test puts the real folder in when it runs. Text without that mark, such as
    // "NOFILE", comes back unchanged.
    QString path(const QString& text) const { return QString(text).replace(u"<root>"_s, m_folder->root()); }

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_runs;
    std::unique_ptr<DesktopEnd> m_desktop;
    std::unique_ptr<OrrindelProcess> m_orrindel;
};

// Qt Test runs this before each test function and each of its data rows, so no case sees the
// files, answers or journal of another.
void tst_Orrindel::init() {
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_runs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runs->isValid());
    QVERIFY(QDir(m_folder->root()).mkpath(u"Data/Log/2024/05/17"_s));
    QVERIFY(writeTone(m_folder->path(Message), 0.5));
    QVERIFY(writeTone(m_folder->path(u"outside.wav"_s), 0.2));
    // A link inside the store to a wave file that exists outside it: the mail program has to
    // refuse it, although the path itself looks right.
    QVERIFY(QFile::link(m_folder->path(u"outside.wav"_s), m_folder->path(u"Data/Log/2024/05/17/link.wav"_s)));
    // QFile::link() does not need its target to exist. This link leads nowhere and stands for a
    // recording that is gone.
    QVERIFY(
        QFile::link(m_folder->path(u"nowhere.wav"_s), m_folder->path(u"Data/Log/2024/05/17/dangling.wav"_s)));
    QFile notes(m_folder->path(u"Data/Log/2024/05/17/notes.txt"_s));
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("notes") == 5);
    notes.close();
    // The desktop end listens before any test can start the mail program: the process object made
    // below is only started by the test itself.
    m_desktop = std::make_unique<DesktopEnd>();
    QVERIFY(m_desktop->control.isListening());
    m_orrindel = std::make_unique<OrrindelProcess>();
}

// The reverse of the order in init(): the process object goes first, while the channel and the
// folders it works with are still there. A pointer the test has already emptied is no trouble
// here.
void tst_Orrindel::cleanup() {
    m_orrindel.reset();
    m_desktop.reset();
    m_runs.reset();
    m_folder.reset();
}

void tst_Orrindel::startOrrindel(const QString& mode, const QString& sendmail) {
    QVERIFY(
        m_orrindel->start({u"-gc"_s}, {u"VELLUMOR_SENDMAIL="_s + sendmail,
                                       u"STANDIN_FOLDER="_s + m_runs->path(), u"STANDIN_MODE="_s + mode}));
    QVERIFY(m_orrindel->waitLoaded(Deadline));
}

// The end of the process does not mean that this side has handled all it wrote. The QTRY_ check
// keeps the event loop turning until Closed has been delivered, and only then is a count of the
// answers final.
void tst_Orrindel::stopOrrindel() {
    QVERIFY(m_orrindel->stop(Deadline));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->closed, Deadline);
}

// run(2) reads run-2.json. A missing file gives an empty object, which is how the tests show that
// sendmail was not started a second time.
QJsonObject tst_Orrindel::run(int n) const {
    QFile file(m_runs->filePath(u"run-%1.json"_s.arg(n)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void tst_Orrindel::refusedStart_data() {
    ChannelProgramProcess::addRefusedStartRows();
}

void tst_Orrindel::refusedStart() {
    QFETCH(QStringList, arguments);
    // Started as it should be, it would wait for mails for ever.
    QVERIFY(m_orrindel->endsUnstarted(arguments, Deadline));
}

// The mail at the end needs both checks: the answer alone would also come for a refused mail,
// while the run file shows that the first instance really handed it to sendmail.
void tst_Orrindel::secondInstanceEnds() {
    startOrrindel();
    OrrindelProcess second;
    QVERIFY(second.start());
    QVERIFY(second.waitEnded(Deadline));
    // It left before it tried the channel the first one holds.
    QVERIFY(!m_folder->journalText().contains(u"Cannot listen"_s));
    // The first one still takes the mails.
    QVERIFY(m_orrindel->sendMail({u"ann@example.org"_s, u"Hello"_s, u"Hi\r\n"_s, u"NOFILE"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->texts, QStringList{Done}, Deadline);
    QVERIFY(!run(1).isEmpty());
}

void tst_Orrindel::mailParsedBack_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("arriving"); // the body as the reader gets it
    const QString details = u"Call Details-\r\nCaller Name : Ann\r\nContact : \r\n"_s;
    QTest::newRow("no attachment") << u"ann@example.org"_s << u"Voice Message from Ann - 5551234"_s << details
                                   << u"NOFILE"_s << details;
    // Beyond ASCII and long enough for several encoded words; a line of one dot and a line that
    // begins with "From " reach the reader as they stand.
    const QString greetings = u"Grüße\r\n.\r\nFrom the line\r\n\r\nEnde"_s;
    QTest::newRow("wave attached")
        << u"ann@example.org"_s
        << u"Nachricht von Jürgen Groß – 5551234, am Mittwoch angerufen ☎ bitte zurückrufen"_s << greetings
        << u"<root>/"_s + Message << greetings;
    // The owner deleted the call before its mail's turn came: the notice goes all the same, and says so.
    QTest::newRow("recording gone")
        << u"ann@example.org"_s << u"Voice Message from Ann - 5551234"_s << details
        << u"<root>/Data/Log/2024/05/17/gone.wav"_s
        << details + u"\r\n\r\nThe recording of this call could not be attached: it was no longer there "
                     u"when this mail was sent."_s;
    // Unlike link.wav, which leads to a real file outside the store and is refused, a link to
    // nothing counts as a missing recording, and the mail still goes with the notice.
    QTest::newRow("recording replaced by a link to nothing")
        << u"ann@example.org"_s << u"Voice Message from Ann - 5551234"_s << details
        << u"<root>/Data/Log/2024/05/17/dangling.wav"_s
        << details + u"\r\n\r\nThe recording of this call could not be attached: it was no longer there "
                     u"when this mail was sent."_s;
}

void tst_Orrindel::mailParsedBack() {
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, attachment);
    QFETCH(QString, arriving);
    startOrrindel();
    // Taken before the request, in whole seconds, to be held against the Date header further down.
    const qint64 sentAt = QDateTime::currentSecsSinceEpoch();
    QVERIFY(m_orrindel->sendMail({to, subject, body, path(attachment)}));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->texts, QStringList{Done}, Deadline);
    stopOrrindel();
    // The same comparison as before the stop, now final: a second answer to the one request would
    // be in the list by this point.
    QCOMPARE(m_desktop->texts, QStringList{Done});

    const QJsonObject sendmail = run(1);
    // With -t sendmail takes the recipients from the headers, so no address stands on the command
    // line. With -i a line holding a single dot does not end the mail, which the "wave attached"
    // row depends on.
    QCOMPARE(sendmail.value(u"args"_s).toVariant().toStringList(), (QStringList{u"-t"_s, u"-i"_s}));
    QVERIFY(run(2).isEmpty());
    const QJsonObject mail = sendmail.value(u"mail"_s).toObject();
    QCOMPARE(mail.value(u"defects"_s).toArray(), QJsonArray());
    QCOMPARE(mail.value(u"to"_s).toString(), to);
    QCOMPARE(mail.value(u"subject"_s).toString(), subject);
    QCOMPARE(mail.value(u"body"_s).toString(), arriving);
    QVERIFY(qAbs(qint64(mail.value(u"date"_s).toDouble()) - sentAt) < 60);
    // Headers are plain ASCII: the subject travels in encoded words.
    QVERIFY(!QByteArray::fromBase64(sendmail.value(u"raw"_s).toString().toLatin1())
                 .split('\n')
                 .constFirst()
                 .contains("\xc3"));

    const QJsonArray attachments = mail.value(u"attachments"_s).toArray();
    // isFile() follows links, so it is false for the dangling link as well as for "NOFILE" and the
    // deleted recording. Those three rows expect a plain text mail, and only "wave attached" takes
    // the other branch.
    if (!QFileInfo(path(attachment)).isFile()) {
        QCOMPARE(attachments.size(), 0);
        QCOMPARE(mail.value(u"content_type"_s).toString(), u"text/plain"_s);
    } else {
        QCOMPARE(attachments.size(), 1);
        const QJsonObject wave = attachments.first().toObject();
        QCOMPARE(wave.value(u"type"_s).toString(), u"audio/wav"_s);
        // The bare name, 5-17-2024_10-22-31.wav: the folders of the store do not travel with the
        // mail.
        QCOMPARE(wave.value(u"filename"_s).toString(), QFileInfo(Message).fileName());
        QFile file(path(attachment));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QByteArray::fromBase64(wave.value(u"data"_s).toString().toLatin1()), file.readAll());
    }
    QVERIFY2(m_folder->journalText().contains(u"Orrindel->Sent the mail to "_s + to + u" (\""_s + subject +
                                              u"\")"),
             qPrintable(m_folder->journalText()));
    // The two bodies differ only in the rows whose recording is gone, so this picks just those for
    // the extra journal line.
    if (arriving != body)
        QVERIFY2(m_folder->journalText().contains(u"Orrindel->The attachment "_s + path(attachment) +
                                                  u" of the mail to "_s + to + u" (\""_s + subject +
                                                  u"\") is gone: the mail goes without it"_s),
                 qPrintable(m_folder->journalText()));
}

void tst_Orrindel::failedSendAnsweredOnce_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("sendmail");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("failure");
    const QString standin = QStringLiteral(SENDMAIL_STANDIN);
    QTest::newRow("exit code 1") << u"fail"_s << standin << 1
                                 << standin +
                                        u" ended with exit code 1: sendmail: cannot reach the mail server"_s;
    // The journal shows what the program wrote, escaped: it cannot turn the line around or break it.
    QTest::newRow("complaint with controls")
        << u"spoof"_s << standin << 1
        << standin + u" ended with exit code 1: sendmail: \\u202egnp.exe\\x85x\\x1b[1m"_s;
    QTest::newRow("no such program") << u"ok"_s << u"<root>/no-sendmail"_s << 0
                                     << u"cannot start <root>/no-sendmail: "_s;
}

// A failed mail is answered like a sent one and is not tried again: one answer, no second run, and
// the reason in the journal.
void tst_Orrindel::failedSendAnsweredOnce() {
    QFETCH(QString, mode);
    QFETCH(QString, sendmail);
    QFETCH(int, runs);
    QFETCH(QString, failure);
    startOrrindel(mode, path(sendmail));
    QVERIFY(m_orrindel->sendMail({u"ann@example.org"_s, u"Hello"_s, u"Hi\r\n"_s, m_folder->path(Message)}));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->texts, QStringList{Done}, Deadline);
    stopOrrindel();
    QCOMPARE(m_desktop->texts, QStringList{Done});
    // Both sides are truth values: with 0 runs expected, run-1.json must be absent, and with 1 it
    // must be there.
    QCOMPARE(!run(1).isEmpty(), runs == 1);
    QVERIFY(run(2).isEmpty());
    const QString line =
        u"Orrindel->Could not send the mail to ann@example.org (\"Hello\"): "_s + path(failure);
    QVERIFY2(m_folder->journalText().contains(line), qPrintable(m_folder->journalText()));
}

void tst_Orrindel::hangingSendmailEnded() {
    // In this process, so that the time the sendmail program gets can be short.
    qputenv("VELLUMOR_SENDMAIL", SENDMAIL_STANDIN);
    qputenv("STANDIN_FOLDER", QFile::encodeName(m_runs->path()));
    qputenv("STANDIN_MODE", "hang");
    // The desktop end from init() gives up the channel before ChannelPeer takes the same one under
    // the same name.
    m_desktop.reset();
    ChannelPeer desktop(u"Vellumor"_s, ChannelProtocol::MailHelperChannel);
    QVERIFY(desktop.waitListening());
    orrindel::MailProgram program(std::chrono::seconds(1));
    program.Load();
    QElapsedTimer clock;
    clock.start();
    // Called directly, so the call returns only when the request is finished and the clock covers
    // the whole wait. At least 1000 ms shows that the limit of one second was really waited out.
    program.udiMail_Received(ChannelProtocol::mailText(
        ChannelProtocol::SENDMAIL, {u"ann@example.org"_s, u"Hello"_s, u"Hi"_s, u"NOFILE"_s}));
    const qint64 took = clock.elapsed();
    // Cleared before the results are checked, because a failing QVERIFY leaves the function at
    // once and the variables would stay set for later tests in this process.
    qunsetenv("VELLUMOR_SENDMAIL");
    qunsetenv("STANDIN_MODE");
    QVERIFY2(took >= 1000 && took < 10000, qPrintable(QString::number(took)));
    QVERIFY(desktop.waitFor(Done, Deadline));
    // The stand-in was ended, not left behind.
    const pid_t standin = run(1).value(u"pid"_s).toInt();
    // Has to come before the kill: a missing run file gives 0, and kill() with 0 addresses the
    // caller's own process group and would succeed.
    QVERIFY(standin > 0);
    // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
    // not reaped still exists, so -1 shows that it was reaped too.
    QCOMPARE(::kill(standin, 0), -1);
    QVERIFY(run(2).isEmpty());
    QVERIFY2(m_folder->journalText().contains(
                 u"Orrindel->Could not send the mail to ann@example.org (\"Hello\"): "_s +
                 QStringLiteral(SENDMAIL_STANDIN) + u" was still running after 1 s and was ended"_s),
             qPrintable(m_folder->journalText()));
    program.Unload();
    QCOMPARE(desktop.received().size(), 1);
}

void tst_Orrindel::floodedErrorOutputIsNotKept() {
    startOrrindel(u"flood"_s);
    // Room for what it holds now and some more, far less than the sendmail program writes.
    QVERIFY(m_orrindel->limitAddressSpace(64 << 20));
    QVERIFY(m_orrindel->sendMail({u"ann@example.org"_s, u"Hello"_s, u"Hi\r\n"_s, u"NOFILE"_s}));
    // Four times the usual limit, as the flood has to be read to its end before the answer comes.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->texts, QStringList{Done}, 60000);
    // Still running means that the output did not use up the memory it was allowed. The journal
    // line below adds that much error output alone does not make a mail fail.
    QVERIFY(m_orrindel->isRunning());
    stopOrrindel();
    QCOMPARE(m_desktop->texts, QStringList{Done});
    QVERIFY(run(2).isEmpty());
    QVERIFY2(m_folder->journalText().contains(u"Orrindel->Sent the mail to ann@example.org (\"Hello\")"_s),
             qPrintable(m_folder->journalText()));
}

void tst_Orrindel::refusedMail_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("reason");
    const QString to = u"ann@example.org"_s;
    const QString wave = u"<root>/"_s + Message;
    // A line break would start a header of its own, and since sendmail is run with -t, a Bcc
    // header made that way would add a recipient.
    QTest::newRow("recipient with a line break")
        << QStringList{to + u"\r\nBcc: eve@example.org"_s, u"Hello"_s, u"Hi"_s, u"NOFILE"_s}
        << u"the recipient holds control characters"_s;
    // The attachment is a valid recording here, so the subject is the only reason left to refuse.
    QTest::newRow("subject with a line break")
        << QStringList{to, u"Hello\nBcc: eve@example.org"_s, u"Hi"_s, wave}
        << u"the subject holds control characters"_s;
    QTest::newRow("subject with a tab")
        << QStringList{to, u"Hel\tlo"_s, u"Hi"_s, u"NOFILE"_s} << u"the subject holds control characters"_s;
    const QString notOfStore = u" is not a wave file of the calls store"_s;
    QTest::newRow("outside Data") << QStringList{to, u"Hello"_s, u"Hi"_s, u"<root>/outside.wav"_s}
                                  << u"the attachment <root>/outside.wav"_s + notOfStore;
    // The text begins with the Data folder but resolves to <root>/outside.wav, so comparing the
    // start of the path is not enough.
    QTest::newRow("out of Data by ..")
        << QStringList{to, u"Hello"_s, u"Hi"_s, u"<root>/Data/../outside.wav"_s}
        << u"the attachment <root>/Data/../outside.wav"_s + notOfStore;
    QTest::newRow("link out of Data")
        << QStringList{to, u"Hello"_s, u"Hi"_s, u"<root>/Data/Log/2024/05/17/link.wav"_s}
        << u"the attachment <root>/Data/Log/2024/05/17/link.wav"_s + notOfStore;
    QTest::newRow("not a wave file") << QStringList{to, u"Hello"_s, u"Hi"_s,
                                                    u"<root>/Data/Log/2024/05/17/notes.txt"_s}
                                     << u"the attachment <root>/Data/Log/2024/05/17/notes.txt"_s + notOfStore;
    // Missing alone does not excuse a path: gone.wav inside the store is mailed with a notice,
    // while a missing file outside it is refused.
    QTest::newRow("missing file outside Data") << QStringList{to, u"Hello"_s, u"Hi"_s, u"<root>/none.wav"_s}
                                               << u"the attachment <root>/none.wav"_s + notOfStore;
    QTest::newRow("missing file out of Data by ..")
        << QStringList{to, u"Hello"_s, u"Hi"_s, u"<root>/Data/../none.wav"_s}
        << u"the attachment <root>/Data/../none.wav"_s + notOfStore;
    QTest::newRow("relative path") << QStringList{to, u"Hello"_s, u"Hi"_s, Message}
                                   << u"the attachment "_s + Message + notOfStore;
    // Only the word NOFILE stands for no attachment. The empty path leaves two spaces in the
    // expected reason: "the attachment  is not a wave file".
    QTest::newRow("empty attachment")
        << QStringList{to, u"Hello"_s, u"Hi"_s, QString()} << u"the attachment "_s + notOfStore;
    QTest::newRow("three fields") << QStringList{to, u"Hello"_s, u"Hi"_s}
                                  << u"the request does not hold exactly four fields"_s;
    QTest::newRow("five fields") << QStringList{to, u"Hello"_s, u"Hi"_s, u"NOFILE"_s, u"more"_s}
                                 << u"the request does not hold exactly four fields"_s;
}

void tst_Orrindel::refusedMail() {
    QFETCH(QStringList, fields);
    QFETCH(QString, reason);
    startOrrindel();
    for (QString& field : fields)
        field = path(field);
    QVERIFY(m_orrindel->sendMail(fields));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->texts, QStringList{Done}, Deadline);
    stopOrrindel();
    QCOMPARE(m_desktop->texts, QStringList{Done});
    // The refusal comes before sendmail is started, so there is not even a first run.
    QVERIFY(run(1).isEmpty());
    const QString journal = m_folder->journalText();
    // The recipient and subject between the two pieces are not compared, since some rows have
    // control characters in them. The quote and bracket that close the subject tie the reason to
    // its place in the line.
    QVERIFY2(journal.contains(u"Orrindel->Refused the mail to "_s) &&
                 journal.contains(u"\"): "_s + path(reason)),
             qPrintable(journal));
}

void tst_Orrindel::unloadEnds() {
    startOrrindel();
    // Only the bare keyword ends it.
    for (const QString& text : {u"unload"_s, u"UNLOAD\r\n"_s, u"UNLOAD "_s, u"sendmail"_s})
        QVERIFY(m_orrindel->send(text));
    // Sent after the four near misses, so its answer comes once they are dealt with. The list
    // holding just this one answer shows that they were ignored without a reply.
    QVERIFY(m_orrindel->sendMail({u"ann@example.org"_s, u"Hello"_s, u"Hi"_s, u"NOFILE"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->texts, QStringList{Done}, Deadline);
    QVERIFY(m_orrindel->isRunning());
    stopOrrindel();
}

// No UNLOAD is sent here: once its channel is left, the mail program has to end by itself.
void tst_Orrindel::closedChannelEnds() {
    startOrrindel();
    m_orrindel->leaveChannel();
    QVERIFY(m_orrindel->waitEnded(Deadline));
}

// Gives the tests a QCoreApplication, whose event loop the channel signals need, without requiring
// a display.
QTEST_GUILESS_MAIN(tst_Orrindel)
#include "tst_Orrindel.moc"
