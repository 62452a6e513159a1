// The end of a call inside the line controller: its final type, record and index entry, and its
// forwarding by mail and to a program, driven in-process with prepared recordings.
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "AppPaths.h"
#include "ArgDump.h"
#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "ProgramFolder.h"
#include "ProgramLogs.h"
#include "RegionalFormat.h"
#include "StoredCalls.h"
#include "Tapi.h"
#include "WaveFixtures.h"
#include "frmLine.h"
#include "mdlGlobal.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using svc::frmLine;
namespace mdlGlobal = svc::mdlGlobal;
using e2e::journalText;
using e2e::readRecords;
using e2e::recentCallLines;
using e2e::StoredRecords;

namespace {

// Takes every send and keeps its eleven arguments.
class FakeMail final : public EzMailSender::MailControl {
public:
    // Stands in for the real mail sending: nothing leaves the process, and true tells the line
    // controller that the mail was taken. What a real sender would report later, such as Sent,
    // Error or Progress, never comes by itself; mailEvents and mailProgress emit those signals
    // themselves.
    bool Send(const QString& server, const QString& from, const QString& fromName, const QString& to,
              const QString& subject, const QString& body, const QString& attachment, const QString& user,
              const QString& password, const QString& mailer, const QString& extra) override {
        // The order is that of the parameters and the tests rely on it: finalType reads the
        // attachment as element 6, and smtpMail compares the whole list.
        sends << QStringList{server,     from, fromName, to,     subject, body,
                             attachment, user, password, mailer, extra};
        notes << missingAttachmentNote();
        return true;
    }
    QList<QStringList> sends;
    QStringList notes; // the note for an attachment gone, as it was at each send
};

// Records each program start instead of making it, and reports success. The program stands first
// in an entry and its arguments follow, so a test can compare the whole command in one go. Tests
// that need a real process put a process::Launcher in its place.
class FakeLauncher final : public process::Launcher {
public:
    process::StartResult start(const QString& program, const QStringList& arguments) override {
        starts << (QStringList{program} + arguments);
        process::StartResult result;
        result.ok = true;
        // No process anyone may watch or stop.
        result.pid = 0;
        return result;
    }
    QList<QStringList> starts;
};

// The desktop program's receiving end of a channel, in a process of its own: the line controller
// never sends to an end bound in its own process.
class ChannelListener {
public:
    // Returns true only once the tool has said that it is listening, so call it before the action
    // whose texts are wanted; a text sent earlier could be missed. `count` is the number of texts
    // after which the tool ends, which is what lets texts() return without waiting for its time
    // limit.
    bool start(int channel, int count) {
        m_process.start(QStringLiteral(CHANNEL_TOOL),
                        {u"--as"_s, u"Vellumor"_s, u"listen"_s, QString::number(channel), u"--count"_s,
                         QString::number(count), u"--timeout"_s, u"20"_s});
        if (!m_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(10000);
        // The error output is gathered over the rounds, because one read may bring only part of
        // the word. A tool that has ended stops the loop at once instead of using up the ten
        // seconds.
        while (!m_errors.contains("listening")) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            // This wait watches the process's current read channel, which is standard output
            // unless changed, while the word comes on standard error. Its result is therefore
            // ignored, and the short slice sets how often the error output is looked at.
            m_process.waitForReadyRead(100);
            m_errors += m_process.readAllStandardError();
        }
        return true;
    }
    // The texts received, once the listener has its count (or ran out of time).
    QStringList texts() {
        m_process.waitForFinished(25000);
        QStringList lines = QString::fromUtf8(m_process.readAllStandardOutput()).split(u'\n');
        // Splitting text that ends in a line feed gives an empty last part, and so does splitting
        // no output at all. Removing it makes the list hold one entry per text, or none when
        // nothing came.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // The tool prints a line break inside a text as the four characters \r\n, which keeps each
        // text on one output line. They become a bar here, so a report of the three fields
        // Tapi_Idle, 0 and 2 reads "Tapi_Idle|0|2" in the tests.
        for (QString& line : lines)
            line.replace(u"\\r\\n"_s, u"|"_s);
        return lines;
    }
    // A failed check returns from the test early and can leave the tool still waiting for its
    // count. It is killed and waited for here, so that it does not hold the channel when a later
    // test listens on it.
    ~ChannelListener() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_errors;
};
} // namespace

