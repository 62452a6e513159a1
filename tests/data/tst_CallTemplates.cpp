/*
 * Checks how placeholders in message templates are replaced by the values of a call, of the
 * remote-access digits or of the call counts. Most tests are tables: a _data slot lists templates
 * with their expected texts, and the slot of the same name fills each one and compares. Call rows
 * start from the same sample call and replace some fields, so an expected text can be worked out
 * from sampleCall and digits. The last test ties the help page to the code by spelling the page's
 * own example number again.
 */
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "CallTemplates.h"

namespace tpl = svc::mdlGlobal;

namespace {

// An unread voice message (type 2, ReadFlag 0). Rows that change no field depend on these exact
// values, so editing one here changes many expected texts.
svc::CallInfo sampleCall() {
    svc::CallInfo call;
    call.CallerName = QStringLiteral("Ann");
    call.CallerNumber = QStringLiteral("555");
    call.CallDate = QStringLiteral("12/16/2026");
    call.CallTime = QStringLiteral("9:05:07 PM");
    call.MessagePath = QStringLiteral("Ann_555_12-16-2026_9-05-07 PM.wav");
    call.Length = QStringLiteral("0:01:02");
    call.Contact = QStringLiteral("Ann Lee");
    call.CallType = QStringLiteral("2");
    call.ReadFlag = 0;
    return call;
}

// All six digits differ, so a placeholder filled from the wrong option shows in the result.
svc::RemoteAccessOptions digits() {
    svc::RemoteAccessOptions d;
    d.RCPlay = QStringLiteral("1");
    d.RCPrevDigit = QStringLiteral("4");
    d.RCCloseRC = QStringLiteral("#");
    d.RCNextDigit = QStringLiteral("6");
    d.RCFirstDigit = QStringLiteral("0");
    d.RCDelete = QStringLiteral("7");
    return d;
}

} // namespace

// Each plain test slot reads the columns of its _data partner by name; a column renamed in one
// must be renamed in the other.
class CallTemplatesTest : public QObject {
    Q_OBJECT

private slots:
    void fillCallTemplate_data();
    void fillCallTemplate();
    void valuesForMarkup_data();
    void valuesForMarkup();
    void mailTexts_data();
    void mailTexts();
    void fillCountTemplate_data();
    void fillCountTemplate();
    void spellOut_data();
    void spellOut();
    void helpPageSpellsAsTheLineService();
};

