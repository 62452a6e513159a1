/*
 * Checks how placeholders such as <CALLER_NAME> in a call text are turned into preview values. Two
 * table-driven tests pass rows of text to ReplaceCallParams, with a sample call for a fixed moment
 * and a fixed key set, and to ReplaceSummaryParams, which takes the text alone. The last test
 * leaves the key set out, so the digits come from an open settings dialog or, without one, from
 * the settings of its own program folder.
 */
#include <QLineEdit>
#include <QTest>

#include "ProgramFolder.h"
#include "RegionalFormat.h"
#include "SpeechSender.h"
#include "frmAccessPhoneProp.h"
#include "mdlPhoeTTS.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// A fixed moment keeps the date row repeatable: 21:05:07 must come out as 9:05 PM, without the
// seconds.
const QDateTime Now(QDate(2026, 12, 16), QTime(21, 5, 7));

// Six different values, so that the row "keys", which expects 12345#, fails as soon as two
// placeholders swap their digits.
mdlPhoeTTS::NavigationDigits keys() {
    return {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"#"_s};
}

} // namespace

// The previews of the call texts: the sample call's values, every occurrence of each placeholder in
// one pass, the keys of the open voice-menu dialog or the stored ones.
class tst_CallPreview final : public QObject {
    Q_OBJECT

private slots:
    void callPlaceholders_data();
    void callPlaceholders();
    void countPlaceholders_data();
    void countPlaceholders();
    void keysOfTheOpenDialogElseStored();
};

void tst_CallPreview::callPlaceholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("callerName");
    QTest::addColumn<QString>("expected");
    const QString sample = u"Sample Caller Name"_s;
    QTest::newRow("empty") << QString() << sample << QString();
    QTest::newRow("no placeholder") << u"Hello <there>"_s << sample << u"Hello <there>"_s;
    QTest::newRow("every occurrence") << u"<CONTACT> and <CONTACT>"_s << sample << u"Contact and Contact"_s;
    QTest::newRow("case matters") << u"<contact> <Caller_Name>"_s << sample << u"<contact> <Caller_Name>"_s;
    QTest::newRow("number unspelled, name")
        << u"<CALLER_NAME> <CALLER_NUMBER>"_s << sample << u"Sample Caller Name Sample Caller Number"_s;
    QTest::newRow("the sample's type, read mark and kind")
        << u"<CALL_TYPE>, <READ> <MESSAGEORCALL>, <LENGTH>"_s << sample
        << u"Voice Message, unread voice message, 00:03:25"_s;
    // The two placeholders touch, so the year 2026 runs straight into 9:05 PM and gives 20269:05
    // PM.
    QTest::newRow("date then time") << u"<DATE><TIME>"_s << sample
                                    << u"Wednesday, December 16, 20269:05 PM"_s;
    QTest::newRow("mark stays") << u"Press <MARK>."_s << sample << u"Press <MARK>."_s;
    QTest::newRow("keys") << u"<FIRST><NEXT><PREV><PLAY><DELETE><EXIT>"_s << sample << u"12345#"_s;
    // What is put in is never searched again.
    QTest::newRow("a name holding a placeholder")
        << u"<CALLER_NAME>, <CONTACT>"_s << u"<CONTACT>"_s << u"<CONTACT>, Contact"_s;
    // Searching the inserted name again would make this text grow with each round; one pass leaves
    // exactly the two copies that the name holds.
    QTest::newRow("a name holding itself")
        << u"<CALLER_NAME>"_s << u"<CALLER_NAME><CALLER_NAME>"_s << u"<CALLER_NAME><CALLER_NAME>"_s;
}

void tst_CallPreview::callPlaceholders() {
    QFETCH(QString, text);
    QFETCH(QString, callerName);
    QFETCH(QString, expected);
    mdlPhoeTTS::CallParams call = mdlPhoeTTS::SampleCall(Now);
    // The sample call brings a caller name of its own; the row's name replaces it so that names
    // holding placeholders can be tried.
    call.CallerName = callerName;
    QCOMPARE(mdlPhoeTTS::ReplaceCallParams(text, call, keys()), expected);
}

void tst_CallPreview::countPlaceholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new calls and calls") << u"<NUM_NEW_CALLS>/<NUM_CALLS>"_s << u"Number/Number"_s;
    QTest::newRow("messages") << u"<NUM_MSG> <NUM_NEW_MSG> <NUM_MSG>"_s << u"Number Number Number"_s;
    // The summary function leaves the placeholders of a single call alone, and the mixed case of
    // <NUM_calls> matches nothing.
    QTest::newRow("call placeholders stay")
        << u"<CALLER_NAME> <NUM_calls>"_s << u"<CALLER_NAME> <NUM_calls>"_s;
}

void tst_CallPreview::countPlaceholders() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(mdlPhoeTTS::ReplaceSummaryParams(text), expected);
}

void tst_CallPreview::keysOfTheOpenDialogElseStored() {
    e2e::ProgramFolder folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    QVERIFY(folder.setting(u"Access\\Phone\\Digits"_s, u"cmbPlayMessageDigit"_s, u"7"_s));
    // A key that is not stored reads as empty: no default takes its place.
    QVERIFY(folder.removeSetting(u"Access\\Phone\\Digits"_s, u"cmbNextMessageDigit"_s));
    const mdlPhoeTTS::CallParams call = mdlPhoeTTS::SampleCall(Now);
    // Without a third argument the stored digits are used: 7 for <PLAY> and nothing for the
    // removed <NEXT>, hence "7|".
    QCOMPARE(mdlPhoeTTS::ReplaceCallParams(u"<PLAY>|<NEXT>"_s, call), u"7|"_s);
    SpeechSender speech;
    {
        // The block limits the dialog's life. While it is open its unsaved 9 wins over the stored
        // 7; once it is destroyed, the 7 must be back.
        frmAccessPhoneProp dialog(speech, [] { return Now; });
        dialog.findChild<QLineEdit*>(u"cmbPlayMessageDigit"_s)->setText(u"9"_s);
        QCOMPARE(mdlPhoeTTS::ReplaceCallParams(u"<PLAY>|<NEXT>"_s, call), u"9|"_s);
    }
    QCOMPARE(mdlPhoeTTS::ReplaceCallParams(u"<PLAY>|<NEXT>"_s, call), u"7|"_s);
}

QTEST_MAIN(tst_CallPreview)
#include "tst_CallPreview.moc"