// The end-of-call tests put the line controller into the state of a call by writing its fields,
// end that call through Tapi1_Idle, Comm_Idle or CloseLine, and then read back the stored records,
// the index, the journal and what the two fakes kept. Qt Test runs init and cleanup around each
// test function and each data row, so no row sees the files or options of another.
class tst_EndCall final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void finalType_data();
    void finalType();
    void remoteAccessCall();
    void smtpMail_data();
    void smtpMail();
    void mailEvents();
    void mailProgress();
    void mailRequestText();
    void forwardingProgramArguments();
    void forwardingProgramStarted();
    void forwardingProgramMissing();
    void closeDuringCall();
    void closeDuringOutgoingCall_data();
    void closeDuringOutgoingCall();
    void closeWithoutCall();
    void serialPathIdle();

private:
    // A call of `type` started on `day` (today when not given), with a recording of `seconds` (none
    // when negative). The day is kept in m_day.
    void prepareCall(const QString& type, int seconds, QDate day = {});

    // The order of these three matters: members are destroyed from the last to the first, and
    // m_line was given a reference to *m_tapi, so the line has to go before it. The folder
    // outlives both.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<EzTapi::Tapi> m_tapi;
    std::unique_ptr<frmLine> m_line;
    // This pointer and the next only look at objects that the line owns. They are valid while the
    // line keeps those objects: once a test assigns another AppLauncher, m_launcher must not be
    // used until the next init.
    FakeMail* m_mail = nullptr;
    FakeLauncher* m_launcher = nullptr;
    QDate m_day;
};

void tst_EndCall::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    qunsetenv("VELLUMOR_SIMLINES");
    QVERIFY(QDir(m_dir->path()).mkpath(u"Journal"_s));
    QVERIFY(QDir(m_dir->path()).mkpath(u"Data/Log"_s));
    mdlGlobal::sAppName = QString::fromLatin1(mdlGlobal::ProductName);
    mdlGlobal::sAppPath = m_dir->path();
    mdlGlobal::bCallerIdByTapi = true;
    svc::mdlLog::bLogSys = 1;
    svc::mdlTrans::sCallTexts[1] = u"Call"_s;
    // mailProgress expects this text in front of the percentage, as in "Sending: 25 %". It is set
    // by hand because init loads no translation file.
    svc::mdlTrans::sCallTexts[7] = u"Sending: "_s;

    m_tapi = std::make_unique<EzTapi::Tapi>();
    m_tapi->LineInitialize();
    m_line = std::make_unique<frmLine>(*m_tapi, nullptr);
    m_line->Load();
    auto mail = std::make_unique<FakeMail>();
    // The plain pointer has to be taken before the move, which leaves `mail` empty.
    m_mail = mail.get();
    m_line->setMailControl(std::move(mail));
    auto launcher = std::make_unique<FakeLauncher>();
    m_launcher = launcher.get();
    m_line->AppLauncher = std::move(launcher);
}

// The line goes before the Tapi object it refers to, and takes the fakes with it, hence the
// cleared pointers. The temporary folder stays until the next init replaces it or the test object
// is destroyed.
void tst_EndCall::cleanup() {
    m_line.reset();
    m_tapi.reset();
    m_mail = nullptr;
    m_launcher = nullptr;
}

// Sets by hand what the events of a real call would have set, so a test can go straight to the
// call's end. The start time lies two seconds before midnight, and with an earlier `day` the call
// ends on another date than it began.
void tst_EndCall::prepareCall(const QString& type, int seconds, QDate day) {
    if (!day.isValid())
        day = QDate::currentDate();
    m_day = day;
    // A failed check in here returns from prepareCall only: the test is marked as failed, but its
    // own function goes on with a call that is half prepared.
    QVERIFY(common::makeDayFolder(day));
    frmLine& line = *m_line;
    line.bInCall = true;
    line.CurCall = svc::CallInfo{};
    line.CurCall.CallerName = u"Ann"_s;
    line.CurCall.CallerNumber = u"5551234"_s;
    line.CurCall.CallDate = common::shortDate(day);
    line.CurCall.CallTime = u"11:59:58 PM"_s;
    line.CurCall.CallType = type;
    line.CurCall.Response = u"Call"_s;
    line.sDayFolderPath = mdlGlobal::sAppPath + common::dayFolderKey(day);
    // The name repeats CallTime with hyphens for the colons, so a change to the time above has to
    // be made here too.
    line.sCallWaveFile = u"Ann_5551234_"_s + common::dateToFileText(day) + u"_11-59-58 PM.wav"_s;
    // Only the file name is kept, without its folder; smtpMail therefore expects <MESSAGE_PATH> to
    // be filled with the bare name.
    line.CurCall.MessagePath = line.sCallWaveFile;
    // Without a file the names above stay set, so the line controller sees a call whose recording
    // is missing, not one that never had a name for it.
    if (seconds >= 0)
        QVERIFY(e2e::writeSilence(common::mapPath(line.sDayFolderPath + line.sCallWaveFile), seconds));
}

