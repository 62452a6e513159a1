// The end of a call on the real line service: a caller on the simulated line leaves a message (or
// not), and the record, the index, the reports and the forwarding are checked from outside.
#include <csignal>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "FolderKey.h"
#include "LineCaller.h"
#include "ProgramFolder.h"
#include "SmtpSink.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 20000;
// A PCM 16-bit 8 kHz recording of that many seconds is at least this big.
qint64 waveBytes(double seconds) {
    return 44 + qint64(seconds * 16000);
}

struct Stored {
    QByteArray bytes;
    common::CallRecord record;
};

Stored storedRecord(const ProgramFolder& folder) {
    Stored stored;
    QFile file(folder.dayFolder() + u"/Data"_s);
    if (file.open(QIODevice::ReadOnly))
        stored.bytes = file.readAll();
    stored.record = common::CallRecord::decode(stored.bytes);
    return stored;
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

private:
    // Starts the line service (with these environment entries) and waits for its line. Settings go in
    // before.
    bool startLine(const QStringList& environment = {});
    // Mail forwarding of messages through the sink, with the login "ann".
    bool forwardBySmtp(const SmtpSink& sink);
    // Rings until the line answers; true when the greeting started.
    bool ringUntilGreeting(const QString& number, const QString& name);
    // After the greeting and the beep: the recording started; true when it did.
    bool waitRecording();
    // Waits until the recording holds `seconds` of sound.
    bool recordingHolds(double seconds);
    // A caller ("Ann", 5551234) is answered and leaves a message: true once `seconds` of it are recorded.
    bool messageUnderWay(double seconds);

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ChannelTap> m_reports;  // 107
    std::unique_ptr<ChannelTap> m_callEnds; // 110
    std::unique_ptr<ChannelTap> m_requests; // 111
    std::unique_ptr<LineCaller> m_caller;
    std::unique_ptr<DunlivoProcess> m_dunlivo;
    QString m_recording;
};

void tst_EndCallE2E::init() {
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    const ProgramFolder& f = *m_folder;
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"2"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, u"Greeting"_s));
    QVERIFY(writeTone(m_folder->path(u"Greets/Greeting.wav"_s), 1.0, 0.3));
    QVERIFY(writeTone(m_folder->path(u"message.wav"_s), 3.0, 0.5));

    m_reports = std::make_unique<ChannelTap>(ChannelProtocol::ReportChannel);
    m_callEnds = std::make_unique<ChannelTap>(ChannelProtocol::CallEndChannel);
    m_requests = std::make_unique<ChannelTap>(ChannelProtocol::MailRequestChannel);
    QVERIFY(m_reports->isListening() && m_callEnds->isListening() && m_requests->isListening());
    m_caller = std::make_unique<LineCaller>();
    m_dunlivo = std::make_unique<DunlivoProcess>();
    m_recording.clear();
}

void tst_EndCallE2E::cleanup() {
    if (m_dunlivo)
        m_dunlivo->stop(Deadline);
    m_dunlivo.reset();
    m_caller.reset();
    m_requests.reset();
    m_callEnds.reset();
    m_reports.reset();
    m_folder.reset();
}

bool tst_EndCallE2E::startLine(const QStringList& environment) {
    if (!m_dunlivo->start(environment) || m_dunlivo->waitStarted(Deadline, m_reports.get()).isEmpty())
        return false;
    return m_caller->waitConnected(Deadline) && !m_caller->waitFor(u"OPENED"_s, Deadline).isEmpty();
}

bool tst_EndCallE2E::forwardBySmtp(const SmtpSink& sink) {
    const ProgramFolder& f = *m_folder;
    return f.setting(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s) &&
           f.setting(u"Forward\\Mail"_s, u"cmbActMail"_s, u"1"_s) &&
           f.setting(u"Forward\\Mail"_s, u"txtMailTo"_s, u"me@example.org"_s) &&
           f.setting(u"MailForward\\Details"_s, u"txtFromMail"_s, u"line@example.org"_s) &&
           f.setting(u"MailForward\\Details"_s, u"txtSubject"_s, u"<CALL_TYPE> from <CALLER_NAME>"_s) &&
           f.setting(u"MailForward\\Details"_s, u"txtMessage"_s, u"Length <LENGTH>"_s) &&
           f.setting(u"MailForward\\SMTP"_s, u"MAPI"_s, u"0"_s) &&
           f.setting(u"MailForward\\SMTP"_s, u"txtSMTP"_s, sink.server()) &&
           f.setting(u"MailForward\\SMTP"_s, u"txtSMTPUserName"_s, u"ann"_s) &&
           f.setProtected(u"MailForward\\SMTP"_s, u"txtSMTPPass"_s, u"Pa55-secret"_s);
}

