// The line service against a hostile peer and a hostile caller: what it is handed may be too much, too
// big or no file at all, and it must still answer and end its calls.
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <QtEndian>

#include "CallRecord.h"
#include "CallsGridModel.h"
#include "ChannelProtocol.h"
#include "CodePage.h"
#include "FolderKey.h"
#include "LineRoad.h"
#include "RegionalFormat.h"
#include "SmallDisk.h"
#include "StoredCalls.h"
#include "WaveFileName.h"
#include "WebClient.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 20000;

// A blocking connection to a Unix socket; -1 when refused.
int connectTo(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every line of the journal that holds `text`.
QStringList journalLines(const ProgramFolder& folder, const QString& text) {
    return folder.journalText().split(u"\r\n"_s).filter(text);
}

} // namespace

class tst_e2e_hostile final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void channelOutlivesRunningOutOfDescriptors();
    void oversizedFrameClosesOnlyItsConnection();
    void audioFromAFifoIsRefused();
    void longCallerTextsAreCut();
    void directionControlsLeaveCallerTexts();
    void unseenCharactersLeaveCallerTexts_data();
    void unseenCharactersLeaveCallerTexts();
    void callOnAFullDiskIsListed();

private:
    // The line service up with its line open, the caller connected.
    bool startLine() { return m_road->start(Deadline); }
    // "HELLO" on 108 is answered with "LineStatus" on 107.
    bool answersHello() { return !m_road->dunlivo.waitStarted(Deadline, &m_road->reports).isEmpty(); }

    std::unique_ptr<LineRoad> m_road;
};

void tst_e2e_hostile::init() {
    m_road = std::make_unique<LineRoad>();
    QVERIFY2(m_road->folder.isValid(), qPrintable(m_road->folder.errorString()));
}

void tst_e2e_hostile::cleanup() {
    m_road.reset();
}

void tst_e2e_hostile::channelOutlivesRunningOutOfDescriptors() {
    QVERIFY(startLine());
    // The service makes its line voice, on a thread of its own, once the speech engine has started in
    // the background; a thread started with no descriptor left ends the process. It is let finish
    // that first, however long the engine takes.
    QVERIFY2(
        QTest::qWaitFor([&] { return m_road->dunlivo.threadNames().contains(u"SpVoice audio"_s); }, Deadline),
        qPrintable(m_road->dunlivo.threadNames().join(u", "_s)));
    constexpr int Limit = 128;
    const int open = m_road->dunlivo.openFiles();
    QVERIFY2(open > 0 && open < Limit - 16, qPrintable(QString::number(open)));
    QVERIFY(m_road->dunlivo.limitOpenFiles(Limit));

    // More callers than the service has descriptors: the rest wait in the socket's backlog.
    const QString socket = m_road->folder.path(u".channels/108.Dunlivo"_s);
    std::vector<int> held;
    for (int i = 0; i < 2 * Limit; ++i) {
        const int fd = connectTo(socket);
        QVERIFY2(fd >= 0, qPrintable(QString::number(i)));
        held.push_back(fd);
    }
    QVERIFY2(QTest::qWaitFor([&] { return m_road->dunlivo.openFiles() >= Limit; }, Deadline),
             qPrintable(QString::number(m_road->dunlivo.openFiles())));
    for (int fd : held)
        ::close(fd);

    QVERIFY(answersHello());
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(socket).constData(), &st) == 0 && S_ISSOCK(st.st_mode));
    // Journalled once for the whole burst.
    const QString failure = u"Channel 108->No connection could be accepted"_s;
    QTRY_VERIFY_WITH_TIMEOUT(!journalLines(m_road->folder, failure).isEmpty(), Deadline);
    const QStringList lines = journalLines(m_road->folder, failure);
    // The error number says why: EMFILE.
    QVERIFY2(lines.size() == 1 && lines.first().endsWith(u"(%1)"_s.arg(EMFILE)),
             qPrintable(lines.join(u'\n')));
}

