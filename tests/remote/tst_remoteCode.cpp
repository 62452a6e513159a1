// The access code of remote access by telephone, end to end through the real line service on the
// simulated line: wrong codes, the wait for a right one, and the code's stored form.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "RegistryRoutines.h"
#include "RemoteLine.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Deadline = RemoteLine::Deadline;

const QString PhoneAccess = u"RemoteAccess\\TabPhoneAccess"_s;
const QString WrongCodeText = u"Error password, please try again."_s;

} // namespace

class tst_remoteCode final : public QObject {
    Q_OBJECT

private slots:
    void wrongCodes_data();
    void wrongCodes();
    void codeWaitBelongsToItsCall();
    void accessCodeIsNotJournalled();
    void codeThatDoesNotUnprotect_data();
    void codeThatDoesNotUnprotect();
};

void tst_remoteCode::wrongCodes_data() {
    QTest::addColumn<QString>("accessCode"); // the setting
    QTest::addColumn<QString>("keyed");      // each try, the confirm digit included

    QTest::newRow("a wrong code") << u"12"_s << u"13#"_s;
    QTest::newRow("the code without its confirm digit, then a wrong one") << u"12"_s << u"12*#"_s;
    QTest::newRow("an empty code setting opens nothing") << QString() << u"#"_s;
}

void tst_remoteCode::wrongCodes() {
    QFETCH(QString, accessCode);
    QFETCH(QString, keyed);

    RemoteLine line;
    line.prepare({}, accessCode);
    line.startAndCallIn();
    if (QTest::currentTestFailed())
        return;

    // Three wrong codes are each answered; the fourth hangs up at once.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        line.key(keyed);
        QCOMPARE(line.nextOutput(), u"SAY "_s + WrongCodeText);
    }
    line.key(keyed);
    QCOMPARE(line.nextOutput(), u"DROPPED"_s);
}

void tst_remoteCode::codeWaitBelongsToItsCall() {
    // A wrong code, then the caller hangs up.
    RemoteLine line;
    line.prepare({});
    // The message of a caller who keys nothing ends after 15 seconds: the marker below.
    QVERIFY(line.set(u"Answer\\TabAnsweringMachine"_s, u"chkMaxRec"_s, u"1"_s));
    QVERIFY(line.set(u"Answer\\TabAnsweringMachine"_s, u"txtRecLong"_s, u"0.25"_s));
    line.startAndCallIn();
    if (QTest::currentTestFailed())
        return;
    line.key(u"3#"_s);
    QCOMPARE(line.nextSay(), WrongCodeText);
    QVERIFY(line.caller.send(u"HANGUP"_s));
    QVERIFY2(!line.reports.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty(), qPrintable(line.reported()));

    // The next call keys nothing: the wait of the call before must not hang it up. Its message ends
    // by its maximum length, which the wait left behind would have cut short by about half.
    line.callIn();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!line.caller.waitFor(u"RECORD"_s, Deadline).isEmpty(), qPrintable(line.heard()));
    const qint64 recording = line.caller.lastMs();
    QVERIFY2(!line.caller.waitFor(u"DROPPED"_s, 30000).isEmpty(), qPrintable(line.heard()));
    QVERIFY2(line.caller.lastMs() - recording >= 14500, qPrintable(line.heard()));
    QVERIFY(!line.reports.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());

    // A wrong code followed by silence hangs up about 17 seconds later.
    line.callIn();
    if (QTest::currentTestFailed())
        return;
    line.key(u"3#"_s);
    QCOMPARE(line.nextSay(), WrongCodeText);
    const qint64 spoken = line.caller.lastMs();
    QVERIFY2(!line.caller.waitFor(u"DROPPED"_s, 30000).isEmpty(), qPrintable(line.heard()));
    const qint64 waited = line.caller.lastMs() - spoken;
    QVERIFY2(waited >= 14500 && waited < 25000, qPrintable(QString::number(waited)));
}

void tst_remoteCode::accessCodeIsNotJournalled() {
    RemoteLine line;
    line.prepare({{u"Carol"_s}}, u"2038"_s);
    line.startAndCallIn();
    if (QTest::currentTestFailed())
        return;
    // A wrong code, then the right one in two parts; then the menu's hang-up digit.
    line.key(u"2039#"_s);
    QCOMPARE(line.nextSay(), WrongCodeText);
    line.key(u"20"_s);
    line.key(u"38#"_s);
    // Digits are heard again once the welcome has been said.
    QVERIFY2(!line.caller.waitFor(u"SAY Call from"_s, Deadline).isEmpty(), qPrintable(line.heard()));
    line.menuKey(u"9"_s);
    QVERIFY2(!line.caller.waitFor(u"DROPPED"_s, Deadline).isEmpty(), qPrintable(line.heard()));
    QVERIFY(line.dunlivo.stop());

    // Every journal file of the folder: the digits before access only as their number, the menu's as
    // they are.
    QString journals;
    for (QDirIterator files(line.folder.path(u"Journal"_s), QDir::Files); files.hasNext();) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        journals += QString::fromUtf8(file.readAll());
    }
    static const QRegularExpression digit(u"Tapi_MonitorDigit\\(\\d+\\):(.)"_s);
    QStringList digits;
    for (const QRegularExpressionMatch& match : digit.globalMatch(journals))
        digits << match.captured(1);
    QCOMPARE(digits, QStringList({u"*"_s, u"*"_s, u"*"_s, u"*"_s, u"*"_s, u"*"_s, u"*"_s, u"*"_s, u"*"_s,
                                  u"*"_s, u"9"_s}));
    QVERIFY(!journals.contains(u"2038"_s));
}

void tst_remoteCode::codeThatDoesNotUnprotect_data() {
    QTest::addColumn<QString>("logSys");
    QTest::addColumn<bool>("journalled");

    QTest::newRow("system journal off") << u"0"_s << false;
    QTest::newRow("system journal on") << u"1"_s << true;
}

void tst_remoteCode::codeThatDoesNotUnprotect() {
    QFETCH(QString, logSys);
    QFETCH(bool, journalled);

    RemoteLine line;
    QVERIFY2(line.folder.isValid(), qPrintable(line.folder.errorString()));
    QVERIFY(line.set(u"Properties\\TabLog"_s, u"chkLogSys"_s, logSys));
    QVERIFY(RegistryRoutines(PhoneAccess)
                .SetRegistryValue(u"txtDigitsToEnter"_s, QByteArray("sealed elsewhere"),
                                  RegistryRoutines::REG_BINARY));
    line.start();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(line.dunlivo.stop());

    // The line service read the code (its options are read when its line controller loads) and
    // its system journal alone decides whether the notice is written.
    const QString journal = line.folder.journalText();
    QCOMPARE(journal.contains(u"txtDigitsToEnter"_s) && journal.contains(u"does not unprotect"_s),
             journalled);
    if (!journalled)
        QCOMPARE(QDir(line.folder.path(u"Journal"_s)).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(tst_remoteCode)
#include "tst_remoteCode.moc"
