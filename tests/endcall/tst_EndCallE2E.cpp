// The end of a call on the real line service: a caller on the simulated line leaves a message (or
// not), and the record, the index, the reports and the forwarding are checked from outside.
#include <algorithm>
#include <csignal>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTime>

#include "ArgDump.h"
#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "LineRoad.h"
#include "RegionalFormat.h"
#include "SmallDisk.h"
#include "SmtpSink.h"
#include "StoredCalls.h"
#include "WaveFileName.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 20000;
// A PCM 16-bit 8 kHz recording of that many seconds is at least this big.
qint64 waveBytes(double seconds) {
    return 44 + qint64(seconds * 16000);
}

// The first call stored: in the first day folder, as the line service made it when the call came.
struct Stored {
    QByteArray bytes;
    common::CallRecord record;
};
Stored firstStoredCall(const ProgramFolder& folder) {
    const QList<QDate> days = folder.callDays();
    const StoredRecords stored = readRecords(common::dayFolderKey(days.value(0)));
    return {stored.bytes, stored.records.value(0)};
}

// The index entry of a call stored in the day of its date.
QString indexEntry(const common::CallRecord& record, int number) {
    return QString::number(number) + u':' + common::dayFolderKey(common::parseDate(record.CallDate));
}

// Forwarding by mail to me@example.org under a choice of cmbActMail ("0" every call, "1" voice
// messages), handed to the desktop program ("1") or sent by SMTP ("0").
bool forwardByMail(const ProgramFolder& f, const QString& choice, const QString& byDesktop) {
    return f.setting(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s) &&
           f.setting(u"Forward\\Mail"_s, u"cmbActMail"_s, choice) &&
           f.setting(u"Forward\\Mail"_s, u"txtMailTo"_s, u"me@example.org"_s) &&
           f.setting(u"MailForward\\SMTP"_s, u"MAPI"_s, byDesktop);
}

// Forwarding of voice messages by SMTP through the sink, with the login "ann".
bool forwardBySmtp(const ProgramFolder& f, const SmtpSink& sink) {
    return forwardByMail(f, u"1"_s, u"0"_s) &&
           f.setting(u"MailForward\\Details"_s, u"txtFromMail"_s, u"line@example.org"_s) &&
           f.setting(u"MailForward\\Details"_s, u"txtSubject"_s,
                     u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s) &&
           f.setting(u"MailForward\\Details"_s, u"txtMessage"_s,
                     u"Number <CALLER_NUMBER>, length <LENGTH>"_s) &&
           f.setting(u"MailForward\\SMTP"_s, u"txtSMTP"_s, sink.server()) &&
           f.setting(u"MailForward\\SMTP"_s, u"txtSMTPUserName"_s, u"ann"_s) &&
           f.setProtected(u"MailForward\\SMTP"_s, u"txtSMTPPass"_s, u"Pa55-secret"_s);
}

QString firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).remove(u'\r').remove(u'\n');
}

} // namespace

class tst_EndCallE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messageStoredReportedAndRequested();
    void hangUpAfterBeep();
    void forwardingProgram();
    void smtpForwarding();
    void smtpLoginNeedsTls();
    void offDuringCall();
    void unloadDuringCall();
    void stopSignalDuringCall_data();
    void stopSignalDuringCall();
    void killedWhileRecording();
    void killedMidMessageIsListedAtTheNextStart();
    void diskFullMidMessage_data();
    void diskFullMidMessage();

private:
    // Rings until the line answers; true when the greeting started.
    bool ringUntilGreeting(const QString& number, const QString& name);
    // After the greeting and the beep: the recording started; true when it did.
    bool waitRecording();
    // Waits until the recording holds `seconds` of sound.
    bool recordingHolds(double seconds);
    // A caller is answered and leaves a message: true once `seconds` of it are recorded.
    bool messageUnderWay(double seconds, const QString& number = QStringLiteral("5551234"),
                         const QString& name = QStringLiteral("Ann"));
    // A whole message of a few seconds, ended by the caller's hang-up: the "Tapi_Idle" report on 110
    // cut into its fields; empty when something did not come.
    QStringList leaveMessage(const QString& number, const QString& name);

    std::unique_ptr<LineRoad> m_road;
    QString m_recording;
};

