#pragma once

#include <memory>
#include <vector>

#include "LineBackend.h"

namespace EzTapi {

class SimLine;

// The simulated telephone line: the devices named in VELLUMOR_SIMLINES, each reachable by a caller on
// <program folder>/.linesim/<index>.sock from the first initialisation on (or, in a program that only
// lists the devices, while it has the line open).
class SimLineBackend final : public LineBackend {
public:
    SimLineBackend();
    ~SimLineBackend() override;
    SimLineBackend(const SimLineBackend&) = delete;
    SimLineBackend& operator=(const SimLineBackend&) = delete;

    void setListener(Listener* listener) override { m_listener = listener; }
    void setReachableWhileClosed(bool reachable) override { m_reachableWhileClosed = reachable; }
    QStringList initialize() override;
    void shutdown() override {}
    Open openLine(int line, int privileges, int mediaModes) override;
    void closeLine(int line) override;
    int deviceId(int line, int deviceClass) const override;
    void report(int line, const QString& event) override;

    Listener* listener() const { return m_listener; }

    // VELLUMOR_SIMLINES split at ";" (empty parts dropped); one default device when it is unset.
    static QStringList deviceNames();
    static int waveId(int line) { return 1000 + line; }

private:
    SimLine* line(int index) const;

    Listener* m_listener = nullptr;
    bool m_reachableWhileClosed = true;
    std::vector<std::unique_ptr<SimLine>> m_lines;
};

} // namespace EzTapi