// The rows sit on both sides of each limit. A message of 1 second becomes type "0" and one of 2
// seconds stays "2"; with the limit of 10 set in finalType, a recording of 10 seconds becomes "0"
// and one of 11 stays "3". actMail 0 mails every call, 1 only type "2" and 2 only type "3". The
// final type decides, so a message that was too short is not mailed under 1.
void tst_EndCall::finalType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("seconds"); // the recording's length; negative: no file
    QTest::addColumn<bool>("listMessagesOnly");
    QTest::addColumn<qint16>("actMail");
    QTest::addColumn<QString>("finalType");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("mailed");

    QTest::newRow("message 0 s") << u"2"_s << 0 << false << qint16(1) << u"0"_s << u"0:00:00"_s << true
                                 << false;
    QTest::newRow("message 1 s") << u"2"_s << 1 << false << qint16(1) << u"0"_s << u"0:00:00"_s << true
                                 << false;
    QTest::newRow("message 2 s") << u"2"_s << 2 << false << qint16(1) << u"2"_s << u"0:00:02"_s << true
                                 << true;
    QTest::newRow("message, file missing")
        << u"2"_s << -1 << false << qint16(0) << u"0"_s << u"0:00:00"_s << true << true;
    QTest::newRow("recording 10 s") << u"3"_s << 10 << false << qint16(2) << u"0"_s << u"0:00:00"_s << true
                                    << false;
    QTest::newRow("recording 11 s") << u"3"_s << 11 << false << qint16(2) << u"3"_s << u"0:00:11"_s << true
                                    << true;
    QTest::newRow("recording 11 s, voice messages only")
        << u"3"_s << 11 << false << qint16(1) << u"3"_s << u"0:00:11"_s << true << false;
    QTest::newRow("recorded outgoing, every call")
        << u"4"_s << 11 << false << qint16(0) << u"4"_s << u"0:00:11"_s << true << true;
    QTest::newRow("recorded outgoing, recorded calls")
        << u"4"_s << 11 << false << qint16(2) << u"4"_s << u"0:00:11"_s << true << false;
    QTest::newRow("outgoing not recorded")
        << u"1"_s << -1 << false << qint16(0) << u"1"_s << u"0:00:00"_s << true << true;
    // Listing messages only affects storing, not forwarding: this call leaves no record and no
    // index entry, yet its mail is still sent.
    QTest::newRow("messages only, short message")
        << u"2"_s << 1 << true << qint16(0) << u"0"_s << u"0:00:00"_s << false << true;
    QTest::newRow("messages only, message 2 s")
        << u"2"_s << 2 << true << qint16(0) << u"2"_s << u"0:00:02"_s << true << true;
    QTest::newRow("messages only, outgoing")
        << u"1"_s << -1 << true << qint16(0) << u"1"_s << u"0:00:00"_s << false << true;
}

