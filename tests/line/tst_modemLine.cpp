#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "ModemBackend.h"
#include "ModemLineFixture.h"
#include "ModemPorts.h"
#include "WaveFixtures.h"

using namespace modemline;

namespace {

int tolerance(const QString& format) {
    return format == u"ulaw" || format == u"alaw" ? 1100 : format == u"pcm8" ? 256 : 0;
}

} // namespace

// A voice-modem line through the line control, on the emulated modem: the devices found, the calls,
// the audio both ways, the events in the voice streams and the device's faults.
class tst_modemLine final : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void probing_data();
    void probing();
    void probesSideBySide();
    void lookedAtAgain_data();
    void lookedAtAgain();
    void heldWhenTheLineOpens();
    void formatForThePort_data();
    void formatForThePort();
    void systemPortsInTheBackground();
    void stablePortNames();
    void capabilities_data();
    void capabilities();
    void incomingCall_data();
    void incomingCall();
    void ringsThatStop();
    void audioBothWays_data();
    void audioBothWays();
    void audioWithoutWaitingForTheTick();
    void streamEvents_data();
    void streamEvents();
    void dropAndCallAgain();
    void dialledCalls();
    void unplugAndReturn();
    void garbageMidCall();
    void idsWithoutHoldingThePort();
    void heldByOurOtherProgram();
    void heldPortNamesModemManager();
    void modemcheck();
    void modemcheckTellsWhatTheModemSaid();
    void modemTextEscaped();
    void callerIdDecodedOnce_data();
    void callerIdDecodedOnce();
    void handsetFlood();
    void digitFloodWhileNobodyTakesThem();
    void noPhantomCallsFromNoise();
};

void tst_modemLine::cleanup() {
    qunsetenv("VELLUMOR_MODEMS");
    qunsetenv("VELLUMOR_SIMLINES");
    qunsetenv("VELLUMOR_COM7");
}

void tst_modemLine::probing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("journalled");
    QTest::newRow("no modem") << u"mute"_s << u"no answer to AT within 900 ms"_s;
    QTest::newRow("data-only modem") << u"data"_s << u"not a voice modem (AT+FCLASS=? answered 0,1,2 OK)"_s;
    QTest::newRow("held by another program") << u"held"_s << u"held by another program"_s;
    QTest::newRow("garbage") << u"garbage"_s << u"answers garbage"_s;
    QTest::newRow("not there") << u"missing"_s << u"not there"_s;
}

void tst_modemLine::probing() {
    QFETCH(QString, fault);
    QFETCH(QString, journalled);
    VoiceModem bad(u"ttyBAD"_s);
    VoiceModem good(u"ttyVM0"_s);
    QVERIFY(bad.start());
    QVERIFY(good.start());
    QSerialPort holder;
    if (fault == u"mute")
        bad.mute(true);
    else if (fault == u"data")
        bad.set(u"classes"_s, u"0,1,2"_s);
    else if (fault == u"garbage")
        bad.garbage(true);
    else if (fault == u"held")
        holder.setPortName(bad.port());
    if (fault == u"held")
        QVERIFY(holder.open(QIODevice::ReadWrite));
    const QString badPort = fault == u"missing" ? bad.port() + u"-gone"_s : bad.port();
    QVERIFY(bad.sync());

    ModemLine line({badPort, good.port()});
    QElapsedTimer clock;
    clock.start();
    // The search runs in the background: the control is ready at once, with no device yet.
    QCOMPARE(line.tapi->LineInitialize(), int(Tapi::Success));
    QVERIFY(clock.elapsed() < 200);
    QVERIFY(line.tapi->LineDevicesPending());
    QCOMPARE(line.tapi->LineDeviceCount(), 0);
    QVERIFY(line.log->waitFor(u"DevicesChanged"_s));
    // The bad port cost no more than a second (below, from the journal); that the ports are probed side
    // by side, probesSideBySide tells.
    QVERIFY(!line.tapi->LineDevicesPending());
    QCOMPARE(line.tapi->LineDeviceCount(), 1);
    EzTapi::LineDevCaps caps;
    QCOMPARE(line.tapi->LineGetDevCaps(caps), int(Tapi::Success));
    QCOMPARE(caps.deviceName, good.deviceName());

    const QStringList skipped =
        line.journal.lines().filter(u"Modem "_s + badPort.section(u'/', -1) + u"->"_s);
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped.first().contains(journalled), qPrintable(skipped.first()));
    const QRegularExpressionMatch took =
        QRegularExpression(u"skipped after (\\d+) ms"_s).match(skipped.first());
    QVERIFY2(took.hasMatch() && took.captured(1).toInt() <= 1000, qPrintable(skipped.first()));
    QVERIFY(line.journal.text().contains(u"->found "_s + good.deviceName()));
    // A second initialisation finds the same: nothing new is journalled.
    const qsizetype before = line.journal.lines().size();
    line.log->events.clear();
    QCOMPARE(line.tapi->LineInitialize(), int(Tapi::Success)); // still initialised: no new search
    QCOMPARE(line.tapi->LineShutdown(), int(Tapi::Success));
    QCOMPARE(line.tapi->LineInitialize(), int(Tapi::Success));
    QVERIFY(line.log->waitFor(u"DevicesChanged"_s));
    QCOMPARE(line.tapi->LineDeviceCount(), 1);
    QCOMPARE(line.journal.lines().size(), before);
}

