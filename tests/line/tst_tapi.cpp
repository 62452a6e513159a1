/*
 * Pins down what a Tapi control promises its owner: the result code of each operation in a given
 * state, the order and moment of its signals, and the lines its caller reads. The far end is
 * played in two ways. A LineCaller drives the simulated line over its socket and needs the event
 * loop, while a FakeBackend handed to the constructor calls the control's listener directly, so a
 * test can tell what happens at once from what waits for a later turn. In both cases an EventLog
 * turns the signals into one list of strings that is compared as a whole, which catches missing,
 * doubled and misplaced events alike.
 */
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LineAudio.h"
#include "LineCaller.h"
#include "Tapi.h"

using e2e::LineCaller;
using EzTapi::Tapi;

namespace {

// Records the control's events in the order the owner receives them.
class EventLog {
public:
    // The connections are direct, so an entry is added while the signal is being emitted. The
    // lambdas hold this, so a log must stay where it was built and not be copied or moved.
    explicit EventLog(Tapi& tapi) {
        QObject::connect(&tapi, &Tapi::InComeCall, &tapi, [this] { events << QStringLiteral("InComeCall"); });
        QObject::connect(&tapi, &Tapi::Ring, &tapi,
                         [this](int n) { events << QStringLiteral("Ring %1").arg(n); });
        // Name and number are joined in the signal's order, so the command "CID 5551234", a tab
        // and "Ann" is logged as "CallerID Ann|5551234".
        QObject::connect(&tapi, &Tapi::CallerID, &tapi, [this](const QString& name, const QString& number) {
            events << QStringLiteral("CallerID %1|%2").arg(name, number);
        });
        QObject::connect(&tapi, &Tapi::Connected, &tapi, [this] { events << QStringLiteral("Connected"); });
        QObject::connect(&tapi, &Tapi::Dialing, &tapi, [this] { events << QStringLiteral("Dialing"); });
        QObject::connect(&tapi, &Tapi::MonitorDigit, &tapi,
                         [this](const QString& d) { events << QStringLiteral("MonitorDigit ") + d; });
        QObject::connect(&tapi, &Tapi::Disconnected, &tapi,
                         [this] { events << QStringLiteral("Disconnected"); });
        QObject::connect(&tapi, &Tapi::Idle, &tapi, [this] { events << QStringLiteral("Idle"); });
    }
    // Succeeds at once if the event is already in the list, however old it is. A test that waits
    // for the same event a second time has to clear the list first.
    bool waitFor(const QString& event) {
        return QTest::qWaitFor([&] { return events.contains(event); }, 5000);
    }
    QStringList events;
};

// A line whose far end the test plays through the listener, saying when each action is handled.
class FakeBackend final : public EzTapi::LineBackend {
public:
    // The control registers itself here, and its pointer is how the tests reach it as the far end.
    // It is not owned, and is null until the control has set it.
    void setListener(Listener* listener) override { caller = listener; }
    QStringList initialize() override { return {QStringLiteral("Fake Modem")}; }
    void shutdown() override {}
    // Counts the request whichever way it ends. With Pending the control has to wait until the
    // test calls lineOpened on the listener.
    Open openLine(int, int, int) override {
        ++opens;
        return opensLater ? Open::Pending : Open::Opened;
    }
    bool present(int) const override { return isPresent; }
    void closeLine(int) override { ++closes; }
    int deviceId(int, int) const override { return -1; }
    void report(int, const QString&) override {}

    // One far-end action as the simulated line handles a command.
    template <typename Action> void act(Action action) {
        // Begin and done bracket the action: the control collects the events it causes and hands
        // them to the owner when done is called. Calling the listener without this pair leaves the
        // events to a later turn of the event loop.
        caller->callerEventsBegin();
        action(*caller);
        caller->callerEventsDone();
    }

    Listener* caller = nullptr;
    // The device opens in its own time: the test ends the open through the listener.
    bool opensLater = false;
    // Tells a device that refused to open from one that was unplugged; the failed rows of
    // pendingOpen differ in nothing else.
    bool isPresent = true;
    // Show that asking again during a pending open does not reach the device twice, and that
    // giving it up does reach it.
    int opens = 0;
    int closes = 0;
};

} // namespace