bool tst_EndCallE2E::ringUntilGreeting(const QString& number, const QString& name) {
    m_caller->send(u"OFFER"_s);
    m_caller->send(u"RING"_s);
    m_caller->send(u"CID "_s + number + u'\t' + name);
    m_caller->send(u"RING"_s);
    return !m_caller->waitFor(u"ANSWERED"_s, Deadline).isEmpty() &&
           !m_caller->waitFor(u"PLAY "_s + m_folder->path(u"Greets/Greeting.wav"_s), Deadline).isEmpty();
}

bool tst_EndCallE2E::waitRecording() {
    const QString event = m_caller->waitFor(u"RECORD"_s, Deadline);
    if (event.isEmpty())
        return false;
    m_recording = event.section(u' ', 1);
    return true;
}

bool tst_EndCallE2E::recordingHolds(double seconds) {
    return QTest::qWaitFor([&] { return QFileInfo(m_recording).size() >= waveBytes(seconds); }, Deadline);
}

bool tst_EndCallE2E::messageUnderWay(double seconds) {
    if (!ringUntilGreeting(u"5551234"_s, u"Ann"_s) || !waitRecording())
        return false;
    m_caller->send(u"AUDIO "_s + m_folder->path(u"message.wav"_s));
    return recordingHolds(seconds);
}

void tst_EndCallE2E::messageStoredReportedAndRequested() {
    const ProgramFolder& f = *m_folder;
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"cmbActMail"_s, u"1"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"txtMailTo"_s, u"me@example.org"_s));
    QVERIFY(f.setting(u"MailForward\\Details"_s, u"txtSubject"_s, u"<CALL_TYPE> from <CALLER_NAME>"_s));
    QVERIFY(f.setting(u"MailForward\\Details"_s, u"txtMessage"_s, u"<CALLER_NUMBER>\r\n<MESSAGE_PATH>"_s));
    QVERIFY(f.setting(u"MailForward\\SMTP"_s, u"MAPI"_s, u"1"_s));
    QVERIFY(startLine());

    QVERIFY(ringUntilGreeting(u"5551234"_s, u"Ann"_s));
    QVERIFY2(waitRecording(), qPrintable(m_caller->events().join(u'|')));
    m_caller->send(u"AUDIO "_s + m_folder->path(u"message.wav"_s));
    QVERIFY(recordingHolds(3.2));
    m_caller->send(u"HANGUP"_s);

    const QStringList idle = m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline);
    QCOMPARE(idle, (QStringList{u"Tapi_Idle"_s, u"0"_s, u"2"_s}));
    const qint64 onCallEnd = m_callEnds->lastArrival();
    QCOMPARE(m_reports->waitForFields(u"Tapi_Idle"_s, Deadline), idle);
    QVERIFY(onCallEnd <= m_reports->lastArrival());

    // One record, written before the report went out.
    const Stored stored = storedRecord(f);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    QVERIFY2(stored.record.Length == u"0:00:03"_s || stored.record.Length == u"0:00:04"_s,
             qPrintable(stored.record.Length));
    QCOMPARE(stored.record.ReadMark, u"0"_s);
    QCOMPARE(stored.record.CallerName, u"Ann"_s);
    QCOMPARE(stored.record.Response, firstLine(f.path(u"Trans/English.txt"_s)));
    QCOMPARE(firstLine(f.path(u"Data/Last"_s)), u"1:"_s + common::dayFolderKey(QDate::currentDate()));

    const QString request = m_requests->waitFor(u"SendMail"_s, Deadline);
    const QStringList fields = ChannelProtocol::mailFields(request);
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields.at(1), u"me@example.org"_s);
    QCOMPARE(fields.at(2), u"Voice Message from Ann"_s);
    QCOMPARE(fields.at(3), u"5 5 5 1 2 3 4 \r\n"_s + QFileInfo(m_recording).fileName());
    QCOMPARE(QFileInfo(fields.at(4)).canonicalFilePath(), QFileInfo(m_recording).canonicalFilePath());
    QVERIFY(QFileInfo(fields.at(4)).isAbsolute());
}

