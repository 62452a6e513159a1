/*
 * Builds the state the tests run against on disk first, as settings, a greeting and a day folder
 * of call records, and then drives the line by sending text commands and waiting for events. Setup
 * has to come before start(), and callIn() needs a started line. storeCalls() keeps the calls and
 * their day in m_stored and m_day, which the path and record readers use afterwards. Setup helpers
 * return false on failure, while the step methods fail the running test and return.
 */
#include "RemoteLine.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTime>

#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "LastEntry.h"
#include "RegionalFormat.h"
#include "WaveFileName.h"
#include "StoredCalls.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

const QString PhoneAccess = u"RemoteAccess\\TabPhoneAccess"_s;
const QString Messages = u"Access\\Phone\\Messages"_s;
const QString Digits = u"Access\\Phone\\Digits"_s;
const QString AnsweringMachine = u"Answer\\TabAnsweringMachine"_s;

// The result depends only on the call, n and day, so messagePath() can build the same record again
// and get the file name storeCalls() used. For n = 2 the number is "5550102" and the time
// 11:58:00.
common::CallRecord storedRecord(const RemoteLine::StoredCall& call, int n, QDate day) {
    common::CallRecord record;
    record.EmergencyMark = u"0"_s;
    record.CallType = call.type;
    record.CallerName = call.name;
    record.CallerNumber = u"555010"_s + QString::number(n);
    record.CallDate = common::shortDate(day);
    // Newest first, a minute apart, so every message has a file name of its own.
    record.CallTime = common::longTime(QTime(12, 0).addSecs(-60 * n));
    record.Length = u"0:00:01"_s;
    record.LineNumber = u"0"_s;
    record.ReadMark = u"0"_s;
    record.Response = u"Default"_s;
    return record;
}

} // namespace

// The && chain stops at the first failed write and leaves the earlier settings in place. The
// greeting name "g" and the file Greets/g.wav belong together, and callIn() expects that path to
// be played. The access code alone goes through setProtected().
bool RemoteLine::configureAccess(const QString& accessCode) {
    return set(AnsweringMachine, u"chkRunAnsIfNotAnswered"_s, u"1"_s) &&
           set(AnsweringMachine, u"txtNumOfRing"_s, u"1"_s) &&
           set(AnsweringMachine, u"CmbGreetsMessages"_s, u"g"_s) &&
           set(AnsweringMachine, u"cmdRecordMessage"_s, u"1"_s) &&
           writeTone(folder.path(u"Greets/g.wav"_s), 8) &&
           set(PhoneAccess, u"chkAllowRemoteAccess"_s, u"1"_s) &&
           set(PhoneAccess, u"cmbConfirmDigit"_s, u"#"_s) &&
           folder.setProtected(PhoneAccess, u"txtDigitsToEnter"_s, accessCode);
}

bool RemoteLine::configure(const QString& accessCode) {
    return configureAccess(accessCode) &&
           set(Messages, u"txtRCTTSWllcome"_s,
               u"Calls <NUM_CALLS>, messages <NUM_MSG>, new <NUM_NEW_CALLS>, new messages <NUM_NEW_MSG>."_s) &&
           set(Messages, u"txtRCTTSBefore"_s, u"Call from <CALLER_NAME>."_s) &&
           set(Messages, u"txtRCTTSAfter"_s, u"After <CALLER_NAME>."_s) &&
           set(Digits, u"cmbFirstMessageDigit"_s, u"1"_s) && set(Digits, u"cmbNextMessageDigit"_s, u"6"_s) &&
           set(Digits, u"cmbPrevMessageDigit"_s, u"4"_s) && set(Digits, u"cmbPlayMessageDigit"_s, u"5"_s) &&
           set(Digits, u"cmbDelRCDigit"_s, u"7"_s) && set(Digits, u"cmbCloseRCDigit"_s, u"9"_s);
}

