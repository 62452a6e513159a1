#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include "FakeLinePort.h"
#include "ProgramLogs.h"
#include "SoundDevices.h"
#include "Wave.h"
#include "WaveFixtures.h"

using e2e::FakeLinePort;
using mdlWaveFormats::WaveFormats;

// The fixture is rebuilt for each test, so files, port output and events do not carry over from
// one to the next.
class tst_WavePlay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playsTheFileIntoTheLine_data();
    void playsTheFileIntoTheLine();
    void stopPlayEndsWithOnePlayDone();
    void staleEndOfAnOlderPlayIsDropped();
    void playErrors();
    void nullDevicePlaysAndLogs();
    void pauseAndPosition();
    void devices();
    void waveInfoLength_data();
    void waveInfoLength();
    void trueSpeechFileReportsItsFormat();
    void timeText_data();
    void timeText();

private:
    QString path(const QString& name) const { return m_home->filePath(name); }
    QString pcmFile(const QString& name, int frames);

    std::unique_ptr<QTemporaryDir> m_home;
    // Shared with the published line, so the test can read what was played while the player still
    // uses the port.
    std::shared_ptr<FakeLinePort> m_port;
};

void tst_WavePlay::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Both variables and the format table are set up before a test creates its Wave, so the player
    // finds the temporary home, the null device and filled-in formats.
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    qputenv("VELLUMOR_SOUND", "null");
    mdlWaveFormats::InitWaveFormats();
    m_port = std::make_shared<FakeLinePort>();
    LineAudioPort::publish(1000, m_port);
}

void tst_WavePlay::cleanup() {
    // The line is withdrawn before the test gives up its own reference and the folder with the
    // played files goes.
    LineAudioPort::withdraw(1000);
    m_port.reset();
    m_home.reset();
}

// The length follows from 8000 frames a second: 800 frames last a tenth, 40000 last five seconds.
// Returns the full path, which is also how the file appears in the events.
QString tst_WavePlay::pcmFile(const QString& name, int frames) {
    const QString file = path(name);
    e2e::writeWave(file, e2e::toneSamples(frames, 1, 9000), 8000, 1, SF_FORMAT_PCM_16);
    return file;
}

void tst_WavePlay::playsTheFileIntoTheLine_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");

    QTest::newRow("PCM 8 kHz") << int(SF_FORMAT_PCM_16) << 8000 << 1;
    QTest::newRow("mu-law") << int(SF_FORMAT_ULAW) << 8000 << 1;
    QTest::newRow("GSM 6.10") << int(SF_FORMAT_GSM610) << 8000 << 1;
    QTest::newRow("IMA ADPCM") << int(SF_FORMAT_IMA_ADPCM) << 8000 << 1;
    QTest::newRow("PCM 16 kHz stereo") << int(SF_FORMAT_PCM_16) << 16000 << 2;
}

void tst_WavePlay::playsTheFileIntoTheLine() {
    QFETCH(int, codec);
    QFETCH(int, rate);
    QFETCH(int, channels);

    // At 8 kHz this gives 2800 frames, three and a half times the 800 passed to StartPlayACM, so
    // the last block is a short one.
    const int frames = rate * 35 / 100; // not a whole number of blocks
    const QString file = path(QStringLiteral("Greet.wav"));
    QVERIFY(e2e::writeWave(file, e2e::toneSamples(frames, channels, 9000, rate), rate, channels, codec));
    // Read back instead of using the tone itself, since the lossy codecs change the samples and
    // may pad the end.
    const std::vector<int16_t> decoded = e2e::readWave(file).samples;

    EzWave::Wave wave;
    QSignalSpy done(&wave, &EzWave::Wave::PlayDone);
    QCOMPARE(wave.StartPlayACM(file, WaveFormats[0], 1000, 800), 0);
    QVERIFY(wave.IsPlaying());
    QVERIFY(done.wait(5000));
    QVERIFY(!wave.IsPlaying());
    QCOMPARE(wave.PlayPercent(), 100);

    const std::vector<int16_t> out = m_port->output();
    if (rate == 8000 && channels == 1) {
        QCOMPARE(out, decoded);
    } else {
        // The stereo file has to be brought to one channel at 8 kHz, so its samples cannot be
        // compared one by one. Its 5600 frames at 16 kHz should give 2800, with 2 allowed for
        // rounding in the conversion, and the tone of 9000 must keep most of its height.
        QVERIFY(std::abs(qint64(out.size()) - frames * 8000 / rate) <= 2);
        QVERIFY(*std::max_element(out.begin(), out.end()) > 7000);
    }
    QCOMPARE(m_port->events(), (QStringList{u"PLAY " + file, u"PLAYEND " + file + u" done"}));
    // A second PlayDone still in the queue would be delivered here and spoil the count.
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);
}