// init and cleanup surround each test and each data row, so the rows of one test do not share a
// home directory or device settings.
class TestTapi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deviceList_data();
    void deviceList();
    void noDevicesFails();
    void deviceIds();
    void callerSeesOpenAndClose();
    void incomingCallEvents();
    void ringWithoutOfferOffersTheCall();
    void outgoingCall();
    void digitsOnlyWhileMonitoring();
    void eventsWhenTheBackendIsDone();
    void handlerCallingIntoTheLine();
    void handlerClosingTheLine();
    void refusedCommands_data();
    void refusedCommands();
    void operationsWithoutCall();
    void pendingOpen_data();
    void pendingOpen();
    void errorTexts_data();
    void errorTexts();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// Starts from a new home and from unset device variables, so values in the developer's own
// environment have no influence. A test that needs its own devices must set them before it
// initialises a control.
void TestTapi::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    qunsetenv("VELLUMOR_SIMLINES");
    qunsetenv("VELLUMOR_SIMCOM");
}

// Runs after a failed test too, so a device list set by it does not reach whatever follows in this
// process.
void TestTapi::cleanup() {
    qunsetenv("VELLUMOR_SIMLINES");
    qunsetenv("VELLUMOR_SIMCOM");
}

// The set column is false for the row that leaves the variable as init cleared it. Names are
// separated by semicolons, and ";Modem A;;Modem B;" gives two devices, so dropped parts do not
// take up an index.
void TestTapi::deviceList_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("unset: one default")
        << false << QString() << QStringList{QStringLiteral("Simulated Voice Modem")};
    QTest::newRow("two") << true << QStringLiteral("Modem A;Modem B")
                         << QStringList{QStringLiteral("Modem A"), QStringLiteral("Modem B")};
    QTest::newRow("empty parts dropped") << true << QStringLiteral(";Modem A;;Modem B;")
                                         << QStringList{QStringLiteral("Modem A"), QStringLiteral("Modem B")};
}

void TestTapi::deviceList() {
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(QStringList, names);
    if (set)
        qputenv("VELLUMOR_SIMLINES", value.toUtf8());
    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    QCOMPARE(tapi.LineDeviceCount(), names.size());
    QCOMPARE(tapi.NumDevices(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        // The chosen index decides which device the next call describes, so it has to be set
        // before each LineGetDevCaps.
        tapi.setLineIndex(i);
        EzTapi::LineDevCaps caps;
        QCOMPARE(tapi.LineGetDevCaps(caps), int(Tapi::Success));
        QCOMPARE(caps.deviceName, names.at(i));
        QVERIFY(caps.tapiCapability && caps.voiceCapability && caps.secondCapability && caps.monitorDigits &&
                caps.generateDigits);
        // Initialising alone creates a socket for each listed device, not just for the chosen one,
        // and before any line is open.
        QVERIFY(QFileInfo::exists(LineCaller::socketPathFor(i)));
    }
    // One past the last device, for two names index 2. The calls that use the index report it,
    // describing and opening alike, and neither falls back to another device.
    tapi.setDeviceIndex(names.size());
    EzTapi::DeviceCaps caps;
    QCOMPARE(tapi.GetDeviceCaps(caps), int(Tapi::BadDeviceIndex));
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::BadDeviceIndex));

    // The list stays known after a shutdown, so a device search before the next open still works.
    QCOMPARE(tapi.LineShutdown(), int(Tapi::Success));
    QCOMPARE(tapi.LineDeviceCount(), names.size());
}

// The open must report the same reason as the initialisation before it, not a complaint about a
// missing initialisation. The capabilities are only required to fail, without a fixed code.
void TestTapi::noDevicesFails() {
    qputenv("VELLUMOR_SIMLINES", "");
    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::NoDevices));
    QCOMPARE(tapi.LineDeviceCount(), 0);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::NoDevices));
    QVERIFY(!tapi.LineIsOpen());
    EzTapi::LineDevCaps caps;
    QVERIFY(tapi.LineGetDevCaps(caps) != Tapi::Success);
}