// Each port is probed on a thread of its own: a modem that takes its time over ATZ holds up no other
// port. The mute port comes second; it is asked while the first still waits for its reset.
void tst_modemLine::probesSideBySide() {
    VoiceModem slow(u"ttyVM0"_s);
    VoiceModem mute(u"ttyBAD"_s);
    QVERIFY(slow.start());
    QVERIFY(mute.start());
    slow.set(u"atzms"_s, u"3000"_s);
    mute.mute(true);
    QVERIFY(slow.sync() && mute.sync());
    ModemLine line({slow.port(), mute.port()});
    QCOMPARE(line.tapi->LineInitialize(), int(Tapi::Success));
    QVERIFY(!slow.waitFor(u"AT ATZ"_s).isEmpty());
    QVERIFY(!mute.waitFor(u"AT AT"_s).isEmpty());
    // What the slow modem received up to now: its reset's answer is still seconds away.
    QVERIFY(slow.sync());
    QVERIFY2(!slow.commands().contains(u"ATE0"_s), qPrintable(slow.commands().join(u" | "_s)));
    QVERIFY(line.log->waitFor(u"DevicesChanged"_s, 20000));
    QCOMPARE(line.tapi->LineDeviceCount(), 1);
}

void tst_modemLine::lookedAtAgain_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("journalled"); // why the first probe skipped it; empty when it did not
    QTest::newRow("held by another program at start") << u"held"_s << u"held by another program"_s;
    QTest::newRow("gone while it was probed") << u"gone"_s << u"gone while it was probed"_s;
    QTest::newRow("mute at start") << u"mute"_s << u"no answer to AT within 900 ms"_s;
    // Several seconds for ATZ, as real modems take: found at once.
    QTest::newRow("slow to reset") << u"slow"_s << QString();
}

// A modem busy, mute or gone when it is first looked for is looked for again, as an unplugged one is:
// once it is there it is offered, opens and takes calls.
void tst_modemLine::lookedAtAgain() {
    QFETCH(QString, fault);
    QFETCH(QString, journalled);
    VoiceModem modem;
    QVERIFY(modem.start());
    QSerialPort holder;
    if (fault == u"held") {
        holder.setPortName(modem.port());
        QVERIFY(holder.open(QIODevice::ReadWrite));
    } else if (fault == u"gone") {
        modem.muteAt(u"AT+FCLASS=?"_s);
    } else if (fault == u"mute") {
        modem.mute(true);
    } else if (fault == u"slow") {
        modem.set(u"atzms"_s, u"2500"_s);
    }
    QVERIFY(modem.sync());
    ModemLine line({modem.port()});
    QCOMPARE(line.tapi->LineInitialize(), int(Tapi::Success));
    if (fault == u"gone") {
        QVERIFY(!modem.waitFor(u"AT AT+FCLASS=?"_s).isEmpty());
        modem.unplug();
    }
    QVERIFY(line.log->waitFor(u"DevicesChanged"_s, 20000));
    if (!journalled.isEmpty()) {
        QCOMPARE(line.tapi->LineDeviceCount(), 0);
        QVERIFY2(line.journal.text().contains(u"Modem ttyVM0->skipped after"_s) &&
                     line.journal.text().contains(journalled),
                 qPrintable(line.journal.text()));
        // Free again, back, answering again.
        line.log->events.clear();
        holder.close();
        modem.mute(false);
        if (fault == u"gone")
            modem.plug();
        QVERIFY2(line.log->waitFor(u"DevicesChanged"_s, 20000), qPrintable(line.journal.text()));
    }
    QCOMPARE(line.tapi->LineDeviceCount(), 1);
    EzTapi::LineDevCaps caps;
    QCOMPARE(line.tapi->LineGetDevCaps(caps), int(Tapi::Success));
    QCOMPARE(caps.deviceName, modem.deviceName());
    QVERIFY2(line.open(), qPrintable(line.journal.text()));
    QVERIFY(line.takesCalls(modem));
}

// Found, then held by another program as the line opens: not there for now (not unavailable for good),
// looked at again, and open once the port is free.
void tst_modemLine::heldWhenTheLineOpens() {
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QCOMPARE(line.devices(), QStringList{modem.deviceName()});
    QSerialPort holder;
    holder.setPortName(modem.port());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    line.log->events.clear();
    line.tapi->setLineIndex(0);
    QCOMPARE(line.openResult(line.tapi->LineOpen(6, 6)), int(Tapi::DeviceNotPresent));
    QVERIFY(line.journal.has(u"the line cannot be opened"_s));
    holder.close();
    QVERIFY2(line.log->waitFor(u"DevicesChanged"_s, 20000), qPrintable(line.journal.text()));
    QVERIFY2(line.open(), qPrintable(line.journal.text()));
    QVERIFY(line.takesCalls(modem));
}

void tst_modemLine::formatForThePort_data() {
    QTest::addColumn<QString>("port"); // the name the port is given
    QTest::addColumn<QString>("formats");
    QTest::addColumn<QString>("chosen");
    // A pseudo-terminal stands for a USB modem's own port: no baud rate holds it back.
    QTest::newRow("USB port: 16-bit linear")
        << u"ttyVM0"_s << u"pcm8,ulaw,linear16"_s << u"133 \"LINEAR\" 16-bit"_s;
    QTest::newRow("USB port: mu-law before 8-bit linear")
        << u"ttyVM0"_s << u"pcm8,alaw,ulaw"_s << u"131 \"ULAW\" 8-bit"_s;
    QTest::newRow("USB port: A-law before 8-bit linear")
        << u"ttyVM0"_s << u"pcm8,alaw"_s << u"132 \"ALAW\" 8-bit"_s;
    // 115,200 baud carries 11,520 bytes a second; 16-bit voice needs 16,000.
    QTest::newRow("serial line: mu-law") << u"ttyS9"_s << u"linear16,pcm8,ulaw"_s << u"131 \"ULAW\" 8-bit"_s;
    QTest::newRow("USB serial adapter: 8-bit linear")
        << u"ttyUSB9"_s << u"linear16,pcm8"_s << u"1 \"UNSIGNED PCM\" 8-bit"_s;
}

