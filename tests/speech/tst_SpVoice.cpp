/*
 * Speaks real texts through voice objects and checks what was heard, and in which order, from two
 * sides: the log of the sound device or fake line, and the signals of the voice. Logs hold a SAY
 * entry when a text starts and a SAYEND entry when it ends, done or purged. Signals carry the
 * number that Speak returned, so each can be matched to its text. They arrive only while the event
 * loop runs, which is why every spy is made before Speak and then waited on.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeLinePort.h"
#include "LineAudio.h"
#include "ProgramLogs.h"
#include "SpVoice.h"

namespace {

// Milliseconds, as an upper limit only: a wait ends as soon as its signal or condition comes, so a
// generous value costs time only in a failing test.
constexpr int Deadline = 15000;

// Must still be playing when the next call arrives. A short text could finish first and log
// "SAYEND done" where the purge test expects "SAYEND purged".
const QString LongText = QStringLiteral(
    "This is a long announcement that keeps talking for quite a while, so that there is time to cut it off.");

} // namespace

using e2e::FakeLinePort;
using e2e::soundLog;

// Real-time speech on the null sound device and on a line, one voice object or several.
class tst_SpVoice : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void asyncSpeechOnNullDeviceEnds();
    void synchronousSpeechReturnsWhenHeard();
    void purgeCutsOffAndNextCompletes();
    void stopWhileSilentDoesNothing();
    void speechIntoLineIsPacedAndReported();
    void voicesDoNotCutEachOtherOff();

private:
    // Made anew for each test, so files kept in one test's folder cannot reach the next.
    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_SpVoice::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    qputenv("VELLUMOR_SOUND", "null");
}

// Runs after a failed test too, so a line published by one test is never offered to the voices of
// the next.
void tst_SpVoice::cleanup() {
    LineAudioPort::withdraw(1000);
    m_home.reset();
}

void tst_SpVoice::asyncSpeechOnNullDeviceEnds() {
    auto voice = SpVoice::create();
    QVERIFY(voice);
    QCOMPARE(voice->AudioOutput().Description, QStringLiteral("Null Sound Device"));
    QSignalSpy ended(voice.get(), &SpVoice::EndStream);

    // Flags 11 make Speak return at once and cut off what this voice is saying. The number it
    // returns is the first argument of the end signal.
    const int number = voice->Speak(QStringLiteral("You have a call\nfrom Ann"), 11);
    QVERIFY(number > 0);
    QVERIFY(!soundLog().contains(QStringLiteral("SAYEND done"))); // Speak returned before the speech
    QVERIFY(ended.wait(Deadline));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).toInt(), number);
    // The line break in the text is logged as a backslash and an n, which keeps one entry on one
    // line.
    QCOMPARE(soundLog(),
             QStringList({QStringLiteral("SAY You have a call\\nfrom Ann"), QStringLiteral("SAYEND done")}));
}

void tst_SpVoice::synchronousSpeechReturnsWhenHeard() {
    auto voice = SpVoice::create();
    QVERIFY(voice);
    QSignalSpy ended(voice.get(), &SpVoice::EndStream);
    // With the default flags the call blocks until the speech is over, so the log can be compared
    // without waiting.
    QVERIFY(voice->Speak(QStringLiteral("One moment."), SVSFDefault) > 0);
    QCOMPARE(soundLog(), QStringList({QStringLiteral("SAY One moment."), QStringLiteral("SAYEND done")}));
    // The end event still comes through the event loop, after the call.
    QCOMPARE(ended.size(), 0);
    QVERIFY(ended.wait(Deadline));
}

void tst_SpVoice::purgeCutsOffAndNextCompletes() {
    auto voice = SpVoice::create();
    QVERIFY(voice);
    QSignalSpy ended(voice.get(), &SpVoice::EndStream);
    QSignalSpy dropped(voice.get(), &SpVoice::streamDropped);

    const int first = voice->Speak(LongText, 11);
    // The first text must have begun before it is cut off: a text dropped while still queued
    // leaves no SAY entry at all, as the second half of this test shows.
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().contains(QStringLiteral("SAY ") + LongText), Deadline);
    const int second = voice->Speak(QStringLiteral("Second text."), 11);
    QVERIFY(ended.wait(Deadline));
    // The cut-off stream ends too, unheard, before the one that replaced it.
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.at(0).at(0).toInt(), first);

    QCOMPARE(soundLog(), QStringList({QStringLiteral("SAY ") + LongText, QStringLiteral("SAYEND purged"),
                                      QStringLiteral("SAY Second text."), QStringLiteral("SAYEND done")}));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).toInt(), second);

    // Speech queued without the purge flag follows; a stop drops it with what is playing.
    const int playing = voice->Speak(LongText, SVSFlagsAsync);
    const int queued = voice->Speak(QStringLiteral("Queued."), SVSFlagsAsync);
    // Four entries are there already; the fifth is the SAY of the text now playing. The queued
    // text adds none.
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().size() == 5, Deadline);
    // An empty text with the purge flag is a plain stop. It starts no stream, so there is no
    // number to return.
    QCOMPARE(voice->Speak(QString(), SVSFPurgeBeforeSpeak), 0);
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().size() == 6, Deadline);
    QCOMPARE(soundLog().last(), QStringLiteral("SAYEND purged"));
    // One drop from the first half plus two from this stop, in the order the texts were given.
    QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 3, Deadline);
    QCOMPARE(dropped.at(1).at(0).toInt(), playing);
    QCOMPARE(dropped.at(2).at(0).toInt(), queued);
    QCOMPARE(ended.size(), 1);
    // What was queued behind the cut-off text is gone: the next text is the next one heard.
    QVERIFY(voice->Speak(QStringLiteral("After."), SVSFDefault) > 0);
    QCOMPARE(soundLog().mid(6), QStringList({QStringLiteral("SAY After."), QStringLiteral("SAYEND done")}));
}

void tst_SpVoice::stopWhileSilentDoesNothing() {
    auto voice = SpVoice::create();
    QVERIFY(voice);
    QSignalSpy ended(voice.get(), &SpVoice::EndStream);
    // With nothing playing, the stop must neither log a purge nor swallow the text that follows.
    QCOMPARE(voice->Speak(QString(), SVSFPurgeBeforeSpeak), 0);
    QVERIFY(voice->Speak(QStringLiteral("Done."), SVSFDefault) > 0);
    QCOMPARE(soundLog(), QStringList({QStringLiteral("SAY Done."), QStringLiteral("SAYEND done")}));
}

void tst_SpVoice::speechIntoLineIsPacedAndReported() {
    auto port = std::make_shared<FakeLinePort>();
    LineAudioPort::publish(1000, port);
    auto voice = SpVoice::create();
    QVERIFY(voice);
    // Comes before the output is chosen, since an output picked while format changes are allowed
    // may replace the 8 kHz format with its own.
    voice->setAllowAudioOutputFormatChangesOnNextSet(false);
    QVERIFY(voice->setAudioOutputStreamFormat(SAFT8kHz16BitMono));
    const auto line = voice->GetAudioOutputs().Item(1000);
    QVERIFY(line);
    QVERIFY(voice->setAudioOutput(*line));
    // The number a line is published under is also its index among the outputs; 1001 was not
    // published, so it gives nothing.
    QVERIFY(!voice->GetAudioOutputs().Item(1001));

    QSignalSpy ended(voice.get(), &SpVoice::EndStream);
    voice->Speak(QStringLiteral("Welcome. You have two new messages."), 11);
    QVERIFY(ended.wait(Deadline));

    QCOMPARE(port->events(), QStringList({QStringLiteral("SAY Welcome. You have two new messages."),
                                          QStringLiteral("SAYEND done")}));
    const QList<int> blocks = port->blocks();
    QVERIFY(blocks.size() > 1);
    int total = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        // Whole 100 ms blocks at 8 kHz (a late tick writes several at once); only the last is short.
        QVERIFY(blocks.at(i) > 0);
        // 8000 samples a second times 0.1 s is 800, so blocks of 800 or 2400 pass, while one of
        // 1000 is accepted only at the end.
        if (i + 1 < blocks.size())
            QCOMPARE(blocks.at(i) % 800, 0);
        total += blocks.at(i);
    }
    QVERIFY(total > 8000);
    // The second argument of the end signal counts bytes, and a 16-bit sample takes two: 12000
    // samples are reported as 24000.
    QCOMPARE(ended.at(0).at(1).toLongLong(), qint64(total) * 2);
    // Blocks of silence would pass all the checks above, so the loudest sample is looked at too.
    QVERIFY(port->loudest() > 1000);
    QVERIFY(soundLog().isEmpty()); // the line's speech is not the sound card's
}

void tst_SpVoice::voicesDoNotCutEachOtherOff() {
    auto port = std::make_shared<FakeLinePort>();
    LineAudioPort::publish(1000, port);
    auto card = SpVoice::create();
    auto other = SpVoice::create();
    auto lineVoice = SpVoice::create();
    QVERIFY(card && other && lineVoice);
    QVERIFY(lineVoice->setAudioOutput(*lineVoice->GetAudioOutputs().Item(1000)));

    QSignalSpy cardEnded(card.get(), &SpVoice::EndStream);
    QSignalSpy otherEnded(other.get(), &SpVoice::EndStream);
    QSignalSpy lineEnded(lineVoice.get(), &SpVoice::EndStream);
    // All three calls carry the purge flag, yet nothing may be logged as purged: a purge reaches
    // only the speech of its own voice object.
    card->Speak(QStringLiteral("First voice speaking."), 11);
    lineVoice->Speak(QStringLiteral("Line voice speaking."), 11);
    other->Speak(QStringLiteral("Second voice."), 11);

    QVERIFY(cardEnded.wait(Deadline));
    // The other voices may have ended during the wait before, and a second wait would miss that;
    // comparing the count accepts a signal that has already come.
    QTRY_COMPARE_WITH_TIMEOUT(otherEnded.size(), 1, Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(lineEnded.size(), 1, Deadline);
    QCOMPARE(cardEnded.size(), 1);
    const QStringList log = soundLog();
    // Two, not three: the line voice is logged by its port.
    QCOMPARE(log.count(QStringLiteral("SAYEND done")), 2);
    QVERIFY(!log.contains(QStringLiteral("SAYEND purged")));
    QCOMPARE(port->events().last(), QStringLiteral("SAYEND done"));
}

QTEST_GUILESS_MAIN(tst_SpVoice)
#include "tst_SpVoice.moc"
