/*
 * Starts a program and drives it over one channel through a ChannelSender. A new sender is made at
 * each start, waitLoaded polls with it until the channel can be reached, and stop sends the unload
 * text with it. After leaveChannel there is no sender, so send returns false until the next start.
 */
#include "ChannelProgramProcess.h"

#include <QFile>
#include <QTest>

#include "AppPaths.h"

#include "ChannelTap.h"

using namespace Qt::StringLiterals;

namespace e2e {

ChannelProgramProcess::ChannelProgramProcess(const QString& program, int channel, const QString& unload)
    : ProgramProcess(program), m_channel(channel), m_unload(unload),
      m_socket(u"/.channels/"_s + QString::number(channel) + u'.' + program) {}

ChannelProgramProcess::~ChannelProgramProcess() {
    // Stopping has to happen here: the sender and the unload text are gone by the time the base
    // class destructor runs.
    if (isRunning())
        stop();
}

bool ChannelProgramProcess::start(const QStringList& arguments, const QStringList& extraEnvironment) {
    m_sender = std::make_unique<ChannelSender>();
    return launch(arguments, extraEnvironment);
}

bool ChannelProgramProcess::waitLoaded(int deadlineMs) {
    // Call this between start and leaveChannel, as the sender is used without a null test. A
    // program that ends cuts the wait short, and the last isRunning turns that into false.
    return QTest::qWaitFor([this] { return !isRunning() || m_sender->reachable(m_channel); }, deadlineMs) &&
           isRunning();
}

bool ChannelProgramProcess::send(const QString& text) {
    return m_sender && m_sender->send(m_channel, text);
}

void ChannelProgramProcess::leaveChannel() {
    m_sender.reset();
}

bool ChannelProgramProcess::stop(int deadlineMs) {
    return end([this] { send(m_unload); }, qPrintable(m_unload), deadlineMs);
}

bool ChannelProgramProcess::endsUnstarted(const QStringList& arguments, int deadlineMs) {
    // For channel 7 the path is the application path plus "/.channels/7." and the program name; it
    // is looked at after the exit.
    return start(arguments) && waitEnded(deadlineMs) && !QFile::exists(common::appPath() + m_socket);
}

void ChannelProgramProcess::addRefusedStartRows() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no switch") << QStringList();
    QTest::newRow("switch in capitals") << QStringList{u"-GC"_s};
    QTest::newRow("switch twice") << QStringList{u"-gc"_s, u"-gc"_s};
    QTest::newRow("switch without dash") << QStringList{u"gc"_s};
    QTest::newRow("switch with a blank") << QStringList{u"-gc "_s};
}

} // namespace e2e
