/*
 * Stores values through RegistryRoutines in a fresh home directory, loads them into the option
 * structures and checks both the converted members and what was journalled on the way. The
 * conversions table drives most cases: each row stores at most one value, loads everything and
 * looks at the one member fed by that value. A sink that appends to a list stands in for the
 * journal, so a case can also demand that nothing was reported. Call options fall back to a
 * default when a value does not convert, while remote access options keep what they had. The home
 * has to be set before anything is stored, which init does for every row.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "CallOptions.h"
#include "Calls.h"
#include "RegistryRoutines.h"

namespace {

// One call of the journal sink, kept so that the cases can compare text, number and source.
struct JournalLine {
    QString text;
    long number;
    QString source;
};

// The members the cases look at, by the name of the value that loads them.
QVariant member(const svc::CallOptions& o, const svc::ProgramOptions& p, const QString& name) {
    // The key is the name in the store, which is not always the member's: chkDetectPickUp loads
    // bDetectPickUP and chkPlayInCall loads bPlaySound_IC. The map copies the values, so it has to
    // be built after loading.
    const QHash<QString, QVariant> members{
        {QStringLiteral("bRun"), p.bRun},
        {QStringLiteral("chkRunAnsIfNotAnswered"), o.chkRunAnsIfNotAnswered},
        {QStringLiteral("txtNumOfRing"), o.txtNumOfRing},
        {QStringLiteral("CmbGreetsMessages"), o.CmbGreetsMessages},
        {QStringLiteral("txtRecLong"), o.txtRecLong},
        {QStringLiteral("chkDetectPickUp"), o.bDetectPickUP},
        {QStringLiteral("lblNumOfCallToRec"), o.lblNumOfCallToRec},
        {QStringLiteral("chkPlayInCall"), o.bPlaySound_IC},
        {QStringLiteral("IC_txtTTS"), o.IC_txtTTS},
        {QStringLiteral("MAPI"), o.MAPI},
        {QStringLiteral("txtlNumOfItemsInLast"), p.txtlNumOfItemsInLast},
        {QStringLiteral("chkListMessagesOnly"), o.chkListMessagesOnly},
    };
    // A name not listed gives an invalid QVariant, so a new row in the table needs its entry above
    // or its comparison fails.
    return members.value(name);
}

} // namespace

class CallOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void conversions_data();
    void conversions();
    void refreshClearsEveryMember();
    void protectedValuesComeBackInClear();
    void remoteAccessOptions();
    void unreadableIndexCapCountsAsDefault();

private:
    // Loads both structures in one go, since LoadCallOptions fills them together and reports to
    // m_sink.
    void load(svc::CallOptions& o, svc::ProgramOptions& p);

    std::unique_ptr<QTemporaryDir> m_home;
    QList<JournalLine> m_journal;
    svc::SysJournal m_sink;
};

void CallOptionsTest::init() {
    // A new, empty directory for each row: the "missing" rows count on nothing being left from the
    // row before.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    // The same test object serves all rows, so entries of the last one would spoil the counts.
    m_journal.clear();
    m_sink = [this](const QString& text, long number, const QString& source) {
        m_journal.append({text, number, source});
    };
}

void CallOptionsTest::cleanup() {
    // Deletes the directory with all that the case stored in it.
    m_home.reset();
}

void CallOptionsTest::load(svc::CallOptions& o, svc::ProgramOptions& p) {
    // Made without a subkey, unlike the objects that store the values; the loader is given the
    // root and finds the subkeys from there.
    RegistryRoutines settings;
    svc::LoadCallOptions(settings, o, p, m_sink);
}

void CallOptionsTest::conversions_data() {
    QTest::addColumn<QString>("subkey");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("stored"); // invalid: not stored at all
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("error"); // the journalled description, empty for none

    const QString am = QStringLiteral("Answer\\TabAnsweringMachine");
    const QString cr = QStringLiteral("Answer\\TabCallsRecord");
    const QString smtp = QStringLiteral("MailForward\\SMTP");
    const QString general = QStringLiteral("Properties\\TabGeneral");
    const QString mismatch = QStringLiteral("Type mismatch");
    // Makes a text variant, which conversions() stores as REG_SZ. A row that passes a qint32
    // instead is stored as a DWORD.
    const auto s = [](const char* text) { return QVariant(QString::fromLatin1(text)); };

    QTest::newRow("Boolean 1") << am << QStringLiteral("chkRunAnsIfNotAnswered") << s("1") << QVariant(true)
                               << QString();
    QTest::newRow("Boolean 0") << am << QStringLiteral("chkRunAnsIfNotAnswered") << s("0") << QVariant(false)
                               << QString();
    // Any number but 0 counts as true; 7 stands for those other than 1.
    QTest::newRow("Boolean other number")
        << am << QStringLiteral("chkRunAnsIfNotAnswered") << s("7") << QVariant(true) << QString();
    QTest::newRow("Boolean DWORD") << cr << QStringLiteral("chkDetectPickUp") << QVariant(qint32(1))
                                   << QVariant(true) << QString();
    // A value that is not there gives false without a journal entry, whereas the empty text of the
    // next row gives false with one.
    QTest::newRow("Boolean missing") << am << QStringLiteral("chkRunAnsIfNotAnswered") << QVariant()
                                     << QVariant(false) << QString();
    QTest::newRow("Boolean empty text")
        << am << QStringLiteral("chkRunAnsIfNotAnswered") << s("") << QVariant(false) << mismatch;
    QTest::newRow("Boolean word") << QStringLiteral("Events\\TabInCommingCall")
                                  << QStringLiteral("chkPlayInCall") << s("yes") << QVariant(false)
                                  << mismatch;
    QTest::newRow("root bRun") << QString() << QStringLiteral("bRun") << s("1") << QVariant(true)
                               << QString();
    QTest::newRow("Integer") << am << QStringLiteral("txtNumOfRing") << s("4") << QVariant(qint16(4))
                             << QString();
    // Together with the next row this pins the rounding: 2.5 gives 2 and 3.5 gives 4. Rounding
    // halves up would give 3 and 4, cutting off 2 and 3.
    QTest::newRow("Integer half to even down")
        << am << QStringLiteral("txtNumOfRing") << s("2.5") << QVariant(qint16(2)) << QString();
    QTest::newRow("Integer half to even up")
        << am << QStringLiteral("txtNumOfRing") << s("3.5") << QVariant(qint16(4)) << QString();
    // 40000 is above 32767, the largest qint16. The member becomes 0 rather than a wrapped number,
    // and the error is an overflow, not a mismatch.
    QTest::newRow("Integer overflow") << am << QStringLiteral("txtNumOfRing") << s("40000")
                                      << QVariant(qint16(0)) << QStringLiteral("Overflow");
    QTest::newRow("Integer empty text")
        << am << QStringLiteral("txtNumOfRing") << s("") << QVariant(qint16(0)) << mismatch;
    // The same 40000 fits a 32-bit member and loads without an error.
    QTest::newRow("Long above Integer")
        << cr << QStringLiteral("lblNumOfCallToRec") << s("40000") << QVariant(qint32(40000)) << QString();
    QTest::newRow("Double") << am << QStringLiteral("txtRecLong") << s("1.5") << QVariant(1.5) << QString();
    QTest::newRow("Double word") << am << QStringLiteral("txtRecLong") << s("long") << QVariant(0.0)
                                 << mismatch;
    // Common text-to-double routines read "inf" as infinity, so it needs a row of its own to be
    // refused like a word.
    QTest::newRow("Double inf is no number")
        << am << QStringLiteral("txtRecLong") << s("inf") << QVariant(0.0) << mismatch;
    QTest::newRow("greeting") << am << QStringLiteral("CmbGreetsMessages") << s("Hello")
                              << QVariant(QStringLiteral("Hello.wav")) << QString();
    // The extension is added even to nothing, so a missing greeting loads as ".wav" and not as
    // empty text.
    QTest::newRow("greeting missing") << am << QStringLiteral("CmbGreetsMessages") << QVariant()
                                      << QVariant(QStringLiteral(".wav")) << QString();
    // The outer blanks and the placeholder have to survive: text is neither trimmed nor filled in
    // while loading.
    QTest::newRow("text unchanged") << QStringLiteral("Events\\TabInCommingCall")
                                    << QStringLiteral("IC_txtTTS") << s(" <CALLER_NAME> ")
                                    << QVariant(QStringLiteral(" <CALLER_NAME> ")) << QString();
    // MAPI does not follow the Boolean rows: only the exact text "1" among these four gives true.
    // "01", a word and empty text give false, and none of them is journalled.
    QTest::newRow("MAPI 1") << smtp << QStringLiteral("MAPI") << s("1") << QVariant(true) << QString();
    QTest::newRow("MAPI 01") << smtp << QStringLiteral("MAPI") << s("01") << QVariant(false) << QString();
    QTest::newRow("MAPI word") << smtp << QStringLiteral("MAPI") << s("yes") << QVariant(false) << QString();
    QTest::newRow("MAPI empty") << smtp << QStringLiteral("MAPI") << s("") << QVariant(false) << QString();
    QTest::newRow("index cap") << general << QStringLiteral("txtlNumOfItemsInLast") << s("50")
                               << QVariant(qint32(50)) << QString();
    // The 0 left by a word is what lastIndexCap later turns into the default cap.
    QTest::newRow("index cap word") << general << QStringLiteral("txtlNumOfItemsInLast") << s("many")
                                    << QVariant(qint32(0)) << mismatch;
}

void CallOptionsTest::conversions() {
    QFETCH(QString, subkey);
    QFETCH(QString, name);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    QFETCH(QString, error);

    // An invalid variant marks a "missing" row: nothing is stored, and the load meets an empty
    // store.
    if (stored.isValid()) {
        RegistryRoutines settings(subkey);
        // The variant's type picks the registry type, so the table needs no column for it.
        const qint32 type =
            stored.typeId() == QMetaType::Int ? RegistryRoutines::REG_DWORD : RegistryRoutines::REG_SZ;
        QVERIFY(settings.SetRegistryValue(name, stored, type));
    }
    svc::CallOptions o;
    svc::ProgramOptions p;
    load(o, p);
    QCOMPARE(member(o, p, name), expected);
    if (error.isEmpty()) {
        // Every other value is missing in these cases too, so this also shows that missing values
        // are not reported.
        QCOMPARE(m_journal.size(), 0);
    } else {
        // Exactly one entry: the bad value is reported once, and the many missing ones add
        // nothing.
        QCOMPARE(m_journal.size(), 1);
        QCOMPARE(m_journal.first().text, error);
        // 6 goes with "Overflow" and 13 with "Type mismatch", the only two errors in the table.
        QCOMPARE(m_journal.first().number, error == u"Overflow" ? 6L : 13L);
        QCOMPARE(m_journal.first().source, QStringLiteral("ErrSetDefaultCallOption"));
    }
}

void CallOptionsTest::refreshClearsEveryMember() {
    svc::CallOptions o;
    // Values as an earlier call may have left them. Nothing is stored in this case, so whatever is
    // still set after the load was not cleared.
    o.bContactDrop = true;
    o.bContactIgnore = true;
    o.chkApp = true;
    o.txtNumOfRing = 9;
    o.CmbGreetsMessages = QStringLiteral("Contact.wav");
    o.txtAppTo = QStringLiteral("x");
    svc::ProgramOptions p;
    load(o, p);
    QVERIFY(!o.bContactDrop);
    QVERIFY(!o.bContactIgnore);
    QVERIFY(!o.chkApp);
    QCOMPARE(o.txtNumOfRing, qint16(0));
    QCOMPARE(o.CmbGreetsMessages,
             QStringLiteral(".wav")); // a contact's greeting does not reach the next caller
    QVERIFY(o.txtAppTo.isEmpty());
    QVERIFY(m_journal.isEmpty());
}

void CallOptionsTest::protectedValuesComeBackInClear() {
    // Written through one object and read through others, so the value has to come from the store
    // and not from an object's memory.
    QVERIFY(RegistryRoutines(QStringLiteral("MailForward\\SMTP"))
                .SetProtectedRegistryValue(QStringLiteral("txtSMTPPass"), QStringLiteral("s3cret")));
    // Read without unsealing, to see the bytes as they are stored.
    const QVariant stored =
        RegistryRoutines(QStringLiteral("MailForward\\SMTP")).GetRegistryValue(QStringLiteral("txtSMTPPass"));
    QVERIFY(!stored.toByteArray().contains("s3cret")); // really stored sealed

    svc::CallOptions o;
    svc::ProgramOptions p;
    load(o, p);
    QCOMPARE(o.txtSMTPPass, QStringLiteral("s3cret"));

    // The access code gives the same whether stored protected or plain.
    RegistryRoutines phone(QStringLiteral("RemoteAccess\\TabPhoneAccess"));
    svc::RemoteAccessOptions r;
    QVERIFY(phone.SetProtectedRegistryValue(QStringLiteral("txtDigitsToEnter"), QStringLiteral("1234")));
    RegistryRoutines settings;
    svc::GetOptions(settings, r, m_sink);
    QCOMPARE(r.txtDigitsToEnter, QStringLiteral("1234"));
    // Overwrites the sealed code under the same name with plain text, so the loader has to tell
    // the two forms apart by itself.
    QVERIFY(phone.SetRegistryValue(QStringLiteral("txtDigitsToEnter"), QStringLiteral("1234")));
    // Emptied first; otherwise the 1234 of the first load could pass for the result of the second.
    r = {};
    svc::GetOptions(settings, r, m_sink);
    QCOMPARE(r.txtDigitsToEnter, QStringLiteral("1234"));
}

void CallOptionsTest::remoteAccessOptions() {
    RegistryRoutines phone(QStringLiteral("RemoteAccess\\TabPhoneAccess"));
    QVERIFY(phone.SetRegistryValue(QStringLiteral("chkAllowRemoteAccess"), QStringLiteral("1")));
    // Empty text does not convert to a Boolean. It is the one bad value here and accounts for the
    // single journal entry below.
    QVERIFY(phone.SetRegistryValue(QStringLiteral("chkAllowCallerNameNumAccess"), QString()));
    // The digits and the messages lie under other subkeys than the phone options, yet one
    // GetOptions call has to collect all three.
    QVERIFY(RegistryRoutines(QStringLiteral("Access\\Phone\\Digits"))
                .SetRegistryValue(QStringLiteral("cmbDelRCDigit"), QStringLiteral("7")));
    QVERIFY(RegistryRoutines(QStringLiteral("Access\\Phone\\Messages"))
                .SetRegistryValue(QStringLiteral("txtRCTTSWllcome"), QStringLiteral("Hello <NUM_CALLS>")));
    svc::RemoteAccessOptions r;
    r.chkAllowCallerNameNumAccess = true; // an unconvertible value keeps what the member had
    RegistryRoutines settings;
    svc::GetOptions(settings, r, m_sink);
    QVERIFY(r.chkAllowRemoteAccess);
    QVERIFY(r.chkAllowCallerNameNumAccess);
    // The member names differ from the stored ones: cmbDelRCDigit loads RCDelete and
    // txtRCTTSWllcome loads RCMSGWellcome.
    QCOMPARE(r.RCDelete, QStringLiteral("7"));
    QCOMPARE(r.RCMSGWellcome, QStringLiteral("Hello <NUM_CALLS>"));
    QCOMPARE(m_journal.size(), 1);
    // The source tells the two loaders apart: LoadCallOptions reports as ErrSetDefaultCallOption.
    QCOMPARE(m_journal.first().source, QStringLiteral("ErrGetOptions"));
    QCOMPARE(m_journal.first().number, 13L);
}

void CallOptionsTest::unreadableIndexCapCountsAsDefault() {
    RegistryRoutines general(QStringLiteral("Properties\\TabGeneral"));
    QVERIFY(general.SetRegistryValue(QStringLiteral("txtlNumOfItemsInLast"), QStringLiteral("5")));
    svc::CallOptions o;
    svc::ProgramOptions p;
    load(o, p);
    // A readable 5 is taken as it is, which also shows that the later 30 does not come from the
    // first load.
    QCOMPARE(svc::mdlCalls::lastIndexCap(p.txtlNumOfItemsInLast), 5);

    // The next refresh finds a word: the cap is the default, not the 5 of the last refresh.
    QVERIFY(general.SetRegistryValue(QStringLiteral("txtlNumOfItemsInLast"), QStringLiteral("many")));
    // Loads into the same p on purpose, as it still holds the 5. The word sets the member to 0,
    // and lastIndexCap makes 30 of that.
    load(o, p);
    QCOMPARE(svc::mdlCalls::lastIndexCap(p.txtlNumOfItemsInLast), 30);
    QCOMPARE(m_journal.size(), 1);
    QCOMPARE(m_journal.first().source, QStringLiteral("ErrSetDefaultCallOption"));
}

// No widgets here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(CallOptionsTest)
#include "tst_CallOptions.moc"
