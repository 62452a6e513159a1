/*
 * Checks how a caller's contact record alters the options that apply to a call. One helper
 * supplies general options and another a contact whose own values differ from them, so each option
 * taken from the contact shows. The table test applies the contact and compares all options at
 * once through a map, which also catches a change where none is due. The other tests store
 * settings or contacts first and then check rereading the settings and finding a contact by
 * number, with the book kept in a temporary folder.
 */
#include <memory>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "ContactsReader.h"
#include "RegistryRoutines.h"

using common::ContactRecord;

namespace {

// The values are picked to differ from what own() holds, such as 4 rings against 12 or a true flag
// against a stored 0. When adding an option, keep the two apart, or a row can't tell whether the
// contact's value was taken. The drop and ignore flags stay at their defaults.
svc::CallOptions general() {
    svc::CallOptions o;
    o.chkRunAnsIfNotAnswered = true;
    o.bDetectPickUP = false;
    o.CmbGreetsMessages = QStringLiteral("General.wav");
    o.cmdRecordMessage = true;
    o.txtNumOfRing = 4;
    o.chkICViewCD = true;
    o.chkViewLineControl_IC = true;
    o.bPlaySound_IC = true;
    o.chkSayInCommingCall = true;
    o.cmbCallDisplayStyleIncomming = 0;
    o.CmbPlayWhenCall = QStringLiteral("general.wav");
    o.IC_txtTTS = QStringLiteral("general text");
    o.chkSendToMail = true;
    o.cmbActMail = 0;
    o.txtMailTo = QStringLiteral("general@example.org");
    o.chkApp = true;
    o.cmbActApp = 0;
    o.txtAppTo = QStringLiteral("general-app");
    return o;
}

// The three arguments are the modes that decide which groups of the contact's fields take effect;
// the other fields are filled in each case, so a mode that should not use them is tested against
// real values. CallerName stays empty, which the lookups by caller name and number depend on.
ContactRecord own(const QString& answer, const QString& events, const QString& actions) {
    ContactRecord c;
    c.ContactName = QStringLiteral("Ann");
    c.CallerNumber = QStringLiteral("5551234");
    c.AnswerMode = answer;
    c.RunSpecificAnswering = QStringLiteral("0");
    c.RecordCall = QStringLiteral("1");
    // Stored without an extension: the option receives Mine.wav, whereas the sound file below
    // already carries its extension and is passed on unchanged.
    c.Greeting = QStringLiteral("Mine");
    c.NumOfRings = QStringLiteral("12");
    c.RecordMessage = QStringLiteral("0");
    c.EventsMode = events;
    c.ViewLineControl = QStringLiteral("0");
    c.ViewCallerID = QStringLiteral("0");
    c.CallDisplayStyle = QStringLiteral("1");
    c.PlaySound = QStringLiteral("0");
    c.SoundFile = QStringLiteral("bell.wav");
    c.SayText = QStringLiteral("0");
    c.TTSText = QStringLiteral("hi <CALLER_NAME>");
    c.ActionsMode = actions;
    c.SendToMail = QStringLiteral("0");
    c.MailOption = QStringLiteral("2");
    c.MailTo = QStringLiteral("me@example.org");
    c.NoticeToApp = QStringLiteral("0");
    c.AppOption = QStringLiteral("1");
    c.AppTo = QStringLiteral("prog");
    return c;
}

// Puts the options into a map keyed by member name, so that a table row can list just the
// differences. An option missing here is not compared, so a new one must be added. The numbers are
// cast to int to have the same type as the plain integers in the rows.
QVariantMap snapshot(const svc::CallOptions& o) {
    return {
        {QStringLiteral("bContactDrop"), o.bContactDrop},
        {QStringLiteral("bContactIgnore"), o.bContactIgnore},
        {QStringLiteral("chkRunAnsIfNotAnswered"), o.chkRunAnsIfNotAnswered},
        {QStringLiteral("bDetectPickUP"), o.bDetectPickUP},
        {QStringLiteral("CmbGreetsMessages"), o.CmbGreetsMessages},
        {QStringLiteral("cmdRecordMessage"), o.cmdRecordMessage},
        {QStringLiteral("txtNumOfRing"), int(o.txtNumOfRing)},
        {QStringLiteral("chkICViewCD"), o.chkICViewCD},
        {QStringLiteral("chkViewLineControl_IC"), o.chkViewLineControl_IC},
        {QStringLiteral("bPlaySound_IC"), o.bPlaySound_IC},
        {QStringLiteral("chkSayInCommingCall"), o.chkSayInCommingCall},
        {QStringLiteral("cmbCallDisplayStyleIncomming"), int(o.cmbCallDisplayStyleIncomming)},
        {QStringLiteral("CmbPlayWhenCall"), o.CmbPlayWhenCall},
        {QStringLiteral("IC_txtTTS"), o.IC_txtTTS},
        {QStringLiteral("chkSendToMail"), o.chkSendToMail},
        {QStringLiteral("cmbActMail"), int(o.cmbActMail)},
        {QStringLiteral("txtMailTo"), o.txtMailTo},
        {QStringLiteral("chkApp"), o.chkApp},
        {QStringLiteral("cmbActApp"), int(o.cmbActApp)},
        {QStringLiteral("txtAppTo"), o.txtAppTo},
    };
}

QString k(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

class ContactsReaderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void applyContactOptions_data();
    void applyContactOptions();
    void eventsModeOneReadsTheSettingsAgain();
    void findByNumber();
    void emptyCallerNumberNeverMatches();

private:
    // A new folder for each test keeps contacts added by one test out of the next, which counts on
    // record numbers starting at 1 again.
    std::unique_ptr<QTemporaryDir> m_home;
};

// The variable has to be set before a test touches the book. Only the folder is made here, since
// the book file comes into being when it is first used.
void ContactsReaderTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Data")));
}