void tst_EndCallE2E::hangUpAfterBeep() {
    QVERIFY(startLine());
    QVERIFY(ringUntilGreeting(u"5551234"_s, u"Ann"_s));
    QVERIFY(!m_caller->waitFor(u"PLAYEND "_s + m_folder->path(u"Beep.wav"_s), Deadline).isEmpty());
    m_caller->send(u"HANGUP"_s);

    QCOMPARE(m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"0"_s}));
    const Stored stored = storedRecord(*m_folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("0 "));
    QCOMPARE(stored.record.Length, u"0:00:00"_s);
    // Nothing was asked to forward it.
    QVERIFY(m_requests->texts().isEmpty());
}

void tst_EndCallE2E::forwardingProgram() {
    // A caller name that would break a command line: quotes, blanks and a placeholder of its own.
    const QString name = u"O'Brien \"Bee\" <DATE>"_s;
    const QString out = m_folder->path(u"argv"_s);
    const ProgramFolder& f = *m_folder;
    QVERIFY(f.setting(u"Forward\\App"_s, u"chkApp"_s, u"1"_s));
    QVERIFY(f.setting(u"Forward\\App"_s, u"cmbActApp"_s, u"0"_s));
    QVERIFY(f.setting(u"Forward\\App"_s, u"txtAppTo"_s,
                      u"\""_s + QStringLiteral(ARG_DUMP) + u"\" \""_s + out +
                          u"\" <CALLER_NAME> \"<CALLER_NUMBER>\" <CALL_TYPE>"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"cmbActMail"_s, u"0"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"txtMailTo"_s, u"me@example.org"_s));
    QVERIFY(f.setting(u"MailForward\\SMTP"_s, u"MAPI"_s, u"1"_s));
    QVERIFY(startLine());

    QVERIFY(ringUntilGreeting(u"5551234"_s, name));
    m_caller->send(u"HANGUP"_s); // during the greeting: nothing is recorded

    QCOMPARE(m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"0"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), Deadline);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).split(QChar(0)),
             (QStringList{name, u"5 5 5 1 2 3 4 "_s, u"Incoming Call"_s, QString()}));
    const QStringList fields = ChannelProtocol::mailFields(m_requests->waitFor(u"SendMail"_s, Deadline));
    QCOMPARE(fields.value(4), u"NOFILE"_s);
}

void tst_EndCallE2E::smtpForwarding() {
    if (SmtpSink::python().isEmpty())
        QSKIP("python3 with aiosmtpd is not installed");
    SmtpSink sink;
    QVERIFY(sink.start());
    QVERIFY(forwardBySmtp(sink));
    const ProgramFolder& f = *m_folder;
    QVERIFY(startLine({sink.caEnvironment()}));

    QVERIFY(ringUntilGreeting(u"5551234"_s, u"Ann"_s));
    QVERIFY(waitRecording());
    m_caller->send(u"AUDIO "_s + m_folder->path(u"message.wav"_s));
    QVERIFY(recordingHolds(3.2));
    m_caller->send(u"HANGUP"_s);
    QCOMPARE(m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);

    const QJsonObject mail = sink.waitForMail(1, Deadline);
    QCOMPARE(mail.value(u"rcpt_tos"_s).toArray().first().toString(), u"me@example.org"_s);
    QCOMPARE(mail.value(u"login"_s).toString(), u"ann"_s);
    QVERIFY(mail.value(u"tls"_s).toBool());
    QCOMPARE(mail.value(u"subject"_s).toString(), u"Voice Message from Ann"_s);
    const Stored stored = storedRecord(f);
    QVERIFY(mail.value(u"body"_s).toString().contains(u"Length "_s + stored.record.Length));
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
            for (QString text = m_reports->waitFor(u"MAIL"_s, 0); !text.isEmpty();
                 text = m_reports->waitFor(u"MAIL"_s, 0))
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
    QVERIFY(forwardBySmtp(sink));
    QVERIFY(startLine());

    QVERIFY(messageUnderWay(2.5));
    m_caller->send(u"HANGUP"_s);
    QCOMPARE(m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);

    // The failure is journalled as what it is, and neither the login nor the mail reached the server.
    const QString failure = u"Mail1_Error->Can't send the call details to me@example.org: "
                            u"The SMTP server offers no TLS"_s;
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->journalText().contains(failure), Deadline);
    QCOMPARE(sink.authLines(), QStringList());
    QCOMPARE(sink.mailCount(), 0);
}

