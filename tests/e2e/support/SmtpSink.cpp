/*
 * Runs a Python mail server as a helper process and gives tests its address and what it received.
 * start() finds an interpreter, passes the script a folder and a mode, and learns the port from
 * the script's first line; server() depends on that port. From then on the two sides meet in the
 * folder, where the mails, the login log and the CA file are looked up by fixed names.
 */
#include "SmtpSink.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include "MailTransfer.h"

using namespace Qt::StringLiterals;

namespace e2e {

SmtpSink::SmtpSink(Mode mode) : m_mode(mode) {}

SmtpSink::~SmtpSink() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the sink serves until its input closes
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    // Collects a process that had to be killed; returns at once for one that has ended.
    m_process.waitForFinished();
}

QString SmtpSink::python() {
    // An interpreter counts only if it can import aiosmtpd, so a python3 on the PATH gets its
    // chance when the system's lacks the module.
    for (const QString& candidate : {u"/usr/bin/python3"_s, QStandardPaths::findExecutable(u"python3"_s)}) {
        if (!candidate.isEmpty() && QProcess::execute(candidate, {u"-c"_s, u"import aiosmtpd"_s}) == 0)
            return candidate;
    }
    return {};
}

bool SmtpSink::start() {
    const QString interpreter = python();
    if (interpreter.isEmpty() || !m_folder.isValid())
        return false;
    const QString mode = m_mode == Mode::Plain         ? u"plain"_s
                         : m_mode == Mode::ImplicitTls ? u"smtps"_s
                                                       : u"starttls"_s;
    // Standard output stays readable here for the READY line, while the script's errors go
    // straight to the test's own.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(interpreter, {QStringLiteral(SMTP_SINK), m_folder.path(), mode});
    if (!m_process.waitForStarted())
        return false;
    // Also ends when the process does, so a script that fails early does not cost the full 15 s.
    if (!QTest::qWaitFor(
            [this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 15000) ||
        !m_process.canReadLine())
        return false;
    const QByteArray ready = m_process.readLine().trimmed();
    if (!ready.startsWith("READY "))
        return false;
    // "READY 40123" gives 40123. Text that is no number gives 0 and so counts as a failed start.
    m_port = ready.mid(6).toInt();
    return m_port > 0;
}

QString SmtpSink::server() const {
    const QString address = u"127.0.0.1:"_s + QString::number(m_port);
    return m_mode == Mode::ImplicitTls ? u"smtps://"_s + address : address;
}

QString SmtpSink::caFile() const {
    return m_folder.filePath(u"ca.pem"_s);
}

QString SmtpSink::caEnvironment() const {
    return QString::fromLatin1(EzMailSender::detail::CaFileVariable) + u'=' + caFile();
}

int SmtpSink::mailCount() const {
    int count = 0;
    // Mails are numbered from 1 without gaps, so the count stops at the first missing file.
    while (QFile::exists(m_folder.filePath(u"mail-%1.json"_s.arg(count + 1))))
        ++count;
    return count;
}

QJsonObject SmtpSink::waitForMail(int number, int deadlineMs) const {
    QFile file(m_folder.filePath(u"mail-%1.json"_s.arg(number)));
    // A missed deadline, an unreadable file and text that is not a JSON object all give the same
    // empty object.
    if (!QTest::qWaitFor([&file] { return file.exists(); }, deadlineMs) || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList SmtpSink::authLines() const {
    QFile file(m_folder.filePath(u"auth.log"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace e2e