// The voice format the line takes: 16-bit linear where the port carries it, then mu-law, A-law and
// 8-bit linear, in which a quiet caller drowns.
void tst_modemLine::formatForThePort() {
    QFETCH(QString, port);
    QFETCH(QString, formats);
    QFETCH(QString, chosen);
    VoiceModem modem(port);
    QVERIFY(modem.start());
    modem.set(u"formats"_s, formats);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    QVERIFY2(line.journal.has(u"->found "_s + modem.deviceName() + u" in "_s) &&
                 line.journal.text().contains(u"voice format "_s + chosen),
             qPrintable(line.journal.text()));
    QVERIFY(line.journal.has(u"ready for calls: voice format "_s + chosen));
}

void tst_modemLine::systemPortsInTheBackground() {
    // No ports named: the system's are listed, on a thread of their own.
    QTemporaryDir home;
    qputenv("VELLUMOR_HOME", home.path().toUtf8());
    qputenv("VELLUMOR_SIMLINES", "Modem A");
    qunsetenv("VELLUMOR_MODEMS");
    Tapi tapi(lineDevices());
    QSignalSpy changed(&tapi, &Tapi::DevicesChanged);
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    QCOMPARE(tapi.LineDeviceCount(), 1);
    QVERIFY(tapi.LineDevicesPending());
    QVERIFY(changed.wait(Deadline));
    QVERIFY(!tapi.LineDevicesPending());
    // Never the terminal the kernel's console is on.
    QFile active(u"/sys/class/tty/console/active"_s);
    const QStringList consoles = active.open(QIODevice::ReadOnly)
                                     ? QString::fromLatin1(active.readAll()).simplified().split(u' ')
                                     : QStringList();
    for (const EzTapi::modem::ModemPort& port :
         EzTapi::modem::modemPorts(EzTapi::modem::ModemRecords(home.path())))
        QVERIFY2(!consoles.contains(QFileInfo(port.path).fileName()), qPrintable(port.path));
}

void tst_modemLine::stablePortNames() {
    // A USB modem as the system lists it (its pseudo-terminal standing for /dev/ttyACM0), and the folder
    // where udev names it for good.
    VoiceModem modem;
    QVERIFY(modem.start());
    const QString device = QFileInfo(modem.port()).canonicalFilePath();
    QVERIFY(device.startsWith(u"/dev/"_s));
    QTemporaryDir home;
    QTemporaryDir byId;
    const QString stable = byId.filePath(u"usb-Maker_Voice_Modem_0042-if00"_s);
    QVERIFY(QFile::link(device, stable));
    QVERIFY(QFile::link(u"/dev/null"_s, byId.filePath(u"usb-Other_Device-if00"_s)));
    EzTapi::modem::ModemRecords records(home.path());
    // A modem found before under its stable name, unplugged now; and this one under its number.
    EzTapi::modem::ModemInfo gone;
    gone.path = byId.filePath(u"usb-Gone_Modem-if00"_s);
    gone.name = u"Gone Modem (usb-Gone_Modem-if00)"_s;
    records.remember(gone);
    EzTapi::modem::ModemInfo before;
    before.path = device;
    before.name = u"Voice Modem 56K (%1)"_s.arg(device.mid(5));
    records.remember(before);

    const std::vector<EzTapi::modem::ListedPort> listed{{u"ttyACM0"_s, device},
                                                        {u"ttyUSB1"_s, u"/dev/no-such-ttyUSB1"_s},
                                                        {u"ttyS0"_s, u"/dev/ttyS0"_s},
                                                        {u"ttyS1"_s, u"/dev/ttyS1"_s},
                                                        {u"ttyAMA0"_s, u"/dev/ttyAMA0"_s}};
    QStringList ports;
    for (const auto& port : EzTapi::modem::modemPortsAmong(listed, {u"ttyS1"_s}, records, byId.path()))
        ports << port.path + (port.needSignals ? u" (signals)"_s : QString());
    QCOMPARE(ports, (QStringList{stable, u"/dev/no-such-ttyUSB1"_s, u"/dev/ttyS0 (signals)"_s, gone.path}));

    // Found by that name, and its COM number through the device the name is a link to.
    qputenv("VELLUMOR_COM7", QFile::encodeName(device));
    const EzTapi::modem::ProbeOutcome found = EzTapi::modem::probeModem(stable);
    QVERIFY2(found.found(), qPrintable(found.reason));
    QCOMPARE(found.info.name, u"Voice Modem 56K (usb-Maker_Voice_Modem_0042-if00)"_s);
    QCOMPARE(found.info.comPort, 7);
    QCOMPARE(EzTapi::modem::deviceName(u"Voice Modem 56K"_s, u"/dev/serial/by-id/usb-Maker-if00"_s),
             u"Voice Modem 56K (serial/by-id/usb-Maker-if00)"_s);
}

void tst_modemLine::capabilities_data() {
    QTest::addColumn<QStringList>("settings"); // key=value for the emulated modem
    QTest::addColumn<bool>("recommended");
    QTest::addColumn<bool>("generates");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("name");
    QTest::newRow("full voice modem")
        << QStringList() << true << true << true << u"Voice Modem 56K (ttyVM0)"_s;
    QTest::newRow("model by ATI3") << QStringList{u"gmm=off"_s, u"model=Old Modem 33.6"_s} << true << true
                                   << true << u"Old Modem 33.6 (ttyVM0)"_s;
    QTest::newRow("compressed voice only")
        << QStringList{u"formats=adpcm"_s} << false << true << false << u"Voice Modem 56K (ttyVM0)"_s;
}

