#include "ModemBackend.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "ModemAudio.h"
#include "ModemPorts.h"

namespace EzTapi::modem {

namespace {

// TAPI's owner privilege: without it a line is opened only to learn its ids (the desktop program's
// look-up of the modem's COM port), and the port stays free.
constexpr int OwnerPrivilege = 4;
constexpr int WatchMs = 250;
// A modem that was there but did not answer is tried again this often.
constexpr qint64 RetryMs = 5000;

} // namespace

struct ModemBackend::Probe {
    ModemPort port;
    ProbeOutcome outcome;  // written by its thread, read once that thread has ended
    bool reported = false; // its end was handed to the line control's thread
    bool applied = false;  // line control's thread only
    std::unique_ptr<QThread> thread;
};

ModemBackend::ModemBackend(const ModemHost& host, SessionTiming timing, ProbeOptions probing, QObject* parent)
    : QObject(parent), m_host(host), m_records(host.programFolder()), m_timing(timing), m_probing(probing) {
    m_watch.setInterval(WatchMs);
    connect(&m_watch, &QTimer::timeout, this, &ModemBackend::watch);
}

ModemBackend::~ModemBackend() {
    if (m_listing)
        m_listing->wait();
    for (const auto& device : m_devices) {
        endSession(*device, true);
        if (!device->thread)
            continue;
        // What was queued there (the last sessions closing) is done before the thread ends.
        QMetaObject::invokeMethod(
            device->worker, [] {}, Qt::BlockingQueuedConnection);
        device->thread->quit();
        device->thread->wait();
        delete device->worker;
        delete device->thread;
    }
    for (const auto& probe : m_probes)
        probe->thread->wait();
}

QStringList ModemBackend::names() const {
    QStringList list;
    for (const auto& device : m_devices)
        list << device->info.name;
    return list;
}

ModemBackend::Device* ModemBackend::device(int line) {
    return line >= 0 && line < int(m_devices.size()) ? m_devices[size_t(line)].get() : nullptr;
}

const ModemBackend::Device* ModemBackend::device(int line) const {
    return line >= 0 && line < int(m_devices.size()) ? m_devices[size_t(line)].get() : nullptr;
}

ModemBackend::Device* ModemBackend::deviceFor(const QString& path) {
    for (const auto& device : m_devices) {
        if (device->info.path == path)
            return device.get();
    }
    return nullptr;
}

int ModemBackend::indexOf(const Device& wanted) const {
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].get() == &wanted)
            return int(i);
    }
    return -1;
}

const ModemInfo* ModemBackend::info(int line) const {
    const Device* found = device(line);
    return found ? &found->info : nullptr;
}

bool ModemBackend::available(int line) const {
    const Device* found = device(line);
    return found && found->present;
}

QStringList ModemBackend::initialize() {
    // A search under way covers this initialisation too.
    if (m_searching)
        return names();
    m_searching = true;
    if (std::optional<std::vector<ModemPort>> named = namedModemPorts()) {
        probeAll(*named);
        finishSearchWhenDone();
        return names();
    }
    // Listing the system's ports takes longer than a program's start should wait.
    m_listing.reset(QThread::create([this] {
        std::vector<ModemPort> ports = modemPorts(m_records);
        QMetaObject::invokeMethod(
            this,
            [this, ports] {
                m_listing->wait();
                m_listing.reset();
                probeAll(ports);
                finishSearchWhenDone();
            },
            Qt::QueuedConnection);
    }));
    m_listing->start();
    return names();
}

void ModemBackend::probeAll(const std::vector<ModemPort>& ports) {
    for (const ModemPort& port : ports) {
        Device* known = deviceFor(port.path);
        // A line of ours holds the port, or it is being probed already, or a line of ours had it until
        // now.
        if ((known && (known->session || (known->probe && !known->probe->applied))) ||
            probingUnknown(port.path))
            continue;
        if (known && known->closedReady && known->present && QFileInfo::exists(port.path))
            continue;
        if (std::none_of(m_round.begin(), m_round.end(),
                         [&](const auto& p) { return p->port.path == port.path; }))
            m_round.push_back(startProbe(port));
    }
}

bool ModemBackend::discovering() const {
    return m_searching;
}