void tst_EndCallE2E::offDuringCall() {
    QVERIFY(startLine());
    QVERIFY(messageUnderWay(2.5));

    ChannelSender desktop;
    QVERIFY(desktop.send(ChannelProtocol::CommandChannel, u"OFF"_s));

    // The call is closed first, then the line.
    const QString closed = u"LineStatus\r\n0\r\n1\r\nFalse"_s;
    QTRY_VERIFY_WITH_TIMEOUT(m_reports->texts().contains(closed), Deadline);
    const QStringList texts = m_reports->texts();
    qsizetype idleIndex = -1;
    for (qsizetype i = 0; i < texts.size() && idleIndex < 0; ++i) {
        if (texts.at(i) == u"Tapi_Idle\r\n0\r\n2"_s)
            idleIndex = i;
    }
    QVERIFY2(idleIndex >= 0 && idleIndex < texts.indexOf(closed), qPrintable(texts.join(u" / "_s)));
    QCOMPARE(m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);

    const Stored stored = storedRecord(*m_folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    QVERIFY(!m_caller->waitFor(u"CLOSED"_s, Deadline).isEmpty());
}

void tst_EndCallE2E::unloadDuringCall() {
    // Stopping the line service in the middle of a message keeps the message.
    QVERIFY(startLine());
    QVERIFY(messageUnderWay(2.5));

    QVERIFY(m_dunlivo->stop(Deadline));
    QCOMPARE(m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);
    const Stored stored = storedRecord(*m_folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    QCOMPARE(firstLine(m_folder->path(u"Data/Last"_s)), u"1:"_s + common::dayFolderKey(QDate::currentDate()));
}

void tst_EndCallE2E::stopSignalDuringCall_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_EndCallE2E::stopSignalDuringCall() {
    // A stop signal in the middle of a message ends the process as "UNLOAD" does: the call first.
    QFETCH(int, signalNumber);
    QVERIFY(startLine());
    QVERIFY(messageUnderWay(2.5));

    QVERIFY(m_dunlivo->terminate(signalNumber, Deadline));
    QCOMPARE(m_callEnds->waitForFields(u"Tapi_Idle"_s, Deadline).value(2), u"2"_s);
    const Stored stored = storedRecord(*m_folder);
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    QCOMPARE(stored.bytes.mid(2, 2), QByteArray("2 "));
    QVERIFY(m_folder->journalText().contains(u"Main->Ending on signal %1("_s.arg(signalNumber)));

    // No socket of the line service is left behind.
    QVERIFY(!QFileInfo::exists(LineCaller::socketPathFor(0)));
    const QStringList left =
        QDir(m_folder->path(u".channels"_s)).entryList({u"*.Dunlivo"_s}, QDir::System | QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

void tst_EndCallE2E::killedWhileRecording() {
    // Killed outright, nothing of the program's own runs: the recording's header must be right already.
    QVERIFY(startLine());
    QVERIFY(messageUnderWay(2.5));
    m_dunlivo->kill();

    const auto claim = waveHeaderClaim(m_recording);
    QVERIFY(claim);
    const qint64 block = claim->bytesPerSecond / 10; // the recorder writes a tenth of a second at a time
    QVERIFY2(claim->dataBytes >= 2 * claim->bytesPerSecond && claim->dataBytes <= claim->bytesOnDisk &&
                 claim->bytesOnDisk - claim->dataBytes <= block,
             qPrintable(u"data %1, on disk %2"_s.arg(claim->dataBytes).arg(claim->bytesOnDisk)));
    QCOMPARE(claim->riffBytes, claim->fileBytes - 8);
}

QTEST_GUILESS_MAIN(tst_EndCallE2E)
#include "tst_EndCallE2E.moc"