void tst_modemLine::capabilities() {
    QFETCH(QStringList, settings);
    QFETCH(bool, recommended);
    QFETCH(bool, opens);
    QFETCH(QString, name);
    VoiceModem modem;
    QVERIFY(modem.start());
    for (const QString& setting : settings)
        modem.set(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    qputenv("VELLUMOR_COM7", modem.port().toUtf8());
    ModemLine line({modem.port()});
    QCOMPARE(line.devices(), QStringList{name});
    EzTapi::LineDevCaps caps;
    QCOMPARE(line.tapi->LineGetDevCaps(caps), int(Tapi::Success));
    QVERIFY(caps.tapiCapability && caps.voiceCapability && caps.monitorDigits);
    QCOMPARE(caps.secondCapability, recommended);
    QVERIFY(caps.generateDigits);

    const int result = line.openResult(line.tapi->LineOpen(6, 6));
    if (!opens) {
        QCOMPARE(result, int(Tapi::DeviceUnavailable));
        QVERIFY(line.journal.has(u"the line cannot be opened: the modem offers no voice format"_s));
        return;
    }
    QCOMPARE(result, int(Tapi::Success));
    // The serial layer's COM number of the modem's port, and its audio as the line's wave devices.
    QCOMPARE(line.tapi->LineGetID(Tapi::CommPortClass), 7);
    QCOMPARE(line.tapi->LineGetID(Tapi::WaveInClass), 1000);
    QVERIFY(line.audio());
    QVERIFY(line.journal.has(u"ready for calls: voice format 133 \"LINEAR\" 16-bit"_s));
    QCOMPARE(line.tapi->LineClose(), int(Tapi::Success));
    QVERIFY(!LineAudioPort::forWaveId(1000));
    // Closed, the modem is back in data mode for the other users of the port.
    QVERIFY(!modem.waitFor(u"AT ATZ"_s).isEmpty());
    QVERIFY(modem.sync());
    QCOMPARE(modem.commands().last(), u"ATZ"_s);
}

void tst_modemLine::incomingCall_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("told"); // the CallerID event, empty when none comes
    QTest::newRow("formatted") << u"formatted"_s << u"5551234"_s << u"ANN"_s << u"CallerID ANN|5551234"_s;
    QTest::newRow("unformatted") << u"unformatted"_s << u"5551234"_s << u"ANN"_s << u"CallerID ANN|5551234"_s;
    QTest::newRow("by AT#CID") << u"hash"_s << u"5550000"_s << u"BOB"_s << u"CallerID BOB|5550000"_s;
    QTest::newRow("withheld") << u"formatted"_s << QString() << QString() << QString();
}

void tst_modemLine::incomingCall() {
    QFETCH(QString, style);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, told);
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"cid"_s, style);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    modem.call(3, 300, number, name);
    QVERIFY2(line.log->waitFor(u"Ring 3"_s), qPrintable(line.log->text()));
    QStringList expected{u"InComeCall"_s, u"Ring 1"_s};
    if (!told.isEmpty())
        expected << told;
    expected << u"Ring 2"_s << u"Ring 3"_s;
    QCOMPARE(line.log->events.filter(QRegularExpression(u"^(InComeCall|Ring|CallerID)"_s)), expected);

    QCOMPARE(line.tapi->LineAnswer(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"STATE OFFHOOK"_s).isEmpty());
    // The modem listens once the call is connected.
    QVERIFY(!modem.waitFor(u"STREAM"_s).isEmpty());
}

void tst_modemLine::ringsThatStop() {
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    modem.call(2, 300, u"5551234"_s, u"ANN"_s);
    QVERIFY(line.log->waitFor(u"Ring 2"_s));
    // The caller gave up: once the ring cadence has passed without a ring, the call ends.
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(line.log->waitFor(u"Disconnected"_s), qPrintable(line.log->text()));
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(line.log->waitFor(u"Idle"_s));
    QVERIFY(line.journal.has(u"the rings stopped: the caller gave up"_s));
}

void tst_modemLine::audioBothWays_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("offersDuplex");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<bool>("duplex"); // what the line runs
    QTest::newRow("16-bit, full duplex") << u"linear16"_s << true << u"dle!"_s << u"hardware"_s << true;
    QTest::newRow("16-bit, half duplex") << u"linear16"_s << false << u"dle!"_s << u"hardware"_s << false;
    QTest::newRow("mu-law, half duplex, stopped by DC4")
        << u"ulaw"_s << false << u"dc4"_s << u"none"_s << false;
    QTest::newRow("mu-law, full duplex") << u"ulaw"_s << true << u"dle!"_s << u"hardware"_s << true;
    QTest::newRow("8-bit unsigned, half duplex") << u"pcm8"_s << false << u"dle!"_s << u"hardware"_s << false;
    QTest::newRow("A-law, full duplex") << u"alaw"_s << true << u"dle!"_s << u"hardware"_s << true;
    // XON and XOFF bytes are everywhere in 16-bit audio: they must reach the recording as samples.
    QTest::newRow("16-bit, XON/XOFF: half duplex")
        << u"linear16"_s << true << u"dle!"_s << u"software"_s << false;
}

void tst_modemLine::audioBothWays() {
    QFETCH(QString, format);
    QFETCH(bool, offersDuplex);
    QFETCH(QString, stop);
    QFETCH(QString, flow);
    QFETCH(bool, duplex);
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"formats"_s, format + u",adpcm"_s);
    modem.set(u"duplex"_s, offersDuplex ? u"on"_s : u"off"_s);
    modem.set(u"stop"_s, stop);
    modem.set(u"ifc"_s, flow);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    const std::shared_ptr<LineAudioPort> port = line.audio();
    QVERIFY(port);
    QVERIFY(line.answered(modem, duplex ? u"STREAM VTR"_s : u"STREAM VRX"_s));

    // Played into the line: the samples reach the modem's line out, whole and in order.
    const std::vector<int16_t> greeting = e2e::toneSamples(6000, 1, 12000);
    playInto(*port, greeting);
    if (!duplex)
        QVERIFY(!modem.waitFor(u"STREAM VTX"_s).isEmpty());
    QVERIFY2(
        QTest::qWaitFor([&] { return e2e::findSamples(modem.lineOut(), greeting, tolerance(format)) >= 0; },
                        Deadline),
        qPrintable(modem.events().join(u" | "_s) + u"\n"_s + line.journal.text() +
                   u"\nline out: %1 samples"_s.arg(modem.lineOut().size())));

    // The caller speaks: the same samples come out of the line's input.
    if (!duplex)
        QVERIFY(!modem.waitFor(u"STREAM VRX"_s).isEmpty());
    QTemporaryDir dir;
    const QString words = dir.filePath(u"words.wav"_s);
    const std::vector<int16_t> said = e2e::toneSamples(4000, 1, 9000, 8000);
    QVERIFY(e2e::writeWave(words, said));
    const std::vector<int16_t> heard = recordFrom(*port, 1500, [&] { modem.say(words); });
    QVERIFY2(e2e::findSamples(heard, said, tolerance(format)) >= 0,
             "the caller's words are not in the recording");

    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
    QVERIFY(!line.journal.text().contains(u"resetting"_s));
}

