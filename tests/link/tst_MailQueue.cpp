// The desktop program's mail queue against a stand-in for the mail program on channel 112 (a channel
// end in a process of its own), and its place in the main window's load.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "Forms.h"
#include "LinkFakes.h"
#include "ProgramFolder.h"
#include "frmMAPI.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using namespace std::chrono_literals;

namespace {

// Upper limit in milliseconds for the polled checks, not a delay: a check returns as soon as its
// condition holds, so a generous value costs time only when a test fails.
constexpr int Deadline = 15000;
const QString Orrindel = ChannelProtocol::ProgramOrrindel.toString();
const QString Done = ChannelProtocol::DONE_SEND_MAIL.toString();

// Built with the protocol's own mailText, so the tests compare which fields go and in what order
// without spelling out the separators.
QString sendMail(const QStringList& fields) {
    return ChannelProtocol::mailText(ChannelProtocol::SENDMAIL, fields);
}

// The "SENDMAIL"s the stand-in got, in order.
QStringList handedOver(e2e::ChannelPeer& peer) {
    // The peer's whole record is read afresh on each call, so a polled comparison sees the list
    // grow. Other texts, such as the one sent at unload, are left out and cannot upset the exact
    // comparisons.
    QStringList texts;
    for (const e2e::ChannelPeer::Text& text : peer.received())
        if (text.text.startsWith(ChannelProtocol::SENDMAIL))
            texts << text.text;
    return texts;
}

// The mail program's answer, from a process of its own.
bool answer(const QString& text) {
    // True means only that the text was sent. That the queue acted on it shows in what the caller
    // waits for next.
    return e2e::ChannelPeer::send(Orrindel, ChannelProtocol::MailHelperChannel, text);
}

} // namespace

class tst_MailQueue final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handedOverAsQueued_data();
    void handedOverAsQueued();
    void oneMailOutstanding();
    void confirmation_data();
    void confirmation();
    void notJoinedIsRetriedThenGivenUp();
    void unconfirmedIsHandedOverAgain();
    void exitJournalsWhatIsLeft();
    void lineServiceRequestReachesTheMailProgram();

private:
    // The queue, loaded; patience as the tests need it.
    frmMAPI& load(MailPatience patience = {});
    // The stand-in mail program, listening.
    e2e::ChannelPeer& mailProgram();

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    // Shared with the queue, so that the test can still read which programs were started.
    std::shared_ptr<FakeLauncher> m_launcher;
    std::unique_ptr<e2e::ChannelPeer> m_peer;
    std::unique_ptr<frmMAPI> m_mapi;
};

// The folder comes before the log is started, since the tests read the journal back through it.
void tst_MailQueue::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    mdlLog::Start();
    m_launcher = std::make_shared<FakeLauncher>();
}

// The queue goes first: its end still sends a text to the mail program and writes the unconfirmed
// mails to the journal, so the peer and the folder must outlive it.
void tst_MailQueue::cleanup() {
    m_mapi.reset();
    m_peer.reset();
    m_folder.reset();
}

// The reference holds until the next load() or until m_mapi is reset. In the patience given by the
// tests the first two values are waits and the third is the number of tries: {300ms, 200ms, 2}
// hands a mail over twice.
frmMAPI& tst_MailQueue::load(MailPatience patience) {
    m_mapi = std::make_unique<frmMAPI>(m_launcher, patience);
    m_mapi->Load();
    return *m_mapi;
}

e2e::ChannelPeer& tst_MailQueue::mailProgram() {
    m_peer = std::make_unique<e2e::ChannelPeer>(Orrindel, ChannelProtocol::MailHelperChannel);
    // QVERIFY leaves its function with a plain return, which a function returning a reference
    // cannot do, so it sits in a lambda. A failure is recorded, but the peer is still returned.
    [&] { QVERIFY(m_peer->waitListening()); }();
    return *m_peer;
}

