#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "LineBackend.h"

namespace EzTapi {

using DeviceCaps = LineDevCaps;

// The telephony line control: one line device chosen by LineIndex, opened, answered, dropped, with the
// call's events as signals on the main thread. Every operation answers a result code, 0 on success.
class Tapi final : public QObject, private LineBackend::Listener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tapi)

public:
    enum Result : int {
        Success = 0,
        NotInitialized = 1,
        NoDevices = 2,
        BadDeviceIndex = 3,
        AlreadyOpen = 4,
        NotOpen = 5,
        NoCall = 6,
        InvalidCallState = 7,
        DeviceUnavailable = 8,
        InvalidArgument = 9,
        DeviceNotPresent = 10, // a voice modem unplugged, or not answering
        OpenPending = 11,      // a voice modem is being readied: LineOpened tells the outcome
    };
    static constexpr int LastResult = OpenPending;

    // Device classes of LineGetID.
    static constexpr int WaveInClass = 1;
    static constexpr int WaveOutClass = 2;
    static constexpr int CommPortClass = 22;

    // How the program uses the devices. The line service drives the line: a simulated line it has
    // closed stays reachable by its caller, who hears "CLOSED". The desktop program lists the devices
    // and opens one only for a moment: it holds a simulated line's caller socket only while it has the
    // line open, so the line service it starts takes the socket at once.
    enum class Use { DriveLine, ListDevices };

    // On the line devices of the build: the simulated line, and the voice modems where they are built.
    explicit Tapi(QObject* parent = nullptr);
    explicit Tapi(Use use, QObject* parent = nullptr);
    // On the given backend (tests hand in a fake).
    explicit Tapi(std::unique_ptr<LineBackend> backend, QObject* parent = nullptr);
    ~Tapi() override;

    // Succeeds while voice modems are still being looked for, even with no device listed yet.
    int LineInitialize();
    int LineShutdown();
    // The devices of the last initialisation, and those found since; they stay listed after LineShutdown.
    int LineDeviceCount() const;
    // Devices are still being looked for: DevicesChanged comes when the search is done.
    bool LineDevicesPending() const;
    int LineIndex() const { return m_index; }
    void setLineIndex(int index) { m_index = index; }
    int LineGetDevCaps(LineDevCaps& caps) const;

    // Opens the device LineIndex names; initialises again first when LineShutdown ran. A device that
    // opens in its own time (a voice modem) answers OpenPending, and LineOpened follows; meanwhile
    // LineOpen answers OpenPending again, and LineClose gives up the open.
    int LineOpen(int privileges, int mediaModes);
    int LineClose();
    bool LineIsOpen() const { return m_openIndex >= 0; }
    bool LineIsOpening() const { return m_openingIndex >= 0; }

    int LineAnswer();
    int LineDrop();
    int LineMakeCall(const QString& number);
    int LineMonitorDigits(bool on);
    bool CallIsConnected() const { return m_state == CallState::Connected; }

    // 1 and 2: the open line's wave input and output ids; 22: its modem's serial port. -1 when none.
    int LineGetID(int deviceClass) const;

    static QString ErrorText(int code);

    // The same operations under the names the desktop program uses.
    int NumDevices() const { return LineDeviceCount(); }
    int DeviceIndex() const { return LineIndex(); }
    void setDeviceIndex(int index) { setLineIndex(index); }
    int GetDeviceCaps(DeviceCaps& caps) const { return LineGetDevCaps(caps); }
    int GetDeviceID(int deviceClass) const { return LineGetID(deviceClass); }

signals:
    void Ring(int ringCount);
    void InComeCall();
    void CallerID(const QString& callerName, const QString& callerNumber);
    void Connected();
    void Dialing();
    void MonitorDigit(const QString& digit);
    void Disconnected();
    void Idle();
    // Not events of the telephony interface: the device list changed (a search ended, a device came
    // back), the open line's device went away (the line is to be closed), and an open that answered
    // OpenPending ended with this result (Success: the line is open).
    void DevicesChanged();
    void LineLost();
    void LineOpened(int result);

private:
    enum class CallState { None, Offering, Dialing, Connected, Disconnected };

    bool callerOffer(int line) override;
    bool callerRing(int line) override;
    bool callerId(int line, const QString& number, const QString& name) override;
    bool callerDigit(int line, const QString& digit) override;
    bool callerHangup(int line) override;
    bool callerAnswer(int line) override;
    void devicesChanged(const QStringList& devices) override;
    void lineLost(int line) override;
    void lineOpened(int line, bool opened) override;
    void callerEventsBegin() override;
    void callerEventsDone() override;

    bool isOurLine(int line) const { return line >= 0 && line == m_openIndex; }
    void lineIsOpen(int line);
    void startCall(CallState state);
    void endCall();
    // Events reach the owner in order, after the handler that caused them has returned: on the next
    // turn of the event loop, or sooner when the backend says its handler is done.
    template <typename Emit> void post(Emit emitter);
    void queueDelivery();
    void deliverPending();

    std::unique_ptr<LineBackend> m_backend;
    QStringList m_devices;
    bool m_initialized = false;
    bool m_initTried = false; // LineInitialize was called: what it found tells whether there are devices
    int m_index = 0;
    int m_openIndex = -1;
    int m_openingIndex = -1;
    // Events of a line that has since closed are not delivered.
    int m_generation = 0;
    struct PendingEvent {
        int generation = 0;
        std::function<void()> raise;
    };
    QList<PendingEvent> m_pending;
    bool m_deliveryQueued = false;
    // The backend is handling a far-end action: it says when its events may be delivered.
    int m_backendHandling = 0;
    // Deliveries under way (an owner's handler may run the event loop, which delivers too).
    int m_delivering = 0;
    CallState m_state = CallState::None;
    int m_ringCount = 0;
    bool m_monitoring = false;
};

} // namespace EzTapi