void ContactsReaderTest::cleanup() {
    m_home.reset();
}

void ContactsReaderTest::applyContactOptions_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("blankField"); // a field of the contact left blank, -1 for none
    // Holds only the options that should end up different from general(), with their new values;
    // an empty map means that nothing may change.
    QTest::addColumn<QVariantMap>("changed");

    const QString x = QStringLiteral("9"); // a mode that changes nothing
    // The events mode is 9 here and not 1, because events mode 1 doesn't leave the options alone
    // but reads the settings again, which has a test of its own.
    QTest::newRow("all general") << QStringLiteral("1") << x << QStringLiteral("1") << -1 << QVariantMap{};
    QTest::newRow("unknown modes") << x << x << x << -1 << QVariantMap{};
    QTest::newRow("answer 2 drops") << QStringLiteral("2") << x << x << -1
                                    << QVariantMap{{k("bContactDrop"), true}};
    QTest::newRow("answer 3 ignores")
        << QStringLiteral("3") << x << x << -1 << QVariantMap{{k("bContactIgnore"), true}};
    // What answer mode 4 takes over from the contact. The rows below start from this map and
    // remove or add entries.
    const QVariantMap ownAnswer{{k("chkRunAnsIfNotAnswered"), false},
                                {k("bDetectPickUP"), true},
                                {k("CmbGreetsMessages"), QStringLiteral("Mine.wav")},
                                {k("cmdRecordMessage"), false},
                                {k("txtNumOfRing"), 12}};
    QTest::newRow("answer 4 own") << QStringLiteral("4") << x << x << -1 << ownAnswer;
    // With the contact's ring count blank, the entry for 12 is removed from the expected changes,
    // so the general value 4 has to remain. A blank must not be taken as zero rings.
    QVariantMap blankRings = ownAnswer;
    blankRings.remove(k("txtNumOfRing"));
    QTest::newRow("answer 4 blank rings keep general")
        << QStringLiteral("4") << x << x << int(ContactRecord::NumOfRingsField) << blankRings;
    // A blank flag is not the same as a stored 0. The general value of bDetectPickUP is false, so
    // a blank RecordCall leaves it false, while the stored 1 in the other rows makes it true.
    QVariantMap blankRecordCall = ownAnswer;
    blankRecordCall.remove(k("bDetectPickUP"));
    QTest::newRow("answer 4 blank flag keeps general")
        << QStringLiteral("4") << x << x << int(ContactRecord::RecordCallField) << blankRecordCall;
    // Only the four flags are switched off. The display style, the sound name and the text to
    // speak keep their general values, although the contact holds others.
    QTest::newRow("events 2 silences") << x << QStringLiteral("2") << x << -1
                                       << QVariantMap{{k("chkICViewCD"), false},
                                                      {k("chkViewLineControl_IC"), false},
                                                      {k("bPlaySound_IC"), false},
                                                      {k("chkSayInCommingCall"), false}};
    QTest::newRow("events 3 own") << x << QStringLiteral("3") << x << -1
                                  << QVariantMap{{k("chkICViewCD"), false},
                                                 {k("cmbCallDisplayStyleIncomming"), 1},
                                                 {k("chkViewLineControl_IC"), false},
                                                 {k("bPlaySound_IC"), false},
                                                 {k("CmbPlayWhenCall"), QStringLiteral("bell.wav")},
                                                 {k("chkSayInCommingCall"), false},
                                                 {k("IC_txtTTS"), QStringLiteral("hi <CALLER_NAME>")}};
    // Mode 2 clears the mail flag alone; chkApp stays true as in the general options.
    QTest::newRow("actions 2 no mail")
        << x << x << QStringLiteral("2") << -1 << QVariantMap{{k("chkSendToMail"), false}};
    QTest::newRow("actions 3 own") << x << x << QStringLiteral("3") << -1
                                   << QVariantMap{{k("cmbActMail"), 2},
                                                  {k("chkSendToMail"), false},
                                                  {k("txtMailTo"), QStringLiteral("me@example.org")},
                                                  {k("cmbActApp"), 1},
                                                  {k("chkApp"), false},
                                                  {k("txtAppTo"), QStringLiteral("prog")}};
    // The three modes work on separate groups of options and add up: five changes from the answer
    // mode, four from the events mode and one from the actions mode.
    QVariantMap all = ownAnswer;
    all.insert(k("chkSendToMail"), false);
    all.insert(k("chkICViewCD"), false);
    all.insert(k("chkViewLineControl_IC"), false);
    all.insert(k("bPlaySound_IC"), false);
    all.insert(k("chkSayInCommingCall"), false);
    QTest::newRow("answer 4, events 2, actions 2")
        << QStringLiteral("4") << QStringLiteral("2") << QStringLiteral("2") << -1 << all;
}

