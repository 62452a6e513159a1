/*
 * Joins the simulated lines and the voice modems into one numbered list, passing calls down to the
 * side that owns the line and modem events back up. The count of simulated names is the border: it
 * is subtracted on the way down and added on the way up. The first initialize() answers with the
 * simulated names and starts a thread that only finds the module's entry and posts it back.
 * loaded() then makes the modems and initialises them.
 */
#include "LineBackends.h"

#include <QThread>

#include "DefaultLineBackend.h"
#include "Journal.h"
#include "ProgramModemHost.h"
#include "ProgramModule.h"

using namespace Qt::StringLiterals;

namespace EzTapi {

namespace {

// VELLUMOR_MODEMS set to name no port: no modem is looked for.
bool noModemsNamed() {
    // Set but empty, or holding only semicolons, counts as naming none; when it is unset, modems
    // are looked for.
    return qEnvironmentVariableIsSet("VELLUMOR_MODEMS") &&
           qEnvironmentVariable("VELLUMOR_MODEMS").split(u';', Qt::SkipEmptyParts).isEmpty();
}

} // namespace

std::unique_ptr<LineBackend> makeDefaultLineBackend() {
    return std::make_unique<LineBackends>();
}

LineBackends::LineBackends() = default;

LineBackends::LineBackends(std::unique_ptr<ModemLines> modems) : m_modems(std::move(modems)) {
    m_modems->setListener(this);
}

LineBackends::~LineBackends() {
    // The thread's function uses this object, so it must end before the members go. A loaded()
    // still queued is dropped when m_context is destroyed.
    if (m_loader)
        m_loader->wait();
}

void LineBackends::setListener(LineBackend::Listener* listener) {
    m_listener = listener;
    // Simulated lines come first in the list, so their numbers need no shift and their events go
    // straight to the owner.
    m_sims.setListener(listener);
}

QStringList LineBackends::initialize() {
    m_simNames = m_sims.initialize();
    if (m_modems)
        return m_simNames + initializeModems();
    // A second initialisation during the load starts no second thread; loaded() uses m_simNames as
    // it stands then, so the newer names are the ones told.
    if (m_loading)
        return m_simNames;
    if (noModemsNamed()) {
        // As a search of no ports ends: at once.
        tellDevices(m_simNames, u"VELLUMOR_SIMLINES and VELLUMOR_MODEMS name none"_s);
        return m_simNames;
    }
    m_loading = true;
    m_loader.reset(QThread::create([this] {
        const auto make =
            reinterpret_cast<MakeModemLines>(common::moduleEntry(u"modems"_s, "vellumorModemLines"));
        QMetaObject::invokeMethod(
            &m_context, [this, make] { loaded(make); }, Qt::QueuedConnection);
    }));
    m_loader->start();
    return m_simNames;
}

void LineBackends::loaded(MakeModemLines make) {
    // The report is posted from inside the thread, which may still be finishing, and a QThread
    // must not be destroyed while it runs.
    m_loader->wait();
    m_loader.reset();
    m_loading = false;
    // A null entry and a factory that returns nothing both leave m_modems null and end in the
    // journal line below.
    if (make)
        m_modems.reset(make(programModemHost()));
    if (!m_modems) {
        common::writeSystemJournal(u"Modems"_s,
                                   u"No voice modem is looked for: libmodems.so could not be loaded"_s);
        tellDevices(m_simNames, u"no simulated line is named and no voice modem is looked for"_s);
        return;
    }
    m_modems->setListener(this);
    const QStringList modems = initializeModems();
    // An empty list is not passed on here, as it says nothing final while the modems' own search
    // runs; that search reports through devicesChanged().
    if (!modems.isEmpty() && m_listener)
        m_listener->devicesChanged(m_simNames + modems);
}

QStringList LineBackends::initializeModems() {
    // Reading the simulated names anew can move the border, so the modems are given it again
    // before each of their initialisations.
    m_modems->setFirstLine(simCount());
    return m_modems->initialize();
}

void LineBackends::shutdown() {
    m_sims.shutdown();
    if (m_modems)
        m_modems->shutdown();
}

void LineBackends::capabilities(int line, LineDevCaps& caps) const {
    if (!isModem(line))
        m_sims.capabilities(line, caps);
    else if (m_modems)
        m_modems->capabilities(modemLine(line), caps);
}

LineBackend::Open LineBackends::openLine(int line, int privileges, int mediaModes) {
    if (!isModem(line))
        return m_sims.openLine(line, privileges, mediaModes);
    return m_modems ? m_modems->openLine(modemLine(line), privileges, mediaModes) : Open::Refused;
}

bool LineBackends::present(int line) const {
    return !isModem(line) || (m_modems && m_modems->present(modemLine(line)));
}

void LineBackends::closeLine(int line) {
    if (!isModem(line))
        m_sims.closeLine(line);
    else if (m_modems)
        m_modems->closeLine(modemLine(line));
}

int LineBackends::deviceId(int line, int deviceClass) const {
    if (!isModem(line))
        return m_sims.deviceId(line, deviceClass);
    return m_modems ? m_modems->deviceId(modemLine(line), deviceClass) : -1;
}

void LineBackends::report(int line, const QString& event) {
    if (!isModem(line))
        m_sims.report(line, event);
    else if (m_modems)
        m_modems->report(modemLine(line), event);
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
    tellDevices(
        m_simNames + devices,
        u"no simulated line is named and no voice modem was found (the Modem lines say why for each port)"_s);
}

void LineBackends::tellDevices(const QStringList& devices, const QString& whyNone) {
    // Written when the list becomes empty, not at each empty report; a later list with a device in
    // it arms the message again.
    if (devices.isEmpty() && !m_noneJournalled)
        common::writeSystemJournal(u"Line devices"_s, u"There is no line device: "_s + whyNone);
    m_noneJournalled = devices.isEmpty();
    if (m_listener)
        m_listener->devicesChanged(devices);
}

void LineBackends::lineLost(int line) {
    if (m_listener)
        m_listener->lineLost(line + simCount());
}

void LineBackends::lineOpened(int line, bool opened) {
    if (m_listener)
        m_listener->lineOpened(line + simCount(), opened);
}

} // namespace EzTapi