void tst_EndCall::finalType() {
    QFETCH(QString, type);
    QFETCH(int, seconds);
    QFETCH(bool, listMessagesOnly);
    QFETCH(qint16, actMail);
    QFETCH(QString, finalType);
    QFETCH(QString, length);
    QFETCH(bool, stored);
    QFETCH(bool, mailed);

    prepareCall(type, seconds);
    frmLine& line = *m_line;
    line.CallOptions.txtListRecMoreThen = 10;
    line.CallOptions.chkListMessagesOnly = listMessagesOnly;
    line.CallOptions.chkSendToMail = true;
    line.CallOptions.cmbActMail = actMail;
    line.CallOptions.txtSMTP = u"localhost"_s;

    // The handler is called directly, without a line event, and its work is done when it returns;
    // the checks below therefore need no waiting.
    line.Tapi1_Idle();

    QVERIFY(!line.bInCall);
    QCOMPARE(line.CurCall.CallType, finalType);
    const QString folderKey = common::dayFolderKey(m_day);
    const StoredRecords data = readRecords(folderKey);
    if (!stored) {
        QCOMPARE(data.bytes.size(), 0);
        QCOMPARE(recentCallLines(), QStringList());
    } else {
        // The file being exactly one record long shows that the call was stored once and that
        // nothing else was written.
        QCOMPARE(data.bytes.size(), common::CallRecord::RecordSize);
        const common::CallRecord& record = data.records.first();
        QCOMPARE(record.CallType, finalType);
        QCOMPARE(record.Length, length);
        QCOMPARE(record.CallerName, u"Ann"_s);
        QCOMPARE(record.ReadMark, u"0"_s);
        QCOMPARE(record.Response, u"Call"_s);
        // An index entry is the record's number in its day file, counted from 1, then a colon and
        // the key of the day folder.
        QCOMPARE(recentCallLines(), QStringList{u"1:"_s + folderKey});
    }
    QCOMPARE(m_mail->sends.size(), mailed ? 1 : 0);
    if (mailed) {
        // Only a kept message or recorded incoming call is attached.
        const QString attachment = m_mail->sends.first().at(6);
        // Type "4" has a recording as well, but its mail is expected to go without it. The path
        // must be absolute, so that it does not depend on the working folder of whoever reads the
        // file.
        if (finalType == u"2" || finalType == u"3")
            QVERIFY2(QFile::exists(attachment) && QFileInfo(attachment).isAbsolute(), qPrintable(attachment));
        else
            QCOMPARE(attachment, QString());
    }
    QVERIFY(journalText().contains(u" : Tapi_Idle(0)->"_s));
}

void tst_EndCall::remoteAccessCall() {
    // Stored in its day folder, but never listed among the recent calls.
    prepareCall(u"0"_s, -1);
    frmLine& line = *m_line;
    // The flag keeps the call out of the index, not its type: in finalType, calls that end as type
    // "0" are listed.
    line.bRemoteAccess = true;
    line.Tapi1_Idle();
    QCOMPARE(readRecords(common::dayFolderKey(m_day)).records.size(), 1);
    QCOMPARE(recentCallLines(), QStringList());
    // The next call starts afresh.
    QVERIFY(!line.bRemoteAccess);
}

void tst_EndCall::smtpMail_data() {
    QTest::addColumn<QString>("from"); // the sender set in the mail details
    QTest::addColumn<QString>("sender");
    QTest::newRow("sender set") << u"box@example"_s << u"box@example"_s;
    // As the Forward window's test mail goes: a mail set up with its recipient alone is delivered.
    QTest::newRow("no sender set") << QString() << u"me@example"_s;
    // A sender made of blanks counts as none, so the recipient's address takes its place, as in
    // the row before.
    QTest::newRow("blank sender") << u"  "_s << u"me@example"_s;
}