void CallTemplatesTest::fillCallTemplate_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("field"); // a field of the sample call to change, empty for none
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // The template and field name come as plain literals, the value as a QString. The field name
    // must be one that fillCallTemplate knows, or be empty.
    const auto row = [](const char* name, const char* templ, const char* field, const QString& value,
                        const QString& expected) {
        QTest::newRow(name) << QString::fromUtf8(templ) << QString::fromLatin1(field) << value << expected;
    };
    const QString none;
    row("empty template", "", "", none, QString());
    row("no placeholder", "plain <text>", "", none, QStringLiteral("plain <text>"));
    // Spelling puts a blank after each character, the last included: 555 becomes "5 5 5 ", which
    // is why "and" follows a blank but has none after it.
    row("caller number spelled twice", "<CALLER_NUMBER>and<CALLER_NUMBER>", "", none,
        QStringLiteral("5 5 5 and5 5 5 "));
    // This text and the three below stand in place of a number and are spoken as words, so they
    // are not spelled out.
    row("UNKNOWN unchanged", "<CALLER_NUMBER>", "CallerNumber", QStringLiteral("UNKNOWN"),
        QStringLiteral("UNKNOWN"));
    row("OUT OF AREA unchanged", "<CALLER_NUMBER>", "CallerNumber", QStringLiteral("OUT OF AREA"),
        QStringLiteral("OUT OF AREA"));
    row("BLOCKED CALL unchanged", "<CALLER_NUMBER>", "CallerNumber", QStringLiteral("BLOCKED CALL"),
        QStringLiteral("BLOCKED CALL"));
    row("CALLERID UNAVAILABLE unchanged", "<CALLER_NUMBER>", "CallerNumber",
        QStringLiteral("CALLERID UNAVAILABLE"), QStringLiteral("CALLERID UNAVAILABLE"));
    // The exemption depends on case: lower-case text is treated like a number and spelled letter
    // by letter.
    row("blocked call in lower case spelled", "<CALLER_NUMBER>", "CallerNumber", QStringLiteral("blocked"),
        QStringLiteral("b l o c k e d "));
    // The brackets make it visible that an empty number leaves nothing behind, not even a blank.
    row("empty number", "[<CALLER_NUMBER>]", "CallerNumber", QString(), QStringLiteral("[]"));
    row("caller name", "From <CALLER_NAME>.", "", none, QStringLiteral("From Ann."));
    row("message path", "<MESSAGE_PATH>", "", none, QStringLiteral("Ann_555_12-16-2026_9-05-07 PM.wav"));
    // The stored date has the month first, so 12/16/2026 is December 16.
    row("long date", "<DATE>", "", none, QStringLiteral("Wednesday, December 16, 2026"));
    // Text that cannot be read as a date is passed through instead of being dropped.
    row("date that is no date", "<DATE>", "CallDate", QStringLiteral("someday"), QStringLiteral("someday"));
    // The seconds are left out: 9:05:07 PM gives 9:05 PM.
    row("medium time", "<TIME>", "", none, QStringLiteral("9:05 PM"));
    // A stored time may also be in 24-hour form; 21:05:07 gives the same text as the sample's
    // 9:05:07 PM.
    row("24-hour time read", "<TIME>", "CallTime", QStringLiteral("21:05:07"), QStringLiteral("9:05 PM"));
    row("contact", "<CONTACT>", "", none, QStringLiteral("Ann Lee"));
    row("type 0", "<CALL_TYPE>", "CallType", QStringLiteral("0"), QStringLiteral("Incoming Call"));
    row("type 1", "<CALL_TYPE>", "CallType", QStringLiteral("1"), QStringLiteral("Outgoing Call"));
    row("type 2", "<CALL_TYPE>", "CallType", QStringLiteral("2"), QStringLiteral("Voice Message"));
    row("type 3", "<CALL_TYPE>", "CallType", QStringLiteral("3"), QStringLiteral("Incoming Recorded Call"));
    row("type 4", "<CALL_TYPE>", "CallType", QStringLiteral("4"), QStringLiteral("Outgoing Recorded Call"));
    // An empty type has no wording, so the placeholder disappears.
    row("type empty", "[<CALL_TYPE>]", "CallType", QString(), QStringLiteral("[]"));
    row("length", "<LENGTH>", "", none, QStringLiteral("0:01:02"));
    row("unread", "<READ>", "", none, QStringLiteral("unread"));
    row("read", "<READ>", "ReadFlag", QStringLiteral("1"), QStringLiteral("read"));
    row("voice message", "<MESSAGEORCALL>", "", none, QStringLiteral("voice message"));
    // A recorded call is announced as a voice message too, while type 0 is a plain call.
    row("recorded call", "<MESSAGEORCALL>", "CallType", QStringLiteral("4"), QStringLiteral("voice message"));
    row("call", "<MESSAGEORCALL>", "CallType", QStringLiteral("0"), QStringLiteral("call"));
    // The placeholders stand in the order play, previous, exit, next, first, delete, giving 1, 4,
    // #, 6, 0 and 7.
    row("digits", "<PLAY><PREV><EXIT><NEXT><FIRST><DELETE>", "", none, QStringLiteral("14#607"));
    // The mark gives no text of its own, and the word directly behind it must keep its first
    // letter.
    row("mark removed, next word whole", "Press <MARK>now", "", none, QStringLiteral("Press now"));
    row("lower case left", "<caller_name>", "", none, QStringLiteral("<caller_name>"));
    // Inserted values are not searched again. Otherwise a name containing its own placeholder
    // would be expanded over and over.
    row("name holding its own placeholder", "<CALLER_NAME>/<CALLER_NAME>", "CallerName",
        QStringLiteral("x<CALLER_NAME>y"), QStringLiteral("x<CALLER_NAME>y/x<CALLER_NAME>y"));
    // The same rule across different placeholders: replacing them one kind after another over the
    // whole text would turn this name into a date.
    row("name holding a later placeholder", "<CALLER_NAME>", "CallerName", QStringLiteral("<DATE>"),
        QStringLiteral("<DATE>"));
    // The outer brackets belong to no placeholder and stay, while the inner pair is still
    // recognised.
    row("stray brackets", "<<CALLER_NAME>>", "", none, QStringLiteral("<Ann>"));
}

