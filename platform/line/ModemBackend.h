#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "ModemLines.h"
#include "ModemPorts.h"
#include "ModemProbe.h"
#include "ModemSession.h"

class QThread;

namespace EzTapi::modem {

class ModemAudio;

// The voice modems as line devices: one per modem found on the ports (ModemPorts.h). Each
// initialisation lists and probes the ports again in the background, in parallel; the devices stay listed
// (an unplugged one as unavailable) so their indexes hold, and the listener hears of the list when
// a search ends or a device comes back. A line opens and runs on the device's own thread (ModemSession):
// an open is pending until the modem is ready for calls, and the listener hears how it went.
class ModemBackend final : public QObject, public ModemLines {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModemBackend)

public:
    explicit ModemBackend(const ModemHost& host, SessionTiming timing = {}, ProbeOptions probing = {},
                          QObject* parent = nullptr);
    ~ModemBackend() override;

    void setListener(Listener* listener) override { m_listener = listener; }
    QStringList initialize() override;
    void shutdown() override {}
    bool discovering() const override;
    void capabilities(int line, LineDevCaps& caps) const override;
    Open openLine(int line, int privileges, int mediaModes) override;
    bool present(int line) const override { return available(line); }
    void closeLine(int line) override;
    int deviceId(int line, int deviceClass) const override;
    void report(int line, const QString& event) override;

    void setFirstLine(int first) override { m_firstLine = first; }
    QStringList names() const;
    // What probing found of a listed device; null for a bad index.
    const ModemInfo* info(int line) const;
    bool available(int line) const;

private:
    struct Probe;
    struct Device {
        ModemInfo info;
        bool present = true;
        std::shared_ptr<Probe> probe;
        ProbeOutcome::Kind lastOutcome = ProbeOutcome::Kind::Found;
        QElapsedTimer lastProbe;
        // The device's thread, made at its first open and kept for the next, so that a session closing
        // there lets go of the port before the next one opens it; `worker` lives there.
        QThread* thread = nullptr;
        QObject* worker = nullptr;
        // The open line, or the one being opened.
        ModemSession* session = nullptr;
        std::shared_ptr<ModemAudio> audio;
        enum class Opening { No, AfterProbe, Session };
        Opening opening = Opening::No;
        bool openForIds = false; // opened only to learn its ids: the port is not held
        // The line was open on it until it was closed here: what was found still holds, and the next open
        // (the caller-ID scenario's hand-over of each call) needs no new probe.
        bool closedReady = false;
        // Counts the opens: what an open or a session ended since still says is not heard.
        int generation = 0;
        // The session being opened could not open the port (another program holds it).
        bool portBusy = false;
        // Its line could not be opened for that: it is not there until a probe finds the port free.
        bool busyAtOpen = false;
    };
    // A port whose modem was never found because it was busy, mute or gone when it was probed.
    struct Unknown {
        ModemPort port;
        ProbeOutcome::Kind lastOutcome = ProbeOutcome::Kind::NoAnswer;
        QElapsedTimer lastProbe;
        std::shared_ptr<Probe> probe;
    };

    Device* device(int line);
    const Device* device(int line) const;
    Device* deviceFor(const QString& path);
    int indexOf(const Device& device) const;
    std::shared_ptr<Probe> startProbe(const ModemPort& port);
    void probeFinished(Probe* job);
    // What a probe found, into the devices and the journal; whether a device came or went.
    bool apply(const std::shared_ptr<Probe>& probe);
    void lookAgain(const ModemPort& port, ProbeOutcome::Kind outcome);
    bool probingUnknown(const QString& path) const;
    void probeAll(const std::vector<ModemPort>& ports);
    // When the ports are listed and every probe of the search has ended: the devices, in the order
    // of the ports, and the listener told.
    void finishSearchWhenDone();
    void watch();
    void journal(const QString& path, const QString& text) const;
    void journalOutcome(const QString& path, const QString& text);
    // The pending opens whose device's probe has ended go on.
    void resumeOpens();
    void startSession(Device& device, int line);
    void sessionOpened(int line, int generation, const QString& why);
    // Ends the open line or the open under way; the session closes on the device's thread.
    void endSession(Device& device, bool closePort);
    void sessionLost(int line, int generation, const QString& why);
    int waveId(int line) const { return 1000 + m_firstLine + line; }

    const ModemHost m_host;
    const ModemRecords m_records;
    const SessionTiming m_timing;
    const ProbeOptions m_probing;
    Listener* m_listener = nullptr;
    int m_firstLine = 0;
    std::vector<std::unique_ptr<Device>> m_devices;
    bool m_searching = false;
    std::unique_ptr<QThread> m_listing;           // lists the system's ports
    std::vector<std::shared_ptr<Probe>> m_round;  // the probes of the search
    std::vector<std::shared_ptr<Probe>> m_probes; // every probe whose thread may still run
    std::map<QString, QString> m_journalled;      // the last outcome journalled per port
    std::vector<Unknown> m_unknown;               // looked at again, as unplugged modems are
    QTimer m_watch;
};

} // namespace EzTapi::modem