void tst_EndCall::smtpMail() {
    QFETCH(QString, from);
    QFETCH(QString, sender);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    prepareCall(u"2"_s, 3, yesterday);
    frmLine& line = *m_line;
    line.CallOptions.chkSendToMail = true;
    line.CallOptions.cmbActMail = 1;
    line.CallOptions.txtSMTP = u"mail.example:2525"_s;
    line.CallOptions.txtFromMail = from;
    line.CallOptions.txtMailTo = u"me@example"_s;
    line.CallOptions.txtSubject = u"<CALL_TYPE> from <CALLER_NAME>"_s;
    line.CallOptions.txtMessage = u"<LENGTH> <MESSAGE_PATH>"_s;
    line.CallOptions.txtSMTPUserName = u"user"_s;
    line.CallOptions.txtSMTPPass = u"s3cret"_s;
    // The note for a recording gone by the mail's turn is in the owner's language.
    QVERIFY(QDir(m_dir->path()).mkpath(u"Trans"_s));
    QVERIFY(QFile::copy(e2e::ProgramFolder::programDir() + u"/Trans/English.txt"_s,
                        m_dir->filePath(u"Trans/English.txt"_s)));

    line.Tapi1_Idle();

    // A call that began before midnight is stored in the day folder of its start.
    QCOMPARE(readRecords(common::dayFolderKey(yesterday)).records.size(), 1);
    // The day after the call's start is looked at, instead of asking the clock again, so a test
    // that runs over midnight still checks the same day.
    QCOMPARE(readRecords(common::dayFolderKey(yesterday.addDays(1))).bytes.size(), 0);
    QCOMPARE(m_mail->sends.size(), 1);
    const QString wave = common::mapPath(line.sDayFolderPath + line.sCallWaveFile);
    QCOMPARE(m_mail->sends.first(),
             (QStringList{u"mail.example:2525"_s, sender, u"Vellumor 1.1"_s, u"me@example"_s,
                          u"Voice Message from Ann"_s, u"0:00:03 "_s + line.sCallWaveFile, wave, u"user"_s,
                          u"s3cret"_s, u"Vellumor 1.1"_s, u"Vellumor 1.1"_s}));
    // The password has to reach Send, as the comparison above shows, but must not appear in the
    // journal.
    QVERIFY(!journalText().contains(u"s3cret"_s));
    QCOMPARE(m_mail->notes, QStringList{u"The recording of this call could not be attached: it was no longer "
                                        u"there when this mail was sent."_s});
}

// No call is needed: the handlers take the recipient from CallOptions when the signal comes. The
// journal is read right after each emit, so they have to run directly and not through a queued
// connection.
void tst_EndCall::mailEvents() {
    frmLine& line = *m_line;
    line.CallOptions.txtMailTo = u"me@example"_s;
    emit m_mail->Sent();
    QVERIFY(journalText().contains(u" : ->Sent the call details to me@example complete(0)\r\n"_s));
    emit m_mail->AttachmentLeftOut(u"/calls/Ann.wav"_s);
    QVERIFY2(
        journalText().contains(
            u" : Mail1->The recording /calls/Ann.wav is gone: the call details go to me@example without it(0)"_s),
        qPrintable(journalText()));
    emit m_mail->Error(u"Couldn't connect to server (7)"_s);
    QVERIFY2(journalText().contains(
                 u"Mail1_Error->Can't send the call details to me@example: Couldn't connect to server (7)"_s),
             qPrintable(journalText()));
}

void tst_EndCall::mailProgress() {
    ChannelListener reports;
    // Five signals are emitted but only four texts are expected. If the one with a total of 0 sent
    // something too, the listener would end before the 100 % text and the comparison would fail.
    // The first argument is the total and the second the part done: 50 of 200 gives 25 %.
    QVERIFY(reports.start(ChannelProtocol::ReportChannel, 4));
    emit m_mail->Progress(0, 0); // nothing to report
    emit m_mail->Progress(200, 50);
    emit m_mail->Progress(8, 1); // 12.5: a half goes to the even neighbour
    emit m_mail->Progress(8, 3); // 37.5
    emit m_mail->Progress(8, 8);
    QCOMPARE(reports.texts(), (QStringList{u"MAIL|0|Sending: 25 %"_s, u"MAIL|0|Sending: 12 %"_s,
                                           u"MAIL|0|Sending: 38 %"_s, u"MAIL|0|Sending: 100 %"_s}));
}

void tst_EndCall::mailRequestText() {
    const QString text = frmLine::MailRequestText(u"me@example"_s, u"Call \x14 from Ann"_s,
                                                  u"line 1\r\nline 2"_s, u"NOFILE"_s);
    // The separator inside the subject turns into a blank, which with the blanks around it makes
    // three, and the text still splits into five fields. The literal is broken before "Call" on
    // purpose: a hexadecimal escape takes in every hexadecimal digit that follows, so \x14
    // directly before the C would read as another character.
    QCOMPARE(text, u"SendMail\x14me@example\x14"
                   u"Call   from Ann\x14line 1\r\nline 2\x14NOFILE"_s);
    QCOMPARE(ChannelProtocol::mailFields(text).size(), 5);
}