// A wave id is 1000 plus the device index, the same for input and output, so the second device has
// 1001. Ids exist only while the line is open: before the open and after the close the answer is
// -1.
void TestTapi::deviceIds() {
    qputenv("VELLUMOR_SIMLINES", "A;B");
    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    QCOMPARE(tapi.LineGetID(1), -1); // no open line yet
    tapi.setLineIndex(1);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QCOMPARE(tapi.LineGetID(Tapi::WaveInClass), 1001);
    QCOMPARE(tapi.LineGetID(Tapi::WaveOutClass), 1001);
    QCOMPARE(tapi.GetDeviceID(2), 1001);
    QCOMPARE(tapi.LineGetID(22), -1);
    QCOMPARE(tapi.LineGetID(3), -1);
    // Set after the line was opened and still found, so the port number is read when it is asked
    // for and not kept from the opening.
    qputenv("VELLUMOR_SIMCOM", "3");
    QCOMPARE(tapi.LineGetID(Tapi::CommPortClass), 3);
    qputenv("VELLUMOR_SIMCOM", "COM3");
    QCOMPARE(tapi.GetDeviceID(22), -1);

    // An audio port can be found only under the id of the open line; the closed first device has
    // none.
    QVERIFY(LineAudioPort::forWaveId(1001));
    QVERIFY(!LineAudioPort::forWaveId(1000));
    // The refused second open leaves the line as it was, which is why the close that follows still
    // succeeds.
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::AlreadyOpen));
    QCOMPARE(tapi.LineClose(), int(Tapi::Success));
    QVERIFY(!LineAudioPort::forWaveId(1001));
    QCOMPARE(tapi.LineGetID(1), -1);
}

void TestTapi::callerSeesOpenAndClose() {
    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    {
        LineCaller caller;
        QVERIFY(!caller.waitFor(QStringLiteral("CLOSED")).isEmpty());
        QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
        QVERIFY(!caller.waitFor(QStringLiteral("OPENED 6 6")).isEmpty());
        QCOMPARE(tapi.LineClose(), int(Tapi::Success));
        // A second close or shutdown is answered with a code and does nothing else: the list
        // compared below has a single CLOSED between the two opens.
        QCOMPARE(tapi.LineClose(), int(Tapi::NotOpen));
        QCOMPARE(tapi.LineShutdown(), int(Tapi::Success));
        QCOMPARE(tapi.LineShutdown(), int(Tapi::NotInitialized));
        // Open after shutdown initialises again; the socket stayed for the caller.
        QCOMPARE(tapi.LineOpen(4, 8), int(Tapi::Success));
        QVERIFY(!caller.waitFor(QStringLiteral("OPENED 4 8")).isEmpty());
        // The whole history is compared, so an extra event would fail too. The shutdown adds none,
        // because the caller had already been told that the line was closed.
        QCOMPARE(caller.events(), (QStringList{QStringLiteral("CLOSED"), QStringLiteral("OPENED 6 6"),
                                               QStringLiteral("CLOSED"), QStringLiteral("OPENED 4 8")}));
        // The raw form of an event has a number and a space before the text, as in "12 CLOSED".
        for (const LineCaller::Event& event : caller.received())
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ [A-Z]")).match(event.raw).hasMatch(),
                     qPrintable(event.raw));
    }

    // A caller that comes later is told the current state first (once the line has seen the last one go).
    std::unique_ptr<LineCaller> late;
    // The first caller went with its block, but the line learns of that only when the event loop
    // runs. Until then a new caller can find the line busy, so each try makes another one.
    QVERIFY(QTest::qWaitFor(
        [&] {
            late = std::make_unique<LineCaller>();
            return !late->waitFor(QStringLiteral("OPENED 4 8"), 500).isEmpty();
        },
        5000));
    // value(0) gives an empty string for an empty list, so a failure here shows as a comparison
    // and not as a crash.
    QCOMPARE(late->events().value(0), QStringLiteral("OPENED 4 8"));
}

