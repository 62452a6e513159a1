#include "LineBackends.h"

#include "DefaultLineBackend.h"

namespace EzTapi {

std::unique_ptr<LineBackend> makeDefaultLineBackend() {
    return std::make_unique<LineBackends>();
}

LineBackends::LineBackends(modem::SessionTiming timing, modem::ProbeOptions probing)
    : m_modems(timing, probing) {
    m_modems.setListener(this);
}

void LineBackends::setListener(LineBackend::Listener* listener) {
    m_listener = listener;
    m_sims.setListener(listener);
}

QStringList LineBackends::initialize() {
    m_simNames = m_sims.initialize();
    m_modems.setFirstLine(simCount());
    return m_simNames + m_modems.initialize();
}

void LineBackends::shutdown() {
    m_sims.shutdown();
    m_modems.shutdown();
}

void LineBackends::capabilities(int line, LineDevCaps& caps) const {
    if (isModem(line))
        m_modems.capabilities(modemLine(line), caps);
    else
        m_sims.capabilities(line, caps);
}

bool LineBackends::openLine(int line, int privileges, int mediaModes) {
    return isModem(line) ? m_modems.openLine(modemLine(line), privileges, mediaModes)
                         : m_sims.openLine(line, privileges, mediaModes);
}

void LineBackends::closeLine(int line) {
    if (isModem(line))
        m_modems.closeLine(modemLine(line));
    else
        m_sims.closeLine(line);
}

int LineBackends::deviceId(int line, int deviceClass) const {
    return isModem(line) ? m_modems.deviceId(modemLine(line), deviceClass)
                         : m_sims.deviceId(line, deviceClass);
}

void LineBackends::report(int line, const QString& event) {
    if (isModem(line))
        m_modems.report(modemLine(line), event);
    else
        m_sims.report(line, event);
}

bool LineBackends::callerOffer(int line) {
    return m_listener && m_listener->callerOffer(line + simCount());
}

bool LineBackends::callerRing(int line) {
    return m_listener && m_listener->callerRing(line + simCount());
}

bool LineBackends::callerId(int line, const QString& number, const QString& name) {
    return m_listener && m_listener->callerId(line + simCount(), number, name);
}

bool LineBackends::callerDigit(int line, const QString& digit) {
    return m_listener && m_listener->callerDigit(line + simCount(), digit);
}

bool LineBackends::callerHangup(int line) {
    return m_listener && m_listener->callerHangup(line + simCount());
}

bool LineBackends::callerAnswer(int line) {
    return m_listener && m_listener->callerAnswer(line + simCount());
}

void LineBackends::devicesChanged(const QStringList& devices) {
    if (m_listener)
        m_listener->devicesChanged(m_simNames + devices);
}

void LineBackends::lineLost(int line) {
    if (m_listener)
        m_listener->lineLost(line + simCount());
}

} // namespace EzTapi