void tst_EndCallE2E::init() {
    m_road = std::make_unique<LineRoad>();
    const ProgramFolder& f = m_road->folder;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"2"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, u"Greeting"_s));
    QVERIFY(writeTone(f.path(u"Greets/Greeting.wav"_s), 1.0, 0.3));
    QVERIFY(writeTone(f.path(u"message.wav"_s), 3.0, 0.5));
    m_recording.clear();
}

void tst_EndCallE2E::cleanup() {
    m_road.reset();
}

bool tst_EndCallE2E::ringUntilGreeting(const QString& number, const QString& name) {
    LineCaller& caller = m_road->caller;
    caller.send(u"OFFER"_s);
    caller.send(u"RING"_s);
    caller.send(u"CID "_s + number + u'\t' + name);
    caller.send(u"RING"_s);
    return !caller.waitFor(u"ANSWERED"_s, Deadline).isEmpty() &&
           !caller.waitFor(u"PLAY "_s + m_road->folder.path(u"Greets/Greeting.wav"_s), Deadline).isEmpty();
}

bool tst_EndCallE2E::waitRecording() {
    const QString event = m_road->caller.waitFor(u"RECORD"_s, Deadline);
    if (event.isEmpty())
        return false;
    m_recording = event.section(u' ', 1);
    return true;
}

bool tst_EndCallE2E::recordingHolds(double seconds) {
    return QTest::qWaitFor([&] { return QFileInfo(m_recording).size() >= waveBytes(seconds); }, Deadline);
}

bool tst_EndCallE2E::messageUnderWay(double seconds, const QString& number, const QString& name) {
    if (!ringUntilGreeting(number, name) || !waitRecording())
        return false;
    m_road->caller.send(u"AUDIO "_s + m_road->folder.path(u"message.wav"_s));
    return recordingHolds(seconds);
}

QStringList tst_EndCallE2E::leaveMessage(const QString& number, const QString& name) {
    if (!messageUnderWay(3.2, number, name))
        return {};
    m_road->caller.send(u"HANGUP"_s);
    return m_road->callEnds.waitForFields(u"Tapi_Idle"_s, Deadline);
}

void tst_EndCallE2E::messageStoredReportedAndRequested() {
    LineRoad& road = *m_road;
    const ProgramFolder& f = road.folder;
    QVERIFY(forwardByMail(f, u"1"_s, u"1"_s));
    QVERIFY(f.setting(u"MailForward\\Details"_s, u"txtSubject"_s,
                      u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s));
    QVERIFY(f.setting(u"MailForward\\Details"_s, u"txtMessage"_s, u"<CALLER_NUMBER>\r\n<MESSAGE_PATH>"_s));
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY2(messageUnderWay(3.2), qPrintable(road.heard()));
    road.caller.send(u"HANGUP"_s);

    // The same text on 110 first, then on 107. Once the copy on 107 is here the line service is held
    // still, so the copy on 110 can only come if it was sent before.
    const QStringList reported = road.reports.waitForFields(u"Tapi_Idle"_s, Deadline);
    QCOMPARE(reported, (QStringList{u"Tapi_Idle"_s, u"0"_s, u"2"_s}));
    QVERIFY(road.dunlivo.freeze());
    const QStringList callEnd = road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline);
    QVERIFY(road.dunlivo.thaw());
    QCOMPARE(callEnd, reported);

    // One record, written before the report went out, its length the recording's own.
    const Stored stored = firstStoredCall(f);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    const WaveData recording = readWave(m_recording);
    QVERIFY2(recording.rate == 8000 && recording.frames >= 3 * 8000, qPrintable(m_recording));
    QCOMPARE(stored.record.Length, QTime(0, 0).addSecs(int(recording.frames / 8000)).toString(u"h:mm:ss"_s));
    QCOMPARE(stored.record.ReadMark, u"0"_s);
    QCOMPARE(stored.record.CallerName, u"Ann"_s);
    QCOMPARE(stored.record.Response, firstLine(f.path(u"Trans/English.txt"_s)));
    QCOMPARE(recentCallLines().value(0), indexEntry(stored.record, 1));

    const QString request = road.requests.waitFor(u"SendMail"_s, Deadline);
    const QStringList fields = ChannelProtocol::mailFields(request);
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields.at(1), u"me@example.org"_s);
    // A mail is read, not heard: the number as it came.
    QCOMPARE(fields.at(2), u"Voice Message from Ann - 5551234"_s);
    QCOMPARE(fields.at(3), u"5551234\r\n"_s + QFileInfo(m_recording).fileName());
    QCOMPARE(QFileInfo(fields.at(4)).canonicalFilePath(), QFileInfo(m_recording).canonicalFilePath());
    QVERIFY(QFileInfo(fields.at(4)).isAbsolute());
}