void TestTapi::incomingCallEvents() {
    Tapi tapi;
    EventLog log(tapi);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    LineCaller caller;
    QVERIFY(!caller.waitFor(QStringLiteral("OPENED 6 6")).isEmpty());

    // The second round shows that the first left nothing behind: the new call is offered again and
    // its rings count from 1.
    for (int call = 0; call < 2; ++call) {
        // Without this the second round would find "Ring 2" and "Disconnected" from the first and
        // go on before its own events had come.
        log.events.clear();
        caller.send("OFFER");
        caller.send("RING");
        caller.send("CID 5551234\tAnn");
        caller.send("RING");
        // Commands run in order, so once the second ring is here the offer, the first ring and the
        // caller's number have been handled as well.
        QVERIFY(log.waitFor(QStringLiteral("Ring 2")));
        QCOMPARE(tapi.LineAnswer(), int(Tapi::Success));
        // The state changes within LineAnswer itself, before the Connected signal reaches the
        // owner. A second answer is therefore refused right away.
        QVERIFY(tapi.CallIsConnected());
        QCOMPARE(tapi.LineAnswer(), int(Tapi::InvalidCallState));
        QVERIFY(!caller.waitFor(QStringLiteral("ANSWERED")).isEmpty());
        caller.send("HANGUP");
        QVERIFY(log.waitFor(QStringLiteral("Disconnected")));
        QVERIFY(!tapi.CallIsConnected());
        QVERIFY(!log.events.contains(QStringLiteral("Idle"))); // only the drop ends the call
        QCOMPARE(tapi.LineDrop(), int(Tapi::Success));
        QVERIFY(log.waitFor(QStringLiteral("Idle")));
        QCOMPARE(log.events, (QStringList{QStringLiteral("InComeCall"), QStringLiteral("Ring 1"),
                                          QStringLiteral("CallerID Ann|5551234"), QStringLiteral("Ring 2"),
                                          QStringLiteral("Connected"), QStringLiteral("Disconnected"),
                                          QStringLiteral("Idle")}));
        QVERIFY(!caller.waitFor(QStringLiteral("IDLE")).isEmpty());
        // The caller's list still holds the previous round, so the last ANSWERED marks where this
        // call's events begin. The caller's own hangup is not echoed to it; what follows comes
        // from the drop.
        const qsizetype answered = caller.events().lastIndexOf(QStringLiteral("ANSWERED"));
        QCOMPARE(
            caller.events().mid(answered),
            (QStringList{QStringLiteral("ANSWERED"), QStringLiteral("DROPPED"), QStringLiteral("IDLE")}));
    }
}

// A ring on a line without a call stands for the offer too, so InComeCall comes before Ring 1. The
// second ring finds the call in place and offers nothing.
void TestTapi::ringWithoutOfferOffersTheCall() {
    Tapi tapi;
    EventLog log(tapi);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    LineCaller caller;
    caller.send("RING");
    caller.send("RING");
    QVERIFY(log.waitFor(QStringLiteral("Ring 2")));
    QCOMPARE(log.events,
             (QStringList{QStringLiteral("InComeCall"), QStringLiteral("Ring 1"), QStringLiteral("Ring 2")}));
    // A caller that gives up before the answer: Disconnected, then Idle once dropped.
    caller.send("HANGUP");
    QVERIFY(log.waitFor(QStringLiteral("Disconnected")));
    QCOMPARE(tapi.LineDrop(), int(Tapi::Success));
    QVERIFY(log.waitFor(QStringLiteral("Idle")));
}

void TestTapi::outgoingCall() {
    Tapi tapi;
    EventLog log(tapi);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    LineCaller caller;
    QVERIFY(!caller.waitFor(QStringLiteral("OPENED 6 6")).isEmpty());
    // A blank number is refused before any call is made, so the next attempt succeeds. The one
    // after that fails because a call then exists, though nobody has answered it.
    QCOMPARE(tapi.LineMakeCall(QStringLiteral(" ")), int(Tapi::InvalidArgument));
    QCOMPARE(tapi.LineMakeCall(QStringLiteral("5551234")), int(Tapi::Success));
    QCOMPARE(tapi.LineMakeCall(QStringLiteral("5551234")), int(Tapi::InvalidCallState));
    QVERIFY(!caller.waitFor(QStringLiteral("DIALED 5551234")).isEmpty());
    QVERIFY(log.waitFor(QStringLiteral("Dialing")));
    // Dialing is not yet a connection: the state changes when the far end answers, unlike an
    // incoming call, where LineAnswer does it.
    QVERIFY(!tapi.CallIsConnected());
    caller.send("ANSWER");
    QVERIFY(log.waitFor(QStringLiteral("Connected")));
    QVERIFY(tapi.CallIsConnected());
    QCOMPARE(tapi.LineDrop(), int(Tapi::Success));
    QVERIFY(log.waitFor(QStringLiteral("Idle")));
    // When the owner ends the call there is no Disconnected, only Idle. Disconnected tells of a
    // far end that hung up.
    QCOMPARE(log.events,
             (QStringList{QStringLiteral("Dialing"), QStringLiteral("Connected"), QStringLiteral("Idle")}));
}

