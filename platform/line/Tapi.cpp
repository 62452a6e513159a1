/*
 * Keeps the state of one line and its single call, between an owner that uses the Line methods and
 * a backend that tells what the far end does. LineOpen opens the chosen device at once or leaves
 * it pending until lineOpened; the call then moves through its states until the owner drops it or
 * closes the line. Line and call signals pass through a queue, each marked with the generation
 * current when it was posted. Opening and closing raise the generation, so signals left over from
 * an earlier line are discarded at delivery.
 */
#include "Tapi.h"

#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "DefaultLineBackend.h"

namespace EzTapi {

Tapi::Tapi(QObject* parent) : Tapi(Use::DriveLine, parent) {}

Tapi::Tapi(Use use, QObject* parent) : Tapi(makeDefaultLineBackend(), parent) {
    // Set before any initialize, because the simulated backend reads it while creating its lines.
    m_backend->setReachableWhileClosed(use == Use::DriveLine);
}

Tapi::Tapi(std::unique_ptr<LineBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)) {
    m_backend->setListener(this);
}

Tapi::~Tapi() {
    if (LineIsOpen())
        m_backend->closeLine(m_openIndex);
    else if (LineIsOpening())
        m_backend->closeLine(m_openingIndex);
    // The backend is a member and is destroyed after this body has run, so it must not keep a
    // pointer to this object.
    m_backend->setListener(nullptr);
}

// Queues a signal for the owner. While the backend is inside a callerEventsBegin and
// callerEventsDone pair no delivery is scheduled, since the closing call sees to it.
template <typename Emit> void Tapi::post(Emit emitter) {
    m_pending.append({m_generation, std::move(emitter)});
    if (m_backendHandling == 0)
        queueDelivery();
}

void Tapi::queueDelivery() {
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before delivering, so that a handler that posts a further event can schedule
            // the next turn.
            m_deliveryQueued = false;
            deliverPending();
        },
        Qt::QueuedConnection);
}

// Pairs may nest: the count lets only the outermost callerEventsDone deliver.
void Tapi::callerEventsBegin() {
    ++m_backendHandling;
}

void Tapi::callerEventsDone() {
    // A Done without its Begin leaves the count at zero; a negative one would keep post from
    // scheduling anything.
    if (m_backendHandling > 0)
        --m_backendHandling;
    if (m_backendHandling > 0 || m_pending.isEmpty())
        return;
    // Inside an owner's handler that runs the event loop they wait for their turn there, as before:
    // a handler is never entered again from the line's own delivery.
    if (m_delivering == 0)
        deliverPending();
    else
        queueDelivery();
}

void Tapi::deliverPending() {
    // A handler may delete this object, and then not even m_delivering may be touched.
    const QPointer<Tapi> alive(this);
    ++m_delivering;
    // The events there are now; those their handlers cause (a drop's Idle) come on a later turn.
    for (qsizetype due = m_pending.size(); due > 0 && !m_pending.isEmpty(); --due) {
        // Taken off the list before it is raised: a handler that runs the event loop can lead to a
        // nested delivery, which must not raise the same event again. Such a delivery also
        // shortens the list, hence the check for empty beside the count.
        const PendingEvent next = m_pending.takeFirst();
        if (next.generation == m_generation)
            next.raise();
        if (!alive)
            return;
    }
    --m_delivering;
}

int Tapi::LineInitialize() {
    if (m_initialized)
        return Success;
    m_initTried = true;
    const QStringList devices = m_backend->initialize();
    // An empty list is no failure while the backend is still looking for devices; devicesChanged
    // fills it in later.
    if (devices.isEmpty() && !m_backend->discovering())
        return NoDevices;
    m_devices = devices;
    m_initialized = true;
    return Success;
}

int Tapi::LineShutdown() {
    if (!m_initialized)
        return NotInitialized;
    if (LineIsOpen() || LineIsOpening())
        LineClose();
    m_backend->shutdown();
    m_initialized = false;
    return Success;
}

int Tapi::LineDeviceCount() const {
    return static_cast<int>(m_devices.size());
}

bool Tapi::LineDevicesPending() const {
    return m_backend->discovering();
}

int Tapi::LineGetDevCaps(LineDevCaps& caps) const {
    if (m_index < 0 || m_index >= m_devices.size()) {
        // Asked after an initialisation that found nothing, the answer is that, not "not initialised".
        if (m_devices.isEmpty())
            return m_initTried ? NoDevices : NotInitialized;
        return BadDeviceIndex;
    }
    caps = LineDevCaps{};
    caps.deviceName = m_devices.at(m_index);
    m_backend->capabilities(m_index, caps);
    return Success;
}

