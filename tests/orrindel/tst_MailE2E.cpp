// The mail road end to end: a caller on the simulated line leaves a message; the line service (started
// by the desktop program) asks the desktop program to mail it, the desktop program's queue hands it to
// the mail program, which gives it to msmtp as the system's sendmail, and msmtp delivers it over
// STARTTLS with a login to the tests' SMTP server.
#include <csignal>
#include <memory>
#include <utility>

#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "LineCaller.h"
#include "ProgramFolder.h"
#include "SmtpSink.h"
#include "VellumorProcess.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 30000;

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whether the process runs: it is there and has not ended (an ended one may wait to be reaped).
bool processRuns(qint64 pid) {
    const QString stat = fileText(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype nameEnd = stat.lastIndexOf(u')');
    return nameEnd > 0 && stat.mid(nameEnd + 2, 1) != u"Z"_s;
}

} // namespace

class tst_MailE2E final : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void messageMailedThroughTheMailProgram();
    void mailProgramStillStartingEndsWithTheDesktop();
    void slowMailProgramStartedOnceAndEndedWithTheDesktop();

private:
    // msmtp's own configuration in a home folder of its own: the sink's server, its certificate
    // authority, STARTTLS and the login "ann".
    bool configureMsmtp(const SmtpSink& sink);
    // The folder's mail program notes each start of it and waits for the test's word before it becomes
    // the real one: it is still starting for as long as the test wants. False when it could not be made.
    bool holdMailProgram();
    // The processes the held mail program was started as, in order.
    QList<qint64> mailProgramStarts() const;

    std::unique_ptr<ProgramFolder> m_folder;
    QTemporaryDir m_home;
};

