#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ProgramLogs.h"
#include "RegistryRoutines.h"
#include "SpVoice.h"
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
    void voicesKeyKeepsOldVoices();
    void uncreatableWaveFile();
    void unknownSoundDevice();

private:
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

void tst_frmTTS::voicesKeyKeepsOldVoices() {
    RegistryRoutines voices(u"TTS51"_s);
    QVERIFY(!voices.KeyExists());
    {
        frmTTS tts;
        QVERIFY(voices.KeyExists());
    }
    QVERIFY(voices.SetRegistryValue(u"Old Voice"_s, u"x"_s));
    frmTTS tts;
    const QStringList names = voices.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE,
                                                        RegistryRoutines::ProductKey() + u"\\TTS51"_s);
    QVERIFY(names.contains(u"Old Voice"_s));
    QCOMPARE(names.size(), tts.Voice->GetVoices().Count() + 1);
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

QTEST_GUILESS_MAIN(tst_frmTTS)
#include "tst_frmTTS.moc"
