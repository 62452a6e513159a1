#include <memory>

#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "ProgramFolder.h"
#include "PulseServer.h"
#include "SettingValues.h"
#include "SpVoice.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 30000;
// The null sink's monitor gives exact zeros while nothing plays; the beep and a voice are far louder.
constexpr double Loud = 300;

} // namespace

// The line service on a real audio server: the beep and a spoken text played on the PC's sound card
// are read back from the server's null sink.
class tst_SoundCard final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void beepOnLineOpen();
    void spokenText();

private:
    void start(bool beep);
    double loudest(size_t from = 0) { return loudestStretch(m_pulse->recorded(), from); }
    // Heard from `from` on, then half a second of silence: the sound played through and ended.
    void heardAndEnded(size_t from = 0);

    std::unique_ptr<PulseServer> m_pulse;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ChannelSender> m_desktop;
    std::unique_ptr<DunlivoProcess> m_dunlivo;
};

void tst_SoundCard::init() {
    if (!PulseServer::available())
        QSKIP("pulseaudio is not installed: the sound card is not tested on a real audio server");
    m_pulse = std::make_unique<PulseServer>();
    QVERIFY2(m_pulse->start(), qPrintable(m_pulse->errorString()));
    QVERIFY(m_pulse->startRecording());
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_desktop = std::make_unique<ChannelSender>();
    m_dunlivo = std::make_unique<DunlivoProcess>();
}

void tst_SoundCard::cleanup() {
    m_dunlivo.reset();
    m_desktop.reset();
    m_folder.reset();
    m_pulse.reset();
}

// The line service with its line open, on the server's sound card rather than the null device.
void tst_SoundCard::start(bool beep) {
    QVERIFY(setSetting(u"Properties\\TabGeneral"_s, u"chkModemSoundControl"_s, beep ? u"1"_s : u"0"_s));
    QVERIFY(m_dunlivo->start(m_pulse->clientEnvironment() << u"VELLUMOR_SOUND="_s));
    QVERIFY(!m_dunlivo->waitStarted(Deadline).isEmpty());
}

void tst_SoundCard::heardAndEnded(size_t from) {
    QTRY_VERIFY_WITH_TIMEOUT(loudest(from) > Loud, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(m_pulse->recorded().size() > from + 4000 &&
                                 loudest(m_pulse->recorded().size() - 4000) < Loud,
                             Deadline);
}

void tst_SoundCard::beepOnLineOpen() {
    start(true);
    heardAndEnded();
    QVERIFY(m_dunlivo->stop());
}

void tst_SoundCard::spokenText() {
    if (!SpVoice::create())
        QSKIP("the speech engine is not installed");
    start(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->reachable(ChannelProtocol::SpeechChannel), Deadline);
    // Without the beep the line opened in silence: what is heard next is the voice.
    QCOMPARE(loudest(), 0.0);
    const size_t from = m_pulse->recorded().size();
    QVERIFY(m_desktop->send(ChannelProtocol::SpeechChannel, u"Say\r\nThe line is open."_s));
    heardAndEnded(from);
    QVERIFY(m_dunlivo->stop());
}

QTEST_GUILESS_MAIN(tst_SoundCard)
#include "tst_SoundCard.moc"