void tst_EndCall::forwardingProgramArguments() {
    prepareCall(u"2"_s, 2);
    frmLine& line = *m_line;
    // A name from the telephone network that tries to end its argument, add one, or be filled again.
    line.CurCall.CallerName = u"Ann \" --evil <DATE> x"_s;
    line.CallOptions.chkApp = true;
    line.CallOptions.cmbActApp = 0;
    // The template is cut into words before anything is filled in, so quotes and blanks in a
    // caller's name cannot make new arguments. The first word, the program, is not filled at all:
    // its <CALLER_NAME> has to come through as it stands.
    line.CallOptions.txtAppTo =
        u"\"/opt/my tools/<CALLER_NAME>fwd\" --name <CALLER_NAME> \"<CALLER_NUMBER>\" at<TIME>; <CALL_TYPE>"_s;

    line.Tapi1_Idle();

    QCOMPARE(m_launcher->starts.size(), 1);
    // The filled name is not searched again, so its <DATE> stays. The number is spelled out digit
    // by digit with a blank after each, and <TIME> loses its seconds: 11:59:58 PM becomes 11:59
    // PM.
    QCOMPARE(m_launcher->starts.first(),
             (QStringList{u"/opt/my tools/<CALLER_NAME>fwd"_s, u"--name"_s, u"Ann \" --evil <DATE> x"_s,
                          u"5 5 5 1 2 3 4 "_s, u"at11:59 PM;"_s, u"Voice Message"_s}));
}

void tst_EndCall::forwardingProgramStarted() {
    // The real start: the program sees exactly the filled arguments, one per word of the template.
    prepareCall(u"0"_s, -1);
    frmLine& line = *m_line;
    line.AppLauncher = std::make_unique<process::Launcher>();
    line.CurCall.CallerName = u"O'Brien \"Bee\" <DATE>"_s;
    const QString out = m_dir->filePath(u"argv"_s);
    line.CallOptions.chkApp = true;
    line.CallOptions.cmbActApp = 0;
    // Both paths are quoted so that a blank in them does not split the word. The helper uses its
    // first argument as the file to write, so only the two placeholders turn up in the dump.
    line.CallOptions.txtAppTo =
        u"\""_s + e2e::argDumpProgram() + u"\" \""_s + out + u"\" <CALLER_NAME> <CALL_TYPE>"_s;

    line.Tapi1_Idle();

    // The program runs on its own after Tapi1_Idle has returned, so its file must be waited for.
    // It appears under this name only when complete.
    QVERIFY(e2e::waitForArgDump(out));
    QCOMPARE(e2e::readArgDump(out).arguments, (QStringList{u"O'Brien \"Bee\" <DATE>"_s, u"Incoming Call"_s}));
}

void tst_EndCall::forwardingProgramMissing() {
    prepareCall(u"0"_s, -1);
    frmLine& line = *m_line;
    line.AppLauncher = std::make_unique<process::Launcher>();
    line.CallOptions.chkApp = true;
    line.CallOptions.cmbActApp = 0;
    line.CallOptions.txtAppTo = m_dir->filePath(u"no-such-program"_s) + u" <CALLER_NAME>"_s;

    line.Tapi1_Idle();

    QVERIFY2(journalText().contains(u" : ->Error Send To APP ->2 "_s), qPrintable(journalText()));
}

void tst_EndCall::closeDuringCall() {
    // Closing the line gives no Idle: the call is closed by the close itself, before the line goes.
    prepareCall(u"2"_s, 2);
    frmLine& line = *m_line;
    line.OpenLine();
    QVERIFY(m_tapi->LineIsOpen());
    ChannelListener callEnds;
    QVERIFY(callEnds.start(ChannelProtocol::CallEndChannel, 1));
    ChannelListener reports;
    // Two texts on one channel show the order: the call's end is reported before the line's
    // closing.
    QVERIFY(reports.start(ChannelProtocol::ReportChannel, 2));
    line.CloseLine(false);

    QCOMPARE(callEnds.texts(), QStringList{u"Tapi_Idle|0|2"_s});
    QCOMPARE(reports.texts(), (QStringList{u"Tapi_Idle|0|2"_s, u"LineStatus|0|1|False"_s}));

    QVERIFY(!line.bInCall);
    QVERIFY(!m_tapi->LineIsOpen());
    const StoredRecords data = readRecords(common::dayFolderKey(m_day));
    QCOMPARE(data.records.size(), 1);
    QCOMPARE(data.records.first().CallType, u"2"_s);
    const QString text = journalText();
    // Needed before the comparison below, which a missing entry, with its index of -1, would also
    // pass.
    QVERIFY(text.indexOf(u"Tapi_Idle(0)->"_s) >= 0);
    QVERIFY(text.indexOf(u"Tapi_Idle(0)->"_s) < text.lastIndexOf(u" : CloseLine->"_s));
}

