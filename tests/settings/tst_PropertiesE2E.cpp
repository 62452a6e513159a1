// The Properties window in the test's own process with the service manager loaded, and the real line
// service on the simulated lines "Modem A" and "Modem B": a new line device and a new voice reach it.
#include <QSignalSpy>
#include <QTest>

#include "DunlivoProcess.h"
#include "LineCaller.h"
#include "PropertiesFixture.h"
#include "SpFileStream.h"
#include "SpVoice.h"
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

QTEST_MAIN(tst_PropertiesE2E)
#include "tst_PropertiesE2E.moc"