void tst_WavePlay::stopPlayEndsWithOnePlayDone() {
    const QString file = pcmFile(QStringLiteral("long.wav"), 40000);
    EzWave::Wave wave;
    QSignalSpy done(&wave, &EzWave::Wave::PlayDone);
    QCOMPARE(wave.StartPlayACM(file, WaveFormats[0], 1000, 800), 0);
    // Two tenths of a second must have reached the line, so the stop hits a play that is really
    // running and far from its 40000 samples.
    QTRY_VERIFY_WITH_TIMEOUT(m_port->output().size() >= 1600, 5000);
    wave.StopPlay();
    // Checked before events are handled: when StopPlay() returns, the play is over and its end is
    // reported to the port. Only the signal comes later.
    QVERIFY(!wave.IsPlaying());
    QVERIFY(m_port->output().size() < 40000);
    QCOMPARE(m_port->events().last(), QString(u"PLAYEND " + file + u" stopped"));
    QVERIFY(done.wait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);

    // Stopping again, or with nothing playing, raises nothing more.
    wave.StopPlay();
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);
}

void tst_WavePlay::staleEndOfAnOlderPlayIsDropped() {
    const QString first = pcmFile(QStringLiteral("beep.wav"), 800);
    const QString second = pcmFile(QStringLiteral("greet.wav"), 1600);
    EzWave::Wave wave;
    QSignalSpy done(&wave, &EzWave::Wave::PlayDone);
    QCOMPARE(wave.StartPlayACM(first, WaveFormats[0], 1000, 800), 0);

    // The first play ends while this thread handles no events, so its end is still queued...
    QDeadlineTimer deadline(5000);
    // Sleeps instead of using a QTRY macro, which would handle events and deliver the very signal
    // that has to stay queued.
    while (wave.IsPlaying() && !deadline.hasExpired())
        QThread::msleep(5);
    QVERIFY(!wave.IsPlaying());
    // ...when the next play starts.
    QCOMPARE(wave.StartPlayACM(second, WaveFormats[0], 1000, 800), 0);
    QVERIFY(done.wait(5000));
    QVERIFY(!wave.IsPlaying());
    QCOMPARE(m_port->events(), (QStringList{u"PLAY " + first, u"PLAYEND " + first + u" done",
                                            u"PLAY " + second, u"PLAYEND " + second + u" done"}));
    QCoreApplication::processEvents();
    // The first play's signal was dropped when the second started, so the one counted belongs to
    // the second.
    QCOMPARE(done.count(), 1);

    // A play replaced while running is stopped and raises nothing either.
    QCOMPARE(wave.StartPlayACM(pcmFile(QStringLiteral("x.wav"), 40000), WaveFormats[0], 1000, 800), 0);
    QCOMPARE(wave.StartPlayACM(second, WaveFormats[0], 1000, 800), 0);
    QVERIFY(done.wait(5000));
    QCoreApplication::processEvents();
    // One from before and one for the second file. The replaced play adds none, though the port
    // did get its "stopped" event.
    QCOMPARE(done.count(), 2);
    QVERIFY(m_port->events().contains(u"PLAYEND " + path(QStringLiteral("x.wav")) + u" stopped"));
}

