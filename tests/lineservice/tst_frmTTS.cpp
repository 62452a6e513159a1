#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ProgramLogs.h"
#include "RegistryRoutines.h"
#include "SettingsDatabase.h"
#include "SpVoice.h"
#include "WaveFixtures.h"
#include "frmTTS.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;
using e2e::journalText;
using e2e::soundLog;
using svc::frmTTS;

class tst_frmTTS final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void voicesKeyHoldsExactlyTheVoices();
    void exactVoicesKeyLeftAsItStands();
    void uncreatableWaveFile();
    void unknownSoundDevice();
    void waveAppearsWhenComplete();
    void laterOperationsWaitForTheWave();
    void unloadDuringAWaveLeavesNothing();

private:
    // The frames of a complete 8 kHz mono wave file; -1 when it is not one.
    static qint64 waveFrames(const QString& path);
    // The wave files the folder holds.
    QStringList files() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_frmTTS::init() {
    if (!SpVoice::create())
        QSKIP("the speech engine is not installed");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    QVERIFY(QDir(m_dir->path()).mkpath(u"Journal"_s));
    svc::mdlGlobal::sAppName = QString::fromLatin1(svc::mdlGlobal::ProductName);
    svc::mdlGlobal::sAppPath = m_dir->path();
    svc::mdlLog::bLogSys = 1;
}

qint64 tst_frmTTS::waveFrames(const QString& path) {
    const e2e::WaveData wave = e2e::readWave(path);
    return wave.rate == 8000 && wave.channels == 1 ? wave.frames : -1;
}

QStringList tst_frmTTS::files() const {
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(u".wav"_s);
}

void tst_frmTTS::voicesKeyHoldsExactlyTheVoices() {
    RegistryRoutines voices(u"TTS51"_s);
    QVERIFY(!voices.KeyExists());
    QStringList installed;
    {
        frmTTS tts;
        QVERIFY(voices.KeyExists());
        const SpObjectTokens tokens = tts.Voice->GetVoices();
        for (const SpObjectToken& token : tokens.items())
            installed << token.GetDescription();
    }
    QVERIFY(installed.size() >= 2);
    // A voice gone since, and the second voice listed before the first: the desktop program stores a
    // voice by its place in this key, so neither may stay.
    const QString key = RegistryRoutines::ProductKey() + u"\\TTS51"_s;
    for (const QString& name : voices.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, key))
        QCOMPARE(voices.DeleteValue(name), 0);
    QVERIFY(voices.SetRegistryValue(u"Old Voice"_s, u"x"_s));
    QVERIFY(voices.SetRegistryValue(installed[1], QString()));
    frmTTS tts;
    QCOMPARE(voices.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, key), installed);
}

// The key as the last start left it is not written again; a value the list does not hold as written
// (another type, some text) is.
void tst_frmTTS::exactVoicesKeyLeftAsItStands() {
    { const frmTTS first; }
    const std::optional<common::registry::Version> before = common::registry::version();
    QVERIFY(before);
    { const frmTTS again; }
    QCOMPARE(common::registry::version(), before);

    RegistryRoutines voices(u"TTS51"_s);
    const QString key = RegistryRoutines::ProductKey() + u"\\TTS51"_s;
    const QStringList installed = voices.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, key);
    QVERIFY(installed.size() >= 2);
    QVERIFY(voices.SetRegistryValue(installed[1], 0, RegistryRoutines::REG_DWORD));
    QVERIFY(voices.SetRegistryValue(installed[0], u"x"_s));
    { const frmTTS rewrites; }
    QCOMPARE(voices.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, key), installed);
    for (const QString& name : installed)
        QCOMPARE(voices.GetRegistryValue(name), QVariant(QString()));
}

void tst_frmTTS::uncreatableWaveFile() {
    frmTTS tts;
    const QString wave = m_dir->filePath(u"missing/folder/x.wav"_s);
    tts.SaveTextToWav(u"Hello"_s, wave, 0);
    QVERIFY(!QFile::exists(wave));
    // Back on the sound card all the same.
    QVERIFY(!tts.Voice->AudioOutputStream());
    QCOMPARE(tts.Voice->AudioOutput(), *tts.Voice->GetAudioOutputs().Item(0));

    // An empty text writes nothing at all.
    const QString empty = m_dir->filePath(u"empty.wav"_s);
    tts.SaveTextToWav(QString(), empty, 0);
    QVERIFY(!QFile::exists(empty));
}

void tst_frmTTS::unknownSoundDevice() {
    frmTTS tts;
    tts.SpeakIt(u"Still spoken"_s, 7);
    QVERIFY(journalText().contains(u" : ->ErrSetTTSLineOutput:1002-There is no audio output 7.(0)\r\n"_s));
    // Routing stopped at the failed step; the voice speaks on the output it had.
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().contains(u"SAY Still spoken"_s), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().contains(u"SAYEND done"_s), 10000);
}

// The text is written on the engine's thread under a passing name: a file there before stays as it
// was until the new one, complete, takes its name.
void tst_frmTTS::waveAppearsWhenComplete() {
    const QString wave = m_dir->filePath(u"Greeting.wav"_s);
    QFile old(wave);
    QVERIFY(old.open(QIODevice::WriteOnly));
    QCOMPARE(old.write("the old greeting"), 16);
    old.close();

    frmTTS tts;
    tts.SaveTextToWav(u"Hello, you have reached the line. Please leave a message."_s, wave, 0);
    QFile kept(wave);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the old greeting"));
    QTRY_VERIFY_WITH_TIMEOUT(waveFrames(wave) > 8000, 20000);
    QCOMPARE(files(), QStringList{u"Greeting.wav"_s});
    // Back on the sound card.
    QVERIFY(!tts.Voice->AudioOutputStream());
}

// Whatever the form is asked while a wave file is written waits for the file, and then runs in order.
void tst_frmTTS::laterOperationsWaitForTheWave() {
    const QString wave = m_dir->filePath(u"Long.wav"_s);
    frmTTS tts;
    tts.SaveTextToWav(u"This text is long enough to take the engine a moment to write into its file."_s, wave,
                      0);
    tts.SetRate(7);
    tts.SpeakIt(u"After the wave"_s, 0);
    QCOMPARE(tts.Voice->Rate(), 0);
    QVERIFY(tts.Voice->AudioOutputStream());
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().contains(u"SAY After the wave"_s), 20000);
    QCOMPARE(tts.Voice->Rate(), 7);
    QVERIFY(waveFrames(wave) > 8000);
}

// A form unloaded while it writes a wave file leaves neither the file nor its passing name behind.
void tst_frmTTS::unloadDuringAWaveLeavesNothing() {
    const QString wave = m_dir->filePath(u"Gone.wav"_s);
    {
        frmTTS tts;
        tts.SaveTextToWav(u"A text that is still being written when the form goes."_s, wave, 0);
    }
    QVERIFY(files().isEmpty());
}

QTEST_GUILESS_MAIN(tst_frmTTS)
#include "tst_frmTTS.moc"