int Tapi::LineOpen(int privileges, int mediaModes) {
    // An owner may open without initialising first; when that was done already, this returns
    // Success at once.
    if (const int result = LineInitialize(); result != Success)
        return result;
    if (LineIsOpen())
        return AlreadyOpen;
    // Only one line at a time: asking again for the device being opened repeats OpenPending,
    // asking for another gives AlreadyOpen.
    if (LineIsOpening())
        return m_openingIndex == m_index ? OpenPending : AlreadyOpen;
    if (m_index < 0 || m_index >= m_devices.size())
        return BadDeviceIndex;
    switch (m_backend->openLine(m_index, privileges, mediaModes)) {
    case LineBackend::Open::Opened:
        lineIsOpen(m_index);
        return Success;
    case LineBackend::Open::Pending:
        m_openingIndex = m_index;
        return OpenPending;
    case LineBackend::Open::Refused:
        break;
    }
    // A refusal is told apart by whether the device is there at all.
    return m_backend->present(m_index) ? DeviceUnavailable : DeviceNotPresent;
}

void Tapi::lineIsOpen(int line) {
    m_openIndex = line;
    // Events still queued from before this opening no longer match and are dropped.
    ++m_generation;
    m_state = CallState::None;
    m_monitoring = false;
}

void Tapi::lineOpened(int line, bool opened) {
    // An answer that arrives after LineClose took the opening back, or that concerns another line,
    // is ignored.
    if (!LineIsOpening() || line != m_openingIndex)
        return;
    m_openingIndex = -1;
    int result = Success;
    // This raises the generation before the post below, so LineOpened carries the new one and is
    // not discarded.
    if (opened)
        lineIsOpen(line);
    else
        result = m_backend->present(line) ? DeviceUnavailable : DeviceNotPresent;
    // In turn with the line's events: the first ring of the open line comes after it.
    post([this, result] { emit LineOpened(result); });
}

int Tapi::LineClose() {
    if (LineIsOpening()) {
        // The index is cleared before the backend is called, so a lineOpened that came from within
        // closeLine would find no opening to complete.
        m_backend->closeLine(std::exchange(m_openingIndex, -1));
        ++m_generation;
        return Success;
    }
    if (!LineIsOpen())
        return NotOpen;
    // Closing takes the call with it; no event follows a closed line.
    if (m_state != CallState::None) {
        m_backend->report(m_openIndex, QStringLiteral("DROPPED"));
        m_backend->report(m_openIndex, QStringLiteral("IDLE"));
    }
    m_state = CallState::None;
    m_monitoring = false;
    m_backend->closeLine(m_openIndex);
    m_openIndex = -1;
    // Signals still waiting, such as a Ring, are discarded from here on.
    ++m_generation;
    return Success;
}

int Tapi::LineAnswer() {
    if (!LineIsOpen())
        return NotOpen;
    if (m_state == CallState::None)
        return NoCall;
    if (m_state != CallState::Offering)
        return InvalidCallState;
    m_state = CallState::Connected;
    m_backend->report(m_openIndex, QStringLiteral("ANSWERED"));
    // Queued rather than emitted here, so the owner has its Success before Connected arrives.
    post([this] { emit Connected(); });
    return Success;
}

int Tapi::LineDrop() {
    if (!LineIsOpen())
        return NotOpen;
    if (m_state == CallState::None)
        return NoCall;
    // Allowed in every state with a call, also after the far end hung up. The backend hears
    // DROPPED, then MONITOR OFF if digits were monitored, then IDLE.
    m_backend->report(m_openIndex, QStringLiteral("DROPPED"));
    endCall();
    post([this] { emit Idle(); });
    return Success;
}

int Tapi::LineMakeCall(const QString& number) {
    if (!LineIsOpen())
        return NotOpen;
    if (m_state != CallState::None)
        return InvalidCallState;
    const QString trimmed = number.trimmed();
    // The number becomes part of a single event line, which a line break would split in two.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r')))
        return InvalidArgument;
    startCall(CallState::Dialing);
    m_backend->report(m_openIndex, QStringLiteral("DIALED ") + trimmed);
    post([this] { emit Dialing(); });
    return Success;
}

int Tapi::LineMonitorDigits(bool on) {
    if (!LineIsOpen())
        return NotOpen;
    if (m_state == CallState::None)
        return NoCall;
    // The backend hears only of changes; asking for the present setting again succeeds without a
    // report.
    if (m_monitoring != on) {
        m_monitoring = on;
        m_backend->report(m_openIndex, on ? QStringLiteral("MONITOR ON") : QStringLiteral("MONITOR OFF"));
    }
    return Success;
}

int Tapi::LineGetID(int deviceClass) const {
    if (!LineIsOpen())
        return -1;
    return m_backend->deviceId(m_openIndex, deviceClass);
}