void ContactsReaderTest::applyContactOptions() {
    QFETCH(QString, answer);
    QFETCH(QString, events);
    QFETCH(QString, actions);
    QFETCH(int, blankField);
    QFETCH(QVariantMap, changed);

    ContactRecord c = own(answer, events, actions);
    // Clears the chosen field after own() has filled it, so a row differs from the full contact in
    // that one field. Field numbers start at 0, hence -1 for none.
    if (blankField >= 0)
        c.field(ContactRecord::Field(blankField)).clear();
    svc::CallOptions o = general();
    svc::mdlContacts::ApplyContactOptions(o, c);

    // Built from a second call of general() and not from the options just changed, so an unwanted
    // change can't slip into the expected values.
    QVariantMap expected = snapshot(general());
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // A misspelt key would add an entry instead of replacing one; this stops the row and names
        // the key.
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        expected.insert(it.key(), it.value());
    }
    QCOMPARE(snapshot(o), expected);
}

// Events mode 1 replaces the events options with what the settings hold now, even where the
// options were loaded earlier with other values. Three cases differ: a value that converts is
// taken, one that is present but does not convert leaves the option alone, and a missing one reads
// as false.
void ContactsReaderTest::eventsModeOneReadsTheSettingsAgain() {
    RegistryRoutines events(QStringLiteral("Events\\TabInCommingCall"));
    QVERIFY(events.SetRegistryValue(QStringLiteral("chkICViewCD"), QStringLiteral("0")));
    // The setting has another name than the option it fills: chkPlayInCall ends up in
    // bPlaySound_IC, which is set to false below so that the change to true can be seen.
    QVERIFY(events.SetRegistryValue(QStringLiteral("chkPlayInCall"), QStringLiteral("1")));
    QVERIFY(events.SetRegistryValue(QStringLiteral("CmbPlayWhenCall"), QStringLiteral("new.wav")));
    QVERIFY(events.SetRegistryValue(QStringLiteral("cmbCallDisplayStyleIncomming"), QStringLiteral("1")));
    QVERIFY(events.SetRegistryValue(QStringLiteral("IC_txtTTS"), QStringLiteral("new text")));
    QVERIFY(events.SetRegistryValue(QStringLiteral("chkSayInCommingCall"), QString())); // does not convert

    svc::CallOptions o = general();
    o.bPlaySound_IC = false; // changed since the options were loaded
    svc::mdlContacts::ApplyContactOptions(o,
                                          own(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
    // The general value was true, so false can only come from the stored 0.
    QVERIFY(!o.chkICViewCD);
    QVERIFY(o.bPlaySound_IC);
    QCOMPARE(o.CmbPlayWhenCall, QStringLiteral("new.wav"));
    QCOMPARE(o.cmbCallDisplayStyleIncomming, qint16(1));
    QCOMPARE(o.IC_txtTTS, QStringLiteral("new text"));
    QVERIFY(o.chkSayInCommingCall);    // kept as it was
    QVERIFY(!o.chkViewLineControl_IC); // missing value reads false
}

// Ann and the twin share the number from own() but have different answer modes: Ann's 3 ignores
// the call, the twin's 2 drops it. The flags therefore show which record was applied. Events mode
// 9 keeps the stored settings out of the test.
void ContactsReaderTest::findByNumber() {
    ContactRecord first = own(QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("9"));
    first.ContactName = QStringLiteral("Other");
    first.CallerNumber = QStringLiteral("100");
    ContactRecord ann = own(QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("9"));
    ContactRecord twin = own(QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("9"));
    twin.ContactName = QStringLiteral("Twin");
    QCOMPARE(common::ContactBook::AppendContact(first), 1);
    QCOMPARE(common::ContactBook::AppendContact(ann), 2);
    QCOMPARE(common::ContactBook::AppendContact(twin), 3);

    svc::CallOptions o = general();
    ContactRecord found;
    // The answer is the record number as text. The search also applies the contact it finds to the
    // options, so one call yields the number, the record and the changed options.
    QCOMPARE(svc::mdlContacts::FindContactByNumber(QString(), QStringLiteral("5551234"), o, found),
             QStringLiteral("2"));
    QCOMPARE(found.ContactName, QStringLiteral("Ann"));
    QVERIFY(o.bContactIgnore);
    QVERIFY(!o.bContactDrop);

    svc::CallOptions untouched = general();
    // The blank in front of the number is not trimmed, so nothing matches, and a failed search
    // must leave the options exactly as they were.
    QCOMPARE(svc::mdlContacts::FindContactByNumber(QString(), QStringLiteral(" 5551234"), untouched, found),
             QStringLiteral("-1"));
    QCOMPARE(snapshot(untouched), snapshot(general()));
    // A stored call's contact needs both the caller name and the number.
    QCOMPARE(svc::mdlContacts::GetContactName(QString(), QStringLiteral("5551234")), QStringLiteral("Ann"));
    QCOMPARE(svc::mdlContacts::GetContactName(QStringLiteral("ANN"), QStringLiteral("5551234")), QString());
    // The same against the book read once.
    const QList<ContactRecord> book = common::ContactBook::readAll();
    // This overload takes the records already read and must give the same answers as the one that
    // goes to the book itself, including the miss when only the number fits.
    QCOMPARE(svc::mdlContacts::GetContactName(book, QString(), QStringLiteral("5551234")),
             QStringLiteral("Ann"));
    QCOMPARE(svc::mdlContacts::GetContactName(book, QStringLiteral("ANN"), QStringLiteral("5551234")),
             QString());
}

// A call without a number must not pick up a contact saved without one. The contact has answer
// mode 2, so a wrong match would set the drop flag and the call would be treated as unwanted.
void ContactsReaderTest::emptyCallerNumberNeverMatches() {
    ContactRecord nameless = own(QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("9"));
    nameless.CallerNumber.clear();
    QCOMPARE(common::ContactBook::AppendContact(nameless), 1);

    svc::CallOptions o = general();
    ContactRecord found;
    QCOMPARE(svc::mdlContacts::FindContactByNumber(QString(), QString(), o, found), QStringLiteral("-1"));
    QVERIFY(!o.bContactDrop);
    QCOMPARE(svc::mdlContacts::GetContactName(QString(), QString()), QString());
    QCOMPARE(svc::mdlContacts::GetContactName(common::ContactBook::readAll(), QString(), QString()),
             QString());
    // The same list and arguments do match here, which shows that the refusal of an empty number
    // belongs to mdlContacts and not to the book. Moving the check into the book would break this
    // line.
    QCOMPARE(common::ContactBook::GetContactName(common::ContactBook::readAll(), QString(), QString()),
             QStringLiteral("Ann"));
    // The book itself still finds it: the contact editor relies on that.
    QCOMPARE(common::ContactBook::GetContactNameByNumber(QString()), QStringLiteral("Ann"));
}

QTEST_GUILESS_MAIN(ContactsReaderTest)
#include "tst_ContactsReader.moc"