// The line does not wait for its next turn to feed the modem: a stream gets its first samples as it
// starts (the modem's clock runs from CONNECT, and a late start would stay as delay in its buffer), and
// a play's first block goes as it comes. Here the turn never comes during the test.
void tst_modemLine::audioWithoutWaitingForTheTick() {
    VoiceModem modem;
    QVERIFY(modem.start());
    EzTapi::modem::SessionTiming timing = shortTiming();
    timing.tickMs = 600000;
    ModemLine line({modem.port()}, timing);
    QVERIFY(line.opened());
    const std::shared_ptr<LineAudioPort> port = line.audio();
    QVERIFY(port);
    QVERIFY(line.answered(modem));
    const size_t lead = size_t(timing.duplexLeadMs) * 8;
    QVERIFY2(QTest::qWaitFor([&] { return modem.lineOut().size() >= lead; }, Deadline),
             qPrintable(u"line out: %1 samples"_s.arg(modem.lineOut().size())));

    const std::vector<int16_t> block = e2e::toneSamples(800, 1, 12000);
    port->report(u"PLAY test"_s);
    port->writeOutput(block.data(), int(block.size()));
    QVERIFY2(QTest::qWaitFor([&] { return e2e::findSamples(modem.lineOut(), block, 0) >= 0; }, Deadline),
             qPrintable(u"line out: %1 samples"_s.arg(modem.lineOut().size())));
    port->report(u"PLAYEND test done"_s);
}

void tst_modemLine::streamEvents_data() {
    QTest::addColumn<char>("code");
    QTest::addColumn<QString>("outcome"); // an event of the control, or a journal text
    QTest::newRow("busy tone") << 'b' << u"Disconnected"_s;
    QTest::newRow("dial tone") << 'd' << u"Disconnected"_s;
    QTest::newRow("loop current break") << 'l' << u"Disconnected"_s;
    // Silence reports: whether a quiet call ends is the line's silence rule's to say.
    QTest::newRow("silence") << 's' << u"the modem reports silence on the line (DLE s); the call goes on"_s;
    QTest::newRow("quiet after speech")
        << 'q' << u"the modem reports silence on the line (DLE q); the call goes on"_s;
    QTest::newRow("handset off hook") << 'H' << u"the local handset went off hook"_s;
    QTest::newRow("handset on hook") << 'h' << u"the local handset went on hook"_s;
    QTest::newRow("transmit underrun") << 'u' << u"transmit underrun"_s;
    QTest::newRow("receive overrun") << 'o' << u"receive overrun"_s;
}

void tst_modemLine::streamEvents() {
    QFETCH(char, code);
    QFETCH(QString, outcome);
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    QVERIFY(line.answered(modem));
    // Digits reach the owner while it listens for them, in the order keyed.
    QCOMPARE(line.tapi->LineMonitorDigits(true), int(Tapi::Success));
    modem.digits(u"12*#A"_s, 50);
    QVERIFY2(line.log->waitFor(u"Digit A"_s), qPrintable(line.log->text()));
    QCOMPARE(line.log->events.filter(u"Digit"_s),
             (QStringList{u"Digit 1"_s, u"Digit 2"_s, u"Digit *"_s, u"Digit #"_s, u"Digit A"_s}));

    modem.event(code);
    if (outcome == u"Disconnected") {
        QVERIFY2(line.log->waitFor(outcome), qPrintable(line.log->text()));
        QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
        QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
    } else {
        QVERIFY(line.journal.has(outcome));
        // The call goes on: the modem still streams and digits still come.
        modem.digits(u"9"_s);
        QVERIFY(line.log->waitFor(u"Digit 9"_s));
        QVERIFY(!line.log->events.contains(u"Disconnected"_s));
    }
}

void tst_modemLine::dropAndCallAgain() {
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"duplex"_s, u"off"_s);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    for (int call = 1; call <= 3; ++call) {
        line.log->events.clear();
        modem.call(1, 5000, u"555000"_s + QString::number(call), u"CALLER"_s);
        QVERIFY2(line.log->waitFor(u"CallerID CALLER|555000"_s + QString::number(call)),
                 qPrintable(line.log->text()));
        QCOMPARE(line.tapi->LineAnswer(), int(Tapi::Success));
        QVERIFY(!modem.waitFor(u"STREAM VRX"_s).isEmpty());
        // Dropped while it listens: the stream stops and the modem hangs up.
        QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
        QVERIFY2(!modem.waitFor(u"STREAM END"_s).isEmpty(),
                 qPrintable(modem.events().join(u" | "_s) + u"\n"_s + line.journal.text()));
        QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
    }
    QVERIFY(!line.journal.text().contains(u"resetting"_s));
}

