// The Properties window in the test's own process with the service manager loaded, and the real line
// service on the simulated lines "Modem A" and "Modem B": a new line device and a new voice reach it;
// and an owner's voice modem (the emulated one) chosen there, kept, and answering after a restart.
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "DunlivoProcess.h"
#include "LineCaller.h"
#include "PropertiesFixture.h"
#include "SpFileStream.h"
#include "SpVoice.h"
#include "VoiceModem.h"
#include "WaveFixtures.h"
#include "mdlModemState.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

constexpr int Deadline = 20000;
const QString Devices = u"Properties\\TabDevices"_s;
const QString LineStat = u"Properties\\TabLineStat"_s;
const QString Lines = u"VELLUMOR_SIMLINES=Modem A;Modem B"_s;

// The text spoken into a wave file by the speech layer in this process, with that voice.
std::vector<int16_t> rendered(const QString& path, const QString& text, int voiceIndex) {
    const std::unique_ptr<SpVoice> voice = SpVoice::create();
    if (!voice)
        return {};
    voice->setVoiceIndex(voiceIndex);
    auto stream = std::make_shared<SpFileStream>();
    stream->Format.Type = SAFT8kHz16BitMono;
    if (!stream->Open(path, SSFMCreateForWrite, false))
        return {};
    voice->setAudioOutputStream(stream);
    QSignalSpy ended(voice.get(), &SpVoice::EndStream);
    if (voice->Speak(text, SVSFlagsAsync) <= 0 || !ended.wait(Deadline))
        return {};
    stream->Close();
    return e2e::readWave(path).samples;
}

// The same speech: as long, and every sample within the last bits that the resampling leaves to chance.
bool sameSpeech(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    constexpr int Noise = 4;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > Noise)
            return false;
    return true;
}

} // namespace

class tst_PropertiesE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_f.reset(); }
    void newModem_data();
    void newModem();
    void secondVoiceSpeaksTheWaveFile();
    void voiceModemChosenAndKept();

private:
    std::unique_ptr<PropertiesFixture> m_f;
};

void tst_PropertiesE2E::init() {
    m_f = std::make_unique<PropertiesFixture>();
    QVERIFY(m_f->make());
    mdlModemState::sTimeOn.clear();
    mdlModemState::sTimeOff.clear();
    // The line service comes from the test, not from the service manager's watch.
    m_f->link.proc->tmrWatch.stop();
}

void tst_PropertiesE2E::newModem_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("opened");
    QTest::newRow("line on") << u"0"_s << true;
    QTest::newRow("line off") << u"1"_s << false;
}

void tst_PropertiesE2E::newModem() {
    QFETCH(QString, state);
    QFETCH(bool, opened);
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, u"Modem A"_s));
    QVERIFY(m_f->store(LineStat, u"cmbLineStat"_s, state));
    e2e::DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start({Lines}));
    QVERIFY(dunlivo.waitLoaded(Deadline));
    QVERIFY(m_f->lineServiceCaughtUp(Deadline));
    e2e::LineCaller modemB(1, m_f->link.folder->root());
    QVERIFY(modemB.waitConnected());
    QCOMPARE(modemB.waitFor(u"CLOSED"_s, Deadline), u"CLOSED"_s);

    m_f->shown(u"2"_s);
    m_f->choose(u"cmbModemDev"_s, u"Modem B"_s);
    m_f->click(u"cmdOK"_s);
    if (opened) {
        QVERIFY2(modemB.waitFor(u"OPENED"_s, Deadline).startsWith(u"OPENED"_s),
                 qPrintable(modemB.events().join(u'\n')));
        // The line service names the device it opened.
        QTRY_COMPARE_WITH_TIMEOUT(m_f->stored(Devices, u"cmbModemDev"_s), u"Modem B"_s, Deadline);
    } else {
        QVERIFY(m_f->lineServiceCaughtUp(Deadline));
        const std::optional<QStringList> events = modemB.sync(Deadline);
        QVERIFY(events);
        QVERIFY2(events->filter(u"OPENED"_s).isEmpty(), qPrintable(modemB.events().join(u'\n')));
        QVERIFY(!modemB.lineOpen());
    }
    QVERIFY(dunlivo.stop());
}