std::shared_ptr<ModemBackend::Probe> ModemBackend::startProbe(const ModemPort& port) {
    auto probe = std::make_shared<Probe>();
    probe->port = port;
    if (Device* known = deviceFor(port.path))
        known->probe = probe;
    for (Unknown& unknown : m_unknown) {
        if (unknown.port.path == port.path)
            unknown.probe = probe;
    }
    ProbeOptions options = m_probing;
    options.needSignals = port.needSignals;
    // A thread of Qt's, as the serial port's notifiers need one. It holds no reference to the probe:
    // the backend keeps it until the thread has ended.
    Probe* job = probe.get();
    probe->thread.reset(QThread::create([this, job, options] {
        job->outcome = probeModem(job->port.path, options);
        QMetaObject::invokeMethod(
            this, [this, job] { probeFinished(job); }, Qt::QueuedConnection);
    }));
    probe->thread->start();
    m_probes.push_back(probe);
    return probe;
}

void ModemBackend::probeFinished(Probe* job) {
    const auto found =
        std::find_if(m_probes.begin(), m_probes.end(), [job](const auto& p) { return p.get() == job; });
    if (found == m_probes.end())
        return;
    const std::shared_ptr<Probe> probe = *found;
    probe->thread->wait();
    m_probes.erase(std::remove(m_probes.begin(), m_probes.end(), probe), m_probes.end());
    probe->reported = true;
    if (std::find(m_round.begin(), m_round.end(), probe) != m_round.end()) {
        // A line waiting to open on this port need not wait for the rest of the search.
        const Device* waiting = deviceFor(probe->port.path);
        if (waiting && waiting->probe == probe && waiting->opening == Device::Opening::AfterProbe)
            apply(probe);
        finishSearchWhenDone();
        resumeOpens();
        return;
    }
    // Looked at again: the listener hears of it only when a device came or went.
    if (apply(probe) && m_listener)
        m_listener->devicesChanged(names());
    resumeOpens();
}

void ModemBackend::finishSearchWhenDone() {
    if (!m_searching || m_listing ||
        !std::all_of(m_round.begin(), m_round.end(), [](const auto& p) { return p->reported || p->applied; }))
        return;
    // In the order of the ports, whichever answered first: the device list and the journal keep it.
    for (const auto& probe : m_round)
        apply(probe);
    m_round.clear();
    m_searching = false;
    if (m_listener)
        m_listener->devicesChanged(names());
}

bool ModemBackend::apply(const std::shared_ptr<Probe>& probe) {
    if (probe->applied)
        return false;
    probe->applied = true;
    const ProbeOutcome& outcome = probe->outcome;
    const QString& path = probe->port.path;
    Device* known = deviceFor(path);
    if (known) {
        known->lastOutcome = outcome.kind;
        known->lastProbe.start();
        known->closedReady = false;
    }
    m_unknown.erase(std::remove_if(m_unknown.begin(), m_unknown.end(),
                                   [&](const Unknown& u) { return u.port.path == path; }),
                    m_unknown.end());
    // Busy (a modem manager probing it, another folder's line service), mute for now or gone while it
    // was probed: a port is looked at again as an unplugged modem is, until its modem is found.
    const bool mayChange = outcome.kind == ProbeOutcome::Kind::InUse ||
                           outcome.kind == ProbeOutcome::Kind::NoAnswer ||
                           outcome.kind == ProbeOutcome::Kind::Missing;

    std::optional<ModemInfo> found;
    if (outcome.found()) {
        if (known)
            known->busyAtOpen = false;
        found = outcome.info;
        // A modem that refused full duplex on a call keeps to half duplex, whatever AT+VTR=? says.
        const std::optional<ModemInfo> before = m_records.remembered(path);
        if ((known && known->info.duplexRefused && known->info.name == found->name) ||
            (before && before->duplexRefused && before->name == found->name)) {
            found->fullDuplex = false;
            found->duplexRefused = true;
        }
        m_records.remember(*found);
        QString what = QStringLiteral("found %1 in %2 ms: ").arg(found->name).arg(outcome.elapsedMs);
        what += found->format ? QStringLiteral("voice format ") + describe(*found->format)
                              : QStringLiteral("no voice format the line can use");
        what += found->fullDuplex      ? QStringLiteral(", full duplex")
                : found->duplexRefused ? QStringLiteral(", half duplex (it refused full duplex on a call)")
                                       : QStringLiteral(", half duplex");
        journalOutcome(path, what);
    } else if (outcome.kind == ProbeOutcome::Kind::InUse && !(known && known->busyAtOpen) &&
               (found = m_records.remembered(path))) {
        // Most likely our other program has it open: listed as it was last found.
        journalOutcome(path, QStringLiteral("in use; listed as found before: ") + found->name);
    } else if (outcome.kind == ProbeOutcome::Kind::Missing && !known) {
        // Unplugged since it was found: listed, unavailable, until it is back.
        journalOutcome(path, QStringLiteral("skipped after %1 ms: ").arg(outcome.elapsedMs) + outcome.reason);
        if (std::optional<ModemInfo> before = m_records.remembered(path)) {
            auto absent = std::make_unique<Device>();
            absent->info = *before;
            absent->present = false;
            absent->lastOutcome = outcome.kind;
            absent->lastProbe.start();
            m_devices.push_back(std::move(absent));
            if (!m_watch.isActive())
                m_watch.start();
            return true;
        }
        lookAgain(probe->port, outcome.kind);
        return false;
    } else {
        journalOutcome(path, QStringLiteral("skipped after %1 ms: ").arg(outcome.elapsedMs) + outcome.reason);
        if (outcome.kind == ProbeOutcome::Kind::NotVoice || outcome.kind == ProbeOutcome::Kind::Garbage)
            m_records.forget(path);
    }

    if (!found) {
        if (known) {
            const bool went = known->present;
            known->present = false;
            if (!m_watch.isActive())
                m_watch.start();
            return went;
        }
        if (mayChange)
            lookAgain(probe->port, outcome.kind);
        return false;
    }
    if (known && known->info.name == found->name) {
        const bool came = !known->present;
        known->info = *found;
        known->present = true;
        return came;
    }
    // Another modem on a known port is another device; the old one stays listed, unavailable.
    if (known)
        known->present = false;
    auto added = std::make_unique<Device>();
    added->info = *found;
    added->lastProbe.start();
    m_devices.push_back(std::move(added));
    return true;
}