void CallTemplatesTest::fillCallTemplate() {
    QFETCH(QString, templ);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    svc::CallInfo call = sampleCall();
    // Changes one field of the sample call. A field name not handled here must be empty, so a
    // misspelled one in the table fails the test instead of silently using the sample value.
    if (field == u"CallerNumber")
        call.CallerNumber = value;
    else if (field == u"CallerName")
        call.CallerName = value;
    else if (field == u"CallDate")
        call.CallDate = value;
    else if (field == u"CallTime")
        call.CallTime = value;
    else if (field == u"CallType")
        call.CallType = value;
    else if (field == u"ReadFlag")
        call.ReadFlag = qint16(value.toShort());
    else
        QVERIFY(field.isEmpty());
    // The last argument is left out, so values go in unescaped; the rows with brackets in the name
    // rely on that.
    QCOMPARE(tpl::FillCallTemplate(templ, call, digits()), expected);
}

void CallTemplatesTest::valuesForMarkup_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<bool>("escaped");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char* name, const char* templ, bool escaped, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(templ) << escaped << QString::fromUtf8(expected);
    };
    // The call's outside values hold markup; the template's own markup stays as typed.
    row("name", "<CALLER_NAME>", true, "&lt;speak&gt;Ann &amp; &quot;Bo&quot;");
    // Spelling comes before escaping. The other way round, 5<6 would be read out as the separate
    // characters of the entity.
    row("number, spelled out", "<CALLER_NUMBER>", true, "5 &lt; 6 ");
    row("contact", "<CONTACT>", true, "Tom &amp; Jerry");
    row("message path", "<MESSAGE_PATH>", true, "a&lt;b&gt;.wav");
    // Only inserted values are escaped, so markup that belongs to the template still works as
    // markup around the name.
    row("template markup kept", "<prosody rate=\"slow\"><CALLER_NAME></prosody>", true,
        "<prosody rate=\"slow\">&lt;speak&gt;Ann &amp; &quot;Bo&quot;</prosody>");
    row("values as they are", "<CALLER_NAME>|<CONTACT>", false, "<speak>Ann & \"Bo\"|Tom & Jerry");
}

void CallTemplatesTest::valuesForMarkup() {
    QFETCH(QString, templ);
    QFETCH(bool, escaped);
    QFETCH(QString, expected);

    svc::CallInfo call = sampleCall();
    // These values hold the four characters the rows expect to be escaped: both angle brackets,
    // the ampersand and the double quote.
    call.CallerName = QStringLiteral("<speak>Ann & \"Bo\"");
    call.CallerNumber = QStringLiteral("5<6");
    call.Contact = QStringLiteral("Tom & Jerry");
    call.MessagePath = QStringLiteral("a<b>.wav");
    const auto values = escaped ? tpl::TemplateValues::EscapedForMarkup : tpl::TemplateValues::AsTheyAre;
    QCOMPARE(tpl::FillCallTemplate(templ, call, digits(), values), expected);
}

