#include <QFile>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "ProgramFolder.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 15000;

QByteArray mappedFiles(qint64 pid) {
    QFile maps(u"/proc/"_s + QString::number(pid) + u"/maps"_s);
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

// What the line service maps by the time its line is up: the libraries of the voice modems come when
// first used, not with every start.
class tst_StartLibraries final : public QObject {
    Q_OBJECT

private slots:
    void modemsLeftOut_data();
    void modemsLeftOut();
};

void tst_StartLibraries::modemsLeftOut_data() {
    QTest::addColumn<bool>("portNamed");
    QTest::newRow("no modem port named") << false;
    QTest::newRow("a modem port named") << true;
}

void tst_StartLibraries::modemsLeftOut() {
    QFETCH(bool, portNamed);
    ProgramFolder folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    ChannelTap reports(ChannelProtocol::ReportChannel);
    QVERIFY(reports.isListening());
    const QString port = folder.path(u"no-such-port"_s);

    DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start({u"VELLUMOR_MODEMS="_s + (portNamed ? port : QString())}));
    // The simulated line is offered at once, whether or not modems are being looked for.
    QVERIFY(!dunlivo.waitStarted(Deadline, &reports).isEmpty());
    const qint64 pid = dunlivo.process().processId();

    if (portNamed) {
        // The modems come in the background: their module, with Qt SerialPort, and the port looked at.
        QTRY_VERIFY_WITH_TIMEOUT(folder.journalText().contains(u"Modem no-such-port->"_s), Deadline);
        const QByteArray mapped = mappedFiles(pid);
        QVERIFY(mapped.contains("/libmodems.so"));
        QVERIFY(mapped.contains("libQt6SerialPort"));
    } else {
        const QByteArray mapped = mappedFiles(pid);
        QVERIFY(!mapped.isEmpty());
        QVERIFY(!mapped.contains("/libmodems.so"));
        QVERIFY(!mapped.contains("libQt6SerialPort"));
        QVERIFY(!mapped.contains("libudev"));
    }
    QVERIFY(dunlivo.stop(Deadline));
}

QTEST_GUILESS_MAIN(tst_StartLibraries)
#include "tst_StartLibraries.moc"