void tst_MailQueue::handedOverAsQueued_data() {
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QStringList>("sent");
    // An empty attachment field goes out as "NOFILE", so the mail program gets four fields either
    // way.
    QTest::newRow("no attachment") << QStringList{u"ann@example.org"_s, u"Call"_s, u"Ann called"_s, QString()}
                                   << QStringList{u"ann@example.org"_s, u"Call"_s, u"Ann called"_s,
                                                  u"NOFILE"_s};
    QTest::newRow("NOFILE") << QStringList{u"ann@example.org"_s, u"Call"_s, u"Ann called"_s, u"NOFILE"_s}
                            << QStringList{u"ann@example.org"_s, u"Call"_s, u"Ann called"_s, u"NOFILE"_s};
    // The path goes out as given, though no such file exists: the queue leaves that to the mail
    // program.
    QTest::newRow("path of no file") << QStringList{u"a@b.c"_s, u"S"_s, u"B"_s, u"/no/such/file.wav"_s}
                                     << QStringList{u"a@b.c"_s, u"S"_s, u"B"_s, u"/no/such/file.wav"_s};
    QTest::newRow("lines in the body")
        << QStringList{u"a@b.c"_s, u"S"_s, u"Call Details-\r\nDate : today\r\n"_s, u"NOFILE"_s}
        << QStringList{u"a@b.c"_s, u"S"_s, u"Call Details-\r\nDate : today\r\n"_s, u"NOFILE"_s};
    // A separator inside a field would shift every field after it.
    QTest::newRow("separator inside fields")
        << QStringList{u"a@b.c\x14x"_s, u"S\x14"_s, u"B\x14\x14"_s, u"/tmp/a\x14.wav"_s}
        << QStringList{u"a@b.c x"_s, u"S "_s, u"B  "_s, u"/tmp/a .wav"_s};
}

// Each separator character inside a field turns into one blank and no field is lost: "B\x14\x14"
// arrives as "B" and two blanks.
void tst_MailQueue::handedOverAsQueued() {
    QFETCH(QStringList, queued);
    QFETCH(QStringList, sent);
    e2e::ChannelPeer& peer = mailProgram();
    frmMAPI& mapi = load();
    // Loading alone starts the mail program once, before there is any mail.
    QCOMPARE(m_launcher->started, QStringList{m_folder->path(u"Orrindel -gc"_s)});

    // The mail program is started again and given a second to come up before the mail goes.
    QElapsedTimer clock;
    clock.start();
    mapi.SendByQ(queued[0], queued[1], queued[2], queued[3]);
    // SendByQ returns only after its wait. The limit is 50 ms short of the full second to leave
    // room for timer tolerance.
    QVERIFY(clock.elapsed() >= 950);
    QCOMPARE(m_launcher->started.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer), QStringList{sendMail(sent)}, Deadline);
    // Handing over does not remove the mail; it stays queued until it is confirmed.
    QCOMPARE(mapi.MailsQueue().size(), 1);
}

void tst_MailQueue::oneMailOutstanding() {
    e2e::ChannelPeer& peer = mailProgram();
    frmMAPI& mapi = load();
    const QStringList first{u"ann@example.org"_s, u"One"_s, u"1"_s, u"/calls/1.wav"_s};
    const QStringList second{u"bob@example.org"_s, u"Two"_s, u"2"_s, u"NOFILE"_s};
    const QStringList third{u"cy@example.org"_s, u"Three"_s, u"3\r\n3"_s, u"/calls/3.wav"_s};
    // The second arrives while the first one's hand-over waits, the third after it.
    QTimer::singleShot(300, &mapi, [&] { mapi.SendByQ(second[0], second[1], second[2], second[3]); });
    // SendByQ must keep the event loop running while it waits. Otherwise the 300 ms timer could
    // not fire inside this call, and the second mail would be queued behind the third.
    mapi.SendByQ(first[0], first[1], first[2], first[3]);
    mapi.SendByQ(third[0], third[1], third[2], third[3]);
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer), QStringList{sendMail(first)}, Deadline);
    // All three are still held: the first is handed over but unconfirmed, and it keeps the other
    // two back.
    QCOMPARE(mapi.MailsQueue().size(), 3);

    // Each confirmation takes the head off the queue and lets the next mail go, so the list grows
    // by exactly one text per answer.
    QVERIFY(answer(Done));
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer), (QStringList{sendMail(first), sendMail(second)}), Deadline);
    QVERIFY(answer(Done));
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer),
                              (QStringList{sendMail(first), sendMail(second), sendMail(third)}), Deadline);
    QVERIFY(answer(Done));
    QTRY_VERIFY_WITH_TIMEOUT(mapi.MailsQueue().isEmpty(), Deadline);

    // A confirmation with nothing outstanding changes nothing: the next mail goes as the first did.
    QVERIFY(answer(Done));
    mapi.SendByQ(first[0], first[1], first[2], first[3]);
    // Four texts in all: the three from before and this one.
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer).size(), 4, Deadline);
    QCOMPARE(handedOver(peer).constLast(), sendMail(first));
    QCOMPARE(mapi.MailsQueue().size(), 1);
}