void tst_modemLine::dialledCalls() {
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());

    // Answered: connected, and its audio runs.
    QCOMPARE(line.tapi->LineMakeCall(u"555-1234"_s), int(Tapi::Success));
    QCOMPARE(modem.waitFor(u"DIALED"_s), u"DIALED 5551234"_s);
    QVERIFY(line.log->waitFor(u"Connected"_s));
    QVERIFY(!modem.waitFor(u"STREAM VTR"_s).isEmpty());
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());

    // Busy: the far end is gone.
    line.log->events.clear();
    modem.set(u"dial"_s, u"BUSY"_s);
    QCOMPARE(line.tapi->LineMakeCall(u"5550000"_s), int(Tapi::Success));
    QCOMPARE(modem.waitFor(u"DIALED"_s), u"DIALED 5550000"_s);
    QVERIFY2(line.log->waitFor(u"Disconnected"_s), qPrintable(line.log->text()));
    QVERIFY(!line.log->events.contains(u"Connected"_s));
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(line.journal.has(u"the dialled call was not answered: BUSY"_s));

    // Dropped while it still rings at the far end: the dialling is ended and the modem hangs up.
    line.log->events.clear();
    modem.set(u"dial"_s, u"wait"_s);
    QCOMPARE(line.tapi->LineMakeCall(u"5550001"_s), int(Tapi::Success));
    QCOMPARE(modem.waitFor(u"DIALED"_s), u"DIALED 5550001"_s);
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"AT ATH"_s).isEmpty());
    QVERIFY(!line.log->events.contains(u"Connected"_s));
}

void tst_modemLine::unplugAndReturn() {
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    QVERIFY(line.answered(modem));

    // Unplugged mid-call: the call ends as a hang-up, then the line goes.
    line.log->events.clear();
    modem.unplug();
    QVERIFY2(line.log->waitFor(u"LineLost"_s), qPrintable(line.log->text()));
    QCOMPARE(line.log->events.filter(QRegularExpression(u"^(Disconnected|LineLost)$"_s)),
             (QStringList{u"Disconnected"_s, u"LineLost"_s}));
    QVERIFY(line.journal.has(u"lost the line"_s));
    QVERIFY(!LineAudioPort::forWaveId(1000));
    QCOMPARE(line.tapi->LineClose(), int(Tapi::Success));
    QCOMPARE(line.tapi->LineOpen(6, 6), int(Tapi::DeviceNotPresent));
    // Still listed while it is away, so its index holds.
    QCOMPARE(line.tapi->LineDeviceCount(), 1);

    // Back: the device list says so, and the line opens again.
    line.log->events.clear();
    modem.plug();
    QVERIFY2(line.log->waitFor(u"DevicesChanged"_s), qPrintable(line.log->text()));
    QCOMPARE(line.openResult(line.tapi->LineOpen(6, 6)), int(Tapi::Success));
    modem.call(1, 5000, u"5559999"_s, u"BOB"_s);
    QVERIFY(line.log->waitFor(u"CallerID BOB|5559999"_s));
}

void tst_modemLine::garbageMidCall() {
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"duplex"_s, u"off"_s);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    // Rings between junk: NUL bytes, an endless line, control bytes.
    modem.ring();
    QVERIFY(line.log->waitFor(u"Ring 1"_s));
    line.tapi->LineAnswer();
    QVERIFY(!modem.waitFor(u"STATE OFFHOOK"_s).isEmpty());
    modem.garbage(true);
    QVERIFY(modem.sync());
    // The next command the line sends is answered with junk and an endless line: cut and journalled,
    // and the modem is reset rather than the line hanging.
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(line.journal.has(u"the modem sent a line longer than 256 bytes: cut"_s));
    modem.garbage(false);
    QVERIFY(line.journal.has(u"resetting it (ATZ)"_s));
    QVERIFY(line.journal.has(u"the modem answers again"_s));
    QVERIFY(line.takesCalls(modem));
}

void tst_modemLine::idsWithoutHoldingThePort() {
    VoiceModem modem;
    QVERIFY(modem.start());
    qputenv("VELLUMOR_COM7", modem.port().toUtf8());
    ModemLine line({modem.port()});
    QCOMPARE(line.devices().size(), 1);
    QVERIFY(modem.sync());
    const qsizetype probed = modem.commands().size();
    // Monitor privilege only, as the desktop program opens a line to learn its modem's port.
    QCOMPARE(line.tapi->LineOpen(2, 16), int(Tapi::Success));
    QCOMPARE(line.tapi->LineGetID(Tapi::CommPortClass), 7);
    QCOMPARE(line.tapi->LineGetID(Tapi::WaveOutClass), -1);
    QSerialPort other;
    other.setPortName(modem.port());
    QVERIFY2(other.open(QIODevice::ReadWrite), "the port is held");
    other.close();
    QCOMPARE(line.tapi->LineClose(), int(Tapi::Success));
    QVERIFY(modem.sync());
    QCOMPARE(modem.commands().size(), probed);
}

void tst_modemLine::heldByOurOtherProgram() {
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine service({modem.port()});
    QCOMPARE(service.devices(), QStringList{modem.deviceName()});
    QVERIFY(service.open());
    // Another program of the same folder (the desktop program) finds the port held and still lists the
    // modem, as it was found.
    auto desktop = std::make_unique<Tapi>(lineDevices());
    EventLog desktopLog(*desktop);
    QCOMPARE(desktop->LineInitialize(), int(Tapi::Success));
    QVERIFY(desktopLog.waitFor(u"DevicesChanged"_s));
    QCOMPARE(desktop->LineDeviceCount(), 1);
    EzTapi::LineDevCaps caps;
    QCOMPARE(desktop->LineGetDevCaps(caps), int(Tapi::Success));
    QCOMPARE(caps.deviceName, modem.deviceName());
    QVERIFY(caps.secondCapability);
    QVERIFY(service.journal.has(u"in use; listed as found before: "_s + modem.deviceName()));
}

void tst_modemLine::heldPortNamesModemManager() {
    VoiceModem modem;
    QVERIFY(modem.start());
    QSerialPort holder;
    holder.setPortName(modem.port());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    const auto reason = [&] { return EzTapi::modem::probeModem(modem.port()).reason; };
    if (reason().contains(u"ModemManager"_s))
        QSKIP("ModemManager runs on this machine");
    // A process of that name, as the desktop's modem manager is.
    QTemporaryDir dir;
    const QString program = dir.filePath(u"ModemManager"_s);
    QVERIFY(QFile::copy(u"/bin/sleep"_s, program));
    QProcess manager;
    manager.start(program, {u"60"_s});
    QVERIFY(manager.waitForStarted());
    const QString held = reason();
    manager.kill();
    manager.waitForFinished();
    QVERIFY2(
        held.startsWith(u"held by another program: "_s + modem.port() + u" is in use (ModemManager runs"_s),
        qPrintable(held));
}

