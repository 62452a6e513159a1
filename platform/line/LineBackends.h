#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "LineBackend.h"
#include "ModemLines.h"
#include "SimLineBackend.h"

class QThread;

namespace EzTapi {

// The simulated devices first, then the voice modems, as one device list: the line control sees one
// backend. Its listener hears every device by its place in that list.
//
// The modems come from the modem module, loaded on a thread of its own by the first initialisation: the
// simulated devices are offered at once and the modems, as before, when their search ends. With
// VELLUMOR_MODEMS set to name no port there are no modems and the module is not loaded.
class LineBackends final : public LineBackend, private LineBackend::Listener {
public:
    LineBackends();
    // These modems rather than the module's (the tests' own timing).
    explicit LineBackends(std::unique_ptr<ModemLines> modems);
    ~LineBackends() override;
    LineBackends(const LineBackends&) = delete;
    LineBackends& operator=(const LineBackends&) = delete;

    void setListener(LineBackend::Listener* listener) override;
    void setReachableWhileClosed(bool reachable) override { m_sims.setReachableWhileClosed(reachable); }
    QStringList initialize() override;
    void shutdown() override;
    bool discovering() const override { return m_loading || (m_modems && m_modems->discovering()); }
    void capabilities(int line, LineDevCaps& caps) const override;
    Open openLine(int line, int privileges, int mediaModes) override;
    bool present(int line) const override;
    void closeLine(int line) override;
    int deviceId(int line, int deviceClass) const override;
    void report(int line, const QString& event) override;

private:
    // The modems' events, moved to their place in the whole list.
    bool callerOffer(int line) override;
    bool callerRing(int line) override;
    bool callerId(int line, const QString& number, const QString& name) override;
    bool callerDigit(int line, const QString& digit) override;
    bool callerHangup(int line) override;
    bool callerAnswer(int line) override;
    void devicesChanged(const QStringList& devices) override;
    void lineLost(int line) override;
    void lineOpened(int line, bool opened) override;

    // The module's entry found (or not) on the loading thread, back on this one.
    void loaded(MakeModemLines make);
    QStringList initializeModems();

    int simCount() const { return int(m_simNames.size()); }
    // The listener hears of the devices; none at all is journalled with why, once.
    void tellDevices(const QStringList& devices, const QString& whyNone);
    bool isModem(int line) const { return line >= simCount(); }
    int modemLine(int line) const { return line - simCount(); }

    SimLineBackend m_sims;
    std::unique_ptr<ModemLines> m_modems; // null until the module is loaded
    bool m_loading = false;
    std::unique_ptr<QThread> m_loader;
    QObject m_context; // the loader's report comes back to this object's thread
    LineBackend::Listener* m_listener = nullptr;
    QStringList m_simNames; // of the last initialisation
    bool m_noneJournalled = false;
};

} // namespace EzTapi