// The first line of the answer must be the keyword exactly, letter case and blanks included;
// whatever follows the line end is ignored.
void tst_MailQueue::confirmation_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("confirms");
    QTest::newRow("bare") << Done << true;
    QTest::newRow("more lines after it") << Done + u"\r\nsent to ann@example.org"_s << true;
    QTest::newRow("small letters") << u"done_send_mail"_s << false;
    QTest::newRow("trailing blank") << Done + u" \r\nsent"_s << false;
    QTest::newRow("without its line end") << Done + u"sent"_s << false;
}

// The second mail goes out in every row, after a confirmation or after giving up. Only the journal
// line tells the two apart, hence the check against !confirms.
void tst_MailQueue::confirmation() {
    QFETCH(QString, reply);
    QFETCH(bool, confirms);
    e2e::ChannelPeer& peer = mailProgram();
    // A mail not confirmed in time is given up at once and the next one goes.
    frmMAPI& mapi = load({1500ms, 100ms, 1});
    const QStringList first{u"ann@example.org"_s, u"One"_s, u"1"_s, u"NOFILE"_s};
    const QStringList second{u"bob@example.org"_s, u"Two"_s, u"2"_s, u"NOFILE"_s};
    mapi.SendByQ(first[0], first[1], first[2], first[3]);
    mapi.SendByQ(second[0], second[1], second[2], second[3]);
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer), QStringList{sendMail(first)}, Deadline);

    QVERIFY(answer(reply));
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer), (QStringList{sendMail(first), sendMail(second)}), Deadline);
    QCOMPARE(mapi.MailsQueue().size(), 1);
    QCOMPARE(m_folder->journalText().contains(u"frmMAPI->Gave up the mail to ann@example.org"_s), !confirms);
}

void tst_MailQueue::notJoinedIsRetriedThenGivenUp() {
    frmMAPI& mapi = load({5s, 200ms, 3});
    const QStringList first{u"ann@example.org"_s, u"Voice Message"_s, u"1"_s, u"/calls/1.wav"_s};
    const QStringList second{u"bob@example.org"_s, u"Two"_s, u"2"_s, u"NOFILE"_s};
    // No mail program listens: nothing goes and the mail stays at the head.
    mapi.SendByQ(first[0], first[1], first[2], first[3]);
    mapi.SendByQ(second[0], second[1], second[2], second[3]);
    // SendByQ has returned for both mails with nobody listening, and neither is lost.
    QCOMPARE(mapi.MailsQueue().size(), 2);
    QCOMPARE(mapi.MailsQueue().first().sToAddress, first[0]);

    // Tried three times in all, each time with a start of the mail program, then given up.
    const QString gaveUp = u"frmMAPI->Gave up the mail to ann@example.org (\"Voice Message\")"_s;
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->journalText().contains(gaveUp), Deadline);
    // One start from the load and one for each of the three tries.
    QCOMPARE(m_launcher->started.size(), 1 + 3);
    QCOMPARE(mapi.MailsQueue().size(), 1);

    // The next mail goes once the mail program is there.
    e2e::ChannelPeer& peer = mailProgram();
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer), QStringList{sendMail(second)}, Deadline);
}

