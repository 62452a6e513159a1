/*
 * Brings up the line service with a caller and taps around it, and lets a test know when its
 * commands were taken. start() goes through its steps in order of dependence and stops at the
 * first that fails, keeping the reason in m_failure. A failure is final: later calls to start()
 * return false at once.
 */
#include "LineRoad.h"

using namespace Qt::StringLiterals;

namespace e2e {

LineRoad::LineRoad() {
    if (!folder.isValid())
        m_failure = folder.errorString();
}

bool LineRoad::start(int deadlineMs, const QStringList& environment) {
    if (!m_failure.isEmpty())
        return false;
    if (!reports.isListening() || !callerIds.isListening() || !callEnds.isListening() ||
        !requests.isListening())
        m_failure = u"a tap on the desktop program's channels could not listen"_s;
    else if (!dunlivo.start(environment))
        m_failure = u"the line service did not start"_s;
    else if (dunlivo.waitStarted(deadlineMs, &reports).isEmpty())
        m_failure = u"the line service did not report its line"_s;
    else if (!caller.waitConnected(deadlineMs))
        m_failure = u"the caller could not reach the line"_s;
    else if (caller.waitFor(u"OPENED"_s, deadlineMs).isEmpty())
        m_failure = u"the line did not open; the caller heard: "_s + heard();
    return m_failure.isEmpty();
}

bool LineRoad::commandsHandled(int deadlineMs) {
    if (!command(u"AUTO\r\n-\r\n-"_s))
        return false;
    // The result is kept rather than returned here, so ON is sent even after a timeout and the
    // line service is still asked to go back to manual mode.
    const bool answered =
        !reports.waitFor(u"LineStatus"_s, {u"0"_s, u"0"_s, u"True"_s}, deadlineMs).isEmpty();
    return command(u"ON"_s) && answered;
}

QString LineRoad::heard() const {
    return caller.events().join(u" | "_s);
}

QString LineRoad::reported() const {
    return reports.texts().join(u" / "_s).replace(u"\r\n"_s, u" "_s);
}

} // namespace e2e