void ModemBackend::lookAgain(const ModemPort& port, ProbeOutcome::Kind outcome) {
    Unknown unknown;
    unknown.port = port;
    unknown.lastOutcome = outcome;
    unknown.lastProbe.start();
    m_unknown.push_back(std::move(unknown));
    if (!m_watch.isActive())
        m_watch.start();
}

bool ModemBackend::probingUnknown(const QString& path) const {
    return std::any_of(m_unknown.begin(), m_unknown.end(),
                       [&](const Unknown& u) { return u.port.path == path && u.probe && !u.probe->applied; });
}

void ModemBackend::watch() {
    // A port that was gone is tried as soon as it is back; a mute or busy one now and then.
    const auto due = [](ProbeOutcome::Kind last, const QElapsedTimer& lastProbe) {
        return last == ProbeOutcome::Kind::Missing || !lastProbe.isValid() || lastProbe.elapsed() >= RetryMs;
    };
    bool absent = false;
    for (const auto& device : m_devices) {
        if (device->present || device->session || device->opening != Device::Opening::No)
            continue;
        absent = true;
        if (device->probe && !device->probe->applied)
            continue;
        if (!QFileInfo::exists(device->info.path))
            continue;
        if (due(device->lastOutcome, device->lastProbe))
            startProbe({device->info.path, false});
    }
    // A search under way looks at them itself.
    for (size_t i = 0; i < m_unknown.size() && !m_searching; ++i) {
        absent = true;
        const Unknown& unknown = m_unknown[i];
        if ((unknown.probe && !unknown.probe->applied) || deviceFor(unknown.port.path))
            continue;
        if (!QFileInfo::exists(unknown.port.path))
            continue;
        if (due(unknown.lastOutcome, unknown.lastProbe))
            startProbe(unknown.port);
    }
    if (!absent && !m_searching)
        m_watch.stop();
}

void ModemBackend::journal(const QString& path, const QString& text) const {
    m_host.journal(QStringLiteral("Modem ") + portLabel(path), text, 0);
}

void ModemBackend::journalOutcome(const QString& path, const QString& text) {
    // The same finding again on every initialisation says nothing new; the numbers in it may differ.
    QString key = text;
    key.remove(QRegularExpression(QStringLiteral("\\d+ ms")));
    if (m_journalled[path] == key)
        return;
    m_journalled[path] = key;
    journal(path, text);
}