void tst_MailQueue::unconfirmedIsHandedOverAgain() {
    e2e::ChannelPeer& peer = mailProgram();
    // Two tries with short waits. The three-text list below holds only until the second mail is
    // handed over again, so these waits must stay well above the polling interval.
    frmMAPI& mapi = load({300ms, 200ms, 2});
    const QStringList first{u"ann@example.org"_s, u"One"_s, u"1"_s, u"NOFILE"_s};
    const QStringList second{u"bob@example.org"_s, u"Two"_s, u"2"_s, u"NOFILE"_s};
    mapi.SendByQ(first[0], first[1], first[2], first[3]);
    mapi.SendByQ(second[0], second[1], second[2], second[3]);
    // Never confirmed: handed over twice, given up, and the next one goes.
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer),
                              (QStringList{sendMail(first), sendMail(first), sendMail(second)}), Deadline);
    QVERIFY(m_folder->journalText().contains(u"frmMAPI->Gave up the mail to ann@example.org (\"One\")"_s));
    QVERIFY(answer(Done));
    QTRY_VERIFY_WITH_TIMEOUT(mapi.MailsQueue().isEmpty(), Deadline);
}

// One mail is handed over but unconfirmed and the other never left the queue; both are journalled
// in the same words.
void tst_MailQueue::exitJournalsWhatIsLeft() {
    e2e::ChannelPeer& peer = mailProgram();
    frmMAPI& mapi = load();
    mapi.SendByQ(u"ann@example.org"_s, u"One"_s, u"1"_s, u"/calls/1.wav"_s);
    mapi.SendByQ(u"bob@example.org"_s, u"Two\r\nlines"_s, u"2"_s, QString());
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer).size(), 1, Deadline);

    // Destroying the queue is the exit. The journal is read only afterwards, when the lines have
    // been written.
    m_mapi.reset();
    QVERIFY(peer.waitFor(ChannelProtocol::UNLOAD.toString(), Deadline));
    // CR and LF in a subject each become a blank, so "Two\r\nlines" stays on one journal line, and
    // the empty attachment is written as "NOFILE".
    const QString journal = m_folder->journalText();
    for (const QString& line :
         {u"frmMAPI->Not confirmed sent before the exit: the mail to ann@example.org (\"One\", message file "
          u"/calls/1.wav)"_s,
          u"frmMAPI->Not confirmed sent before the exit: the mail to bob@example.org (\"Two  lines\", "
          u"message file "
          u"NOFILE)"_s})
        QVERIFY2(journal.contains(line), qPrintable(journal));
}

// The whole way through the real forms: a request on the service manager's channel must come out
// of the mail queue under the mail program's own keyword.
void tst_MailQueue::lineServiceRequestReachesTheMailProgram() {
    QVERIFY(m_folder->setting({}, u"First"_s, u"0"_s));
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    // A global that outlives single tests, so it is set here and not relied on.
    mdlFunctions::bAppExiting = false;
    e2e::ChannelPeer& peer = mailProgram();
    // Declared before the forms, and so still there when they are destroyed.
    QStringList tray;
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(tray);
    // The launcher is shared by the whole program here, so its list shows the order of starts
    // across forms.
    parts.launcher = m_launcher;
    Forms forms(std::move(parts));
    forms.Main();
    // The mail queue's load starts the mail program before the service manager starts the line service.
    QCOMPARE(m_launcher->started.mid(0, 2),
             (QStringList{m_folder->path(u"Orrindel -gc"_s), m_folder->path(u"Dunlivo -gc"_s)}));

    const QStringList fields{u"ann@example.org"_s, u"Voice Message from Ann"_s, u"Caller : Ann\r\n"_s,
                             m_folder->path(u"Data/Log/1.wav"_s)};
    QVERIFY(e2e::ChannelPeer::send(u"Dunlivo"_s, ChannelProtocol::MailRequestChannel,
                                   ChannelProtocol::mailText(ChannelProtocol::SendMail, fields)));
    QTRY_COMPARE_WITH_TIMEOUT(handedOver(peer), QStringList{sendMail(fields)}, Deadline);
    // Still queued, as nobody has confirmed it.
    QCOMPARE(forms.MAPI()->MailsQueue().size(), 1);
}

QTEST_MAIN(tst_MailQueue)
#include "tst_MailQueue.moc"
