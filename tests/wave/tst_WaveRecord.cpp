/*
 * Records scripted line input, or the null sound device, through EzWave::Wave and checks the
 * files, their headers, the level events and the error codes. The recorder reads the port in
 * blocks of 800 samples, a tenth of a second, and measures a level for each. Recording goes on
 * without the owner's event loop, but Level signals are delivered through it, so the tests wait
 * for a number of levels to know how much has been recorded. StopRecord() finishes the file before
 * it returns, which lets a test read it straight away.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include "FakeLinePort.h"
#include "Journal.h"
#include "ProgramLogs.h"
#include "Wave.h"
#include "WaveFile.h"
#include "WaveFixtures.h"

using e2e::FakeLinePort;
using mdlWaveFormats::WaveFormats;

class tst_WaveRecord : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordsInTheChosenFormat_data();
    void recordsInTheChosenFormat();
    void stopRecordLeavesACompleteFile();
    void headerFollowsTheData_data();
    void headerFollowsTheData();
    void recordingGoesOnWhileTheOwnerBlocks();
    void levelScale_data();
    void levelScale();
    void levelEventsFollowTheLine();
    void cutSilenceLeavesQuietBlocksOut();
    void recordErrors();
    void soundCardRecordOnTheNullDevice();

private:
    QString path(const QString& name) const { return m_home->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::shared_ptr<FakeLinePort> m_port;
};

void tst_WaveRecord::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    qputenv("VELLUMOR_SOUND", "null");
    // The tests count journal lines, so the folder has to exist and the system journal has to be
    // led into it before a recording can write there.
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("Journal")));
    common::setSystemJournal([](const QString& source, const QString& text, qint32 number) {
        common::appendJournalLine(QStringLiteral("_Sys.txt"),
                                  source + u"->" + text + u'(' + QString::number(number) + u')');
    });
    mdlWaveFormats::InitWaveFormats();
    m_port = std::make_shared<FakeLinePort>();
    LineAudioPort::publish(1000, m_port);
}

void tst_WaveRecord::cleanup() {
    LineAudioPort::withdraw(1000);
    m_port.reset();
    m_home.reset();
}

void tst_WaveRecord::recordsInTheChosenFormat_data() {
    QTest::addColumn<int>("entry");        // the format asked for
    QTest::addColumn<int>("writtenEntry"); // the format the file is in
    QTest::addColumn<int>("subtype");
    QTest::addColumn<bool>("journalled");

    // Recording choices 0..3 select entries 0, 1, 3 and 2; TrueSpeech has no encoder and becomes GSM 6.10.
    QTest::newRow("PCM") << 0 << 0 << int(SF_FORMAT_PCM_16) << false;
    QTest::newRow("mu-law") << 1 << 1 << int(SF_FORMAT_ULAW) << false;
    QTest::newRow("GSM 6.10") << 3 << 3 << int(SF_FORMAT_GSM610) << false;
    QTest::newRow("TrueSpeech") << 2 << 3 << int(SF_FORMAT_GSM610) << true;
}

void tst_WaveRecord::recordsInTheChosenFormat() {
    QFETCH(int, entry);
    QFETCH(int, writtenEntry);
    QFETCH(int, subtype);
    QFETCH(bool, journalled);

    // Three blocks of tone, after which the port delivers silence.
    m_port->setInput(e2e::toneSamples(2400, 1, 12000));
    EzWave::Wave wave;
    QSignalSpy levels(&wave, &EzWave::Wave::Level);
    wave.LevelEvents = true;
    const QString file = path(QStringLiteral("call.wav"));
    QCOMPARE(wave.StartRecord(1000, file, WaveFormats[0], WaveFormats[entry], 8000, true), 0);
    QVERIFY(wave.IsRecording());
    // Four levels mean that the three blocks of tone have gone through the recorder, so the file
    // must hold at least 2400 samples.
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 4, 5000);
    QCOMPARE(wave.StopRecord(), 0);
    QVERIFY(!wave.IsRecording());

    const e2e::WaveData written = e2e::readWave(file);
    const std::vector<int16_t>& samples = written.samples;
    QCOMPARE(written.format & SF_FORMAT_SUBMASK, subtype);
    QVERIFY(samples.size() >= 2400);
    // The largest distance from zero, upwards or downwards, within the part that had tone. 8000
    // instead of 12000 leaves room for what the lossy codecs change.
    const int peak =
        std::abs(*std::max_element(samples.begin(), samples.begin() + 2400,
                                   [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
    QVERIFY2(peak > 8000, qPrintable(QString::number(peak)));

    // The header carries the table's record byte for byte, as far as the fmt chunk goes.
    const QByteArray fmt = e2e::fmtChunk(file);
    const QByteArray record = mdlWaveFormats::serialise(WaveFormats[writtenEntry]);
    QVERIFY(fmt.size() >= 16);
    // A fmt chunk may be shorter than the table's record, so the record is cut to the chunk's
    // length. GetWaveInfo() below must still give back the complete record.
    QCOMPARE(fmt, record.left(fmt.size()));
    EzWave::WaveInfo info;
    QCOMPARE(wave.GetWaveInfo(file, info), 0);
    QCOMPARE(info.Format, WaveFormats[writtenEntry]);

    QCOMPARE(m_port->events(), (QStringList{u"RECORD " + file, u"RECORDEND " + file}));
    // Replacing the format is noted in the journal with exactly one line; a format written as
    // asked leaves the journal untouched.
    QCOMPARE(e2e::journalWritten(), journalled);
    if (journalled)
        QCOMPARE(e2e::journalText().count(u"\r\n"), 1);
}

void tst_WaveRecord::stopRecordLeavesACompleteFile() {
    EzWave::Wave wave;
    QSignalSpy levels(&wave, &EzWave::Wave::Level);
    wave.LevelEvents = true;
    // Ten seconds of tone, more than the test records, so the input does not run out before the
    // stop.
    m_port->setInput(e2e::toneSamples(80000, 1, 10000));
    const QString file = path(QStringLiteral("gsm.wav"));
    QCOMPARE(wave.StartRecord(1000, file, WaveFormats[0], WaveFormats[3], 16000, true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 3, 5000);
    QCOMPARE(wave.StopRecord(), 0);

    // Read at once: the header's counts are final and every block recorded is there.
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray riff = raw.read(8);
    const qint64 riffSize = qFromLittleEndian<quint32>(riff.constData() + 4);
    // The RIFF size leaves out the 8 bytes of its own name and size field, so it matches only if
    // the header was brought up to date after the last block.
    QCOMPARE(riffSize, raw.size() - 8);
    const auto header = EzWave::detail::readWaveHeader(file);
    QVERIFY(header);
    // Whole tenths were recorded; GSM 6.10 pads the last 320-sample frame when read back.
    QVERIFY(header->factSamples >= levels.count() * 800);
    QCOMPARE(header->factSamples % 800, 0);
    const std::vector<int16_t> samples = e2e::readWave(file).samples;
    QVERIFY(qint64(samples.size()) >= header->factSamples &&
            qint64(samples.size()) < header->factSamples + 320);
    // The first stop ended the recording, so a second one reports that nothing is active and does
    // not succeed quietly.
    QCOMPARE(wave.StopRecord(), qint32(EzWave::WaveNotActive));
}

void tst_WaveRecord::headerFollowsTheData_data() {
    QTest::addColumn<int>("entry");
    QTest::newRow("PCM") << 0;
    QTest::newRow("mu-law") << 1;
    QTest::newRow("GSM 6.10") << 3;
}

void tst_WaveRecord::headerFollowsTheData() {
    QFETCH(int, entry);
    // A recording cut off by a crash is never closed: what is on disk must describe itself already.
    const QString file = path(QStringLiteral("growing.wav"));
    EzWave::detail::WaveWriter writer;
    QCOMPARE(writer.open(file, WaveFormats[entry]), EzWave::detail::WaveWriter::OpenResult::Ok);
    const std::vector<int16_t> block = e2e::toneSamples(800, 1, 10000);
    // Two and a half seconds in 25 blocks. The writer is still open when the header is read below,
    // which stands for the moment of a crash.
    for (int i = 0; i < 25; ++i)
        QVERIFY(writer.write(block.data(), int(block.size())));

    const auto claim = e2e::waveHeaderClaim(file);
    QVERIFY(claim);
    // The bytes of one block in this format. For 16-bit PCM at 8 kHz that is 1600, so of 40000
    // bytes written the header must claim at least 38400: it may lag by one block at most and must
    // not claim more than is on disk.
    const qint64 tenth = WaveFormats[entry].nAvgBytesPerSec / 10;
    QVERIFY2(claim->dataBytes >= 24 * tenth && claim->dataBytes <= claim->bytesOnDisk &&
                 claim->bytesOnDisk - claim->dataBytes <= tenth,
             qPrintable(QStringLiteral("data %1, on disk %2").arg(claim->dataBytes).arg(claim->bytesOnDisk)));
    QCOMPARE(claim->riffBytes, claim->fileBytes - 8);
}

void tst_WaveRecord::recordingGoesOnWhileTheOwnerBlocks() {
    m_port->setInput(e2e::toneSamples(4000, 1, 20000));
    EzWave::Wave wave;
    QSignalSpy levels(&wave, &EzWave::Wave::Level);
    wave.LevelEvents = true;
    const QString file = path(QStringLiteral("wait.wav"));
    QCOMPARE(wave.StartRecord(1000, file, WaveFormats[0], WaveFormats[1], 8000, true), 0);

    // The owner's thread waits without handling events, as the line service's Wait does.
    QDeadlineTimer deadline(5000);
    // Leaves the event loop alone on purpose: samplesRead() can grow only if the recording runs
    // without this thread's help.
    while (m_port->samplesRead() < 4000 && !deadline.hasExpired())
        QThread::msleep(10);
    // The five blocks have been read, but their signals wait in this thread's queue.
    QCOMPARE(levels.count(), 0);
    // The levels measured meanwhile are delivered afterwards, on the owner's thread.
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 5, 2000);
    QCOMPARE(levels.first().at(0).toInt(), 93); // the tone peaks at 20000, -4.3 dBFS
    QCOMPARE(wave.StopRecord(), 0);
    const std::vector<int16_t> samples = e2e::readWave(file).samples;
    QVERIFY(samples.size() >= 4000);
    // The fifth and last scripted block is loud in the file, so nothing was lost while the thread
    // was blocked.
    QVERIFY(*std::max_element(samples.begin() + 3200, samples.begin() + 4000) > 15000);
}

// The scale is linear in decibels, from 0 at -60 dBFS and below to 100 at full scale. A peak of
// 1036 is about -30 dBFS, half-way up, and gives 50; 16423 is about -6 dBFS and gives 54/60, or
// 90.
void tst_WaveRecord::levelScale_data() {
    QTest::addColumn<int>("peak");
    QTest::addColumn<int>("level");

    QTest::newRow("silence") << 0 << 0;
    QTest::newRow("one step") << 1 << 0; // -90 dBFS
    QTest::newRow("-60 dBFS") << 33 << 0;
    QTest::newRow("-30 dBFS") << 1036 << 50;
    QTest::newRow("-6 dBFS") << 16423 << 90;
    QTest::newRow("full scale") << 32767 << 100;
    // Its positive counterpart does not fit into 16 bits, so the peak has to be taken in a wider
    // type.
    QTest::newRow("negative full scale") << -32768 << 100;
}

void tst_WaveRecord::levelScale() {
    QFETCH(int, peak);
    QFETCH(int, level);
    std::vector<int16_t> block(800, 0);
    // One sample among 800 sets the level, which shows that the peak is measured and not an
    // average.
    block[400] = int16_t(peak);
    QCOMPARE(EzWave::detail::levelOf(block.data(), int(block.size())), level);
}

void tst_WaveRecord::levelEventsFollowTheLine() {
    // Four loud tenths, then the line falls silent.
    m_port->setInput(e2e::toneSamples(3200, 1, 32000));
    EzWave::Wave wave;
    QSignalSpy levels(&wave, &EzWave::Wave::Level);
    QCOMPARE(
        wave.StartRecord(1000, path(QStringLiteral("l.wav")), WaveFormats[0], WaveFormats[0], 8000, true), 0);
    // Switched on after the start: the setting takes effect on a running recording.
    wave.LevelEvents = true;
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 1 && levels.last().at(0).toInt() == 0, 5000);
    wave.LevelEvents = false;
    QCOMPARE(wave.StopRecord(), 0);
    // A peak of 32000 is about -0.2 dBFS, just under 100 on the scale.
    QVERIFY(levels.first().at(0).toInt() >= 99);

    // No more events once LevelEvents is off or the recording stopped.
    const qsizetype seen = levels.count();
    // Levels measured before the switch may still be queued; they must not come out now.
    QCoreApplication::processEvents();
    QCOMPARE(levels.count(), seen);
}

void tst_WaveRecord::cutSilenceLeavesQuietBlocksOut() {
    m_port->setInput(e2e::toneSamples(4000, 1, 20000)); // five loud blocks
    EzWave::Wave wave;
    QSignalSpy levels(&wave, &EzWave::Wave::Level);
    wave.LevelEvents = true;
    // The tone has level 93 and the silence after it level 0, so 50 separates them clearly. Both
    // settings are in place before the recording starts.
    wave.SilenceLevel = 50;
    wave.CutSilence = true;
    const QString file = path(QStringLiteral("cut.wav"));
    QCOMPARE(wave.StartRecord(1000, file, WaveFormats[0], WaveFormats[0], 8000, true), 0);
    // Eight levels mean at least three quiet blocks were handled after the five loud ones. Blocks
    // left out of the file still raise their level event.
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 8, 5000);
    QCOMPARE(wave.StopRecord(), 0);
    // Exactly the five loud blocks of 800: a silent block kept or a loud one dropped would change
    // the size.
    QCOMPARE(e2e::readWave(file).samples.size(), std::size_t(4000));
}

// Refused starts leave no trace at the port and leave the object ready for the next try. The cases
// are an unpublished line, a file in a folder that does not exist and a format tag the recorder
// does not write.
void tst_WaveRecord::recordErrors() {
    EzWave::Wave wave;
    const QString file = path(QStringLiteral("a.wav"));
    QCOMPARE(wave.StartRecord(1007, file, WaveFormats[0], WaveFormats[0], 8000, true),
             qint32(EzWave::WaveBadDevice));
    QCOMPARE(wave.StartRecord(1000, path(QStringLiteral("missing/a.wav")), WaveFormats[0], WaveFormats[0],
                              8000, true),
             qint32(EzWave::WaveCannotCreate));
    mdlWaveFormats::WaveFormatRecord unknown = WaveFormats[0];
    unknown.wFormatTag = 0x55;
    QCOMPARE(wave.StartRecord(1000, file, WaveFormats[0], unknown, 8000, true),
             qint32(EzWave::WaveBadFormat));
    QVERIFY(!wave.IsRecording());
    QVERIFY(m_port->events().isEmpty());

    QCOMPARE(wave.StartRecord(1000, file, WaveFormats[0], WaveFormats[0], 8000, true), 0);
    // A second recording is turned away while the first runs, before its file is created, and the
    // first can still be stopped normally.
    QCOMPARE(
        wave.StartRecord(1000, path(QStringLiteral("b.wav")), WaveFormats[0], WaveFormats[0], 8000, true),
        qint32(EzWave::WaveBusy));
    QVERIFY(!wave.RecordErrorText(EzWave::WaveBusy).isEmpty());
    QCOMPARE(wave.StopRecord(), 0);
    QVERIFY(!QFile::exists(path(QStringLiteral("b.wav"))));
}

void tst_WaveRecord::soundCardRecordOnTheNullDevice() {
    EzWave::Wave wave;
    QSignalSpy levels(&wave, &EzWave::Wave::Level);
    wave.LevelEvents = true;
    const QString file = path(QStringLiteral("tmpMicGreet.wav"));
    QCOMPARE(wave.RecordToFile(3, file, WaveFormats[0]), qint32(EzWave::WaveBadDevice));
    QCOMPARE(wave.RecordToFile(0, file, WaveFormats[0]), 0);
    // Monitoring is started on top of the running recording, and the one StopRecord() below ends
    // both.
    wave.StartMonitor(WaveFormats[0], 0);
    QVERIFY(wave.IsMonitoring());
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 2, 5000);
    // The null device delivers silence.
    QCOMPARE(levels.first().at(0).toInt(), 0);
    QCOMPARE(wave.StopRecord(), 0);
    QVERIFY(!wave.IsMonitoring());
    // Two levels stand for two blocks of 800 samples.
    QVERIFY(e2e::readWave(file).samples.size() >= 1600);

    // One entry in all: the refused device and the monitoring leave none, and the end of the
    // recording is not logged.
    QCOMPARE(e2e::soundLog(), QStringList{u"RECORD " + file});
}

QTEST_GUILESS_MAIN(tst_WaveRecord)
#include "tst_WaveRecord.moc"
