#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "SpeechEngine.h"

using namespace Qt::StringLiterals;
using speech::SpeechEngine;

// A program that has its voices listed apart knows them without espeak-ng in its memory, and loads
// the engine with its first text.
class tst_SpeechApart final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void voicesWithoutTheEngine();
    void firstTextLoadsTheEngine();

private:
    static bool engineMapped();

    // The program folder, which keeps the voice list.
    QTemporaryDir m_home;
};

bool tst_SpeechApart::engineMapped() {
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libespeak-ng");
}

void tst_SpeechApart::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home.path()));
    SpeechEngine::listVoicesApart();
}

void tst_SpeechApart::voicesWithoutTheEngine() {
    SpeechEngine& engine = SpeechEngine::instance();
    QVERIFY2(engine.isPresent(), "espeak-ng and its data must be installed");
    QVERIFY(engine.hasData());
    QCOMPARE(engine.sampleRate(), 22050);
    const QList<SpObjectToken> voices = engine.voices();
    QVERIFY(voices.size() > 1);
    QVERIFY(voices.first().Id.endsWith(u"en"_s));
    QVERIFY(!engineMapped());
}

void tst_SpeechApart::firstTextLoadsTheEngine() {
    auto job = std::make_shared<speech::RenderJob>();
    job->text = u"Hello there"_s;
    job->voiceId = SpeechEngine::instance().voices().last().Id;
    SpeechEngine::instance().renderNow(job);
    QVERIFY(job->ok);
    QVERIFY(job->samples.size() > 2205);
    QVERIFY(engineMapped());
}

QTEST_GUILESS_MAIN(tst_SpeechApart)
#include "tst_SpeechApart.moc"