void TestTapi::digitsOnlyWhileMonitoring() {
    Tapi tapi;
    EventLog log(tapi);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    LineCaller caller;
    caller.send("RING");
    QVERIFY(log.waitFor(QStringLiteral("Ring 1")));
    QCOMPARE(tapi.LineAnswer(), int(Tapi::Success));
    // A refused command after each digit tells when the line has handled it (commands run in order).
    caller.send("DIGIT 4"); // nobody listens yet: lost
    caller.send("DIGIT x");
    // The count of refusals rises by one at each stage, 1, 2 and then 3, so waiting for the exact
    // number cannot be satisfied by an older error.
    QVERIFY(QTest::qWaitFor([&] { return caller.events().filter(QStringLiteral("ERROR DIGIT")).size() == 1; },
                            5000));
    QCOMPARE(tapi.LineMonitorDigits(true), int(Tapi::Success));
    QVERIFY(!caller.waitFor(QStringLiteral("MONITOR ON")).isEmpty());
    caller.send("DIGIT 5");
    caller.send("DIGIT #");
    // More than one digit in a command is refused as a whole and not split, which makes it the
    // second error and serves as the marker for this stage.
    caller.send("DIGIT 55");
    QVERIFY(log.waitFor(QStringLiteral("MonitorDigit #")));
    QVERIFY(QTest::qWaitFor([&] { return caller.events().filter(QStringLiteral("ERROR DIGIT")).size() == 2; },
                            5000));
    QCOMPARE(tapi.LineMonitorDigits(false), int(Tapi::Success));
    QVERIFY(!caller.waitFor(QStringLiteral("MONITOR OFF")).isEmpty());
    caller.send("DIGIT 6");
    caller.send("DIGIT x");
    QVERIFY(QTest::qWaitFor([&] { return caller.events().filter(QStringLiteral("ERROR DIGIT")).size() == 3; },
                            5000));
    QCOMPARE(tapi.LineMonitorDigits(true), int(Tapi::Success));
    caller.send("DIGIT 7");
    QVERIFY(log.waitFor(QStringLiteral("MonitorDigit 7")));
    // Digits 4 and 6 are missing although monitoring was switched on after each of them: a digit
    // that nobody listens for is discarded, not held back.
    QCOMPARE(log.events.filter(QStringLiteral("MonitorDigit")),
             (QStringList{QStringLiteral("MonitorDigit 5"), QStringLiteral("MonitorDigit #"),
                          QStringLiteral("MonitorDigit 7")}));

    // Monitoring ends with the call.
    QCOMPARE(tapi.LineDrop(), int(Tapi::Success));
    QVERIFY(!caller.waitFor(QStringLiteral("IDLE")).isEmpty());
    // The end of monitoring is reported between the drop and IDLE, though the owner did not switch
    // it off. With the call gone, switching it on again finds no call.
    QCOMPARE(caller.events().mid(caller.events().lastIndexOf(QStringLiteral("DROPPED"))),
             (QStringList{QStringLiteral("DROPPED"), QStringLiteral("MONITOR OFF"), QStringLiteral("IDLE")}));
    QCOMPARE(tapi.LineMonitorDigits(true), int(Tapi::NoCall));
}