void tst_MailE2E::cleanup() {
    // Programs that outlived a failed test are not left running.
    for (const QString& program : {u"Dunlivo"_s, u"Orrindel"_s})
        if (const qint64 pid = m_folder ? m_folder->runningProgram(program) : 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (const qint64 pid : mailProgramStarts())
        if (processRuns(pid))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_folder.reset();
}

bool tst_MailE2E::holdMailProgram() {
    const auto quoted = [](const QString& path) -> QByteArray { return "'" + QFile::encodeName(path) + "'"; };
    QFile standIn(m_folder->path(u"Orrindel"_s));
    return standIn.open(QIODevice::WriteOnly) &&
           standIn.write("#!/bin/sh\necho $$ >> " + quoted(m_folder->path(u"mail-program.pids"_s)) +
                         "\nwhile [ ! -e " + quoted(m_folder->path(u"mail-program.go"_s)) +
                         " ]; do sleep 0.05; done\nexec " +
                         quoted(ProgramFolder::programDir() + u"/Orrindel"_s) + " \"$@\"\n") > 0 &&
           standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QList<qint64> tst_MailE2E::mailProgramStarts() const {
    QList<qint64> pids;
    if (!m_folder)
        return pids;
    for (const QString& line :
         fileText(m_folder->path(u"mail-program.pids"_s)).split(u'\n', Qt::SkipEmptyParts))
        pids.append(line.trimmed().toLongLong());
    return pids;
}

bool tst_MailE2E::configureMsmtp(const SmtpSink& sink) {
    QFile config(m_home.filePath(u".msmtprc"_s));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "defaults\n"
                            "tls on\n"
                            "tls_starttls on\n"
                            "tls_trust_file " +
                            QFile::encodeName(sink.caFile()) + "\n" + "logfile " +
                            QFile::encodeName(m_home.filePath(u"msmtp.log"_s)) + "\n" +
                            "account sink\n"
                            "host 127.0.0.1\n"
                            "port " +
                            QByteArray::number(sink.port()) + "\n" +
                            "from line@example.org\n"
                            "auth on\n"
                            "user ann\n"
                            "password Pa55-secret\n"
                            "account default : sink\n";
    // msmtp reads no configuration that others may read.
    return config.write(text) == text.size() && config.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void tst_MailE2E::messageMailedThroughTheMailProgram() {
    const QString msmtp = QStandardPaths::findExecutable(u"msmtp"_s);
    if (msmtp.isEmpty())
        QSKIP("msmtp is not installed");
    if (SmtpSink::python().isEmpty())
        QSKIP("python3 with aiosmtpd is not installed");
    SmtpSink sink;
    QVERIFY(sink.start());
    QVERIFY(m_home.isValid());
    QVERIFY(configureMsmtp(sink));

    m_folder = std::make_unique<ProgramFolder>();
    const ProgramFolder& f = *m_folder;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    QVERIFY(f.prepareMessageTaking());
    QVERIFY(f.installProgram(u"Orrindel"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"cmbActMail"_s, u"1"_s));
    QVERIFY(f.setting(u"Forward\\Mail"_s, u"txtMailTo"_s, u"me@example.org"_s));
    QVERIFY(f.setting(u"MailForward\\SMTP"_s, u"MAPI"_s, u"1"_s));
    QVERIFY(f.setting(u"MailForward\\Details"_s, u"txtSubject"_s,
                      u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s));
    QVERIFY(f.setting(u"MailForward\\Details"_s, u"txtMessage"_s,
                      u"Caller Number : <CALLER_NUMBER>\r\nLength : <LENGTH>\r\n"_s));

    // The desktop program starts the line service and the mail program from its folder.
    VellumorProcess vellumor;
    QVERIFY(vellumor.start({}, {u"HOME="_s + m_home.path(), u"VELLUMOR_SENDMAIL="_s + msmtp}));
    QVERIFY(vellumor.waitLoaded(Deadline));
    {
        LineCaller line;
        QTRY_VERIFY_WITH_TIMEOUT(line.lineOpen(), Deadline);
    }
    QTRY_VERIFY_WITH_TIMEOUT(f.runningProgram(u"Orrindel"_s) != 0, Deadline);

    QProcess linesim;
    linesim.start(ProgramFolder::programDir() + u"/linesim"_s,
                  {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann"_s, u"--rings"_s, u"2"_s,
                   u"--say"_s, f.path(u"message.wav"_s), u"--timeout"_s, u"60"_s});
    QVERIFY(linesim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 90000);
    QVERIFY2(linesim.exitStatus() == QProcess::NormalExit && linesim.exitCode() == 0,
             QByteArray(linesim.readAllStandardOutput() + linesim.readAllStandardError()).constData());

    const QJsonObject mail = sink.waitForMail(1, Deadline);
    QVERIFY2(!mail.isEmpty(), qPrintable(fileText(m_home.filePath(u"msmtp.log"_s)) + f.journalText()));
    QCOMPARE(mail.value(u"rcpt_tos"_s).toArray(), QJsonArray{u"me@example.org"_s});
    QCOMPARE(mail.value(u"mail_from"_s).toString(), u"line@example.org"_s);
    QVERIFY(mail.value(u"tls"_s).toBool());
    QCOMPARE(mail.value(u"login"_s).toString(), u"ann"_s);
    // A mail is read, not heard: the number as it came, not spelled out as speech has it.
    QCOMPARE(mail.value(u"subject"_s).toString(), u"Voice Message from Ann - 5551234"_s);
    const QString body = mail.value(u"body"_s).toString();
    QVERIFY2(body.startsWith(u"Caller Number : 5551234\r\nLength : 0:00:0"_s) && body.endsWith(u"\r\n"_s),
             qPrintable(body));

    // The recording, byte for byte.
    const QList<QDate> days = f.callDays();
    QCOMPARE(days.size(), 1);
    const QFileInfoList waves =
        QDir(f.dayFolder(days.first())).entryInfoList({u"*.wav"_s}, QDir::Files, QDir::Name);
    QCOMPARE(waves.size(), 1);
    QFile wave(waves.first().filePath());
    QVERIFY(wave.open(QIODevice::ReadOnly));
    const QJsonArray attachments = mail.value(u"attachments"_s).toArray();
    QCOMPARE(attachments.size(), 1);
    const QJsonObject attachment = attachments.first().toObject();
    QCOMPARE(attachment.value(u"filename"_s).toString(), waves.first().fileName());
    QCOMPARE(attachment.value(u"type"_s).toString(), u"audio/wav"_s);
    QCOMPARE(QByteArray::fromBase64(attachment.value(u"data"_s).toString().toLatin1()), wave.readAll());
    QTRY_VERIFY_WITH_TIMEOUT(f.journalText().contains(u"Orrindel->Sent the mail to me@example.org"_s),
                             Deadline);
    QCOMPARE(sink.mailCount(), 1);

    // The desktop program's exit ends the line service and the mail program it started.
    QVERIFY(vellumor.stop(Deadline));
    QTRY_COMPARE_WITH_TIMEOUT(f.runningProgram(u"Orrindel"_s), 0, Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(f.runningProgram(u"Dunlivo"_s), 0, Deadline);
    QVERIFY(!f.journalText().contains(u"Not confirmed sent"_s));
}

// The desktop program quit while the mail program it started is still coming up: the mail program does
// not yet listen for UNLOAD, and must not stay behind.
void tst_MailE2E::mailProgramStillStartingEndsWithTheDesktop() {
    m_folder = std::make_unique<ProgramFolder>();
    const ProgramFolder& f = *m_folder;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    QVERIFY(holdMailProgram());

    VellumorProcess vellumor;
    QVERIFY(vellumor.start());
    QTRY_COMPARE_WITH_TIMEOUT(mailProgramStarts().size(), 1, Deadline);
    const qint64 standIn = mailProgramStarts().first();
    QVERIFY(processRuns(standIn));

    QVERIFY(vellumor.stop(Deadline));
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(standIn), Deadline);
    QVERIFY(!QFile::exists(f.path(u"mail-program.go"_s)));
}

// A mail asked for while the mail program the desktop program started is still coming up: that one is
// to take it, and no second is started beside it. At the exit it still has not come up, and ends with
// the desktop program all the same, while the mail program that heard UNLOAD (here the test's end of
// the channel) is left to end by itself.
void tst_MailE2E::slowMailProgramStartedOnceAndEndedWithTheDesktop() {
    m_folder = std::make_unique<ProgramFolder>();
    const ProgramFolder& f = *m_folder;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    QVERIFY(holdMailProgram());
    ChannelPeer channel(u"Orrindel"_s, ChannelProtocol::MailHelperChannel);
    QVERIFY(channel.waitListening());

    VellumorProcess vellumor;
    QVERIFY(vellumor.start());
    QVERIFY(vellumor.waitLoaded(Deadline));
    QTRY_COMPARE_WITH_TIMEOUT(mailProgramStarts().size(), 1, Deadline);
    const QStringList fields{u"ann@example.org"_s, u"Voice Message from Ann"_s, u"Caller : Ann"_s,
                             u"NOFILE"_s};
    QVERIFY(ChannelPeer::send(u"Dunlivo"_s, ChannelProtocol::MailRequestChannel,
                              ChannelProtocol::mailText(ChannelProtocol::SendMail, fields)));
    QVERIFY(channel.waitFor(ChannelProtocol::mailText(ChannelProtocol::SENDMAIL, fields), Deadline));
    QCOMPARE(mailProgramStarts().size(), 1);

    QVERIFY(vellumor.stop(Deadline));
    QVERIFY(channel.waitFor(ChannelProtocol::UNLOAD.toString(), Deadline));
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(mailProgramStarts().first()), Deadline);
}

QTEST_GUILESS_MAIN(tst_MailE2E)
#include "tst_MailE2E.moc"
