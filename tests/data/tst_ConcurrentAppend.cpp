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
// An index cap no test here reaches.
constexpr int NoCap = 100000;

// One call stored as the line service stores it at the end of a call: the record, then the index.
bool addCall(const QString& name, int cap) {
    svc::CallInfo call;
    call.CallerName = name;
    call.CallerNumber = QStringLiteral("5551234");
    call.CallDate = QStringLiteral("12/16/2026");
    call.CallTime = QStringLiteral("9:05:07 PM");
    return svc::mdlCalls::AddCallRecord(svc::toCallRecord(call, QStringLiteral("2"), 0), DayKey, false, cap) >
           0;
}

// The child's part: append records one call at a time, as the line service does at each end of call.
int appendCalls(const QString& tag) {
    for (int i = 0; i < PerProcess; ++i) {
        if (!addCall(tag + QString::number(i), 400))
            return 1;
    }
    return 0;
}

// The child's part in the rewrite test: append until the file `stop` exists (at most a few thousand).
int appendUntil(const QString& stop, const QString& tag) {
    for (int i = 0; i < 5000 && !QFile::exists(stop); ++i) {
        if (!addCall(tag + QString::number(i), NoCap))
            return 1;
    }
    return 0;
}

bool endedWell(QProcess& child) {
    return child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

// The record file of the one day folder the tests write.
QByteArray dayRecords(const QTemporaryDir& home) {
    QFile data(home.filePath(QStringLiteral("Data/Log/2026/12/16/Data")));
    return data.open(QIODevice::ReadOnly) ? data.readAll() : QByteArray();
}

std::unique_ptr<QProcess> startChild(const QString& home, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUMOR_HOME"), home);
    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->start(QCoreApplication::applicationFilePath(), arguments);
    return child;
}

} // namespace

class ConcurrentAppendTest : public QObject {
    Q_OBJECT

private slots:
    void twoProcessesAppendAtOnce();
    void indexRewrittenWhileAnotherProcessAppends();
};

void ConcurrentAppendTest::twoProcessesAppendAtOnce() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Data/Log/2026/12/16")));

    std::unique_ptr<QProcess> children[2];
    const QString tags[2] = {QStringLiteral("A"), QStringLiteral("B")};
    for (int c = 0; c < 2; ++c)
        children[c] = startChild(home.path(), {QStringLiteral("--append"), tags[c]});
    for (auto& child : children)
        QVERIFY(endedWell(*child));

    const QByteArray bytes = dayRecords(home);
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

void ConcurrentAppendTest::indexRewrittenWhileAnotherProcessAppends() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Data/Log/2026/12/16")));
    // Calls already listed: the entries this process deletes and the records it marks read.
    constexpr int Listed = 60;
    for (int i = 0; i < Listed; ++i)
        QVERIFY(addCall(QStringLiteral("old") + QString::number(i), NoCap));

    // The other process appends all along, as the line service does while a user works the list.
    const QString stop = home.filePath(QStringLiteral("stop"));
    const std::unique_ptr<QProcess> child =
        startChild(home.path(), {QStringLiteral("--append-until"), stop, QStringLiteral("new")});
    QVERIFY(QTest::qWaitFor([] { return svc::mdlCalls::ReadLastLines().size() > Listed; }, 60000));
    // The oldest entry, marked read and then deleted; the lines may move between the two steps, so
    // the marked and the deleted entry need not be the same.
    constexpr int Deleted = 40;
    QSet<QString> marked;
    for (int i = 0; i < Deleted; ++i) {
        const int last = int(svc::mdlCalls::ReadLastLines().size());
        svc::CallInfo call;
        svc::mdlCalls::GetLastCall(last, call, true);
        QVERIFY2(!call.CallerName.isEmpty(), qPrintable(QString::number(last)));
        marked.insert(call.CallerName);
        svc::mdlCalls::DeleteFromLast(last);
    }
    QFile stopFile(stop);
    QVERIFY(stopFile.open(QIODevice::WriteOnly));
    stopFile.close();
    QVERIFY(endedWell(*child));

    // Every record whole and once; read marks only where this process set them.
    const QByteArray bytes = dayRecords(home);
    QCOMPARE(bytes.size() % common::CallRecord::RecordSize, 0);
    const int stored = int(bytes.size() / common::CallRecord::RecordSize);
    QVERIFY2(stored > Listed, qPrintable(QString::number(stored)));
    QSet<QString> names;
    for (int n = 0; n < stored; ++n) {
        const common::CallRecord r = common::CallRecord::decode(
            QByteArrayView(bytes).sliced(n * common::CallRecord::RecordSize, common::CallRecord::RecordSize));
        QVERIFY2(r.isValid(), qPrintable(QString::number(n)));
        names.insert(r.CallerName);
        QCOMPARE(r.ReadMark, marked.contains(r.CallerName) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    QCOMPARE(names.size(), stored);

    // Every append is listed and every delete took one line: none lost to a rewrite, none doubled.
    const QStringList lines = svc::mdlCalls::ReadLastLines();
    QCOMPARE(lines.size(), stored - Deleted);
    QSet<int> numbers;
    for (const QString& line : lines) {
        const std::optional<common::LastEntry> entry = common::LastEntry::parse(line);
        QVERIFY2(entry && entry->folderKey == DayKey && entry->record >= 1 && entry->record <= stored,
                 qPrintable(line));
        numbers.insert(entry->record);
    }
    QCOMPARE(numbers.size(), lines.size());
    // No temporary file of a rewrite is left behind (reading a call looks its caller up in the
    // contact book, which makes a missing book).
    QStringList files = QDir(home.filePath(QStringLiteral("Data"))).entryList(QDir::Files);
    files.removeOne(QStringLiteral("Contactes"));
    QCOMPARE(files, QStringList{QStringLiteral("Last")});
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--append") == 0)
        return appendCalls(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--append-until") == 0)
        return appendUntil(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    ConcurrentAppendTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ConcurrentAppend.moc"