// A refused start reports through its return value alone: no PlayDone, no event at the port, and
// the same object can be tried again. The cases are a path without a file, a file that is not a
// wave file, and a line number nobody published.
void tst_WavePlay::playErrors() {
    EzWave::Wave wave;
    QSignalSpy done(&wave, &EzWave::Wave::PlayDone);
    QCOMPARE(wave.StartPlayACM(path(QStringLiteral(".wav")), WaveFormats[0], 1000, 800),
             qint32(EzWave::WaveFileNotFound));
    QFile text(path(QStringLiteral("text.wav")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a wave file");
    text.close();
    QCOMPARE(wave.StartPlayACM(text.fileName(), WaveFormats[0], 1000, 800), qint32(EzWave::WaveBadFormat));
    // The file is a good one here, so the line number is the sole reason for the refusal.
    QCOMPARE(wave.StartPlayACM(pcmFile(QStringLiteral("ok.wav"), 800), WaveFormats[0], 1001, 800),
             qint32(EzWave::WaveBadDevice));
    QVERIFY(!wave.IsPlaying());
    QVERIFY(wave.PlayErrorText(EzWave::WaveFileNotFound) != wave.PlayErrorText(EzWave::WaveBadFormat));
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);
    QVERIFY(m_port->events().isEmpty());
}

void tst_WavePlay::nullDevicePlaysAndLogs() {
    const QString file = pcmFile(QStringLiteral("Ring.wav"), 1200);
    EzWave::Wave wave;
    QSignalSpy done(&wave, &EzWave::Wave::PlayDone);
    QCOMPARE(wave.StartPlay(file, 0, 8000), 0);
    QVERIFY(done.wait(5000));
    // Stopped right after it starts, so the log shows both endings for the same file, "done" and
    // "stopped".
    QCOMPARE(wave.Play(file, 0), 0);
    wave.Stop();
    QVERIFY(done.wait(5000));

    QCOMPARE(e2e::soundLog(), (QStringList{u"PLAY " + file, u"PLAYEND " + file + u" done", u"PLAY " + file,
                                           u"PLAYEND " + file + u" stopped"}));
    // Sound for a device must not leak into the line, even though one is published.
    QVERIFY(m_port->output().empty());
}

void tst_WavePlay::pauseAndPosition() {
    const QString file = pcmFile(QStringLiteral("msg.wav"), 24000); // 3 s
    EzWave::Wave wave;
    QCOMPARE(wave.Play(file, 0, 800), 0);
    QCOMPARE(wave.GetPlayTime(), 3);
    wave.Pause();
    QVERIFY(wave.IsPaused());
    // A paused play still counts as playing.
    QVERIFY(wave.IsPlaying());
    wave.SeekPercent(50);
    // Polled, since the new position need not show at once. Half of 3 s is 1.5 s, which
    // GetPosition() gives as 1 because it counts whole seconds.
    QTRY_COMPARE_WITH_TIMEOUT(wave.GetPositionPercent(), 50, 2000);
    QCOMPARE(wave.GetPosition(), 1);
    wave.SetPosition(2);
    QTRY_COMPARE_WITH_TIMEOUT(wave.GetPosition(), 2, 2000);
    wave.Resume();
    QVERIFY(!wave.IsPaused());
    // Two of three seconds is about 67 %, so going past 70 % proves that the play moved on from
    // the new position after the pause.
    QTRY_VERIFY_WITH_TIMEOUT(wave.GetPositionPercent() > 70, 3000);
    wave.Stop();
    QVERIFY(!wave.IsPaused());
}

void tst_WavePlay::devices() {
    EzWave::Wave wave;
    QCOMPARE(wave.DeviceCount(), 1);
    QCOMPARE(SoundDevices::names(), QStringList{QStringLiteral("Null Sound Device")});
    QVERIFY(SoundDevices::isNull());
    EzWave::WaveDeviceCaps caps;
    QCOMPARE(wave.GetDeviceCaps(0, caps), 0);
    QCOMPARE(caps.Name, QStringLiteral("Null Sound Device"));
    QVERIFY(caps.Formats != 0);
    // With one device 0 is the sole valid number. The play below uses an existing file, so it too
    // is refused for the device.
    QCOMPARE(wave.GetDeviceCaps(1, caps), qint32(EzWave::WaveBadDevice));
    QCOMPARE(wave.StartPlay(pcmFile(QStringLiteral("a.wav"), 800), 1), qint32(EzWave::WaveBadDevice));
}

void tst_WavePlay::waveInfoLength_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("seconds");

    // Length is cut to whole seconds, not rounded: 23200 frames at 8000 a second are 2.9 s and
    // give 2, and half a second gives 0. The compressed rows show that the length comes from the
    // playing time and not from the size in bytes.
    QTest::newRow("PCM 2.9 s") << int(SF_FORMAT_PCM_16) << 23200 << 1 << 2;
    QTest::newRow("PCM 3.0 s") << int(SF_FORMAT_PCM_16) << 24000 << 1 << 3;
    QTest::newRow("PCM 0.5 s") << int(SF_FORMAT_PCM_16) << 4000 << 1 << 0;
    QTest::newRow("mu-law 2.9 s") << int(SF_FORMAT_ULAW) << 23200 << 7 << 2;
    QTest::newRow("GSM 2.9 s") << int(SF_FORMAT_GSM610) << 23200 << 0x31 << 2;
    QTest::newRow("GSM 61 s") << int(SF_FORMAT_GSM610) << 488000 << 0x31 << 61;
}