void tst_EndCallE2E::hangUpAfterBeep() {
    // Voice messages are forwarded: a wrong request would come on 111.
    const ProgramFolder& f = m_road->folder;
    QVERIFY(forwardByMail(f, u"1"_s, u"1"_s));
    QVERIFY(f.setting(u"MailForward\\Details"_s, u"txtSubject"_s, u"<CALLER_NAME>"_s));
    QVERIFY2(m_road->start(), qPrintable(m_road->failure()));
    QVERIFY(ringUntilGreeting(u"5551234"_s, u"Ann"_s));
    QVERIFY(!m_road->caller.waitFor(u"PLAYEND "_s + f.path(u"Beep.wav"_s), Deadline).isEmpty());
    m_road->caller.send(u"HANGUP"_s);

    QCOMPARE(m_road->callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"0"_s}));
    const Stored stored = firstStoredCall(f);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("0 "));
    QCOMPARE(stored.record.Length, u"0:00:00"_s);

    // A marker on 111: the next caller leaves a message, which is forwarded. Requests keep their
    // order, so one for the first call would come before it.
    QCOMPARE(leaveMessage(u"5550002"_s, u"Bob"_s), (QStringList{u"Tapi_Idle"_s, u"0"_s, u"2"_s}));
    const QStringList request =
        ChannelProtocol::mailFields(m_road->requests.waitFor(u"SendMail"_s, Deadline));
    QCOMPARE(request.value(2), u"Bob"_s);
    QCOMPARE(m_road->requests.texts().size(), 1);
}

void tst_EndCallE2E::forwardingProgram() {
    // A caller name that would break a command line: quotes, blanks and a placeholder of its own.
    const QString name = u"O'Brien \"Bee\" <DATE>"_s;
    const ProgramFolder& f = m_road->folder;
    const QString out = f.path(u"argv"_s);
    QVERIFY(f.setting(u"Forward\\App"_s, u"chkApp"_s, u"1"_s));
    QVERIFY(f.setting(u"Forward\\App"_s, u"cmbActApp"_s, u"0"_s));
    QVERIFY(f.setting(u"Forward\\App"_s, u"txtAppTo"_s,
                      u"\""_s + argDumpProgram() + u"\" \""_s + out +
                          u"\" <CALLER_NAME> \"<CALLER_NUMBER>\" <CALL_TYPE>"_s));
    QVERIFY(forwardByMail(f, u"0"_s, u"1"_s));
    QVERIFY2(m_road->start(), qPrintable(m_road->failure()));

    QVERIFY(ringUntilGreeting(u"5551234"_s, name));
    m_road->caller.send(u"HANGUP"_s); // during the greeting: nothing is recorded

    QCOMPARE(m_road->callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"0"_s}));
    QVERIFY(waitForArgDump(out, Deadline));
    QCOMPARE(readArgDump(out).arguments, (QStringList{name, u"5 5 5 1 2 3 4 "_s, u"Incoming Call"_s}));
    const QStringList fields = ChannelProtocol::mailFields(m_road->requests.waitFor(u"SendMail"_s, Deadline));
    QCOMPARE(fields.value(4), u"NOFILE"_s);
}