void TestTapi::eventsWhenTheBackendIsDone() {
    auto backend = std::make_unique<FakeBackend>();
    // Taken before the pointer is moved into the control. The object itself stays where it is and
    // belongs to the control from then on, so the reference may be used only while tapi lives.
    FakeBackend& line = *backend;
    Tapi tapi(std::move(backend));
    EventLog log(tapi);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));

    // Nothing reaches the owner while the backend handles the action, all of it once it is done,
    // without a turn of the event loop.
    line.act([&](EzTapi::LineBackend::Listener& caller) {
        // The first ring on a line without a call brings two events and the second brings one. All
        // three are still held back when the log is checked inside the action.
        QVERIFY(caller.callerRing(0));
        QVERIFY(caller.callerRing(0));
        QVERIFY(log.events.isEmpty());
    });
    QCOMPARE(log.events,
             (QStringList{QStringLiteral("InComeCall"), QStringLiteral("Ring 1"), QStringLiteral("Ring 2")}));

    // A backend that does not say when it is done has its events on the next turn.
    QVERIFY(line.caller->callerHangup(0));
    QCOMPARE(log.events.size(), 3);
    QVERIFY(log.waitFor(QStringLiteral("Disconnected")));

    // What the owner does itself follows on the next turn, as before.
    QCOMPARE(tapi.LineDrop(), int(Tapi::Success));
    QVERIFY(!log.events.contains(QStringLiteral("Idle")));
    QVERIFY(log.waitFor(QStringLiteral("Idle")));
}

void TestTapi::handlerCallingIntoTheLine() {
    auto backend = std::make_unique<FakeBackend>();
    FakeBackend& line = *backend;
    Tapi tapi(std::move(backend));
    EventLog log(tapi);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));

    // The owner answers on the first ring, and the far end hangs up while the handler still runs (as
    // when a handler runs the event loop): the handler is not entered again, and what came meanwhile
    // follows in order on a later turn.
    connect(&tapi, &Tapi::Ring, this, [&](int n) {
        log.events << QStringLiteral("Ring %1 handled").arg(n);
        QCOMPARE(tapi.LineAnswer(), int(Tapi::Success));
        // A second begin and done inside a delivery that is still running. Its done must not
        // deliver anything, or Connected and Disconnected would appear between "handled" and
        // "done".
        line.act([](EzTapi::LineBackend::Listener& caller) { QVERIFY(caller.callerHangup(0)); });
        log.events << QStringLiteral("Ring %1 done").arg(n);
    });
    line.act([](EzTapi::LineBackend::Listener& caller) { QVERIFY(caller.callerRing(0)); });
    // The outer action has returned, yet Connected is not there although the answer succeeded
    // inside the handler. It waits for a later turn together with the hangup.
    QCOMPARE(log.events, (QStringList{QStringLiteral("InComeCall"), QStringLiteral("Ring 1"),
                                      QStringLiteral("Ring 1 handled"), QStringLiteral("Ring 1 done")}));
    QVERIFY(log.waitFor(QStringLiteral("Disconnected")));
    QTest::qWait(50); // nothing comes twice
    QCOMPARE(log.events, (QStringList{QStringLiteral("InComeCall"), QStringLiteral("Ring 1"),
                                      QStringLiteral("Ring 1 handled"), QStringLiteral("Ring 1 done"),
                                      QStringLiteral("Connected"), QStringLiteral("Disconnected")}));
}

void TestTapi::handlerClosingTheLine() {
    auto backend = std::make_unique<FakeBackend>();
    FakeBackend& line = *backend;
    Tapi tapi(std::move(backend));
    EventLog log(tapi);
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    // Closes the line during the very first event, while the others of the same action are still
    // waiting to be delivered.
    connect(&tapi, &Tapi::InComeCall, this, [&] { QCOMPARE(tapi.LineClose(), int(Tapi::Success)); });

    // The events that came with the offer belong to the line that closed: none follows.
    line.act([](EzTapi::LineBackend::Listener& caller) {
        // Both calls succeed because nothing is delivered before the action is done. They leave
        // InComeCall, Ring and CallerID waiting, and the close in the handler for the first
        // discards the other two.
        QVERIFY(caller.callerRing(0));
        QVERIFY(caller.callerId(0, QStringLiteral("5551234"), QStringLiteral("Ann")));
    });
    QCOMPARE(log.events, QStringList{QStringLiteral("InComeCall")});
    // Lets the event loop run for a while, so that an event put off to a later turn instead of
    // discarded would be seen.
    QTest::qWait(50);
    QCOMPARE(log.events, QStringList{QStringLiteral("InComeCall")});
}