bool RemoteLine::storeCalls(const QList<StoredCall>& calls) {
    m_day = QDate::currentDate();
    if (!QDir().mkpath(folder.dayFolder(m_day)))
        return false;
    // WriteOnly truncates, so a second call replaces the day's records instead of adding to them.
    QFile data(folder.dayFolder(m_day) + u"/Data"_s);
    if (!data.open(QIODevice::WriteOnly))
        return false;
    QStringList index;
    for (int n = 1; n <= calls.size(); ++n) {
        const StoredCall& call = calls.at(n - 1);
        const common::CallRecord record = storedRecord(call, n, m_day);
        if (data.write(record.encode()) != common::CallRecord::RecordSize)
            return false;
        // A call of type "2" with 0 seconds keeps its record but gets no wave file, which gives
        // the missing-file case.
        if (call.messageSeconds > 0 &&
            !writeTone(folder.dayFolder(m_day) + u'/' + common::WaveFileName(record), call.messageSeconds))
            return false;
        // The entry pairs the record's number, counted from 1, with its day folder.
        index << common::LastEntry{n, common::dayFolderKey(m_day)}.format();
    }
    m_stored = calls;
    QFile last(folder.path(u"Data/Last"_s));
    // Only a negative result is an error, so writing zero bytes still passes.
    return last.open(QIODevice::WriteOnly) && last.write(common::joinIndexLines(index)) >= 0;
}

// Works from the stored list and not from the data file, so n keeps its meaning even if the
// records change later. n must lie between 1 and the number of stored calls.
QString RemoteLine::messagePath(int n) const {
    const common::CallRecord record = storedRecord(m_stored.at(n - 1), n, m_day);
    return QDir::cleanPath(folder.dayFolder(m_day) + u'/' + common::WaveFileName(record));
}

// Reads the records again on each call, so n is the position in the file as it is now.
QString RemoteLine::recordField(int n, int field) const {
    const QList<common::CallRecord> records = readRecords(common::dayFolderKey(m_day)).records;
    if (n < 1 || n > records.size())
        return u"(no record)"_s;
    return records.at(n - 1).field(common::CallRecord::Field(field));
}

QString RemoteLine::readMark(int n) const {
    return recordField(n, common::CallRecord::ReadMarkField);
}

int RemoteLine::recordCount() const {
    return int(readRecords(common::dayFolderKey(m_day)).records.size());
}

QStringList RemoteLine::indexLines() const {
    return recentCallLines();
}

void RemoteLine::prepare(const QList<StoredCall>& calls, const QString& accessCode) {
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    QVERIFY(configure(accessCode));
    QVERIFY(storeCalls(calls));
}

// A failed QVERIFY returns only from the function it is in, so the test's state is checked before
// each step.
void RemoteLine::startAndCallIn() {
    if (QTest::currentTestFailed())
        return;
    start();
    if (!QTest::currentTestFailed())
        callIn();
}

void RemoteLine::start() {
    // The base name is spelled out because this start() hides the one that takes a deadline.
    QVERIFY2(LineRoad::start(Deadline), qPrintable(failure()));
}

void RemoteLine::callIn() {
    QVERIFY(caller.send(u"RING"_s));
    QVERIFY2(!caller.waitFor(u"ANSWERED"_s, Deadline).isEmpty(), qPrintable(heard()));
    QVERIFY2(!caller.waitFor(u"MONITOR ON"_s, Deadline).isEmpty(), qPrintable(heard()));
    // The path is cleaned so that it compares equal to the form the line reports.
    QCOMPARE(caller.waitFor(u"PLAY"_s, Deadline),
             u"PLAY "_s + QDir::cleanPath(folder.path(u"Greets/g.wav"_s)));
}

void RemoteLine::key(const QString& digits) {
    for (const QChar digit : digits)
        QVERIFY(caller.send(u"DIGIT "_s + digit));
}

QString RemoteLine::nextSay() {
    const QString say = caller.waitFor(u"SAY"_s, Deadline);
    // Drops the four characters "SAY ", so "SAY Call from Carol." gives "Call from Carol."
    return say.isEmpty() ? QString() : say.mid(4);
}

QString RemoteLine::nextOutput() {
    return caller.waitForAny({u"SAY"_s, u"PLAY"_s, u"DROPPED"_s}, Deadline);
}

// Pass a single character: key() would send "12" as two commands, while the wait here looks for
// one report carrying the whole string.
void RemoteLine::menuKey(const QString& digit) {
    key(digit);
    QVERIFY2(!reports.waitFor(u"Tapi_MonitorDigit"_s, {u"0"_s, digit}, Deadline).isEmpty(),
             qPrintable(reports.texts().join(u" | "_s)));
    QVERIFY2(
        !reports.waitFor(u"Tapi_MonitorDigit"_s, {u"0"_s, ChannelProtocol::DoRefresh.toString()}, Deadline)
             .isEmpty(),
        qPrintable(reports.texts().join(u" | "_s)));
}