void tst_EndCallE2E::smtpForwarding() {
    if (SmtpSink::python().isEmpty())
        QSKIP("python3 with aiosmtpd is not installed");
    SmtpSink sink;
    QVERIFY(sink.start());
    const ProgramFolder& f = m_road->folder;
    QVERIFY(forwardBySmtp(f, sink));
    QVERIFY2(m_road->start(Deadline, {sink.caEnvironment()}), qPrintable(m_road->failure()));

    QCOMPARE(leaveMessage(u"5551234"_s, u"Ann"_s).value(2), u"2"_s);

    const QJsonObject mail = sink.waitForMail(1, Deadline);
    QCOMPARE(mail.value(u"rcpt_tos"_s).toArray().first().toString(), u"me@example.org"_s);
    QCOMPARE(mail.value(u"login"_s).toString(), u"ann"_s);
    QVERIFY(mail.value(u"tls"_s).toBool());
    QCOMPARE(mail.value(u"subject"_s).toString(), u"Voice Message from Ann - 5551234"_s);
    const Stored stored = firstStoredCall(f);
    const QString body = mail.value(u"body"_s).toString();
    QVERIFY2(body.contains(u"Number 5551234, length "_s + stored.record.Length), qPrintable(body));
    const QJsonArray attachments = mail.value(u"attachments"_s).toArray();
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(attachments.first().toObject().value(u"filename"_s).toString(),
             QFileInfo(m_recording).fileName());
    QFile wave(m_recording);
    QVERIFY(wave.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray::fromBase64(attachments.first().toObject().value(u"data"_s).toString().toLatin1()),
             wave.readAll());

    // Progress reaches the desktop program, ending at 100 %, and the sent mail is journalled.
    QStringList progress;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (QString text = m_road->reports.waitFor(u"MAIL"_s, 0); !text.isEmpty();
                 text = m_road->reports.waitFor(u"MAIL"_s, 0))
                progress << text;
            return !progress.isEmpty() && progress.last().endsWith(u" 100 %"_s);
        },
        Deadline));
    QVERIFY2(progress.last().startsWith(u"MAIL\r\n0\r\nSending mail: "_s), qPrintable(progress.last()));
    QTRY_VERIFY_WITH_TIMEOUT(f.journalText().contains(u"Sent the call details to me@example.org complete"_s),
                             Deadline);
    QVERIFY(!f.journalText().contains(u"Pa55-secret"_s));
}

void tst_EndCallE2E::smtpLoginNeedsTls() {
    if (SmtpSink::python().isEmpty())
        QSKIP("python3 with aiosmtpd is not installed");
    SmtpSink sink(SmtpSink::Mode::Plain);
    QVERIFY(sink.start());
    QVERIFY(forwardBySmtp(m_road->folder, sink));
    QVERIFY2(m_road->start(), qPrintable(m_road->failure()));
    QCOMPARE(leaveMessage(u"5551234"_s, u"Ann"_s).value(2), u"2"_s);

    // The failure is journalled as what it is, and neither the login nor the mail reached the server.
    const QString failure = u"Mail1_Error->Can't send the call details to me@example.org: "
                            u"The SMTP server offers no TLS"_s;
    QTRY_VERIFY_WITH_TIMEOUT(m_road->folder.journalText().contains(failure), Deadline);
    QCOMPARE(sink.authLines(), QStringList());
    QCOMPARE(sink.mailCount(), 0);
}

void tst_EndCallE2E::offDuringCall() {
    LineRoad& road = *m_road;
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY(messageUnderWay(2.5));

    QVERIFY(road.command(u"OFF"_s));

    // The call is closed first, then the line.
    const QString closed = u"LineStatus\r\n0\r\n1\r\nFalse"_s;
    QTRY_VERIFY_WITH_TIMEOUT(road.reports.texts().contains(closed), Deadline);
    const QStringList texts = road.reports.texts();
    qsizetype idleIndex = -1;
    for (qsizetype i = 0; i < texts.size() && idleIndex < 0; ++i) {
        if (texts.at(i) == u"Tapi_Idle\r\n0\r\n2"_s)
            idleIndex = i;
    }
    QVERIFY2(idleIndex >= 0 && idleIndex < texts.indexOf(closed), qPrintable(texts.join(u" / "_s)));
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);

    const Stored stored = firstStoredCall(road.folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    QVERIFY(!road.caller.waitFor(u"CLOSED"_s, Deadline).isEmpty());
}

