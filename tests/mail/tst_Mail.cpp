/*
 * Sends mails through EzMailSender::Mail to a local SMTP server and checks both ends of the
 * transfer. A typical test notes the sink's mail count, attaches an EventLog, calls Send() and
 * runs the event loop until the log counts an end, which is a Finished or an Error signal. It then
 * compares the order of the signals with the mail as the server received it. The tests share one
 * sink, so new mails are numbered from the count taken beforehand. The sink's certificate file is
 * passed on through an environment variable, which a test that starts its own sink has to change
 * and put back.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "Mail.h"
#include "MailTransfer.h"
#include "SmtpSink.h"

using e2e::SmtpSink;
using EzMailSender::Mail;

namespace {

// The login the shared sink accepts goes with this password. It is also searched for in the
// reported texts, where it must not appear.
const QString rightPassword = QStringLiteral("Pa55-secret");
const QString product = QStringLiteral("Vellumor 1.1");

// Everything the control reports, in order, as short texts.
class EventLog {
public:
    // Create the log before calling Send(), or early signals are missed. The mail is the context
    // of the connections, so they end with it and the log may outlive it, as in
    // destroyedWhileSending().
    explicit EventLog(EzMailSender::MailControl* mail) {
        QObject::connect(mail, &EzMailSender::MailControl::Status, mail,
                         [this](const QString& text) { entries << QStringLiteral("Status:") + text; });
        // The signal gives the total first, but the text puts the sent part first: a total of 200
        // with 50 sent becomes "Progress:50/200" and the pair (200, 50).
        QObject::connect(mail, &EzMailSender::MailControl::Progress, mail, [this](qint32 total, qint32 sent) {
            entries << QStringLiteral("Progress:%1/%2").arg(sent).arg(total);
            progress << qMakePair(total, sent);
        });
        QObject::connect(mail, &EzMailSender::MailControl::AttachmentLeftOut, mail,
                         [this](const QString& path) { entries << QStringLiteral("LeftOut:") + path; });
        QObject::connect(mail, &EzMailSender::MailControl::Sent, mail,
                         [this] { entries << QStringLiteral("Sent"); });
        QObject::connect(mail, &EzMailSender::MailControl::Closed, mail,
                         [this] { entries << QStringLiteral("Closed"); });
        QObject::connect(mail, &EzMailSender::MailControl::Finished, mail, [this](qint32 size) {
            entries << QStringLiteral("Finished:%1").arg(size);
            ++ends;
        });
        QObject::connect(mail, &EzMailSender::MailControl::Error, mail, [this](const QString& text) {
            entries << QStringLiteral("Error:") + text;
            errors << text;
            ++ends;
        });
    }

    QStringList entries;
    QStringList errors;
    QList<QPair<qint32, qint32>> progress;
    // Counts Finished and Error alike, so waiting on it ends for a mail that fails as well as for
    // one that succeeds.
    int ends = 0;
};

} // namespace

class tst_Mail final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sendsMailWithAttachment();
    void sendsPlainMailWithEncodedSubject();
    void goneAttachmentLeftOut();
    void authenticates_data();
    void authenticates();
    void loginOnlyOverTls_data();
    void loginOnlyOverTls();
    void reportsRefusedRecipient();
    void reportsConnectionFailure();
    void refusesUnsendableMail_data();
    void refusesUnsendableMail();
    void sendsQueuedMailsInTurn();
    void destroyedWhileSending();
    void serverAddress_data();
    void serverAddress();

private:
    QString server() const { return m_sink.server(); }
    int mailCount() const;
    QJsonObject waitForMail(int number);

    QTemporaryDir m_home;
    // Shared by the tests and started once, so its mail count keeps growing from test to test.
    SmtpSink m_sink;
};

void tst_Mail::initTestCase() {
    QVERIFY(m_home.isValid());
    // Points the program's home at a temporary folder before the first mail is made.
    qputenv("VELLUMOR_HOME", m_home.path().toUtf8());
    if (SmtpSink::python().isEmpty())
        QSKIP("python3 with aiosmtpd is not installed");
    QVERIFY(m_sink.start());
    // Names the certificate file that mails to this sink are to be checked against.
    // loginOnlyOverTls() replaces the value for a while.
    qputenv(EzMailSender::detail::CaFileVariable, QFile::encodeName(m_sink.caFile()));
}

int tst_Mail::mailCount() const {
    return m_sink.mailCount();
}

QJsonObject tst_Mail::waitForMail(int number) {
    return m_sink.waitForMail(number);
}

void tst_Mail::sendsMailWithAttachment() {
    QByteArray wave("RIFF....WAVEfmt ");
    // As 7 is odd, i * 7 runs through all 256 byte values in every 256 steps, zero bytes and line
    // breaks included. An attachment handled as text would therefore come out changed.
    for (int i = 0; i < 300000; ++i)
        wave += static_cast<char>((i * 7) & 0xff);
    const QString wavePath = m_home.filePath(QStringLiteral("0001-12-16-2026.wav"));
    QFile file(wavePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(wave);
    file.close();

    // Taken before sending, so that before + 1 is the number of this test's mail whatever ran
    // earlier.
    const int before = mailCount();
    Mail mail;
    EventLog log(&mail);
    // A subject filled from a caller's name must not add header lines.
    QVERIFY(mail.Send(server(), QStringLiteral("line@example.com"), product,
                      QStringLiteral("ann@example.com"),
                      QStringLiteral("Call from Bob\r\nBcc: evil@example.com"),
                      QStringLiteral("Bob called at 9:05 PM.\nPlease call back."), wavePath, QString(),
                      QString(), product, product));
    QVERIFY(log.entries.isEmpty()); // nothing is reported inside the call
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 1, 30000);
    QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(u'\n')));

    // Order: a status first, progress up to the whole message, then the three end events.
    QVERIFY(log.entries.first().startsWith(QStringLiteral("Status:Connecting to 127.0.0.1:")));
    QVERIFY(!log.progress.isEmpty());
    for (qsizetype i = 1; i < log.progress.size(); ++i)
        QVERIFY(log.progress.at(i).second >= log.progress.at(i - 1).second);
    // The last report must have the whole message sent, with both halves of the pair equal.
    QCOMPARE(log.progress.last().second, log.progress.last().first);
    const qsizetype sent = log.entries.indexOf(QStringLiteral("Sent"));
    // indexOf() gives -1 when there is no Sent entry; the check also protects the lookup of the
    // entry before it.
    QVERIFY(sent > 0);
    QVERIFY(log.entries.at(sent - 1).startsWith(QStringLiteral("Status:250"))); // the server's acceptance
    QCOMPARE(log.entries.at(sent + 1), QStringLiteral("Closed"));
    QVERIFY(log.entries.at(sent + 2).startsWith(QStringLiteral("Finished:")));
    // mid(9) cuts off "Finished:", leaving the size. Base64 turns 3 bytes into 4 characters, so
    // the 300016 bytes of the attachment alone grow to about 400000.
    QVERIFY(log.entries.at(sent + 2).mid(9).toInt() > wave.size());

    const QJsonObject received = waitForMail(before + 1);
    QCOMPARE(received.value(u"mail_from").toString(), QStringLiteral("line@example.com"));
    QCOMPARE(received.value(u"rcpt_tos").toArray(), QJsonArray{QStringLiteral("ann@example.com")});
    // The carriage return and the line feed each become a blank, hence the two blanks before
    // "Bcc:". The text stays within the subject and no new header begins.
    QCOMPARE(received.value(u"subject").toString(), QStringLiteral("Call from Bob  Bcc: evil@example.com"));
    QVERIFY(!received.value(u"header_names").toArray().contains(QStringLiteral("Bcc")));
    // The dot in the product name is a special character in a mail address header, so the display
    // name has to be quoted.
    QCOMPARE(received.value(u"from").toString(), QStringLiteral("\"Vellumor 1.1\" <line@example.com>"));
    QCOMPARE(received.value(u"to").toString(), QStringLiteral("ann@example.com"));
    QCOMPARE(received.value(u"mailer").toString(), product);
    // Trimmed because a text part may arrive with a line break at its end.
    QCOMPARE(received.value(u"body").toString().trimmed(),
             QStringLiteral("Bob called at 9:05 PM.\nPlease call back."));
    const QJsonArray attachments = received.value(u"attachments").toArray();
    QCOMPARE(attachments.size(), 1);
    const QJsonObject attachment = attachments.first().toObject();
    QCOMPARE(attachment.value(u"filename").toString(), QStringLiteral("0001-12-16-2026.wav"));
    QCOMPARE(attachment.value(u"type").toString(), QStringLiteral("audio/wav"));
    // The sink passes the file's bytes on as base64 inside JSON, so they are decoded before the
    // byte for byte comparison.
    QCOMPARE(QByteArray::fromBase64(attachment.value(u"data").toString().toLatin1()), wave);
}

void tst_Mail::sendsPlainMailWithEncodedSubject() {
    const int before = mailCount();
    Mail mail;
    EventLog log(&mail);
    // An encoded word may be at most 75 characters long, so this subject must be split into
    // several. The receiver has to get it back in one piece, without blanks added at the joins.
    const QString subject =
        QStringLiteral("Anruf von Zoë Müller – Wednesday, December 16, 2026, a subject long "
                       "enough to need more than one encoded word");
    QVERIFY(mail.Send(server(), QStringLiteral("line@example.com"), QStringLiteral("Zoë's line"),
                      QStringLiteral("ann@example.com"), subject, QString(), QString(), QString(), QString(),
                      product, QStringLiteral("ann@example.com")));
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 1, 30000);
    QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(u'\n')));

    const QJsonObject received = waitForMail(before + 1);
    QCOMPARE(received.value(u"subject").toString(), subject);
    QCOMPARE(received.value(u"from").toString(), QStringLiteral("Zoë's line <line@example.com>"));
    // An empty text must arrive empty, with no filler or note added.
    QCOMPARE(received.value(u"body").toString(), QString());
    QVERIFY(received.value(u"attachments").toArray().isEmpty());
    // Headers travel as ASCII: the non-ASCII subject is encoded.
    const QString raw = received.value(u"raw").toString();
    // The header block is what comes before the first blank line. The sender's name contains the
    // same word, so this covers the From header too.
    QVERIFY(!raw.section(QStringLiteral("\r\n\r\n"), 0, 0).contains(QStringLiteral("Zoë")));
}

void tst_Mail::goneAttachmentLeftOut() {
    const int before = mailCount();
    Mail mail;
    EventLog log(&mail);
    // Set before Send(), so that the note is there when the mail's text is put together.
    mail.setMissingAttachmentNote(QStringLiteral("The recording could not be attached."));
    const QString gone = m_home.filePath(QStringLiteral("gone.wav"));
    // A recording that is gone does not make Send() refuse the mail, unlike the folder row in
    // refusesUnsendableMail_data(). It is sent without the file.
    QVERIFY(mail.Send(server(), QStringLiteral("line@example.com"), product,
                      QStringLiteral("ann@example.com"), QStringLiteral("Call from Bob"),
                      QStringLiteral("Bob called."), gone, QString(), QString(), product, product));
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 1, 30000);
    QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(u'\n')));
    // The missing file is reported ahead of the first status text.
    QCOMPARE(log.entries.first(), QStringLiteral("LeftOut:") + gone);
    QVERIFY(log.entries.contains(QStringLiteral("Sent")));

    const QJsonObject received = waitForMail(before + 1);
    QVERIFY(received.value(u"attachments").toArray().isEmpty());
    // The note follows the mail's own text after an empty line.
    QCOMPARE(received.value(u"body").toString().trimmed(),
             QStringLiteral("Bob called.\r\n\r\nThe recording could not be attached."));
}

void tst_Mail::authenticates_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << rightPassword << true;
    QTest::newRow("wrong password") << QStringLiteral("Wrong-secret-99") << false;
}

void tst_Mail::authenticates() {
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const int before = mailCount();
    Mail mail;
    EventLog log(&mail);
    QVERIFY(mail.Send(server(), QStringLiteral("line@example.com"), product,
                      QStringLiteral("ann@example.com"), QStringLiteral("With AUTH"), QStringLiteral("body"),
                      QString(), QStringLiteral("ann"), password, product, product));
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 1, 30000);
    if (accepted) {
        QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(u'\n')));
        // The login name the server recorded, which shows that the mail went out after a login and
        // not without one.
        QCOMPARE(waitForMail(before + 1).value(u"login").toString(), QStringLiteral("ann"));
    } else {
        QCOMPARE(log.errors.size(), 1);
        // 535 is the SMTP reply for rejected credentials, so the failure has to come from the
        // server's answer and not from the connection.
        QVERIFY2(log.errors.first().contains(QStringLiteral("535")), qPrintable(log.errors.first()));
        QVERIFY(!log.entries.contains(QStringLiteral("Sent")));
        QCOMPARE(mailCount(), before);
    }
    // Holds for both rows: neither the status texts of a good login nor the error of a failed one
    // may repeat the password.
    for (const QString& entry : std::as_const(log.entries))
        QVERIFY2(!entry.contains(password), qPrintable(entry));
}

void tst_Mail::loginOnlyOverTls_data() {
    // The mode is kept as an int, which spares registering the sink's enum as a metatype.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("sent");
    QTest::newRow("STARTTLS, login") << int(SmtpSink::Mode::StartTls) << "ann" << true;
    QTest::newRow("implicit TLS, login") << int(SmtpSink::Mode::ImplicitTls) << "ann" << true;
    QTest::newRow("no TLS, login") << int(SmtpSink::Mode::Plain) << "ann" << false;
    // Without a login there is nothing to protect, so this mail may go over a plain connection.
    QTest::newRow("no TLS, no login") << int(SmtpSink::Mode::Plain) << "" << true;
}

void tst_Mail::loginOnlyOverTls() {
    QFETCH(int, mode);
    QFETCH(QString, user);
    QFETCH(bool, sent);
    // The mode is fixed when a sink is made, so each row starts its own. Its mails are numbered
    // from 1.
    SmtpSink sink(static_cast<SmtpSink::Mode>(mode));
    QVERIFY(sink.start());
    qputenv(EzMailSender::detail::CaFileVariable, QFile::encodeName(sink.caFile()));
    // A failing check returns from the function early, and the guard still puts the shared sink's
    // file back then. Without it, later tests would check that sink against the wrong certificate.
    const auto restore = qScopeGuard(
        [this] { qputenv(EzMailSender::detail::CaFileVariable, QFile::encodeName(m_sink.caFile())); });

    Mail mail;
    EventLog log(&mail);
    QVERIFY(mail.Send(sink.server(), QStringLiteral("line@example.com"), product,
                      QStringLiteral("ann@example.com"), QStringLiteral("Login"), QStringLiteral("body"),
                      QString(), user, user.isEmpty() ? QString() : rightPassword, product, product));
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 1, 30000);
    if (sent) {
        QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(u'\n')));
        const QJsonObject received = sink.waitForMail(1);
        QCOMPARE(received.value(u"login").toString(), user);
        QCOMPARE(received.value(u"tls").toBool(), mode != int(SmtpSink::Mode::Plain));
        // One line marked "tls" means that the login came once, after encryption was on. With no
        // user name the client must not try to log in at all.
        QCOMPARE(sink.authLines(), user.isEmpty() ? QStringList() : QStringList{QStringLiteral("AUTH tls")});
    } else {
        // Nothing is sent, the login least of all, and the error says why.
        QCOMPARE(log.errors.size(), 1);
        QVERIFY2(log.errors.first().contains(QStringLiteral("offers no TLS")),
                 qPrintable(log.errors.first()));
        QVERIFY(!log.entries.contains(QStringLiteral("Sent")));
        QCOMPARE(sink.mailCount(), 0);
        // The login must be held back by the client itself; a refusal by the server would come too
        // late, after the password had crossed the line.
        QCOMPARE(sink.authLines(), QStringList());
    }
}

void tst_Mail::reportsRefusedRecipient() {
    Mail mail;
    EventLog log(&mail);
    // The sink refuses this recipient with a 550 reply, while the connection and the sender are
    // accepted.
    QVERIFY(mail.Send(server(), QStringLiteral("line@example.com"), product,
                      QStringLiteral("reject@example.com"), QStringLiteral("Refused"), QStringLiteral("body"),
                      QString(), QString(), QString(), product, product));
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 1, 30000);
    QCOMPARE(log.errors.size(), 1);
    // The transport's description and the server's own reply.
    QVERIFY2(log.errors.first().contains(QStringLiteral("550 No such user here")),
             qPrintable(log.errors.first()));
    // Either wording will do: curl's general text for a failed send or one that names the refused
    // command.
    QVERIFY2(log.errors.first().contains(QStringLiteral("Failed sending data to the peer")) ||
                 log.errors.first().contains(QStringLiteral("RCPT")),
             qPrintable(log.errors.first()));
    QVERIFY(!log.entries.contains(QStringLiteral("Sent")));
}

void tst_Mail::reportsConnectionFailure() {
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one, and closing the probe gives
    // it up again.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    Mail mail;
    EventLog log(&mail);
    QVERIFY(mail.Send(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("line@example.com"), product,
                      QStringLiteral("ann@example.com"), QStringLiteral("Nobody there"), QString(), QString(),
                      QStringLiteral("ann"), rightPassword, product, product));
    QVERIFY(log.entries.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 1, 30000);
    QCOMPARE(log.errors.size(), 1);
    QVERIFY2(log.errors.first().startsWith(QStringLiteral("Couldn't connect to server")),
             qPrintable(log.errors.first()));
    // No connection means no bytes of the message went out, so no progress may be reported.
    QVERIFY(log.progress.isEmpty());
    for (const QString& entry : std::as_const(log.entries))
        QVERIFY(!entry.contains(rightPassword));
}

void tst_Mail::refusesUnsendableMail_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("error");
    // These rows fail on their arguments alone, before a connection is tried. The error column
    // holds the start of the expected text.
    QTest::newRow("no server") << QString() << "ann@example.com" << QString() << "No SMTP server is set";
    // Ports end at 65535.
    QTest::newRow("port out of range")
        << "mail.example.com:70000"
        << "ann@example.com" << QString() << "The SMTP server address is not valid";
    QTest::newRow("credentials in the server")
        << "smtp://ann:pw@mail.example.com"
        << "ann@example.com" << QString() << "The SMTP server address is not valid";
    // A recipient made up of blanks counts as none.
    QTest::newRow("no recipient") << "127.0.0.1:25"
                                  << " " << QString() << "No recipient's address is set";
    // The path exists but cannot be read as a file, which is refused, whereas a file that is gone
    // is left out.
    QTest::newRow("folder as attachment") << "127.0.0.1:25"
                                          << "ann@example.com"
                                          << "/"
                                          << "Cannot read the attachment /";
}

void tst_Mail::refusesUnsendableMail() {
    QFETCH(QString, server);
    QFETCH(QString, to);
    QFETCH(QString, attachment);
    QFETCH(QString, error);
    Mail mail;
    EventLog log(&mail);
    // The refusal is told twice: by the false result at once, and by an Error signal once the
    // event loop runs.
    QVERIFY(!mail.Send(server, QStringLiteral("line@example.com"), product, to, QStringLiteral("s"),
                       QStringLiteral("b"), attachment, QStringLiteral("ann"), QStringLiteral("pw"), product,
                       product));
    QVERIFY(log.entries.isEmpty()); // reported after the caller's handler returns, as any failure
    QTRY_COMPARE(log.ends, 1);
    QCOMPARE(log.errors.size(), 1);
    QVERIFY2(log.errors.first().startsWith(error), qPrintable(log.errors.first()));
    // The server row with credentials contains ":pw", so an error that quoted the address in full
    // would give the password away.
    QVERIFY(!log.errors.first().contains(QStringLiteral(":pw")));
}

void tst_Mail::sendsQueuedMailsInTurn() {
    const int before = mailCount();
    Mail mail;
    EventLog log(&mail);
    QVERIFY(mail.Send(server(), QStringLiteral("line@example.com"), product,
                      QStringLiteral("ann@example.com"), QStringLiteral("First"), QStringLiteral("1"),
                      QString(), QString(), QString(), product, product));
    // No events are handled between the two calls, so the second mail is accepted before the end
    // of the first has been reported.
    QVERIFY(mail.Send(server(), QStringLiteral("line@example.com"), product,
                      QStringLiteral("bob@example.com"), QStringLiteral("Second"), QStringLiteral("2"),
                      QString(), QString(), QString(), product, product));
    // Each mail reports its own end, so the count must reach 2.
    QTRY_COMPARE_WITH_TIMEOUT(log.ends, 2, 30000);
    QVERIFY(log.errors.isEmpty());
    QCOMPARE(log.entries.count(QStringLiteral("Sent")), 2);
    QCOMPARE(waitForMail(before + 1).value(u"subject").toString(), QStringLiteral("First"));
    QCOMPARE(waitForMail(before + 2).value(u"subject").toString(), QStringLiteral("Second"));
}

void tst_Mail::destroyedWhileSending() {
    // A server that accepts the connection and never greets keeps curl waiting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto* mail = new Mail;
    EventLog log(mail);
    QVERIFY(mail->Send(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                       QStringLiteral("line@example.com"), product, QStringLiteral("ann@example.com"),
                       QStringLiteral("Never"), QString(), QString(), QString(), QString(), product,
                       product));
    // Makes sure the transfer is under way before the mail is deleted. This wait does not run the
    // event loop, so the connection has to come about without it.
    QVERIFY(silent.waitForNewConnection(15000));
    // Must return without waiting for the server's time-outs (the window closes under a test mail).
    delete mail;
    // A destroyed mail reports neither success nor failure. The log can still be read because it
    // lives on the stack, apart from the mail.
    QCOMPARE(log.ends, 0);
}

void tst_Mail::serverAddress_data() {
    QTest::addColumn<QString>("server");
    // An empty url means the address is refused.
    QTest::addColumn<QByteArray>("url");
    // Without a port, 25 is filled in.
    QTest::newRow("host") << "mail.example.com" << QByteArray("smtp://mail.example.com:25");
    // Blanks around the address are dropped; one inside it, as in a later row, makes it invalid.
    QTest::newRow("host and port") << " mail.example.com:587 " << QByteArray("smtp://mail.example.com:587");
    // Port 465 is what turns the scheme into smtps, with TLS from the first byte.
    QTest::newRow("implicit TLS port")
        << "mail.example.com:465" << QByteArray("smtps://mail.example.com:465");
    QTest::newRow("IPv6 with port") << "[::1]:2525" << QByteArray("smtp://[::1]:2525");
    // The colons of a bare IPv6 address must not be taken for a port separator, so "::1" gets
    // brackets and then the default port.
    QTest::newRow("bare IPv6") << "::1" << QByteArray("smtp://[::1]:25");
    // An address that already has a scheme is kept as it is, and no port is added.
    QTest::newRow("address") << "smtps://mail.example.com" << QByteArray("smtps://mail.example.com");
    QTest::newRow("path smuggled") << "mail.example.com/x" << QByteArray();
    QTest::newRow("user smuggled") << "ann@mail.example.com" << QByteArray();
    QTest::newRow("blank inside") << "mail example.com" << QByteArray();
    QTest::newRow("port not a number") << "mail.example.com:smtp" << QByteArray();
    QTest::newRow("empty") << "  " << QByteArray();
}

void tst_Mail::serverAddress() {
    QFETCH(QString, server);
    QFETCH(QByteArray, url);
    QCOMPARE(EzMailSender::detail::smtpUrl(server), url);
}

// Runs without a display, but still with the application object whose event loop delivers the
// mails' signals.
QTEST_GUILESS_MAIN(tst_Mail)
#include "tst_Mail.moc"