void tst_e2e_hostile::oversizedFrameClosesOnlyItsConnection() {
    QVERIFY(startLine());
    // A second sender stays connected throughout: only the offender's connection goes.
    QLocalSocket bystander;
    bystander.connectToServer(m_road->folder.path(u".channels/108.Dunlivo"_s));
    QVERIFY(bystander.waitForConnected(Deadline));

    QLocalSocket offender;
    offender.connectToServer(m_road->folder.path(u".channels/108.Dunlivo"_s));
    QVERIFY(offender.waitForConnected(Deadline));
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(2u * 1024u * 1024u, frame.data());
    frame += QByteArray(64 * 1024, 'x');
    offender.write(frame);
    QVERIFY(QTest::qWaitFor([&] { return offender.state() == QLocalSocket::UnconnectedState; }, Deadline));

    QVERIFY(answersHello());
    QCOMPARE(bystander.state(), QLocalSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(
        journalLines(m_road->folder, u"Channel 108->A frame longer than 1048576 bytes"_s).size(), 1,
        Deadline);
}

void tst_e2e_hostile::audioFromAFifoIsRefused() {
    QVERIFY(startLine());
    const QString fifo = m_road->folder.path(u"caller.fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    m_road->caller.send(u"OFFER"_s);
    m_road->caller.send(u"RING"_s);
    m_road->caller.send(u"AUDIO "_s + fifo);
    const QString refused = m_road->caller.waitFor(u"ERROR"_s, Deadline);
    QVERIFY2(refused.contains(u"not a regular file"_s), qPrintable(m_road->caller.events().join(u'|')));

    // The service still answers, and the hang-up still ends the call.
    QVERIFY(answersHello());
    m_road->caller.send(u"HANGUP"_s);
    QVERIFY(!m_road->callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    QVERIFY(!m_road->caller.waitFor(u"IDLE"_s, Deadline).isEmpty());
}

void tst_e2e_hostile::longCallerTextsAreCut() {
    QVERIFY(startLine());
    // A megabyte of name in two-byte characters, so that a cut in the middle of one would show.
    const QString name = u"Zo\u00eb "_s.repeated(256 * 1024);
    const QString number = u"5551234"_s.repeated(64);
    m_road->caller.send(u"OFFER"_s);
    m_road->caller.send(u"RING"_s);
    m_road->caller.send(u"CID "_s + number + u'\t' + name);

    const QStringList report = m_road->callerIds.waitForFields(u"Tapi_CID"_s, Deadline);
    QVERIFY2(report.size() > 3, qPrintable(report.join(u'|').left(200)));
    const QString reportedName = report.at(2);
    const QString reportedNumber = report.at(3);
    for (const QString& text : {reportedName, reportedNumber}) {
        const qsizetype bytes = common::toAnsi(text).size();
        QVERIFY2(bytes > 120 && bytes <= 128, qPrintable(QString::number(bytes)));
    }
    QVERIFY(name.startsWith(reportedName));
    QVERIFY(number.startsWith(reportedNumber));

    m_road->caller.send(u"HANGUP"_s);
    QVERIFY(!m_road->callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    // The journal holds the cut texts only.
    const QStringList journalled = journalLines(m_road->folder, u"Tapi_CallerID:"_s);
    QCOMPARE(journalled.size(), 1);
    QVERIFY2(journalled.first().contains(reportedName + u':' + reportedNumber + u",Contact("_s),
             qPrintable(journalled.first().left(400)));
    QVERIFY(common::toAnsi(journalled.first()).size() < 400);
    // So does the record (its field is narrower still), in the day folder the call was filed under.
    const QList<common::CallRecord> records =
        readRecords(common::dayFolderKey(m_road->folder.callDays().value(0))).records;
    QCOMPARE(records.size(), 1);
    const common::CallRecord& record = records.first();
    QVERIFY(!record.CallerName.isEmpty() && name.startsWith(record.CallerName));
    QVERIFY(number.startsWith(record.CallerNumber));
}

void tst_e2e_hostile::directionControlsLeaveCallerTexts() {
    QVERIFY(startLine());
    // "Your Bank" with its own number shown reversed after it, and a number that would run right to
    // left.
    m_road->caller.send(u"OFFER"_s);
    m_road->caller.send(u"RING"_s);
    m_road->caller.send(u"CID \u200f5551234\t\u2066Your Bank\u2069 - \u202e4321555"_s);
    const QStringList report = m_road->callerIds.waitForFields(u"Tapi_CID"_s, Deadline);
    QVERIFY2(report.size() > 3, qPrintable(report.join(u'|')));
    QCOMPARE(report.at(2), u"Your Bank - 4321555"_s);
    QCOMPARE(report.at(3), u"5551234"_s);
    m_road->caller.send(u"HANGUP"_s);
    QVERIFY(!m_road->callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());

    const QString day = common::dayFolderKey(m_road->folder.callDays().value(0));
    const QList<common::CallRecord> records = readRecords(day).records;
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallerName, u"Your Bank - 4321555"_s);
    QCOMPARE(records.first().CallerNumber, u"5551234"_s);
    // The calls grid sets name and number apart, each in a direction of its own, where it differs
    // from the program's: left to right, with the overrides gone, these need none (the grid's own
    // tests take the other cases).
    gui::CallsGridModel grid(gui::CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(day));
    QCOMPARE(grid.index(0, gui::CallsGridModel::CallerColumn).data().toString(),
             u"Your Bank - 4321555 - 5551234"_s);
}

void tst_e2e_hostile::unseenCharactersLeaveCallerTexts_data() {
    QTest::addColumn<QString>("callerId"); // number TAB name, as the line hands them over
    QTest::addColumn<QString>("reported"); // the name the caller ID report and its journal line give
    QTest::addColumn<QString>("kept");     // the name the record keeps
    QTest::newRow("zero-width and other format characters")
        << u"\u200b555\ufeff1234\t\u200dAnn\u2060 Smi\u00adth"_s << u"Ann Smith"_s << u"Ann Smith"_s;
    QTest::newRow("line and paragraph separators")
        << u"5551234\tAnn\u2028Smith"_s << u"Ann Smith"_s << u"Ann Smith"_s;
    QTest::newRow("a name of a zero-width space only") << u"5551234\t\u200b"_s << QString() << QString();
    // Its recording would be a hidden file, which a folder's listing passes over.
    QTest::newRow("a name beginning with a dot") << u"5551234\t.hidden"_s << u".hidden"_s << u"-hidden"_s;
}

// What the caller ID holds beyond what can be seen reaches neither the report, the record, the journal,
// the web page nor the recording's name.
void tst_e2e_hostile::unseenCharactersLeaveCallerTexts() {
    QFETCH(QString, callerId);
    QFETCH(QString, reported);
    QFETCH(QString, kept);
    const QString number = u"5551234"_s;
    ProgramFolder& folder = m_road->folder;
    QVERIFY(folder.prepareMessageTaking());
    const quint16 port = webtest::freePort();
    QVERIFY(folder.setting(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s));
    QVERIFY(folder.setting(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s, QString::number(port)));
    QVERIFY(startLine());
    m_road->caller.send(u"OFFER"_s);
    m_road->caller.send(u"RING"_s);
    m_road->caller.send(u"CID "_s + callerId);
    m_road->caller.send(u"RING"_s);
    const QStringList report = m_road->callerIds.waitForFields(u"Tapi_CID"_s, Deadline);
    QVERIFY2(report.size() > 3, qPrintable(report.join(u'|')));
    const QString recordingEvent = m_road->caller.waitFor(u"RECORD"_s, Deadline);
    QVERIFY2(!recordingEvent.isEmpty(), qPrintable(m_road->heard()));
    m_road->caller.send(u"AUDIO "_s + folder.path(u"message.wav"_s));
    const QString recording = recordingEvent.section(u' ', 1);
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(recording).size() > 2 * 16000; }, Deadline));
    m_road->caller.send(u"HANGUP"_s);
    QVERIFY(!m_road->callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());

    const QString day = common::dayFolderKey(folder.callDays().value(0));
    const QList<common::CallRecord> records = readRecords(day).records;
    QCOMPARE(records.size(), 1);
    const common::CallRecord& call = records.first();
    QCOMPARE(report.at(2), reported);
    QCOMPARE(report.at(3), number);
    QCOMPARE(call.CallerName, kept);
    QCOMPARE(call.CallerNumber, number);
    QCOMPARE(call.CallType, u"2"_s);
    // The recording is a file a listing shows, named as the record names it.
    QCOMPARE(QFileInfo(recording).fileName(), common::WaveFileName(call));
    QVERIFY(!QFileInfo(recording).fileName().startsWith(u'.'));
    QVERIFY(QDir(QFileInfo(recording).path())
                .entryList({u"*.wav"_s}, QDir::Files)
                .contains(QFileInfo(recording).fileName()));

    const webtest::Response page = webtest::get(port, "/calls");
    QCOMPARE(page.status, 200);
    if (!kept.isEmpty())
        QVERIFY(page.body.contains(QByteArray(">" + kept.toUtf8() + "<")));
    const QStringList journalled = journalLines(folder, u"Tapi_CallerID:"_s);
    QCOMPARE(journalled.size(), 1);
    QVERIFY2(journalled.first().contains(u"):"_s + reported + u':' + number + u",Contact("_s),
             qPrintable(journalled.first()));
    const QString journal = folder.journalText();
    for (const QChar unseen : u"\u200b\u200d\u2060\u00ad\ufeff\u2028\u2029"_s) {
        const QString character(unseen);
        QVERIFY2(!journal.contains(character), qPrintable(QString::number(unseen.unicode(), 16)));
        QVERIFY(!QString::fromUtf8(page.body).contains(character));
        QVERIFY(!recording.contains(character));
    }
}

