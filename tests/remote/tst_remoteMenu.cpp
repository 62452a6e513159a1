// The voice menu of remote access by telephone, end to end through the real line service on the
// simulated line: the owner keys the access code during the greeting and moves through the recent
// calls with the menu's digits.
#include <QDir>
#include <QTest>

#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "RemoteLine.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Deadline = RemoteLine::Deadline;

using Stored = RemoteLine::StoredCall;

QString welcome(int calls, int messages, int newCalls, int newMessages) {
    return u"Calls %1, messages %2, new %3, new messages %4."_s.arg(calls).arg(messages).arg(newCalls).arg(
        newMessages);
}

QString before(const QString& name) {
    return u"SAY Call from "_s + name + u'.';
}

QString after(const QString& name) {
    return u"SAY After "_s + name + u'.';
}

} // namespace

class tst_remoteMenu final : public QObject {
    Q_OBJECT

private slots:
    void walkThroughTheCalls();
    void deleteFromTheMenu_data();
    void deleteFromTheMenu();
    void afterCallTextsEndTheCall();
    void callerLetInByNumber_data();
    void callerLetInByNumber();
    void firstSettingsSpeakTheMenu();
};

void tst_remoteMenu::walkThroughTheCalls() {
    RemoteLine line;
    line.prepare({{u"Carol"_s, u"2"_s, 1}, {u"Bob"_s, u"2"_s, 4}, {u"Alice"_s, u"0"_s, 0}});
    line.startAndCallIn();
    if (QTest::currentTestFailed())
        return;

    // The code keyed in two parts, then the confirm digit: each digit is reported.
    line.key(u"1"_s);
    line.key(u"2#"_s);
    for (const QString& digit : {u"1"_s, u"2"_s, u"#"_s})
        QVERIFY2(!line.reports.waitFor(u"Tapi_MonitorDigit"_s, {u"0"_s, digit}, Deadline).isEmpty(),
                 qPrintable(line.reports.texts().join(u" | "_s)));
    QCOMPARE(line.caller.waitFor(u"PLAYEND"_s, Deadline),
             u"PLAYEND "_s + QDir::cleanPath(line.folder.path(u"Greets/g.wav"_s)) + u" stopped"_s);
    QCOMPARE(line.nextSay(), welcome(3, 2, 3, 2));

    // The newest call: its text, marked read as it starts; its message 2 s after the text; the
    // after-call text.
    QCOMPARE(line.nextOutput(), before(u"Carol"_s));
    QCOMPARE(line.readMark(1), u"1"_s);
    QCOMPARE(line.readMark(2), u"0"_s);
    QCOMPARE(line.caller.waitFor(u"SAYEND"_s, Deadline), u"SAYEND done"_s);
    const qint64 textEnded = line.caller.lastMs();
    QCOMPARE(line.nextOutput(), u"PLAY "_s + line.messagePath(1));
    const qint64 delay = line.caller.lastMs() - textEnded;
    QVERIFY2(delay >= 1900 && delay < 8000, qPrintable(QString::number(delay)));
    QCOMPARE(line.caller.waitFor(u"PLAYEND"_s, Deadline), u"PLAYEND "_s + line.messagePath(1) + u" done"_s);
    QCOMPARE(line.nextOutput(), after(u"Carol"_s));

    // Next, then previous while the message plays: the message is cut and the digit's step goes on
    // to the first call's message, not to an after-call text.
    line.menuKey(u"6"_s);
    QCOMPARE(line.nextOutput(), before(u"Bob"_s));
    QCOMPARE(line.nextOutput(), u"PLAY "_s + line.messagePath(2));
    line.menuKey(u"4"_s);
    QCOMPARE(line.caller.waitFor(u"PLAYEND"_s, Deadline),
             u"PLAYEND "_s + line.messagePath(2) + u" stopped"_s);
    QCOMPARE(line.nextOutput(), before(u"Carol"_s));
    QCOMPARE(line.nextOutput(), u"PLAY "_s + line.messagePath(1));

    // To the last call (it has no message); next there changes nothing, play speaks it again.
    line.menuKey(u"6"_s);
    QCOMPARE(line.nextOutput(), before(u"Bob"_s));
    line.menuKey(u"6"_s);
    QCOMPARE(line.caller.waitForAny({u"SAY Call from"_s}, Deadline), before(u"Alice"_s));
    line.menuKey(u"6"_s);
    line.menuKey(u"5"_s);
    QCOMPARE(line.caller.waitForAny({u"SAY Call from"_s, u"DROPPED"_s}, Deadline), before(u"Alice"_s));

    // First, then delete it: only its index line goes, and the menu is at the next call.
    line.menuKey(u"1"_s);
    QCOMPARE(line.caller.waitForAny({u"SAY Call from"_s}, Deadline), before(u"Carol"_s));
    const QStringList index = line.indexLines();
    line.menuKey(u"7"_s);
    QCOMPARE(line.caller.waitForAny({u"SAY Call from"_s}, Deadline), before(u"Bob"_s));
    QCOMPARE(line.indexLines(), index.mid(1));
    QCOMPARE(line.recordCount(), 3);

    line.menuKey(u"9"_s);
    QVERIFY2(!line.caller.waitFor(u"DROPPED"_s, Deadline).isEmpty(), qPrintable(line.heard()));
}