void CallTemplatesTest::mailTexts_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");
    // A mail is read, so its number stays as it came; the other values are those of the spoken texts.
    QTest::newRow("subject") << QStringLiteral("5557777")
                             << QStringLiteral("<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>")
                             << QStringLiteral("Voice Message from Ann - 5557777");
    // The plus sign, brackets and blanks of the number survive unchanged, as does the line break
    // of the template.
    QTest::newRow("body") << QStringLiteral("+1 (555) 777")
                          << QStringLiteral("Number: <CALLER_NUMBER>\r\nAt <TIME>, <LENGTH>")
                          << QStringLiteral("Number: +1 (555) 777\r\nAt 9:05 PM, 0:01:02");
    QTest::newRow("no caller ID") << QStringLiteral("UNKNOWN") << QStringLiteral("<CALLER_NUMBER>")
                                  << QStringLiteral("UNKNOWN");
    // The number's own text stays as it is, while the same placeholder written in the template
    // becomes Ann.
    QTest::newRow("number holding a placeholder")
        << QStringLiteral("<CALLER_NAME>") << QStringLiteral("<CALLER_NUMBER> <CALLER_NAME>")
        << QStringLiteral("<CALLER_NAME> Ann");
}

void CallTemplatesTest::mailTexts() {
    QFETCH(QString, number);
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    svc::CallInfo call = sampleCall();
    call.CallerNumber = number;
    QCOMPARE(tpl::FillMailTemplate(templ, call, digits()), expected);
}

void CallTemplatesTest::fillCountTemplate_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");
    // Four different counts, so two placeholders that were swapped would be noticed.
    QTest::newRow("all") << QStringLiteral("<NUM_CALLS>,<NUM_MSG>,<NUM_NEW_MSG>,<NUM_NEW_CALLS>")
                         << QStringLiteral("12,5,2,3");
    QTest::newRow("lower case left") << QStringLiteral("<num_calls>") << QStringLiteral("<num_calls>");
    // Count templates know only the count placeholders; those of a call are left as typed.
    QTest::newRow("call placeholders left")
        << QStringLiteral("<CALLER_NAME>") << QStringLiteral("<CALLER_NAME>");
    QTest::newRow("empty") << QString() << QString();
}

void CallTemplatesTest::fillCountTemplate() {
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    // Filled by position: calls, messages, new messages, new calls. CountLastCalls returns its
    // last two in the opposite order, so take care when passing its results on.
    const tpl::CallCounts counts{12, 5, 2, 3};
    QCOMPARE(tpl::FillCountTemplate(templ, counts), expected);
}

void CallTemplatesTest::spellOut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    // The result is twice as long as the input, 14 characters for 7 digits, because the last digit
    // is followed by a blank as well.
    QTest::newRow("digits") << QStringLiteral("5551234") << QStringLiteral("5 5 5 1 2 3 4 ");
    QTest::newRow("one") << QStringLiteral("7") << QStringLiteral("7 ");
}

void CallTemplatesTest::spellOut() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(tpl::SpellOut(text), expected);
}

void CallTemplatesTest::helpPageSpellsAsTheLineService() {
    // PARAMETERS_PAGE comes from the build and must be a string literal, as QStringLiteral accepts
    // nothing else.
    QFile page(QStringLiteral(PARAMETERS_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // Runs of white space, line breaks included, become single blanks, so the phrase is found even
    // where the page wraps it.
    const QString text = QString::fromUtf8(page.readAll()).simplified();
    // The example of a spoken number, quoted as a program receives it, its blanks included.
    const QRegularExpressionMatch example =
        QRegularExpression(QStringLiteral("digit by digit \\(\"([^\"]*)\""),
                           QRegularExpression::NoPatternOption)
            .match(text);
    QVERIFY2(example.hasMatch(), "the page gives no spaced-out number");
    // Removing the blanks recovers the number, and spelling it again must give the quoted text
    // exactly: a quote of "5 5 5 " passes, one without the final blank fails.
    const QString number = QString(example.captured(1)).remove(QLatin1Char(' '));
    // An empty quote would otherwise pass the comparison below, because SpellOut of an empty text
    // is empty.
    QVERIFY(!number.isEmpty());
    QCOMPARE(example.captured(1), tpl::SpellOut(number));
}

QTEST_GUILESS_MAIN(CallTemplatesTest)
#include "tst_CallTemplates.moc"