// An empty error text means that any ERROR line will do; the wording for the missing file is not
// fixed. The commands of a row run in order, and in rows with two the first one sets up the state
// in which the second is refused.
void TestTapi::refusedCommands_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArrayList>("commands");
    QTest::addColumn<QString>("error");
    QTest::newRow("closed line") << false << QByteArrayList{"RING"}
                                 << QStringLiteral("ERROR RING: the line is closed");
    QTest::newRow("unknown") << true << QByteArrayList{"SHOUT"}
                             << QStringLiteral("ERROR unknown command SHOUT");
    // ANSWER is the far end picking up a call that the owner dialled, so it does not fit a call
    // that the far end offered.
    QTest::newRow("answer an incoming call")
        << true << QByteArrayList{"OFFER", "ANSWER"}
        << QStringLiteral("ERROR ANSWER: not possible in the call's state");
    QTest::newRow("second offer") << true << QByteArrayList{"OFFER", "OFFER"}
                                  << QStringLiteral("ERROR OFFER: not possible in the call's state");
    QTest::newRow("hang up without call") << true << QByteArrayList{"HANGUP"}
                                          << QStringLiteral("ERROR HANGUP: not possible in the call's state");
    QTest::newRow("missing audio file") << true << QByteArrayList{"AUDIO /nonexistent/x.wav"} << QString();
}

void TestTapi::refusedCommands() {
    QFETCH(bool, open);
    QFETCH(QByteArrayList, commands);
    QFETCH(QString, error);
    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    // The line is initialised in either case, so a caller can connect and be given the reason even
    // when the line is closed.
    if (open)
        QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    LineCaller caller;
    for (const QByteArray& command : std::as_const(commands))
        caller.send(command);
    QVERIFY(
        QTest::qWaitFor([&] { return !caller.events().filter(QStringLiteral("ERROR")).isEmpty(); }, 5000));
    // Compares the first error, so a setup command that was itself refused would show up here
    // instead of the expected one.
    if (!error.isEmpty())
        QCOMPARE(caller.events().filter(QStringLiteral("ERROR")).value(0), error);
}

// The open line is checked before the call: a control that was not even initialised answers
// NotOpen, and once the line is open the same operations answer NoCall.
void TestTapi::operationsWithoutCall() {
    Tapi tapi;
    QCOMPARE(tapi.LineAnswer(), int(Tapi::NotOpen));
    QCOMPARE(tapi.LineDrop(), int(Tapi::NotOpen));
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QCOMPARE(tapi.LineAnswer(), int(Tapi::NoCall));
    QCOMPARE(tapi.LineDrop(), int(Tapi::NoCall));
    QCOMPARE(tapi.LineMonitorDigits(true), int(Tapi::NoCall));
    QVERIFY(!tapi.CallIsConnected());
}

void TestTapi::pendingOpen_data() {
    QTest::addColumn<bool>("opened");  // how the device's open ends
    QTest::addColumn<bool>("present"); // the device is there at its end
    QTest::addColumn<bool>("closed");  // the owner closes the line before it ends
    QTest::addColumn<int>("result");   // LineOpened's result; -1: none comes
    QTest::newRow("opened") << true << true << false << int(Tapi::Success);
    QTest::newRow("refused") << false << true << false << int(Tapi::DeviceUnavailable);
    // Differs from "refused" only in the device being gone when the open fails, and that alone
    // changes the result the owner gets.
    QTest::newRow("unplugged meanwhile") << false << false << false << int(Tapi::DeviceNotPresent);
    QTest::newRow("given up by the owner") << true << true << true << -1;
}

