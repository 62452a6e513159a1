#pragma once

#include <QStringList>

#include "LineBackend.h"
#include "ModemBackend.h"
#include "SimLineBackend.h"

namespace EzTapi {

// The simulated devices first, then the voice modems, as one device list: the line control sees one
// backend. Its listener hears every device by its place in that list.
class LineBackends final : public LineBackend, private LineBackend::Listener {
public:
    explicit LineBackends(modem::SessionTiming timing = {}, modem::ProbeOptions probing = {});
    LineBackends(const LineBackends&) = delete;
    LineBackends& operator=(const LineBackends&) = delete;

    void setListener(LineBackend::Listener* listener) override;
    QStringList initialize() override;
    void shutdown() override;
    bool discovering() const override { return m_modems.discovering(); }
    void capabilities(int line, LineDevCaps& caps) const override;
    bool openLine(int line, int privileges, int mediaModes) override;
    bool present(int line) const override { return !isModem(line) || m_modems.present(modemLine(line)); }
    void closeLine(int line) override;
    int deviceId(int line, int deviceClass) const override;
    void report(int line, const QString& event) override;

    modem::ModemBackend& modems() { return m_modems; }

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

    int simCount() const { return int(m_simNames.size()); }
    bool isModem(int line) const { return line >= simCount(); }
    int modemLine(int line) const { return line - simCount(); }

    SimLineBackend m_sims;
    modem::ModemBackend m_modems;
    LineBackend::Listener* m_listener = nullptr;
    QStringList m_simNames; // of the last initialisation
};

} // namespace EzTapi