void tst_e2e_hostile::callOnAFullDiskIsListed() {
    ProgramFolder& folder = m_road->folder;
    QVERIFY(folder.prepareMessageTaking());
    // The calls store on a disk of its own, which the day's first call left full.
    SmallDisk disk(folder.path(u"Data"_s), 1 << 20);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    const QDate today = QDate::currentDate();
    const QString day = common::dayFolderKey(today);
    QVERIFY(QDir().mkpath(folder.dayFolder(today)));
    QVERIFY(writeFirstCallOfTheDay(today, u"First"_s, u"5550001"_s));
    QFile last(folder.path(u"Data/Last"_s));
    QVERIFY(last.open(QIODevice::WriteOnly) && last.write((u"1:"_s + day + u"\r\n"_s).toUtf8()) > 0);
    last.close();
    QVERIFY(disk.fillLeaving(0));

    QVERIFY(startLine());
    m_road->caller.send(u"OFFER"_s);
    m_road->caller.send(u"RING"_s);
    m_road->caller.send(u"CID 5551234\tAnn"_s);
    m_road->caller.send(u"RING"_s);
    QVERIFY(!m_road->caller.waitFor(u"ANSWERED"_s, Deadline).isEmpty());
    // The message cannot be taken: nothing can be written into its file.
    m_road->caller.send(u"AUDIO "_s + folder.path(u"message.wav"_s));
    QVERIFY(!m_road->callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());

    // Stored, listed first like any other, and no empty recording left behind.
    QTRY_COMPARE_WITH_TIMEOUT(readRecords(day).records.size(), 2, Deadline);
    const common::CallRecord call = readRecords(day).records.at(1);
    QCOMPARE(call.CallerName, u"Ann"_s);
    QCOMPARE(call.CallType, u"0"_s);
    QCOMPARE(recentCallLines(), QStringList({u"2:"_s + day, u"1:"_s + day}));
    QCOMPARE(QDir(folder.dayFolder(today)).entryList({u"*.wav"_s}, QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(tst_e2e_hostile)
#include "tst_e2e_hostile.moc"