void tst_EndCallE2E::unloadDuringCall() {
    // Stopping the line service in the middle of a message keeps the message.
    LineRoad& road = *m_road;
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY(messageUnderWay(2.5));

    QVERIFY(road.dunlivo.stop(Deadline));
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);
    const Stored stored = firstStoredCall(road.folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    QCOMPARE(recentCallLines().value(0), indexEntry(stored.record, 1));
}

void tst_EndCallE2E::stopSignalDuringCall_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_EndCallE2E::stopSignalDuringCall() {
    // A stop signal in the middle of a message ends the process as "UNLOAD" does: the call first.
    QFETCH(int, signalNumber);
    LineRoad& road = *m_road;
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY(messageUnderWay(2.5));

    QVERIFY(road.dunlivo.terminate(signalNumber, Deadline));
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);
    const Stored stored = firstStoredCall(road.folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    QVERIFY(road.folder.journalText().contains(u"Main->Ending on signal %1("_s.arg(signalNumber)));

    // No socket of the line service is left behind.
    QVERIFY(!QFileInfo::exists(LineCaller::socketPathFor(0)));
    const QStringList left =
        QDir(road.folder.path(u".channels"_s)).entryList({u"*.Dunlivo"_s}, QDir::System | QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

void tst_EndCallE2E::killedWhileRecording() {
    // Killed outright, nothing of the program's own runs: the recording's header must be right already.
    LineRoad& road = *m_road;
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY(messageUnderWay(2.5));
    road.dunlivo.kill();

    const auto claim = waveHeaderClaim(m_recording);
    QVERIFY(claim);
    const qint64 block = claim->bytesPerSecond / 10; // the recorder writes a tenth of a second at a time
    QVERIFY2(claim->dataBytes >= 2 * claim->bytesPerSecond && claim->dataBytes <= claim->bytesOnDisk &&
                 claim->bytesOnDisk - claim->dataBytes <= block,
             qPrintable(u"data %1, on disk %2"_s.arg(claim->dataBytes).arg(claim->bytesOnDisk)));
    QCOMPARE(claim->riffBytes, claim->fileBytes - 8);
}

// A power cut in the middle of a message keeps what the caller said: the next start lists it as the
// call's message, unheard, as the end of the call would have.
void tst_EndCallE2E::killedMidMessageIsListedAtTheNextStart() {
    LineRoad& road = *m_road;
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY(messageUnderWay(2.5, u"5551234"_s, u"Ann"_s));
    road.dunlivo.kill();
    QVERIFY(firstStoredCall(road.folder).bytes.isEmpty());
    const auto claim = waveHeaderClaim(m_recording);
    QVERIFY(claim && claim->bytesPerSecond > 0);

    QVERIFY2(road.start(), qPrintable(road.failure()));
    const Stored stored = firstStoredCall(road.folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    const common::CallRecord& call = stored.record;
    QCOMPARE(call.CallerName, u"Ann"_s);
    QCOMPARE(call.CallerNumber, u"5551234"_s);
    QCOMPARE(call.CallType, u"2"_s);
    QCOMPARE(call.ReadMark, u"0"_s);
    QCOMPARE(call.Length, u"0:00:%1"_s.arg(claim->dataBytes / claim->bytesPerSecond, 2, 10, QChar(u'0')));
    // Its date and time are the call's, as the recording's name has them.
    QCOMPARE(QFileInfo(m_recording).fileName(), common::WaveFileName(call));
    QCOMPARE(recentCallLines(), QStringList{indexEntry(call, 1)});
    const QString journal = road.folder.journalText();
    QVERIFY2(journal.contains(u"KeepCutCall->The call of Ann 5551234 at "_s) &&
                 journal.contains(u"was cut off by the end of the line service: its message of "_s +
                                  call.Length + u" is kept"_s),
             qPrintable(journal));
    QVERIFY(!QFile::exists(road.folder.path(u".call"_s)));

    // Listed once: a start after that makes nothing more of it.
    QVERIFY(road.dunlivo.stop());
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QCOMPARE(readRecords(common::dayFolderKey(road.folder.callDays().value(0))).records.size(), 1);
}

void tst_EndCallE2E::diskFullMidMessage_data() {
    QTest::addColumn<bool>("smallDisk");   // else a file size limit stands for the disk's room
    QTest::addColumn<QString>("nextType"); // what the next call, on the disk still full, keeps
    // The limit lets a new file grow as far as the first one did: the next message fills it again.
    QTest::newRow("file size limit") << false << u"2"_s;
    // A full disk takes no new recording at all: the next call ends as soon as it would begin.
    QTest::newRow("small disk") << true << u"0"_s;
}

// The disk fills while a caller speaks: the call ends with what was written, listed, and the journal
// says why; the next call is answered and ended the same way. Nothing else would end these calls: the
// caller goes on speaking and the silence and length rules are off.
void tst_EndCallE2E::diskFullMidMessage() {
    QFETCH(bool, smallDisk);
    QFETCH(QString, nextType);
    LineRoad& road = *m_road;
    const ProgramFolder& f = road.folder;
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"chkDropIfSilnce"_s, u"0"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"chkMaxRec"_s, u"0"_s));
    QVERIFY(writeTone(f.path(u"long.wav"_s), 60.0, 0.5));
    std::unique_ptr<SmallDisk> disk;
    const QDate today = QDate::currentDate();
    if (smallDisk) {
        // The day's calls on a disk of their own, its record file begun so a record fits in its block.
        QVERIFY(QDir().mkpath(f.dayFolder(today)));
        disk = std::make_unique<SmallDisk>(f.dayFolder(today), 1 << 20);
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->why()));
        QVERIFY(writeFirstCallOfTheDay(today, u"Earlier"_s, u"5550001"_s));
    } else {
        road.dunlivo.allowFileSizeLimit();
    }
    QVERIFY2(road.start(), qPrintable(road.failure()));

    QVERIFY(ringUntilGreeting(u"5551234"_s, u"Ann"_s));
    QVERIFY(waitRecording());
    road.caller.send(u"AUDIO "_s + f.path(u"long.wav"_s));
    QVERIFY(recordingHolds(1.0));
    if (smallDisk) {
        QVERIFY(disk->fillLeaving(32 << 10));
    } else {
        // Room for the recording to grow a little more; the journal, well within it, keeps its room.
        qint64 largest = QFileInfo(m_recording).size();
        for (const QFileInfo& journal : QDir(f.path(u"Journal"_s)).entryInfoList(QDir::Files))
            largest = std::max(largest, journal.size());
        QVERIFY(road.dunlivo.limitFileSize(largest + (48 << 10)));
    }
    QVERIFY2(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty(), qPrintable(road.heard()));

    const QString day = common::dayFolderKey(today);
    const int earlier = smallDisk ? 1 : 0;
    QList<common::CallRecord> records = readRecords(day).records;
    QCOMPARE(records.size(), earlier + 1);
    QCOMPARE(records.last().CallType, u"2"_s);
    QVERIFY2(records.last().Length >= u"0:00:01"_s, qPrintable(records.last().Length));
    const auto claim = waveHeaderClaim(m_recording);
    QVERIFY(claim && claim->dataBytes >= claim->bytesPerSecond && claim->dataBytes <= claim->bytesOnDisk);
    const QString full =
        u"Wave1_RecordFailed->The disk is full: there is no room left for the recording. ("_s;
    QCOMPARE(f.journalText().count(full), 1);

    // The next caller is answered, and the call ends the same way while the disk is still full.
    QVERIFY(ringUntilGreeting(u"5559999"_s, u"Bob"_s));
    if (!smallDisk) {
        QVERIFY(waitRecording());
        road.caller.send(u"AUDIO "_s + f.path(u"long.wav"_s));
    }
    QVERIFY2(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty(), qPrintable(road.heard()));
    records = readRecords(day).records;
    QCOMPARE(records.size(), earlier + 2);
    QCOMPARE(records.last().CallerName, u"Bob"_s);
    QCOMPARE(records.last().CallType, nextType);
    QCOMPARE(f.journalText().count(u"->The disk is full: there is no room left for the recording."_s), 2);
}

QTEST_GUILESS_MAIN(tst_EndCallE2E)
#include "tst_EndCallE2E.moc"
