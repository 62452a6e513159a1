// The owner makes a greeting and sets the answering machine up in the desktop program's dialogs, in the
// test's own process; the real line service speaks the greeting into its file and answers a call on
// the simulated line with it.
#include <csignal>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ChannelControl.h"
#include "Controls.h"
#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "FakeDialogs.h"
#include "FakeWavePlayer.h"
#include "LineCaller.h"
#include "ProgramFolder.h"
#include "SpeechSender.h"
#include "WaveFixtures.h"
#include "WaveFormats.h"
#include "frmAnsweringMode.h"
#include "frmGreetCreator.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using Role = channels::ChannelControl::Role;

namespace {

constexpr int Deadline = 20000;

int peak(const e2e::WaveData& wave) {
    int highest = 0;
    for (const int16_t sample : wave.samples)
        highest = std::max(highest, std::abs(int(sample)));
    return highest;
}

} // namespace

class tst_AnsweringE2E final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void spokenGreetingAnswersAfterTwoRings();
};

void tst_AnsweringE2E::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
    mdlWaveFormats::InitWaveFormats();
    mdlFunctions::bAppExiting = false;
}

void tst_AnsweringE2E::spokenGreetingAnswersAfterTwoRings() {
    e2e::ProgramFolder folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    FakeDialogs dialogs;
    e2e::ChannelTap reports(ChannelProtocol::ReportChannel);
    e2e::DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start());
    QVERIFY(!dunlivo.waitStarted(Deadline, &reports).isEmpty());

    // The desktop program's two speech ends, as its service manager holds them.
    channels::ChannelControl udiProc(Role::Sending, u"Vellumor"_s);
    channels::ChannelControl uDiTTS(Role::Sending, u"Vellumor"_s);
    QVERIFY(uDiTTS.Connect(ChannelProtocol::SpeechChannel));
    SpeechSender speech;
    speech.Bind(&udiProc, &uDiTTS);

    // Record It, then OK at once: OK waits for the line service to write the spoken file, in the
    // working folder the desktop program named.
    QComboBox greetings;
    {
        frmGreetCreator creator(speech);
        creator.sGREET_OR_LEGAL = u"GREET"_s;
        creator.SetCombList(&greetings);
        creator.show();
        click(creator, u"ptnTTS"_s);
        child<QPlainTextEdit>(creator, u"txtTTS"_s)
            ->setPlainText(u"Welcome to the test line.\nPlease leave a message."_s);
        click(creator, u"cmdCreateGreeting"_s);
        child<QLineEdit>(creator, u"txtGreetingName"_s)->setText(u"Welcome"_s);
        click(creator, u"cmdOK"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!creator.isVisible(), Deadline);
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.value(0).prompt));
        QCOMPARE(creator.result(), int(QDialog::Accepted));
    }
    QVERIFY(QFileInfo::exists(folder.path(u"Greets/Working/tmpTTSGreet.wav"_s)));
    const QString welcome = folder.path(u"Greets/Welcome.wav"_s);
    const e2e::WaveData spoken = e2e::readWave(welcome);
    QCOMPARE(spoken.rate, 8000);
    QCOMPARE(spoken.channels, 1);
    QVERIFY2(spoken.frames > 8000, qPrintable(QString::number(spoken.frames)));
    QVERIFY(peak(spoken) > 3000);
    QCOMPARE(greetings.currentText(), u"Welcome"_s);

    // The answering machine after two rings with that greeting.
    frmAnsweringMode answering(std::make_unique<FakeWavePlayer>(), speech);
    answering.show();
    answering.TabControl1()->setCurrentIndex(1);
    click(answering, u"chkRunAnsIfNotAnswered"_s);
    auto* rings = child<QComboBox>(answering, u"txtNumOfRing"_s);
    rings->setFocus();
    QTest::keyClick(rings, Qt::Key_Down);
    QTest::keyClick(rings, Qt::Key_Down);
    QCOMPARE(rings->currentText(), u"2"_s);
    auto* greeting = child<QComboBox>(answering, u"CmbGreetsMessages"_s);
    // The working file is no greeting.
    QCOMPARE(greeting->findText(u"tmpTTSGreet"_s, Qt::MatchFixedString), -1);
    greeting->setCurrentIndex(greeting->findText(u"Welcome"_s));
    click(answering, u"cmdOK"_s);
    QVERIFY(!answering.isVisible());

    e2e::LineCaller caller;
    QVERIFY(caller.waitConnected());
    QVERIFY(caller.send(u"OFFER"_s));
    QVERIFY(caller.send(u"RING"_s));
    QVERIFY(!reports.waitFor(ChannelProtocol::Tapi_Ring.toString(), {u"0"_s, u"1"_s}, Deadline).isEmpty());
    const std::optional<QStringList> afterFirstRing = caller.sync(Deadline);
    QVERIFY(afterFirstRing);
    QVERIFY2(!afterFirstRing->contains(u"ANSWERED"_s), qPrintable(caller.events().join(u'\n')));
    QVERIFY(caller.send(u"RING"_s));
    QVERIFY2(!caller.waitFor(u"ANSWERED"_s, Deadline).isEmpty(), qPrintable(caller.events().join(u'\n')));
    QCOMPARE(caller.waitFor(u"PLAY"_s, Deadline), u"PLAY "_s + welcome);
    QVERIFY(caller.send(u"HANGUP"_s));
    QVERIFY(!caller.waitFor(u"IDLE"_s, Deadline).isEmpty());
    QVERIFY(dunlivo.stop());
}

QTEST_MAIN(tst_AnsweringE2E)
#include "tst_AnsweringE2E.moc"
