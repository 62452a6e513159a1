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

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <QtEndian>

#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "CodePage.h"
#include "DunlivoProcess.h"
#include "LineCaller.h"
#include "ProgramFolder.h"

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

private:
    // The line service up with its line open, the caller connected.
    bool startLine();
    // "HELLO" on 108 is answered with "LineStatus" on 107.
    bool answersHello();

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ChannelTap> m_reports;   // 107
    std::unique_ptr<ChannelTap> m_callerIds; // 109
    std::unique_ptr<ChannelTap> m_callEnds;  // 110
    std::unique_ptr<LineCaller> m_caller;
    std::unique_ptr<DunlivoProcess> m_dunlivo;
};

void tst_e2e_hostile::init() {
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_reports = std::make_unique<ChannelTap>(ChannelProtocol::ReportChannel);
    m_callerIds = std::make_unique<ChannelTap>(ChannelProtocol::CallerIdChannel);
    m_callEnds = std::make_unique<ChannelTap>(ChannelProtocol::CallEndChannel);
    QVERIFY(m_reports->isListening() && m_callerIds->isListening() && m_callEnds->isListening());
    m_caller = std::make_unique<LineCaller>();
    m_dunlivo = std::make_unique<DunlivoProcess>();
}

void tst_e2e_hostile::cleanup() {
    if (m_dunlivo)
        m_dunlivo->stop(Deadline);
    m_dunlivo.reset();
    m_caller.reset();
    m_callEnds.reset();
    m_callerIds.reset();
    m_reports.reset();
    m_folder.reset();
}

bool tst_e2e_hostile::startLine() {
    if (!m_dunlivo->start() || m_dunlivo->waitStarted(Deadline, m_reports.get()).isEmpty())
        return false;
    return m_caller->waitConnected(Deadline) && !m_caller->waitFor(u"OPENED"_s, Deadline).isEmpty();
}

bool tst_e2e_hostile::answersHello() {
    return !m_dunlivo->waitStarted(Deadline, m_reports.get()).isEmpty();
}

void tst_e2e_hostile::channelOutlivesRunningOutOfDescriptors() {
    QVERIFY(startLine());
    constexpr int Limit = 128;
    const int open = m_dunlivo->openFiles();
    QVERIFY2(open > 0 && open < Limit - 16, qPrintable(QString::number(open)));
    QVERIFY(m_dunlivo->limitOpenFiles(Limit));

    // More callers than the service has descriptors: the rest wait in the socket's backlog.
    const QString socket = m_folder->path(u".channels/108.Dunlivo"_s);
    std::vector<int> held;
    for (int i = 0; i < 2 * Limit; ++i) {
        const int fd = connectTo(socket);
        QVERIFY2(fd >= 0, qPrintable(QString::number(i)));
        held.push_back(fd);
    }
    QVERIFY2(QTest::qWaitFor([&] { return m_dunlivo->openFiles() >= Limit; }, Deadline),
             qPrintable(QString::number(m_dunlivo->openFiles())));
    for (int fd : held)
        ::close(fd);

    QVERIFY(answersHello());
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(socket).constData(), &st) == 0 && S_ISSOCK(st.st_mode));
    // Journalled once for the whole burst.
    const QString failure = u"Channel 108->No connection could be accepted"_s;
    QTRY_VERIFY_WITH_TIMEOUT(!journalLines(*m_folder, failure).isEmpty(), Deadline);
    const QStringList lines = journalLines(*m_folder, failure);
    // The error number says why: EMFILE.
    QVERIFY2(lines.size() == 1 && lines.first().endsWith(u"(%1)"_s.arg(EMFILE)),
             qPrintable(lines.join(u'\n')));
}

void tst_e2e_hostile::oversizedFrameClosesOnlyItsConnection() {
    QVERIFY(startLine());
    // A second sender stays connected throughout: only the offender's connection goes.
    QLocalSocket bystander;
    bystander.connectToServer(m_folder->path(u".channels/108.Dunlivo"_s));
    QVERIFY(bystander.waitForConnected(Deadline));

    QLocalSocket offender;
    offender.connectToServer(m_folder->path(u".channels/108.Dunlivo"_s));
    QVERIFY(offender.waitForConnected(Deadline));
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(2u * 1024u * 1024u, frame.data());
    frame += QByteArray(64 * 1024, 'x');
    offender.write(frame);
    QVERIFY(QTest::qWaitFor([&] { return offender.state() == QLocalSocket::UnconnectedState; }, Deadline));

    QVERIFY(answersHello());
    QCOMPARE(bystander.state(), QLocalSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(
        journalLines(*m_folder, u"Channel 108->A frame longer than 1048576 bytes"_s).size(), 1, Deadline);
}

void tst_e2e_hostile::audioFromAFifoIsRefused() {
    QVERIFY(startLine());
    const QString fifo = m_folder->path(u"caller.fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    m_caller->send(u"OFFER"_s);
    m_caller->send(u"RING"_s);
    m_caller->send(u"AUDIO "_s + fifo);
    const QString refused = m_caller->waitFor(u"ERROR"_s, Deadline);
    QVERIFY2(refused.contains(u"not a regular file"_s), qPrintable(m_caller->events().join(u'|')));

    // The service still answers, and the hang-up still ends the call.
    QVERIFY(answersHello());
    m_caller->send(u"HANGUP"_s);
    QVERIFY(!m_callEnds->waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    QVERIFY(!m_caller->waitFor(u"IDLE"_s, Deadline).isEmpty());
}

void tst_e2e_hostile::longCallerTextsAreCut() {
    QVERIFY(startLine());
    // A megabyte of name in two-byte characters, so that a cut in the middle of one would show.
    const QString name = u"Zo\u00eb "_s.repeated(256 * 1024);
    const QString number = u"5551234"_s.repeated(64);
    m_caller->send(u"OFFER"_s);
    m_caller->send(u"RING"_s);
    m_caller->send(u"CID "_s + number + u'\t' + name);

    const QStringList report = m_callerIds->waitForFields(u"Tapi_CID"_s, Deadline);
    QVERIFY2(report.size() > 3, qPrintable(report.join(u'|').left(200)));
    const QString reportedName = report.at(2);
    const QString reportedNumber = report.at(3);
    for (const QString& text : {reportedName, reportedNumber}) {
        const qsizetype bytes = common::toAnsi(text).size();
        QVERIFY2(bytes > 120 && bytes <= 128, qPrintable(QString::number(bytes)));
    }
    QVERIFY(name.startsWith(reportedName));
    QVERIFY(number.startsWith(reportedNumber));

    m_caller->send(u"HANGUP"_s);
    QVERIFY(!m_callEnds->waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    // The journal holds the cut texts only.
    const QStringList journalled = journalLines(*m_folder, u"Tapi_CallerID:"_s);
    QCOMPARE(journalled.size(), 1);
    QVERIFY2(journalled.first().contains(reportedName + u':' + reportedNumber + u",Contact("_s),
             qPrintable(journalled.first().left(400)));
    QVERIFY(common::toAnsi(journalled.first()).size() < 400);
    // So does the record (its field is narrower still).
    QFile records(m_folder->dayFolder() + u"/Data"_s);
    QVERIFY(records.open(QIODevice::ReadOnly));
    const common::CallRecord record = common::CallRecord::decode(records.readAll());
    QVERIFY(!record.CallerName.isEmpty() && name.startsWith(record.CallerName));
    QVERIFY(number.startsWith(record.CallerNumber));
}

QTEST_GUILESS_MAIN(tst_e2e_hostile)
#include "tst_e2e_hostile.moc"
