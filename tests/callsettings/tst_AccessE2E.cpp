// The owner sets remote access and forwarding up in the desktop program's dialogs, in the test's own
// process; the real line service applies what they stored: the access code opens the voice menu with
// the welcome text set here, the web test finds the web server listening, and the program set here
// starts when a call on the simulated line ends.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "ArgDump.h"
#include "ChannelControl.h"
#include "Controls.h"
#include "ChannelProtocol.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "LineRoad.h"
#include "Mail.h"
#include "Process.h"
#include "SpeechSender.h"
#include "WaveFixtures.h"
#include "frmAccess.h"
#include "frmAccessPhoneProp.h"
#include "frmForward.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using Role = channels::ChannelControl::Role;

namespace {

constexpr int Deadline = 20000;

// A port nothing listens on now.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The first line of the web server's answer to a request for its first page; empty when none came by the
// deadline.
QString firstAnswerLine(quint16 port) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Deadline) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(1000)) {
            socket.write("GET / HTTP/1.0\r\n\r\n");
            while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
            }
            if (socket.canReadLine())
                return QString::fromLatin1(socket.readLine()).trimmed();
        }
        QTest::qWait(100); // the server may not listen yet: "OPEN_WEB" is not answered
    }
    return {};
}

} // namespace

class tst_AccessE2E final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void codeSetHereOpensTheVoiceMenu();
    void webTestFindsTheServer();
    void programSetHereStartsAtTheEndOfACall();

private:
    // The desktop program's ends on 105 and 106, as its service manager holds them.
    void joinDesktopEnds();

    std::unique_ptr<e2e::LineRoad> m_road;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<channels::ChannelControl> m_udiProc;
    std::unique_ptr<channels::ChannelControl> m_uDiTTS;
    SpeechSender m_speech;
};

void tst_AccessE2E::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_AccessE2E::init() {
    m_road = std::make_unique<e2e::LineRoad>();
    const e2e::ProgramFolder& f = m_road->folder;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"1"_s));
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, u"Greeting"_s));
    QVERIFY(e2e::writeTone(f.path(u"Greets/Greeting.wav"_s), 8.0, 0.3));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_browser = std::make_unique<FakeBrowser>();
}

void tst_AccessE2E::cleanup() {
    m_speech.Bind(nullptr, nullptr);
    m_uDiTTS.reset();
    m_udiProc.reset();
    m_browser.reset();
    m_dialogs.reset();
    m_road.reset();
}

void tst_AccessE2E::joinDesktopEnds() {
    m_udiProc = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    m_uDiTTS = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    QVERIFY(m_uDiTTS->Connect(ChannelProtocol::SpeechChannel));
    m_speech.Bind(m_udiProc.get(), m_uDiTTS.get());
}

void tst_AccessE2E::codeSetHereOpensTheVoiceMenu() {
    QVERIFY2(m_road->start(Deadline), qPrintable(m_road->failure()));
    joinDesktopEnds();
    const auto now = [] { return QDateTime::currentDateTime(); };

    // The welcome text, heard on the PC's sound card before it is stored, then stored.
    {
        frmAccessPhoneProp menu(m_speech, now);
        child<QPlainTextEdit>(menu, u"txtRCTTSWllcome"_s)
            ->setPlainText(u"Hello owner, <NUM_CALLS>\ncalls."_s);
        click(menu, u"cmdSay_Wellcome"_s);
        const auto soundLog = [this] {
            QFile log(m_road->folder.path(u".sound.log"_s));
            return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(soundLog().contains(u"SAY Hello owner, Number calls.\n"_s),
                                  qPrintable(soundLog()), Deadline);
        click(menu, u"cmdOK"_s);
    }
    frmAccess access(m_udiProc.get(), m_speech, now);
    child<QCheckBox>(access, u"chkAllowRemoteAccess"_s)->setChecked(true);
    child<QLineEdit>(access, u"txtDigitsToEnter"_s)->setText(u"4711"_s);
    child<QComboBox>(access, u"cmbConfirmDigit"_s)->setCurrentText(u"#"_s);
    click(access, u"cmdOk"_s);
    QCOMPARE(access.result(), int(QDialog::Accepted));

    // The line service reads the settings at each call: the code keyed during the greeting opens the menu.
    e2e::LineCaller& caller = m_road->caller;
    QVERIFY(caller.send(u"OFFER"_s));
    QVERIFY(caller.send(u"RING"_s));
    QVERIFY2(!caller.waitFor(u"MONITOR ON"_s, Deadline).isEmpty(), qPrintable(m_road->heard()));
    for (const QChar digit : u"4711#"_s)
        QVERIFY(caller.send(u"DIGIT "_s + digit));
    // Stored as typed, line break included; the line reports it escaped.
    QCOMPARE(caller.waitFor(u"SAY"_s, Deadline), u"SAY Hello owner, 0\\ncalls."_s);
    QVERIFY(caller.send(u"HANGUP"_s));
}

void tst_AccessE2E::webTestFindsTheServer() {
    QVERIFY2(m_road->start(Deadline), qPrintable(m_road->failure()));
    joinDesktopEnds();
    const quint16 port = freePort();
    frmAccess access(m_udiProc.get(), m_speech, [] { return QDateTime::currentDateTime(); });
    child<QCheckBox>(access, u"chkAllowWWWRemoteAccess"_s)->setChecked(true);
    child<QLineEdit>(access, u"txtWWWPort"_s)->setText(QString::number(port));
    click(access, u"cmdTest"_s);
    const QString address = u"http://127.0.0.1:"_s + QString::number(port);
    // The browser opens once the port is found free.
    QTRY_COMPARE(m_browser->asked, QStringList{u"open "_s + address});
    QVERIFY(firstAnswerLine(port).startsWith(u"HTTP/1.0 "_s));
    // The line service notes that its web server runs.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_road->folder.settingValue(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s),
        u"1"_s, Deadline);
}

void tst_AccessE2E::programSetHereStartsAtTheEndOfACall() {
    const QString out = m_road->folder.path(u"argv"_s);
    {
        process::Launcher launcher;
        frmForward forward(std::make_unique<EzMailSender::Mail>(), nullptr, launcher);
        child<QCheckBox>(forward, u"chkApp"_s)->setChecked(true);
        child<QComboBox>(forward, u"cmbActApp"_s)->setCurrentIndex(0);
        child<QPlainTextEdit>(forward, u"txtAppTo"_s)
            ->setPlainText(u"\""_s + e2e::argDumpProgram() + u"\" \""_s + out + u"\" <CALLER_NAME>"_s);
        click(forward, u"cmdOk"_s);
        QCOMPARE(forward.result(), int(QDialog::Accepted));
    }
    QVERIFY2(m_road->start(Deadline), qPrintable(m_road->failure()));
    e2e::LineCaller& caller = m_road->caller;
    QVERIFY(caller.send(u"OFFER"_s));
    QVERIFY(caller.send(u"CID 5551234\tAnn Lee"_s));
    QVERIFY(caller.send(u"RING"_s));
    QVERIFY2(!caller.waitFor(u"ANSWERED"_s, Deadline).isEmpty(), qPrintable(m_road->heard()));
    QVERIFY(caller.send(u"HANGUP"_s));
    QVERIFY(e2e::waitForArgDump(out, Deadline));
    QCOMPARE(e2e::readArgDump(out).arguments, QStringList{u"Ann Lee"_s});
}

QTEST_MAIN(tst_AccessE2E)
#include "tst_AccessE2E.moc"