QString Tapi::ErrorText(int code) {
    switch (code) {
    case Success:
        return QStringLiteral("The operation completed successfully.");
    case NotInitialized:
        return QStringLiteral("The telephony interface is not initialized.");
    case NoDevices:
        return QStringLiteral("No line devices are available.");
    case BadDeviceIndex:
        return QStringLiteral("The line device index is not valid.");
    case AlreadyOpen:
        return QStringLiteral("The line is already open.");
    case NotOpen:
        return QStringLiteral("The line is not open.");
    case NoCall:
        return QStringLiteral("There is no call on the line.");
    case InvalidCallState:
        return QStringLiteral("The call is not in a state that allows this operation.");
    case DeviceUnavailable:
        return QStringLiteral("The line device is not available.");
    case InvalidArgument:
        return QStringLiteral("An argument is not valid.");
    case DeviceNotPresent:
        return QStringLiteral("The line device is not there.");
    case OpenPending:
        return QStringLiteral("The line device is being opened.");
    default:
        return QStringLiteral("Unknown telephony error %1.").arg(code);
    }
}

void Tapi::startCall(CallState state) {
    m_state = state;
    m_ringCount = 0;
    // Monitoring does not carry over from one call to the next; the owner turns it on anew.
    m_monitoring = false;
}

// Needs the line still open, as both reports go to m_openIndex.
void Tapi::endCall() {
    if (m_monitoring)
        m_backend->report(m_openIndex, QStringLiteral("MONITOR OFF"));
    m_monitoring = false;
    m_state = CallState::None;
    m_backend->report(m_openIndex, QStringLiteral("IDLE"));
}

bool Tapi::callerOffer(int line) {
    // One call at a time: a second offer is turned down until the first call has been dropped.
    if (!isOurLine(line) || m_state != CallState::None)
        return false;
    startCall(CallState::Offering);
    post([this] { emit InComeCall(); });
    return true;
}

bool Tapi::callerRing(int line) {
    if (!isOurLine(line))
        return false;
    // A ring without an offer offers the call first, as a line does.
    if (m_state == CallState::None)
        callerOffer(line);
    // A ring that crossed the answer on the way is no longer heard.
    if (m_state == CallState::Connected || m_state == CallState::Disconnected)
        return true;
    // A call being dialed cannot ring as an incoming one.
    if (m_state != CallState::Offering)
        return false;
    // The number is copied into the event, so two rings delivered in one turn still arrive as 1
    // and 2.
    const int count = ++m_ringCount;
    post([this, count] { emit Ring(count); });
    return true;
}

bool Tapi::callerId(int line, const QString& number, const QString& name) {
    if (!isOurLine(line))
        return false;
    // An identity that comes before the first ring offers the call, so InComeCall is queued ahead
    // of CallerID.
    if (m_state == CallState::None)
        callerOffer(line);
    if (m_state != CallState::Offering && m_state != CallState::Connected)
        return false;
    post([this, name, number] { emit CallerID(name, number); });
    return true;
}

bool Tapi::callerDigit(int line, const QString& digit) {
    if (!isOurLine(line) || m_state == CallState::None)
        return false;
    // Digits keyed while nobody listens for them are lost, as on a line.
    if (m_monitoring && m_state == CallState::Connected)
        post([this, digit] { emit MonitorDigit(digit); });
    // A lost digit still counts as taken; false means that the line or the call was not there.
    return true;
}

bool Tapi::callerHangup(int line) {
    // A repeated hangup returns false, so Disconnected is posted once for a call.
    if (!isOurLine(line) || m_state == CallState::None || m_state == CallState::Disconnected)
        return false;
    // The call stays until the owner drops it; the drop brings Idle.
    m_state = CallState::Disconnected;
    post([this] { emit Disconnected(); });
    return true;
}

void Tapi::devicesChanged(const QStringList& devices) {
    // The index chosen earlier is not adjusted; LineOpen and LineGetDevCaps check it against the
    // new list.
    m_devices = devices;
    // About the devices, not the line: it comes whether the line opened or closed meanwhile.
    QMetaObject::invokeMethod(
        this, [this] { emit DevicesChanged(); }, Qt::QueuedConnection);
}

void Tapi::lineLost(int line) {
    // Only tells the owner: line and call keep their state here until LineClose.
    if (isOurLine(line))
        post([this] { emit LineLost(); });
}

bool Tapi::callerAnswer(int line) {
    // The far end can answer only a call dialed from here; an incoming one is connected by
    // LineAnswer.
    if (!isOurLine(line) || m_state != CallState::Dialing)
        return false;
    m_state = CallState::Connected;
    post([this] { emit Connected(); });
    return true;
}

} // namespace EzTapi