void tst_modemLine::modemcheck() {
    VoiceModem good;
    VoiceModem dataOnly(u"ttyDATA"_s);
    QVERIFY(good.start());
    QVERIFY(dataOnly.start());
    good.set(u"formats"_s, u"ulaw,adpcm"_s);
    good.set(u"cid"_s, u"hash"_s);
    dataOnly.set(u"classes"_s, u"0,1,2"_s);
    QVERIFY(good.sync() && dataOnly.sync());
    QProcess check;
    check.start(QStringLiteral(VELLUMOR_PROGRAM_DIR "/modemcheck"), {good.port(), dataOnly.port()});
    QVERIFY(check.waitForFinished(Deadline));
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    QCOMPARE(check.exitCode(), 1); // not every port holds a voice modem
    for (const QString& part :
         {u"offered as:        \"Voice Modem 56K (ttyVM0)\""_s, u"131 \"ULAW\" 8-bit (G.711 mu-law)"_s,
          u"129 \"IMA ADPCM\" 4-bit (not taken)"_s,
          u"line takes:        131 \"ULAW\" 8-bit as G.711 mu-law at 8000 Hz"_s,
          u"caller ID:         AT+VCID=1 -> ERROR, AT#CID=1 -> OK"_s, u"full duplex:       yes (AT+VTR)"_s,
          u"flow control:      hardware (RTS/CTS)"_s, u"recommended:       yes"_s,
          u"not offered:       not a voice modem (AT+FCLASS=? answered 0,1,2 OK)"_s,
          u"AT+FCLASS=? -> 0,1,2 | OK"_s})
        QVERIFY2(out.simplified().contains(part.simplified()), qPrintable(part + u"\n---\n"_s + out));
}

// modemcheck names a modem it does not offer, keeps an answer that is a bare number ("0") as the
// answer it is, and prints what a modem said escaped: terminal escapes and garbage reach no terminal.
void tst_modemLine::modemcheckTellsWhatTheModemSaid() {
    VoiceModem voice;
    VoiceModem dataOnly(u"ttyDATA"_s);
    VoiceModem junk(u"ttyJUNK"_s);
    for (VoiceModem* modem : {&voice, &dataOnly, &junk})
        QVERIFY(modem->start());
    voice.set(u"ifc"_s, u"zero"_s);
    dataOnly.set(u"model"_s, u"Old Data Modem"_s);
    dataOnly.set(u"classes"_s, u"0,1\\x1B]0;PWNED\\x07\\x1B[2J"_s);
    junk.garbage(true);
    QVERIFY(voice.sync() && dataOnly.sync() && junk.sync());
    QProcess check;
    check.start(QStringLiteral(VELLUMOR_PROGRAM_DIR "/modemcheck"),
                {voice.port(), dataOnly.port(), junk.port()});
    QVERIFY(check.waitForFinished(Deadline));
    const QByteArray raw = check.readAllStandardOutput();
    const QString out = QString::fromUtf8(raw);
    for (const QString& part :
         {u"AT+IFC=? -> 0 | OK"_s, u"flow control:      none offered"_s,
          u"not offered:       not a voice modem (AT+FCLASS=? answered 0,1\\x1B]0;PWNED\\x07\\x1B[2J OK)"_s,
          u"model:             Old Data Modem"_s, u"AT+FCLASS=? -> 0,1\\x1B]0;PWNED\\x07\\x1B[2J | OK"_s,
          u"not offered:       answers garbage: "_s})
        QVERIFY2(out.simplified().contains(part.simplified()), qPrintable(part + u"\n---\n"_s + out));
    for (const char c : raw)
        QVERIFY2(c == '\n' || (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7f),
                 qPrintable(u"byte 0x%1 in modemcheck's output"_s.arg(int(uint8_t(c)), 2, 16, QChar(u'0'))));
}

// What a modem answers reaches the journal escaped: its terminal escapes set no title, clear no screen
// and forge no journal line.
void tst_modemLine::modemTextEscaped() {
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"classes"_s, u"0,1\\x1B]0;PWNED\\x07\\x1B[2J\\x9B2J"_s);
    ModemLine line({modem.port()});
    QCOMPARE(line.devices(), QStringList());
    const QString journal = line.journal.text();
    QVERIFY2(journal.contains(
                 u"not a voice modem (AT+FCLASS=? answered 0,1\\x1B]0;PWNED\\x07\\x1B[2J\\x9B2J OK)"_s),
             qPrintable(journal));
    for (const QChar c : journal)
        QVERIFY2(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x7f &&
                                !(c.unicode() >= 0x80 && c.unicode() <= 0x9f)),
                 qPrintable(u"control character %1 in the journal"_s.arg(c.unicode(), 0, 16)));
}

void tst_modemLine::callerIdDecodedOnce_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("sent"); // the name's bytes, \xHH for byte HH
    QTest::addColumn<QString>("told");
    QTest::newRow("UTF-8") << u"formatted"_s << u"Zo\\xC3\\xABe M\\xC3\\xBCller"_s
                           << u"Zo\u00EBe M\u00FCller"_s;
    QTest::newRow("UTF-8, unformatted") << u"unformatted"_s << u"Zo\\xC3\\xABe"_s << u"Zo\u00EBe"_s;
    QTest::newRow("Latin-1") << u"formatted"_s << u"Zo\\xEBe"_s << u"Zo\u00EBe"_s;
    // A terminal's CSI, as a byte and as UTF-8: a blank, as C0 controls are.
    QTest::newRow("C1 byte") << u"formatted"_s << u"A\\x9B2JB"_s << u"A 2JB"_s;
    QTest::newRow("C1 in UTF-8") << u"unformatted"_s << u"A\\xC2\\x9B2JB"_s << u"A 2JB"_s;
    QTest::newRow("C0") << u"unformatted"_s << u"A\\x1B[2JB"_s << u"A [2JB"_s;
    // Format characters (a direction override, a zero-width space) show nothing and go; a line
    // separator is a line end, a blank as the others.
    QTest::newRow("override and zero-width space")
        << u"formatted"_s << u"\\xE2\\x80\\xAEA\\xE2\\x80\\x8BNN"_s << u"ANN"_s;
    QTest::newRow("line separator") << u"unformatted"_s << u"ANN\\xE2\\x80\\xA8SMITH"_s << u"ANN SMITH"_s;
}