void ModemBackend::capabilities(int line, LineDevCaps& caps) const {
    const Device* found = device(line);
    if (!found)
        return;
    caps.tapiCapability = true;
    caps.voiceCapability = true;
    caps.monitorDigits = found->info.detectsDigits;
    caps.generateDigits = found->info.generatesDigits;
    // Recommended: it can take a call (a voice format the line converts) and hear touch tones.
    caps.secondCapability = found->info.format.has_value() && found->info.detectsDigits;
}

LineBackend::Open ModemBackend::openLine(int line, int privileges, int mediaModes) {
    Q_UNUSED(mediaModes);
    Device* found = device(line);
    if (!found)
        return Open::Refused;
    if (!(privileges & OwnerPrivilege)) {
        // Only its ids are asked for, which what was found tells: the port is not touched.
        if (!found->present) {
            journal(found->info.path, QStringLiteral("not available: ") + found->info.name);
            return Open::Refused;
        }
        found->openForIds = true;
        return Open::Opened;
    }
    ++found->generation;
    if (found->probe && !found->probe->applied) {
        // Being probed again (this initialisation): its outcome decides, once it is in.
        found->opening = Device::Opening::AfterProbe;
        return Open::Pending;
    }
    if (!found->present) {
        if (QFileInfo::exists(found->info.path)) {
            // Looked at now rather than at its next turn: the owner asks for the line.
            startProbe({found->info.path, false});
            found->opening = Device::Opening::AfterProbe;
            return Open::Pending;
        }
        journal(found->info.path, QStringLiteral("not available: ") + found->info.name);
        return Open::Refused;
    }
    startSession(*found, line);
    return Open::Pending;
}

void ModemBackend::resumeOpens() {
    for (size_t line = 0; line < m_devices.size(); ++line) {
        Device& waiting = *m_devices[line];
        if (waiting.opening != Device::Opening::AfterProbe || (waiting.probe && !waiting.probe->applied))
            continue;
        waiting.opening = Device::Opening::No;
        if (!waiting.present) {
            journal(waiting.info.path, QStringLiteral("not available: ") + waiting.info.name);
            if (m_listener)
                m_listener->lineOpened(int(line), false);
            continue;
        }
        startSession(waiting, int(line));
    }
}

void ModemBackend::startSession(Device& found, int line) {
    if (!found.thread) {
        found.thread = new QThread;
        found.thread->setObjectName(QStringLiteral("modem ") + portLabel(found.info.path));
        found.worker = new QObject;
        found.worker->moveToThread(found.thread);
        found.thread->start();
    }
    found.opening = Device::Opening::Session;
    found.portBusy = false;
    found.audio = std::make_shared<ModemAudio>();
    found.session = new ModemSession(found.info, found.audio, m_timing);
    found.session->moveToThread(found.thread);
    const int generation = found.generation;
    ModemSession* session = found.session;
    // The session's events while it opens are not the line's yet (the line control drops them).
    auto mine = [this, line, generation] {
        const Device* current = device(line);
        return current && current->session && current->generation == generation && m_listener;
    };
    connect(session, &ModemSession::portBusy, this, [this, line, generation] {
        if (Device* current = device(line); current && current->generation == generation)
            current->portBusy = true;
    });
    connect(session, &ModemSession::opened, this,
            [this, line, generation](const QString& why) { sessionOpened(line, generation, why); });
    // Rings and digits are counted down as they are handled, so that a flood of them is bounded.
    const std::shared_ptr<std::atomic<int>> inFlight = session->eventsInFlight();
    connect(session, &ModemSession::ring, this, [this, line, mine, inFlight] {
        --*inFlight;
        if (mine())
            m_listener->callerRing(line);
    });
    connect(session, &ModemSession::callerId, this,
            [this, line, mine](const QString& number, const QString& name) {
                if (mine())
                    m_listener->callerId(line, number, name);
            });
    connect(session, &ModemSession::digit, this, [this, line, mine, inFlight](const QString& digit) {
        --*inFlight;
        if (mine())
            m_listener->callerDigit(line, digit);
    });
    connect(session, &ModemSession::farEndGone, this, [this, line, mine] {
        if (mine())
            m_listener->callerHangup(line);
    });
    connect(session, &ModemSession::answered, this, [this, line, mine] {
        if (mine())
            m_listener->callerAnswer(line);
    });
    connect(session, &ModemSession::fullDuplexRefused, this, [this, line, generation] {
        Device* current = device(line);
        if (!current || current->generation != generation)
            return;
        current->info.fullDuplex = false;
        current->info.duplexRefused = true;
        m_records.remember(current->info);
    });
    connect(session, &ModemSession::lost, this,
            [this, line, generation](const QString& why) { sessionLost(line, generation, why); });
    const QString path = found.info.path;
    connect(session, &ModemSession::journalled, this,
            [this, path](const QString& text) { journal(path, text); });
    QMetaObject::invokeMethod(session, &ModemSession::open, Qt::QueuedConnection);
}

