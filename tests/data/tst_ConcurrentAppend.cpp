#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "Calls.h"
#include "LastEntry.h"

namespace {

const QString DayKey = QStringLiteral("\\Data\\Log\\2026\\12\\16\\");
constexpr int PerProcess = 200;

// The child's part: append records one call at a time, as the line service does at each end of call.
int appendCalls(const QString& tag) {
    for (int i = 0; i < PerProcess; ++i) {
        svc::CallInfo call;
        call.CallerName = tag + QString::number(i);
        call.CallerNumber = QStringLiteral("5551234");
        call.CallDate = QStringLiteral("12/16/2026");
        call.CallTime = QStringLiteral("9:05:07 PM");
        if (svc::mdlCalls::AddCallRecord(svc::toCallRecord(call, QStringLiteral("2"), 0), DayKey, false,
                                         400) < 1)
            return 1;
    }
    return 0;
}

} // namespace

class ConcurrentAppendTest : public QObject {
    Q_OBJECT

private slots:
    void twoProcessesAppendAtOnce();
};

void ConcurrentAppendTest::twoProcessesAppendAtOnce() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Data/Log/2026/12/16")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUMOR_HOME"), home.path());
    std::unique_ptr<QProcess> children[2];
    const QString tags[2] = {QStringLiteral("A"), QStringLiteral("B")};
    for (int c = 0; c < 2; ++c) {
        children[c] = std::make_unique<QProcess>();
        children[c]->setProcessEnvironment(env);
        children[c]->setProcessChannelMode(QProcess::ForwardedChannels);
        children[c]->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--append"), tags[c]});
    }
    for (auto& child : children) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }

    QFile data(home.filePath(QStringLiteral("Data/Log/2026/12/16/Data")));
    QVERIFY(data.open(QIODevice::ReadOnly));
    const QByteArray bytes = data.readAll();
    QCOMPARE(bytes.size(), 2 * PerProcess * common::CallRecord::RecordSize);
    QSet<QString> names;
    for (int n = 0; n < 2 * PerProcess; ++n) {
        const common::CallRecord r = common::CallRecord::decode(
            QByteArrayView(bytes).sliced(n * common::CallRecord::RecordSize, common::CallRecord::RecordSize));
        QVERIFY2(r.isValid() && r.CallerNumber == u"5551234" && r.CallType == u"2",
                 qPrintable(QString::number(n)));
        names.insert(r.CallerName);
    }
    QCOMPARE(names.size(), 2 * PerProcess); // every call once, none torn or doubled

    QFile last(home.filePath(QStringLiteral("Data/Last")));
    QVERIFY(last.open(QIODevice::ReadOnly));
    const QStringList lines = common::splitIndexLines(last.readAll());
    QCOMPARE(lines.size(), 2 * PerProcess);
    QSet<int> numbers;
    for (const QString& line : lines) {
        const std::optional<common::LastEntry> entry = common::LastEntry::parse(line);
        QVERIFY2(entry && entry->folderKey == DayKey, qPrintable(line));
        numbers.insert(entry->record);
    }
    QCOMPARE(numbers.size(), 2 * PerProcess);
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 2 * PerProcess);
    // No temporary file of a rewrite is left behind.
    QCOMPARE(QDir(home.filePath(QStringLiteral("Data"))).entryList(QDir::Files),
             QStringList{QStringLiteral("Last")});
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--append") == 0)
        return appendCalls(QString::fromLocal8Bit(argv[2]));
    ConcurrentAppendTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ConcurrentAppend.moc"