void tst_PropertiesE2E::secondVoiceSpeaksTheWaveFile() {
    e2e::DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start({Lines}));
    QVERIFY(dunlivo.waitLoaded(Deadline));
    QVERIFY(m_f->lineServiceCaughtUp(Deadline));
    // The line service publishes its voices once its speech engine is up.
    const QString key = RegistryRoutines::ProductKey() + u"\\TTS51"_s;
    QTRY_VERIFY_WITH_TIMEOUT(
        RegistryRoutines().EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, key).size() >= 2,
        Deadline);

    m_f->shown(u"4"_s);
    auto* voices = m_f->control<QComboBox>(u"TTSVoices"_s);
    QVERIFY(voices->count() >= 2);
    voices->setCurrentIndex(1);
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(u"Properties\\TabTTS"_s, u"TTSVoices"_s), u"1"_s);

    const QString text = u"Your call is important to us."_s;
    const QString made = m_f->link.folder->path(u"Greets/made.wav"_s);
    QVERIFY(m_f->speech.MakeWave(text, made));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(made), Deadline);
    const std::vector<int16_t> second = rendered(m_f->link.folder->path(u"second.wav"_s), text, 1);
    const std::vector<int16_t> first = rendered(m_f->link.folder->path(u"first.wav"_s), text, 0);
    QVERIFY(!second.empty());
    // The two voices sound apart, so the comparison tells which one spoke.
    QVERIFY(!sameSpeech(first, second));
    QVERIFY(sameSpeech(e2e::readWave(made).samples, second));
    QVERIFY(dunlivo.stop());
}

void tst_PropertiesE2E::voiceModemChosenAndKept() {
    // A first start: nothing chosen, the line on, the simulated device and a voice modem.
    e2e::VoiceModem modem(u"usb-Maker_Voice_Modem_0042-if00"_s);
    QVERIFY(modem.start());
    const QStringList environment{u"VELLUMOR_SIMLINES="_s + u"Simulated Voice Modem"_s,
                                  u"VELLUMOR_MODEMS="_s + modem.port()};
    qputenv("VELLUMOR_SIMLINES", "Simulated Voice Modem");
    qputenv("VELLUMOR_MODEMS", QFile::encodeName(modem.port()));
    const auto unset = qScopeGuard([] { qunsetenv("VELLUMOR_MODEMS"); });
    QVERIFY(m_f->link.folder->removeSetting(Devices, u"cmbModemDev"_s));
    QVERIFY(m_f->store(LineStat, u"cmbLineStat"_s, u"0"_s));
    const QString answering = u"Answer\\TabAnsweringMachine"_s;
    QVERIFY(m_f->store(answering, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(m_f->store(answering, u"txtNumOfRing"_s, u"2"_s));
    auto dunlivo = std::make_unique<e2e::DunlivoProcess>();
    QVERIFY(dunlivo->start(environment));
    QVERIFY(dunlivo->waitLoaded(Deadline));
    QVERIFY(m_f->lineServiceCaughtUp(Deadline));
    // The line service opened the first device and stored its name.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->stored(Devices, u"cmbModemDev"_s), u"Simulated Voice Modem"_s, Deadline);

    // The owner opens the Devices page at once: the modem joins the list while it is open.
    QSignalSpy reported(m_f->link.proc.get(), &frmProc::LineStateReported);
    m_f->shown(u"2"_s);
    auto* list = m_f->control<QComboBox>(u"cmbModemDev"_s);
    QTRY_COMPARE_WITH_TIMEOUT(list->findText(modem.deviceName()), 1, Deadline);
    QCOMPARE(list->currentText(), u"Simulated Voice Modem"_s);
    m_f->choose(u"cmbModemDev"_s, modem.deviceName());
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), modem.deviceName());
    // The line service opens the line on it once the modem is ready.
    QVERIFY2(!modem.waitFor(u"AT AT+VLS=0"_s, Deadline).isEmpty(), qPrintable(modem.events().join(u'\n')));
    QTRY_VERIFY_WITH_TIMEOUT(m_f->link.folder->journalText().contains(
                                 u"OpenLine:Tapi1.LineOpen(1)->The operation completed successfully.(0)"_s),
                             Deadline);

    // Opened again and closed with OK, nothing changed: the modem stays the line device.
    m_f->shown(u"2"_s);
    QCOMPARE(list->currentText(), modem.deviceName());
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), modem.deviceName());

    // A restart opens the line on the modem again, and a call on it is answered.
    QVERIFY(dunlivo->stop());
    dunlivo = std::make_unique<e2e::DunlivoProcess>();
    const qsizetype opened =
        m_f->link.folder->journalText().count(u"OpenLine:Tapi1.LineOpen(1)->The operation "
                                              u"completed successfully.(0)"_s);
    QVERIFY(dunlivo->start(environment));
    QVERIFY(dunlivo->waitLoaded(Deadline));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->link.folder->journalText().count(
                                  u"OpenLine:Tapi1.LineOpen(1)->The operation completed successfully.(0)"_s),
                              opened + 1, Deadline);
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), modem.deviceName());
    modem.call(4, 1000, u"5551234"_s, u"ANN"_s);
    QVERIFY2(!modem.waitFor(u"STATE OFFHOOK"_s, Deadline).isEmpty(), qPrintable(modem.events().join(u'\n')));
    modem.hangup();
    QVERIFY(dunlivo->stop());
}

QTEST_MAIN(tst_PropertiesE2E)
#include "tst_PropertiesE2E.moc"
