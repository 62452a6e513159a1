/*
 * Checks the voice list, the limits of the voice settings and the wave files that speech is
 * written into. The tests share one voice object, so a test that changes a setting puts it back
 * for those after it. Files are made by speakToFile, which attaches a stream, speaks, closes the
 * file and returns its length in frames; the tests then compare lengths or read the header.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "SpVoice.h"
#include "SpeechEngine.h"
#include "WaveFixtures.h"

using speech::SpeechEngine;

using e2e::readWave;

// The engine itself and speaking into wave files: no real-time audio involved.
class tst_SpeechEngine : public QObject {
    Q_OBJECT

private slots:
    // The environment is set before the first call to the engine or a voice, so both start with
    // the temporary folder and the null sound device.
    void initTestCase();
    void voiceListStartsWithEnglish();
    void rateToWordsPerMinute_data();
    void rateToWordsPerMinute();
    void voiceSettingsRefuseOutOfRange();
    void fileHoldsEightKilohertzMono_data();
    void fileHoldsEightKilohertzMono();
    void fileLengthGrowsWithText();
    void markupIsApplied();
    void closedOrUnopenedStreamWritesNothing();

private:
    QTemporaryDir m_home;
    // Created once and kept for the whole run, so its rate, voice and format carry over from test
    // to test.
    std::unique_ptr<SpVoice> m_voice;
    qint64 speakToFile(const QString& path, const QString& text, int type = SAFT8kHz16BitMono,
                       int flags = SVSFDefault);
};

void tst_SpeechEngine::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("VELLUMOR_HOME", m_home.path().toUtf8());
    qputenv("VELLUMOR_SOUND", "null");
    QVERIFY2(SpeechEngine::isInstalled(), "espeak-ng and its data must be installed");
    m_voice = SpVoice::create();
    QVERIFY(m_voice);
}

void tst_SpeechEngine::voiceListStartsWithEnglish() {
    const SpObjectTokens voices = m_voice->GetVoices();
    QVERIFY(voices.Count() > 1);
    // Ids are paths; only the part after the last slash is the language.
    QCOMPARE(voices.Item(0)->Id.section(u'/', -1), QStringLiteral("en"));
    QCOMPARE(voices.Item(0)->GetDescription(), voices.Item(0)->Description);
    QVERIFY(!voices.Item(0)->Description.isEmpty());
    QCOMPARE(SpeechEngine::instance().voices(), voices.items());
    // A new voice object starts with the first voice of the list. This holds here because no
    // earlier test has chosen another.
    QCOMPARE(m_voice->Voice(), *voices.Item(0));

    QSet<QString> ids;
    for (const SpObjectToken& voice : voices.items())
        ids.insert(voice.Id);
    // The set drops repeated ids, so equal sizes mean that every id is unique.
    QCOMPARE(ids.size(), voices.Count());
    // Valid indexes run from 0 to Count() - 1; one step outside at either end gives an empty
    // result.
    QVERIFY(!voices.Item(voices.Count()));
    QVERIFY(!voices.Item(-1));
}

// The expected values follow two straight lines that meet at 175. Above zero a step is (450 - 175)
// / 10 = 27.5, so rate 1 gives 202.5, rounded to 203. Below zero it is (175 - 80) / 10 = 9.5, so
// rate -1 gives 165.5, rounded to 166.
void tst_SpeechEngine::rateToWordsPerMinute_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("wpm");
    QTest::newRow("slowest") << -10 << 80;
    QTest::newRow("one slower") << -1 << 166;
    QTest::newRow("normal") << 0 << 175;
    QTest::newRow("one faster") << 1 << 203;
    QTest::newRow("fastest") << 10 << 450;
}

void tst_SpeechEngine::rateToWordsPerMinute() {
    QFETCH(int, rate);
    QFETCH(int, wpm);
    QCOMPARE(SpeechEngine::wordsPerMinute(rate), wpm);
}

void tst_SpeechEngine::voiceSettingsRefuseOutOfRange() {
    QVERIFY(m_voice->setRate(5));
    QVERIFY(!m_voice->setRate(11));
    QVERIFY(!m_voice->setRate(-11));
    // A refused value changes nothing: the 5 set before is still in force, not a value clamped to
    // 10 or -10.
    QCOMPARE(m_voice->Rate(), 5);
    // Later tests compare lengths of speech, which depend on the rate.
    QVERIFY(m_voice->setRate(0));

    const SpObjectToken second = *m_voice->GetVoices().Item(1);
    QVERIFY(m_voice->setVoice(second));
    QCOMPARE(m_voice->Voice(), second);
    QVERIFY(!m_voice->setVoice({QStringLiteral("no/such"), QStringLiteral("Nobody")}));
    QCOMPARE(m_voice->Voice(), second);
    QVERIFY(m_voice->setVoice(*m_voice->GetVoices().Item(0)));

    QVERIFY(!m_voice->setAudioOutputStreamFormat(SAFTNoAssignedFormat));
    QVERIFY(!m_voice->setAudioOutputStreamFormat(4)); // 8-bit
    // Neither refusal above has touched the format the voice started with.
    QCOMPARE(m_voice->audioOutputStreamFormat(), int(SAFT22kHz16BitMono));
    QVERIFY(m_voice->setAudioOutputStreamFormat(SAFTCCITT_uLaw_8kHzMono));

    // Without format changes allowed the output keeps the format just set; with them it takes its own.
    m_voice->setAllowAudioOutputFormatChangesOnNextSet(false);
    QVERIFY(m_voice->setAudioOutput(*m_voice->GetAudioOutputs().Item(0)));
    QCOMPARE(m_voice->audioOutputStreamFormat(), int(SAFTCCITT_uLaw_8kHzMono));
    m_voice->setAllowAudioOutputFormatChangesOnNextSet(true);
    QVERIFY(m_voice->setAudioOutput(*m_voice->GetAudioOutputs().Item(0)));
    QCOMPARE(m_voice->audioOutputStreamFormat(), int(SAFT22kHz16BitMono));
    QVERIFY(!m_voice->GetAudioOutputs().Item(1000)); // no line open
}

// Returns the number of frames written, or -1 if the file could not be opened or the speech did
// not end properly. The flags must not ask for asynchronous speech, because the stream is closed
// right after Speak.
qint64 tst_SpeechEngine::speakToFile(const QString& path, const QString& text, int type, int flags) {
    auto stream = std::make_shared<SpFileStream>();
    // Set before Open, which refuses a stream that has no usable format.
    stream->Format.Type = type;
    if (!stream->Open(path, SSFMCreateForWrite, false))
        return -1;
    m_voice->setAudioOutputStream(stream);
    QSignalSpy ended(m_voice.get(), &SpVoice::EndStream);
    const int number = m_voice->Speak(text, flags);
    stream->Close();
    // Detaches the closed stream before anything can fail below, so the next test finds the voice
    // on its normal output.
    m_voice->setAudioOutput(*m_voice->GetAudioOutputs().Item(0));
    // The end signal is delivered by the event loop after Speak has returned, so the wait still
    // catches it. A number of 0 is tested first, which saves five seconds of waiting for a signal
    // that will not come.
    if (number <= 0 || !ended.wait(5000) || ended.size() != 1 || ended.at(0).at(0).toInt() != number)
        return -1;
    return readWave(path).frames;
}

void tst_SpeechEngine::fileHoldsEightKilohertzMono_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("subformat");
    QTest::newRow("16-bit PCM") << int(SAFT8kHz16BitMono) << int(SF_FORMAT_PCM_16);
    QTest::newRow("mu-law") << int(SAFTCCITT_uLaw_8kHzMono) << int(SF_FORMAT_ULAW);
}

void tst_SpeechEngine::fileHoldsEightKilohertzMono() {
    QFETCH(int, type);
    QFETCH(int, subformat);
    const QString path = m_home.filePath(QStringLiteral("greeting.wav"));
    const qint64 frames = speakToFile(path, QStringLiteral("Please leave a message after the tone."), type);
    QVERIFY(frames > 8000); // over a second of speech
    const e2e::WaveData info = readWave(path);
    QVERIFY(info.rate > 0);
    QCOMPARE(info.rate, 8000);
    QCOMPARE(info.channels, 1);
    // libsndfile keeps the container and the sample coding in one number, so the two are joined
    // before comparing.
    QCOMPARE(info.format, SF_FORMAT_WAV | subformat);
}

void tst_SpeechEngine::fileLengthGrowsWithText() {
    const qint64 shortText = speakToFile(m_home.filePath(QStringLiteral("a.wav")), QStringLiteral("Hello."));
    const qint64 longText = speakToFile(m_home.filePath(QStringLiteral("b.wav")),
                                        QStringLiteral("Hello. You have three new messages and two calls."));
    QVERIFY(shortText > 0);
    QVERIFY2(longText > shortText * 2, qPrintable(QStringLiteral("%1 vs %2").arg(longText).arg(shortText)));

    // A slower rate makes the same text longer.
    QVERIFY(m_voice->setRate(-10));
    const qint64 slow = speakToFile(m_home.filePath(QStringLiteral("c.wav")), QStringLiteral("Hello."));
    // Put back before the check, since a failing check leaves the function at once and would keep
    // the slow rate for later tests.
    QVERIFY(m_voice->setRate(0));
    QVERIFY(slow > shortText);
}

void tst_SpeechEngine::markupIsApplied() {
    const QString plain = QStringLiteral("Hello world");
    // A break of 2000 ms at 8000 frames a second adds 16000 frames. The limits below, 12000 and
    // 24000, allow 1.5 to 3 seconds, as the words around the pause may be spoken differently.
    const QString marked = QStringLiteral("<speak>Hello <break time=\"2000ms\"/> world</speak>");
    const qint64 base = speakToFile(m_home.filePath(QStringLiteral("p.wav")), plain);
    const qint64 paused =
        speakToFile(m_home.filePath(QStringLiteral("m.wav")), marked, SAFT8kHz16BitMono, SVSFIsXML);
    QVERIFY(base > 0);
    // The pause is heard (about 2 s more); the tags are not read out, which would take far longer.
    QVERIFY2(paused > base + 12000 && paused < base + 24000,
             qPrintable(QStringLiteral("%1 vs %2").arg(paused).arg(base)));
}

void tst_SpeechEngine::closedOrUnopenedStreamWritesNothing() {
    const QString path = m_home.filePath(QStringLiteral("never.wav"));
    auto unopened = std::make_shared<SpFileStream>();
    m_voice->setAudioOutputStream(unopened);
    QSignalSpy ended(m_voice.get(), &SpVoice::EndStream);
    // A stream that was never opened makes Speak return 0 without starting anything.
    QCOMPARE(m_voice->Speak(QStringLiteral("Hello")), 0);
    QVERIFY(!QFile::exists(path));

    auto badType = std::make_shared<SpFileStream>();
    badType->Format.Type = SAFTNoAssignedFormat;
    // The refusal comes before the file is created, so not even an empty one is left behind.
    QVERIFY(!badType->Open(path, SSFMCreateForWrite));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!unopened->Open(m_home.filePath(QStringLiteral("no/such/folder/x.wav")), SSFMCreateForWrite));
    QVERIFY(!unopened->Open(path, SSFMOpenForRead));

    QCOMPARE(m_voice->Speak(QString()), 0);
    // Gives a wrongly sent end signal the chance to arrive; without this the count of 0 would
    // prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(ended.size(), 0);
    m_voice->setAudioOutput(*m_voice->GetAudioOutputs().Item(0));
    // Choosing a device lets go of the file stream.
    QVERIFY(!m_voice->AudioOutputStream());
}

QTEST_GUILESS_MAIN(tst_SpeechEngine)
#include "tst_SpeechEngine.moc"
