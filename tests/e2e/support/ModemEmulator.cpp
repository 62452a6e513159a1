#include "ModemEmulator.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace e2e {

ModemEmulator::ModemEmulator() {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readOutput(); });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ModemEmulator::~ModemEmulator() {
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The end of its input ends it.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ModemEmulator::executable() {
    return QStringLiteral(VELLUMOR_MODEM_EMULATOR);
}

bool ModemEmulator::start(int deadlineMs) {
    m_process.start(executable(), {});
    if (!m_process.waitForStarted(deadlineMs)) {
        qWarning("the modem emulator did not start: %s", qPrintable(m_process.errorString()));
        return false;
    }
    return QTest::qWaitFor([this] { return !m_portPath.isEmpty(); }, deadlineMs);
}

QString ModemEmulator::environment(int port) const {
    return u"VELLUMOR_COM%1="_s.arg(port) + m_portPath;
}

void ModemEmulator::reply(const QStringList& answers) {
    m_process.write("REPLY " + answers.join(u' ').toLatin1() + '\n');
}

void ModemEmulator::line(const QByteArray& bytes) {
    send("\r\n" + bytes + "\r\n");
}

void ModemEmulator::send(const QByteArray& bytes) {
    m_process.write("SEND " + bytes.toHex() + '\n');
}

bool ModemEmulator::sync(int deadlineMs) {
    ++m_syncs;
    m_process.write("SYNC\n");
    return QTest::qWaitFor([this] { return m_syncs == 0; }, deadlineMs);
}

void ModemEmulator::readOutput() {
    m_pending += m_process.readAllStandardOutput();
    for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0; m_pending.remove(0, end + 1)) {
        const QString text = QString::fromUtf8(m_pending.left(end));
        if (text.startsWith(u"PTY "_s))
            m_portPath = text.mid(4);
        else if (text.startsWith(u"AT "_s))
            m_commands.append(text.mid(3));
        else if (text == u"SYNC")
            --m_syncs;
    }
}

QString ModemEmulator::waitForCommand(int deadlineMs) {
    if (!QTest::qWaitFor([this] { return m_next < m_commands.size(); }, deadlineMs))
        return {};
    return m_commands.at(m_next++);
}

} // namespace e2e
