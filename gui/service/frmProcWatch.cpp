// The service manager's watch over the line service: the owner must never be told the line is on while
// no line service is there to answer the calls.
#include "frmProc.h"

#include <unistd.h>

#include <QSocketNotifier>

#include "ChannelProtocol.h"
#include "MainWindowLink.h"
#include "NTServiceControl.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

constexpr int WatchIntervalMs = 1000;
// A "HELLO" the line service leaves unanswered this long counts as no answer. It answers at once
// unless a step of a call holds it for a moment.
constexpr int HelloAnswerMs = 10000;
// The time a line service has to come up before it is judged.
constexpr int StartGraceMs = 30000;
// Starts again in process mode: at most this many a minute.
constexpr int RestartsPerMinute = 3;
constexpr int MinuteMs = 60000;

void dropWatch(std::unique_ptr<QSocketNotifier>& watch) {
    if (!watch)
        return;
    const int fd = int(watch->socket());
    watch->setEnabled(false);
    // It may be the one reporting now: it goes once that is over.
    watch.release()->deleteLater();
    ::close(fd);
}

} // namespace

void frmProc::StartWatch() {
    tmrWatch.setInterval(WatchIntervalMs);
    connect(&tmrWatch, &QTimer::timeout, this, &frmProc::tmrWatch_Timer, Qt::UniqueConnection);
    m_startGrace = QDeadlineTimer(StartGraceMs);
    tmrWatch.start();
}

void frmProc::StopWatch() {
    tmrWatch.stop();
    dropWatch(m_processEnd);
}

void frmProc::StartLineServiceProcess() {
    // A line service that runs already keeps the line: the new one ends at once.
    const process::StartResult started =
        m_launcher->start(NTServiceControl::sAppPath + u"Dunlivo"_s, {u"-gc"_s});
    m_lineAnswered = false;
    m_processEnded = false;
    m_startGrace = QDeadlineTimer(StartGraceMs);
    WatchProcess(started.ok ? started.pid : 0);
}

void frmProc::WatchProcess(qint64 pid) {
    dropWatch(m_processEnd);
    const int fd = process::openEndWatch(pid);
    if (fd < 0)
        return;
    m_processEnd = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_processEnd.get(), &QSocketNotifier::activated, this, [this] {
        dropWatch(m_processEnd);
        // Another line service may hold the line (this one then ended at once): the watch looks now.
        m_processEnded = true;
        tmrWatch_Timer();
    });
}

void frmProc::EndStartedLineService() {
    if (m_processEnd)
        process::stopWatched(int(m_processEnd->socket()));
}

void frmProc::HelloSent() {
    if (m_helloDeadline.isForever())
        m_helloDeadline = QDeadlineTimer(HelloAnswerMs);
}

void frmProc::HelloAnswered() {
    m_helloDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_lineAnswered = true;
    if (!m_lineGone)
        return;
    m_lineGone = false;
    mdlLog::WriteSysJournal(u"LineService->The line service answers again"_s);
}

void frmProc::tmrWatch_Timer() {
    // At the exit the line service is asked to end: that is no line service gone.
    if (!m_main || m_unloaded || mdlFunctions::bAppExiting)
        return;
    // Nobody takes the command channel: a "HELLO" could not even be delivered.
    const bool reachable = udiOut.Connect(ChannelProtocol::CommandChannel);
    const bool unanswered = !m_helloDeadline.isForever() && m_helloDeadline.hasExpired();
    if (!m_lineGone && (!reachable || unanswered) &&
        (m_lineAnswered || m_processEnded || m_startGrace.hasExpired()))
        LineServiceGone();
    if (!m_lineGone)
        return;
    if (reachable) {
        // Asked again until it answers; the answer shows the line as it is.
        if (m_helloDeadline.isForever() || unanswered) {
            m_helloDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
            if (udiOut.Send(ChannelProtocol::HELLO.toString()))
                HelloSent();
        }
    } else if (!NTServiceControl::bRunAsProc && RestartAllowed()) {
        mdlLog::WriteSysJournal(u"LineService->The line service is started again"_s);
        StartLineServiceProcess();
    }
}

void frmProc::LineServiceGone() {
    m_lineGone = true;
    m_helloDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    // A line closed that it was asked to confirm is no one's choice: it went instead of answering.
    m_confirmingClosedLine = false;
    // The owner's choice of line state stays as it is: only what the window shows changes.
    m_main->SetLineButton(mdlTrans::sTrans(101), 1);
    m_main->SetLinePanelText(mdlTrans::sTrans(871));
    mdlLog::WriteSysJournal(u"LineService->The line service does not answer: the line is off"_s);
}

bool frmProc::RestartAllowed() {
    m_restarts.removeIf([](const QDeadlineTimer& window) { return window.hasExpired(); });
    if (m_restarts.size() >= RestartsPerMinute)
        return false;
    m_restarts.append(QDeadlineTimer(MinuteMs));
    return true;
}

} // namespace gui