void ModemBackend::sessionOpened(int line, int generation, const QString& why) {
    Device* found = device(line);
    if (!found || found->generation != generation || found->opening != Device::Opening::Session)
        return;
    found->opening = Device::Opening::No;
    const bool reused = std::exchange(found->closedReady, false);
    if (!why.isEmpty()) {
        journal(found->info.path, QStringLiteral("the line cannot be opened: ") + why);
        endSession(*found, false);
        if (found->portBusy) {
            // Held by another program: not there for now, and looked at again until it is free.
            found->busyAtOpen = true;
            found->present = false;
            found->lastOutcome = ProbeOutcome::Kind::InUse;
            found->lastProbe.start();
            m_watch.start();
        } else if (reused) {
            // Opened as it was found before, it may have changed since: probed again, the open goes on
            // once that has ended.
            found->opening = Device::Opening::AfterProbe;
            startProbe({found->info.path, false});
            return;
        }
        if (m_listener)
            m_listener->lineOpened(line, false);
        return;
    }
    m_host.publishAudio(waveId(line), found->audio);
    m_records.remember(found->info);
    if (m_listener)
        m_listener->lineOpened(line, true);
}

void ModemBackend::endSession(Device& found, bool closePort) {
    found.openForIds = false;
    found.opening = Device::Opening::No;
    // Whatever the old session or open still says is not heard.
    ++found.generation;
    if (!found.session)
        return;
    const int line = indexOf(found);
    if (found.audio && m_host.audioPort(waveId(line)) == found.audio)
        m_host.withdrawAudio(waveId(line));
    ModemSession* session = found.session;
    found.session = nullptr;
    found.audio.reset();
    // After what it is doing now (an open still talking to the modem), in turn with the next session.
    QMetaObject::invokeMethod(
        found.worker,
        [session, closePort] {
            if (closePort)
                session->close();
            delete session;
        },
        Qt::QueuedConnection);
}

void ModemBackend::sessionLost(int line, int generation, const QString& why) {
    Device* found = device(line);
    if (!found || !found->session || found->generation != generation)
        return;
    journal(found->info.path, QStringLiteral("lost the line: ") + why);
    endSession(*found, false);
    found->present = false;
    found->closedReady = false;
    found->lastOutcome =
        QFileInfo::exists(found->info.path) ? ProbeOutcome::Kind::NoAnswer : ProbeOutcome::Kind::Missing;
    found->lastProbe.start();
    m_journalled.erase(found->info.path);
    m_watch.start();
    if (m_listener) {
        // The call ends first, as when the far end hangs up; then the line goes.
        m_listener->callerHangup(line);
        m_listener->lineLost(line);
    }
}

void ModemBackend::closeLine(int line) {
    Device* found = device(line);
    if (!found)
        return;
    found->closedReady = found->session && found->opening == Device::Opening::No && found->present;
    endSession(*found, true);
}

int ModemBackend::deviceId(int line, int deviceClass) const {
    const Device* found = device(line);
    if (!found)
        return -1;
    if (deviceClass == 1 || deviceClass == 2)
        return found->session ? waveId(line) : -1;
    if (deviceClass == 22)
        return found->info.comPort > 0 ? found->info.comPort : -1;
    return -1;
}

void ModemBackend::report(int line, const QString& event) {
    Device* found = device(line);
    if (!found || !found->session)
        return;
    ModemSession* session = found->session;
    if (event == QLatin1String("ANSWERED")) {
        QMetaObject::invokeMethod(session, &ModemSession::answer, Qt::QueuedConnection);
    } else if (event == QLatin1String("DROPPED")) {
        QMetaObject::invokeMethod(session, &ModemSession::drop, Qt::QueuedConnection);
    } else if (event.startsWith(QLatin1String("DIALED "))) {
        const QString number = event.mid(7);
        QMetaObject::invokeMethod(
            session, [session, number] { session->dial(number); }, Qt::QueuedConnection);
    }
}

} // namespace EzTapi::modem