// A caller's name is decoded once, then cleaned of C0 and C1 controls, format characters and line
// separators.
void tst_modemLine::callerIdDecodedOnce() {
    QFETCH(QString, style);
    QFETCH(QString, sent);
    QFETCH(QString, told);
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"cid"_s, style);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    modem.call(1, 5000, u"5551234"_s, sent);
    QVERIFY(line.log->waitFor(u"Ring 1"_s));
    QVERIFY2(QTest::qWaitFor([&] { return !line.log->events.filter(u"CallerID"_s).isEmpty(); }, Deadline),
             qPrintable(line.log->text()));
    QCOMPARE(line.log->events.filter(u"CallerID"_s), QStringList{u"CallerID "_s + told + u"|5551234"_s});
}

namespace {

// The most this process has held in memory since the last resetPeakMemory() (VmHWM), in kB.
void resetPeakMemory() {
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 peakMemoryKb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// How many times a line came in all: written, or counted as "(<n> more times)".
qint64 timesJournalled(const QStringList& lines, const QString& text) {
    qint64 times = 0;
    static const QRegularExpression more(u" \\((\\d+) more times?\\)$"_s);
    for (const QString& line : lines) {
        if (!line.contains(text))
            continue;
        const QRegularExpressionMatch counted = more.match(line);
        times += counted.hasMatch() ? counted.captured(1).toLongLong() : 1;
    }
    return times;
}

} // namespace

// A modem that reports the handset going on and off hook without pause: every event is counted, a few
// lines are written, and the memory does not grow with the flood; the line still takes calls.
void tst_modemLine::handsetFlood() {
    constexpr int Events = 200000;
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    resetPeakMemory();
    const qint64 before = peakMemoryKb();
    modem.flood("Hh", Events);
    const QString on = u"the local handset went on hook"_s;
    const QString off = u"the local handset went off hook"_s;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QStringList lines = line.journal.lines();
                     return timesJournalled(lines, on) == Events / 2 &&
                            timesJournalled(lines, off) == Events / 2;
                 },
                 30000),
             qPrintable(u"on hook %1, off hook %2 times"_s.arg(timesJournalled(line.journal.lines(), on))
                            .arg(timesJournalled(line.journal.lines(), off))));
    const QStringList handset = line.journal.lines().filter(u"the local handset"_s);
    QVERIFY2(handset.size() <= 8, qPrintable(handset.join(u'\n')));
    const qint64 grown = peakMemoryKb() - before;
    QVERIFY2(grown < 16 * 1024, qPrintable(u"%1 kB more"_s.arg(grown)));
    QVERIFY(line.takesCalls(modem));
}

// Touch tones keyed faster than the line control's thread takes them: a bounded number waits for it,
// the rest are dropped and counted; the call goes on.
void tst_modemLine::digitFloodWhileNobodyTakesThem() {
    constexpr int Events = 100000;
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    QVERIFY(line.answered(modem));
    QCOMPARE(line.tapi->LineMonitorDigits(true), int(Tapi::Success));
    line.log->events.clear();
    // This thread takes nothing until the modem has put the flood into the port.
    modem.flood("1234567890", Events);
    QVERIFY(!modem.waitForWithoutEvents(u"DRAINED"_s, 30000).isEmpty());
    // Every digit is taken or counted as dropped; most were dropped.
    const QString dropped = u"the modem's events come faster than the line takes them: dropped"_s;
    const auto taken = [&] { return line.log->events.filter(u"Digit"_s).size(); };
    QVERIFY2(QTest::qWaitFor(
                 [&] { return timesJournalled(line.journal.lines(), dropped) + taken() == Events; }, 30000),
             qPrintable(
                 u"%1 taken, %2 dropped"_s.arg(taken()).arg(timesJournalled(line.journal.lines(), dropped))));
    QVERIFY2(taken() < Events / 2, qPrintable(QString::number(taken())));
    QVERIFY(line.journal.lines().filter(dropped).size() <= 4);
    // The call goes on, and the next digit is taken.
    modem.digits(u"#"_s);
    QVERIFY(line.log->waitFor(u"Digit #"_s));
    QVERIFY(!line.log->events.contains(u"Disconnected"_s));
}

// Random bytes on an open line make no call: a bare "2" (RING in numbers) after ATV1 is an answer's
// text, and a DLE R amid a line's text no ring. A real call then comes through as the first.
void tst_modemLine::noPhantomCallsFromNoise() {
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    line.log->events.clear();
    for (quint32 seed = 1; seed <= 4; ++seed)
        modem.noise(64 * 1024, seed);
    // What a modem answering in numbers would send for a ring, and a ring's code amid a line's text.
    modem.line(u"2"_s);
    modem.line(u"xy\\x10Rz"_s);
    modem.call(1, 5000, u"5550000"_s, u"BOB"_s);
    QVERIFY2(line.log->waitFor(u"CallerID BOB|5550000"_s, 20000), qPrintable(line.log->text()));
    QCOMPARE(line.log->events.filter(QRegularExpression(u"^(InComeCall|Ring|CallerID|Disconnected)"_s)),
             (QStringList{u"InComeCall"_s, u"Ring 1"_s, u"CallerID BOB|5550000"_s}));
}

QTEST_GUILESS_MAIN(tst_modemLine)
#include "tst_modemLine.moc"