void TestTapi::pendingOpen() {
    QFETCH(bool, opened);
    QFETCH(bool, present);
    QFETCH(bool, closed);
    QFETCH(int, result);
    auto owned = std::make_unique<FakeBackend>();
    FakeBackend& backend = *owned;
    // Has to be set before LineOpen, which otherwise would finish at once with Success.
    backend.opensLater = true;
    Tapi tapi(std::move(owned));
    QSignalSpy told(&tapi, &Tapi::LineOpened);
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));

    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::OpenPending));
    QVERIFY(tapi.LineIsOpening());
    QVERIFY(!tapi.LineIsOpen());
    // Asked again meanwhile: the same open goes on.
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::OpenPending));
    QCOMPARE(backend.opens, 1);
    // A pending line has no wave id yet, just like a closed one.
    QCOMPARE(tapi.LineGetID(Tapi::WaveOutClass), -1);
    if (closed) {
        // Closing is allowed while the open is pending and is passed on to the device once, so
        // that its attempt is ended too.
        QCOMPARE(tapi.LineClose(), int(Tapi::Success));
        QCOMPARE(backend.closes, 1);
        QVERIFY(!tapi.LineIsOpening());
    }
    // Set before the open ends, so the control finds the new state if it asks why the open failed.
    backend.isPresent = present;
    // Also called in the row where the owner has given up: the device's late success must neither
    // open the line nor be reported.
    backend.caller->lineOpened(0, opened);
    // A ring of the line that has just opened comes after the news of its opening.
    backend.caller->callerRing(0);
    // Made only after the ring and still able to see it, because events caused outside an action
    // are delivered on a later turn.
    EventLog log(tapi);
    if (result < 0) {
        // Whatever the line control queued before this has been delivered once this runs.
        bool flushed = false;
        // Queued events for one object arrive in the order they were posted, so this one marks the
        // end of whatever was waiting before it. That proves silence without sleeping for a fixed
        // time.
        QMetaObject::invokeMethod(
            &tapi, [&flushed] { flushed = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(flushed);
        QVERIFY(told.isEmpty());
        QVERIFY(!tapi.LineIsOpen());
        return;
    }
    // wait sees only a signal that comes while it runs. The second test accepts one that had
    // already arrived before the wait began.
    QVERIFY(told.wait(1000) || !told.isEmpty());
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().first().toInt(), result);
    QVERIFY(!tapi.LineIsOpening());
    QCOMPARE(tapi.LineIsOpen(), result == Tapi::Success);
    if (result == Tapi::Success) {
        QVERIFY(log.waitFor(QStringLiteral("Ring 1")));
        QCOMPARE(tapi.LineClose(), int(Tapi::Success));
    } else {
        // The ring that followed a failed open was dropped: no call is offered on a line that did
        // not open.
        QVERIFY(log.events.isEmpty());
    }
}

// The rows cover the codes 0 to 11 without a gap, then one above and one below the range. Unknown
// codes are put into the text as they are, the sign included.
void TestTapi::errorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("The operation completed successfully.");
    QTest::newRow("1") << 1 << QStringLiteral("The telephony interface is not initialized.");
    QTest::newRow("2") << 2 << QStringLiteral("No line devices are available.");
    QTest::newRow("3") << 3 << QStringLiteral("The line device index is not valid.");
    QTest::newRow("4") << 4 << QStringLiteral("The line is already open.");
    QTest::newRow("5") << 5 << QStringLiteral("The line is not open.");
    QTest::newRow("6") << 6 << QStringLiteral("There is no call on the line.");
    QTest::newRow("7") << 7 << QStringLiteral("The call is not in a state that allows this operation.");
    QTest::newRow("8") << 8 << QStringLiteral("The line device is not available.");
    QTest::newRow("9") << 9 << QStringLiteral("An argument is not valid.");
    QTest::newRow("10") << 10 << QStringLiteral("The line device is not there.");
    QTest::newRow("11") << 11 << QStringLiteral("The line device is being opened.");
    QTest::newRow("unknown") << 42 << QStringLiteral("Unknown telephony error 42.");
    QTest::newRow("negative") << -1 << QStringLiteral("Unknown telephony error -1.");
}

void TestTapi::errorTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(Tapi::ErrorText(code), text);
    // Fails as soon as the last code moves on, even while the rows above still pass.
    QVERIFY(Tapi::LastResult == 11); // a new code needs its row above
}

// No window system is needed: a QCoreApplication supplies the event loop for the sockets and
// queued events.
QTEST_GUILESS_MAIN(TestTapi)
#include "tst_tapi.moc"