void tst_EndCall::closeDuringOutgoingCall_data() {
    QTest::addColumn<bool>("dropped");
    QTest::newRow("dialling") << false;
    // The drop's Idle is still queued when the line closes: a closed line delivers it no more.
    QTest::newRow("dropped, Idle not yet delivered") << true;
}

void tst_EndCall::closeDuringOutgoingCall() {
    // An outgoing call is no incoming call: closing the line must still close it, once.
    QFETCH(bool, dropped);
    frmLine& line = *m_line;
    line.OpenLine();
    QVERIFY(m_tapi->LineIsOpen());
    ChannelListener callEnds;
    QVERIFY(callEnds.start(ChannelProtocol::CallEndChannel, 1));

    line.udiIn_Received(u"CallOut\r\n5551234"_s);
    // Dialling out does not set bInCall, so that flag alone cannot tell CloseLine whether there is
    // a call to close.
    QVERIFY(!line.bInCall);
    if (dropped)
        QCOMPARE(m_tapi->LineDrop(), 0);
    line.CloseLine(false);
    // Gives an Idle still in the queue its chance to arrive. If it were handled after the close,
    // the call would be stored a second time and the record count below would be 2.
    QCoreApplication::processEvents();

    QCOMPARE(callEnds.texts(), QStringList{u"Tapi_Idle|0|1"_s});
    // Stored in the day folder of the call's date, which the dialling took from the clock.
    const QString folderKey = common::dayFolderKey(common::parseDate(line.CurCall.CallDate));
    const StoredRecords data = readRecords(folderKey);
    QCOMPARE(data.records.size(), 1);
    QCOMPARE(data.records.first().CallType, u"1"_s);
    QCOMPARE(data.records.first().CallerNumber, u"5551234"_s);

    // The next close finds no call left.
    line.OpenLine();
    line.CloseLine(false);
    QCOMPARE(readRecords(folderKey).records.size(), 1);
}

void tst_EndCall::closeWithoutCall() {
    frmLine& line = *m_line;
    const QDate today = QDate::currentDate();
    // With the folder in place, a record stored by mistake would have somewhere to go, so the
    // empty result below means that none was written.
    QVERIFY(common::makeDayFolder(today));
    line.OpenLine();
    line.CloseLine(false);
    QCOMPARE(readRecords(common::dayFolderKey(today)).bytes.size(), 0);
    QVERIFY(!journalText().contains(u"Tapi_Idle("_s));
}

void tst_EndCall::serialPathIdle() {
    // The serial path's own journal lines and keyword; the rest of the close is the same.
    prepareCall(u"2"_s, 2);
    frmLine& line = *m_line;
    ChannelListener callEnds;
    QVERIFY(callEnds.start(ChannelProtocol::CallEndChannel, 1));
    ChannelListener reports;
    QVERIFY(reports.start(ChannelProtocol::ReportChannel, 1));

    // Ends the call as Tapi1_Idle does, but under its own keyword on both channels; the last check
    // makes sure that the other path's handler did not run as well.
    line.Comm_Idle();

    QCOMPARE(callEnds.texts(), QStringList{u"Comm_Idle|0|2"_s});
    QCOMPARE(reports.texts(), QStringList{u"Comm_Idle|0|2"_s});
    QCOMPARE(readRecords(common::dayFolderKey(m_day)).records.size(), 1);
    const QString text = journalText();
    QVERIFY2(text.contains(u" : ->Comm_Idle(0)(0)\r\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u" : Comm_Idle(0)->Comm_Idle(0)\r\n"_s), qPrintable(text));
    QVERIFY(!text.contains(u"Tapi_Idle("_s));
}

QTEST_GUILESS_MAIN(tst_EndCall)
#include "tst_EndCall.moc"