void tst_remoteMenu::deleteFromTheMenu_data() {
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("afterDelete"); // what the menu says next
    QTest::addColumn<bool>("hangsUp");        // once that text has ended

    QTest::newRow("the second of two calls") << QStringList{u"Dan"_s, u"Eve"_s} << before(u"Dan"_s) << false;
    QTest::newRow("the only call") << QStringList{u"Dan"_s} << u"SAY "_s + welcome(0, 0, 0, 0) << true;
}

void tst_remoteMenu::deleteFromTheMenu() {
    QFETCH(QStringList, calls);
    QFETCH(QString, afterDelete);
    QFETCH(bool, hangsUp);

    QList<Stored> stored;
    for (const QString& name : calls)
        stored.append({name, u"0"_s, 0});
    RemoteLine line;
    line.prepare(stored);
    line.startAndCallIn();
    if (QTest::currentTestFailed())
        return;
    line.key(u"12#"_s);
    QCOMPARE(line.caller.waitForAny({u"SAY Call from"_s}, Deadline), before(calls.first()));
    // To the last call, then delete it.
    if (calls.size() == 2) {
        line.menuKey(u"6"_s);
        QCOMPARE(line.caller.waitForAny({u"SAY Call from"_s}, Deadline), before(calls.last()));
    }
    line.menuKey(u"7"_s);
    QCOMPARE(line.caller.waitForAny({u"SAY Call from"_s, u"SAY Calls"_s}, Deadline), afterDelete);
    QCOMPARE(line.indexLines().size(), calls.size() - 1);

    if (hangsUp) {
        QCOMPARE(line.caller.waitFor(u"SAYEND"_s, Deadline), u"SAYEND done"_s);
        QCOMPARE(line.nextOutput(), u"DROPPED"_s);
    } else {
        line.menuKey(u"9"_s);
        QVERIFY2(!line.caller.waitFor(u"DROPPED"_s, Deadline).isEmpty(), qPrintable(line.heard()));
    }
}

void tst_remoteMenu::afterCallTextsEndTheCall() {
    RemoteLine line;
    // A name that holds markup, and a message whose file is gone.
    line.prepare({{u"<speak>Ann & Bob"_s, u"2"_s, 0}});
    QVERIFY(line.set(u"Properties\\TabGeneral"_s, u"chkListMessagesOnly"_s, u"0"_s));
    const QStringList index = line.indexLines();
    line.startAndCallIn();
    if (QTest::currentTestFailed())
        return;
    line.key(u"12#"_s);
    QCOMPARE(line.nextSay(), welcome(1, 1, 1, 1));

    // The name is heard as text; the message that cannot play leads on to the after-call text, and
    // three of them without a digit end the call.
    const QString name = u"&lt;speak&gt;Ann &amp; Bob"_s;
    QCOMPARE(line.nextOutput(), before(name));
    for (int text = 1; text <= 3; ++text)
        QCOMPARE(line.nextOutput(), after(name));
    QCOMPARE(line.nextOutput(), u"DROPPED"_s);
    QVERIFY(line.folder.journalText().contains(u" : PlayToLine:Wave1.StartPlayACM->"_s));

    // The call is kept as a plain incoming call with the remote-access response, out of the index.
    QVERIFY2(!line.reports.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty(),
             qPrintable(line.reports.texts().join(u" | "_s)));
    QCOMPARE(line.recordCount(), 2);
    QCOMPARE(line.recordField(2, common::CallRecord::CallTypeField), u"0"_s);
    QCOMPARE(line.recordField(2, common::CallRecord::ResponseField), u"Remote access"_s);
    QCOMPARE(line.indexLines(), index);
}

