#include <QTest>

#include "CallWindowsFixture.h"
#include "mdlModemState.h"

using namespace Qt::StringLiterals;
using namespace gui;

// The line-state request: what reaches the line controller on the command channel, what the main
// window's line panel shows, during a call and with the line service out of reach.
class tst_LineState final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_f = std::make_unique<CallWindowsFixture>();
        QVERIFY(m_f->make());
    }
    void cleanup() { m_f.reset(); }
    void request_data();
    void request();
    void withoutTheLineService();

private:
    std::unique_ptr<CallWindowsFixture> m_f;
};

// A text sent last in each case, after whatever the request sent: once it has arrived, nothing else
// can come.
static const QString Marker = u"MARK"_s;

void tst_LineState::request_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("callStatus");
    QTest::addColumn<QStringList>("sent");
    const QString four = u"4:00:00 PM"_s;
    const QString eight = u"8:00:00 AM"_s;
    QTest::newRow("on") << 0 << QString() << QString() << u"NOTHING"_s << QStringList{u"ON"_s};
    QTest::newRow("off") << 1 << QString() << QString() << u"NOTHING"_s << QStringList{u"OFF"_s};
    QTest::newRow("automatic, with its times")
        << 2 << four << eight << u"NOTHING"_s << QStringList{u"AUTO\r\n4:00:00 PM\r\n8:00:00 AM"_s};
    QTest::newRow("automatic, no times")
        << 2 << QString() << QString() << u"NOTHING"_s << QStringList{u"AUTO\r\n\r\n"_s};
    // The times go only with the automatic state.
    QTest::newRow("off, times given") << 1 << four << eight << u"NOTHING"_s << QStringList{u"OFF"_s};
    QTest::newRow("ringing") << 1 << QString() << QString() << u"INCOME"_s << QStringList();
    QTest::newRow("answered") << 2 << four << eight << u"ANSWERED"_s << QStringList();
    QTest::newRow("no such state") << 3 << QString() << QString() << u"NOTHING"_s << QStringList();
}

void tst_LineState::request() {
    QFETCH(int, state);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, callStatus);
    QFETCH(QStringList, sent);
    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    m_f->proc->sCallStatus = callStatus;
    mdlModemState::SetLineState(*m_f->proc, state, from, to);
    // The request goes out, whether it is sent or not.
    QCOMPARE(m_f->main->log, QStringList{u"panel "_s + mdlTrans::sTrans(813)});

    QVERIFY(m_f->proc->udiOut.Connect(ChannelProtocol::CommandChannel));
    m_f->proc->udiOut.Send(Marker);
    QVERIFY(line->waitFor(Marker));
    QCOMPARE(CallWindowsFixture::texts(*line), sent + QStringList{Marker});
}

void tst_LineState::withoutTheLineService() {
    m_f->main->SetLinePanelText(u"The line is on"_s);
    m_f->main->log.clear();
    for (int state = 0; state <= 2; ++state)
        mdlModemState::SetLineState(*m_f->proc, state, u"4:00:00 PM"_s, u"8:00:00 AM"_s);
    // Nothing shows: the panel keeps what it had.
    QVERIFY(m_f->main->log.isEmpty());
    QCOMPARE(m_f->main->panel, u"The line is on"_s);
}

QTEST_MAIN(tst_LineState)
#include "tst_LineState.moc"