void tst_WavePlay::waveInfoLength() {
    QFETCH(int, codec);
    QFETCH(int, frames);
    QFETCH(int, tag);
    QFETCH(int, seconds);
    const QString file = path(QStringLiteral("m.wav"));
    QVERIFY(e2e::writeWave(file, e2e::toneSamples(frames, 1, 5000), 8000, 1, codec));
    EzWave::Wave wave;
    EzWave::WaveFileInfo info;
    QCOMPARE(wave.GetFileInfo(file, info), 0);
    QCOMPARE(int(info.Format.wFormatTag), tag);
    QCOMPARE(info.Length, seconds);
}

void tst_WavePlay::trueSpeechFileReportsItsFormat() {
    // A TrueSpeech file made elsewhere: its header is read, its audio cannot be decoded here.
    QByteArray fmt = mdlWaveFormats::serialise(WaveFormats[2]);
    // 18 bytes of common format fields and 32 of codec data, the rest filled with zeros.
    fmt.resize(18 + 32, '\0');
    // Three times 1067 bytes and 500 more, so the length of 3 expected below shows that the
    // started fourth second is dropped.
    const QByteArray data(1067 * 3 + 500, '\x11');
    QByteArray bytes = "RIFF" + QByteArray(4, '\0') + "WAVE" + "fmt " + QByteArray(4, '\0') + fmt;
    // The sizes are filled in once the parts are known. The fmt size sits at offset 16, after the
    // 12-byte RIFF header and the chunk's name; the data size lies just before the data.
    qToLittleEndian<quint32>(quint32(fmt.size()), bytes.data() + 16);
    bytes += "data" + QByteArray(4, '\0') + data;
    qToLittleEndian<quint32>(quint32(data.size()), bytes.data() + bytes.size() - data.size() - 4);
    // Comes last because it covers the finished file without its first 8 bytes: 3779 bytes in all
    // give 3771.
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    const QString file = path(QStringLiteral("ts.wav"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    EzWave::Wave wave;
    EzWave::WaveInfo info;
    QCOMPARE(wave.GetWaveInfo(file, info), 0);
    QCOMPARE(info.Format, WaveFormats[2]);
    QCOMPARE(info.Length, 3);

    QSignalSpy done(&wave, &EzWave::Wave::PlayDone);
    // The header alone was enough for GetWaveInfo(), but playing needs decoded audio and is
    // refused at the start, without a PlayDone.
    QCOMPARE(wave.StartPlayACM(file, WaveFormats[0], 1000, 800), qint32(EzWave::WaveBadFormat));
    QCOMPARE(wave.GetWaveInfo(path(QStringLiteral("none.wav")), info), qint32(EzWave::WaveFileNotFound));
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);
}

// Hours take as many digits as they need, minutes and seconds two each: 3661 is 3600 + 60 + 1 and
// gives 1:01:01.
void tst_WavePlay::timeText_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << QStringLiteral("0:00:00");
    QTest::newRow("seconds") << 59 << QStringLiteral("0:00:59");
    QTest::newRow("hour") << 3661 << QStringLiteral("1:01:01");
    QTest::newRow("ten hours") << 36000 << QStringLiteral("10:00:00");
}

void tst_WavePlay::timeText() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(EzWave::Wave::TimeText(seconds), text);
    QCOMPARE(EzWave::Wave::FormatTime(seconds), text);
}

QTEST_GUILESS_MAIN(tst_WavePlay)
#include "tst_WavePlay.moc"