void tst_remoteMenu::callerLetInByNumber_data() {
    QTest::addColumn<QString>("welcomeText");
    QTest::addColumn<QStringList>("outputs"); // what the line says and does, in order

    QTest::newRow("the welcome") << u"Calls <NUM_CALLS>."_s << QStringList{u"SAY Calls 0."_s, u"DROPPED"_s};
    // Nothing to say brings no end of speech: the menu goes on at once rather than wait in silence.
    QTest::newRow("an empty welcome text") << QString() << QStringList{u"DROPPED"_s};
}

void tst_remoteMenu::callerLetInByNumber() {
    QFETCH(QString, welcomeText);
    QFETCH(QStringList, outputs);

    RemoteLine line;
    line.prepare({});
    QVERIFY(line.set(u"RemoteAccess\\TabPhoneAccess"_s, u"chkAllowRemoteAccess"_s, u"1"_s));
    QVERIFY(line.set(u"RemoteAccess\\TabPhoneAccess"_s, u"chkAllowCallerNameNumAccess"_s, u"1"_s));
    QVERIFY(line.set(u"RemoteAccess\\TabPhoneAccess"_s, u"txtAccessCallerNumber"_s, u"5550100"_s));
    QVERIFY(line.set(u"Access\\Phone\\Messages"_s, u"txtRCTTSWllcome"_s, welcomeText));
    if (QTest::currentTestFailed())
        return;
    line.start();
    if (QTest::currentTestFailed())
        return;

    QVERIFY(line.caller.send(u"CID 5550100\tOwner"_s));
    QVERIFY(line.caller.send(u"RING"_s));
    QVERIFY2(!line.caller.waitFor(u"ANSWERED"_s, Deadline).isEmpty(), qPrintable(line.heard()));
    // No greeting and no code: straight to the welcome, which with no calls hangs up as it ends.
    for (const QString& output : outputs)
        QCOMPARE(line.nextOutput(), output);
}

void tst_remoteMenu::firstSettingsSpeakTheMenu() {
    // A fresh folder where the owner turned remote access on and set its code, and never opened the
    // voice menu's dialog: the menu's first settings speak and its keys work.
    RemoteLine line;
    QVERIFY2(line.folder.isValid(), qPrintable(line.folder.errorString()));
    QVERIFY(line.configureAccess(u"12"_s));
    QVERIFY(line.storeCalls({{u"Carol"_s, u"2"_s, 1}}));
    line.startAndCallIn();
    if (QTest::currentTestFailed())
        return;
    line.key(u"12#"_s);

    QCOMPARE(line.nextSay(), u"1 calls Listed, 1 messages Listed, 1 new messages, 1 new calls."_s);
    const QString before = line.nextSay();
    QVERIFY2(before.contains(u"voice message from Carol 5 5 5 0 1 0 1 . recieve in: "_s), qPrintable(before));
    QCOMPARE(line.nextOutput(), u"PLAY "_s + line.messagePath(1));
    QCOMPARE(line.nextOutput(),
             u"SAY To play this voice message again, press 4. To go the next call, press 2. "
             u"To go the previous call, press 3. To delete this call press 5. for exit "
             u"press 6"_s);
    line.menuKey(u"6"_s);
    QVERIFY2(!line.caller.waitFor(u"DROPPED"_s, Deadline).isEmpty(), qPrintable(line.heard()));
}

QTEST_GUILESS_MAIN(tst_remoteMenu)
#include "tst_remoteMenu.moc"
