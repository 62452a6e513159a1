/*
 * Exercises RegistryRoutines and the reg functions beneath it: seeding, key creation, name lookup,
 * conversion, enumeration, deletion, snapshots, change detection and replacement of the database
 * file. A test gets a new home from init(), so its first settings call opens and seeds a new
 * database there. Results are compared with raw bytes from reg::readValue, and short-lived threads
 * and the command-line tool act as the other writers. Tests that point VELLUMOR_REGISTRY elsewhere
 * need the connection to follow the variable at the next call, and they clear it again themselves.
 */
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <QProcess>
#include <QScopeGuard>

#include <QTemporaryDir>
#include <QTest>

#include "CodePage.h"
#include "RegistryRoutines.h"
#include "SettingsDatabase.h"
#include "SettingsKeys.h"
#include "SettingsWatch.h"

namespace reg = common::registry;

class RegistryRoutinesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void seededKeysExistOnFirstOpen();
    void writeIntoMissingKeyFailsAndCreatesNothing();
    void createKeyMakesAncestors();
    void namesCompareWithoutCase();
    void enumerationKeepsCreationOrder();
    void stringValueEmptyAndMissingStayApart();
    void longValueReadWhole();
    void conversions_data();
    void conversions();
    void unstorableValuesWriteNothing_data();
    void unstorableValuesWriteNothing();
    void trimNull_data();
    void trimNull();
    void emptySubkeyWorksOnKeyRoot();
    void deleteValueAndKey();
    void otherRootsAndRemote();
    void unusableDatabaseFallsBack();
    void snapshotReadsOneMoment();
    void versionFollowsEveryWriter();
    void watchTellsOfEveryWriter();
    void freeSettingsOpenedOnce();
    void restoredDatabaseIsRead();

private:
    // The enumeration methods and the reg functions take a path counted from the root handle,
    // whereas Subkey leaves the product key out; this helper bridges the two.
    QString productPath(const QString& subkey) const {
        return RegistryRoutines::ProductKey() + u'\\' + subkey;
    }

    std::unique_ptr<QTemporaryDir> m_home;
};

void RegistryRoutinesTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    // An override left in the environment would lead the tests away from the temporary home.
    qunsetenv("VELLUMOR_REGISTRY");
}

void RegistryRoutinesTest::cleanup() {
    m_home.reset();
}

void RegistryRoutinesTest::seededKeysExistOnFirstOpen() {
    // Constructing the object and asking for the key is enough to open the database, and so to
    // seed it on the first round.
    for (const QString& key : common::seededSettingsKeys())
        QVERIFY2(RegistryRoutines(key).KeyExists(), qPrintable(key));
    // These names are written out so that the test still fails if one disappears from the seed
    // list itself, which the loop would not notice.
    QVERIFY(RegistryRoutines(QStringLiteral("Answer\\TabAnsweringMachine")).KeyExists());
    QVERIFY(RegistryRoutines(QStringLiteral("Access\\Phone\\Digits")).KeyExists());
    QCOMPARE(RegistryRoutines(QStringLiteral("Language")).GetRegistryValue(QStringLiteral("Select")),
             QVariant(QStringLiteral("English.txt")));
    // A fresh store takes caller identification from the telephony line.
    QCOMPARE(RegistryRoutines(QStringLiteral("Properties\\TabDevices\\CallerID"))
                 .GetRegistryValue(QStringLiteral("Tapi")),
             QVariant(QStringLiteral("1")));
    // The line service makes this one itself.
    QVERIFY(!RegistryRoutines(QStringLiteral("TTS51")).KeyExists());
    QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("Registry.db"))));
}

void RegistryRoutinesTest::writeIntoMissingKeyFailsAndCreatesNothing() {
    // Neither level exists, so a write that made keys on the way would be seen in either of the
    // two.
    RegistryRoutines settings(QStringLiteral("Nowhere\\Deeper"));
    QVERIFY(!settings.SetRegistryValue(QStringLiteral("chkX"), 1));
    QVERIFY(!settings.SetProtectedRegistryValue(QStringLiteral("txtSMTPPass"), QStringLiteral("pw")));
    QVERIFY(!settings.KeyExists());
    QVERIFY(!RegistryRoutines(QStringLiteral("Nowhere")).KeyExists());
    // The enumeration looks at the keys directly below the product key, where a stray ancestor
    // would appear.
    QVERIFY(!settings.EnumRegistryKeys(RegistryRoutines::HKEY_LOCAL_MACHINE, RegistryRoutines::ProductKey())
                 .contains(QStringLiteral("Nowhere"), Qt::CaseInsensitive));
    // The default comes back unchanged, still a number, although text values are read as strings.
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("chkX"), 7), QVariant(7));
    // No machine key is made for a write that cannot happen.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral(".machine-key"))));
}

void RegistryRoutinesTest::createKeyMakesAncestors() {
    RegistryRoutines settings(QStringLiteral("A\\B"));
    // CreateKey() reports success as the text "0" and failure as an empty string. Its argument is
    // a path below the product key and is used in place of Subkey, which here is still A\B.
    QCOMPARE(settings.CreateKey(QStringLiteral("A\\B\\C")), QStringLiteral("0"));
    QVERIFY(RegistryRoutines(QStringLiteral("A")).KeyExists());
    QVERIFY(settings.KeyExists());
    QVERIFY(RegistryRoutines(QStringLiteral("A\\B\\C")).KeyExists());
    QCOMPARE(settings.CreateKey(QStringLiteral("a\\b\\c")), QStringLiteral("0")); // existing: just opened
    // One entry, in the first spelling: the second call in small letters opened C and did not add
    // a sibling.
    QCOMPARE(
        settings.EnumRegistryKeys(RegistryRoutines::HKEY_LOCAL_MACHINE, productPath(QStringLiteral("A\\B"))),
        QStringList{QStringLiteral("C")});

    // With no argument CreateKey() takes the current Subkey. The members are read at the time of
    // the call, so one object can be moved from key to key.
    settings.Subkey = QStringLiteral("TTS51");
    QCOMPARE(settings.CreateKey(), QStringLiteral("0"));
    QVERIFY(settings.KeyExists());
    QVERIFY(settings.SetRegistryValue(QStringLiteral("Voice one"), QString()));

    // A handle that is not a known root must fail quietly, with empty text and no key, and not
    // fall back to some default root.
    settings.hkey = 0x1234; // not a root handle
    QCOMPARE(settings.CreateKey(), QString());
    QVERIFY(!settings.KeyExists());
}

void RegistryRoutinesTest::namesCompareWithoutCase() {
    RegistryRoutines settings(QStringLiteral("Properties\\TabLog"));
    QVERIFY(settings.SetRegistryValue(QStringLiteral("chkLogSys"), 1));
    QVERIFY(settings.SetRegistryValue(QStringLiteral("CHKLOGSYS"), 0));
    // Ä lies outside ASCII, so this name and its later lookup as äRGER need case folding that
    // covers more than A to Z.
    QVERIFY(settings.SetRegistryValue(QStringLiteral("Ärger"), QStringLiteral("x")));

    RegistryRoutines other(QStringLiteral("PROPERTIES\\tablog"));
    // The second write, in capitals, replaced the first value, so 0 is read and not 1.
    QCOMPARE(other.GetRegistryValue(QStringLiteral("ChkLogSys")), QVariant(QStringLiteral("0")));
    QCOMPARE(other.GetRegistryValue(QStringLiteral("äRGER")), QVariant(QStringLiteral("x")));
    // One value, keeping the spelling it was made with.
    const QStringList names = other.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE,
                                                       productPath(QStringLiteral("properties\\TABLOG")));
    // Three writes give two names, because CHKLOGSYS landed in the value that was made as
    // chkLogSys.
    QCOMPARE(names, (QStringList{QStringLiteral("chkLogSys"), QStringLiteral("Ärger")}));
    QVERIFY(names.contains(QStringLiteral("CHKLOGSYS"), Qt::CaseInsensitive));
}

void RegistryRoutinesTest::enumerationKeepsCreationOrder() {
    RegistryRoutines settings(QStringLiteral("Events\\Advanced"));
    const QString path = productPath(settings.Subkey);
    QVERIFY(settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, path).isEmpty());
    // A missing key and a key without values both give an empty list.
    QVERIFY(settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, path + u"\\Missing").isEmpty());

    for (const char* name : {"picTitle", "chkAnimate", "Style"})
        QVERIFY(settings.SetRegistryValue(QString::fromLatin1(name), QStringLiteral("1")));
    QVERIFY(settings.SetRegistryValue(QStringLiteral("picTitle"),
                                      QStringLiteral("255"))); // overwrite keeps place
    QCOMPARE(
        settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, path),
        (QStringList{QStringLiteral("picTitle"), QStringLiteral("chkAnimate"), QStringLiteral("Style")}));

    // Deleting gives up the place in the order: picTitle moves from first to last when it is
    // written again.
    QCOMPARE(settings.DeleteValue(QStringLiteral("picTitle")), 0);
    QVERIFY(settings.SetRegistryValue(QStringLiteral("picTitle"), QStringLiteral("0")));
    QCOMPARE(
        settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, path),
        (QStringList{QStringLiteral("chkAnimate"), QStringLiteral("Style"), QStringLiteral("picTitle")}));

    // Seeded keys follow the same rule and are listed in the order they were made, not by name.
    QCOMPARE(settings.EnumRegistryKeys(RegistryRoutines::HKEY_LOCAL_MACHINE,
                                       productPath(QStringLiteral("Events"))),
             (QStringList{QStringLiteral("TabInCommingCall"), QStringLiteral("TabDisconnectCall"),
                          QStringLiteral("Advanced")}));
}

void RegistryRoutinesTest::stringValueEmptyAndMissingStayApart() {
    RegistryRoutines settings(QStringLiteral("Dater"));
    const QVariant fallback(QStringLiteral("fallback"));

    QVERIFY(settings.SetRegistryValue(QStringLiteral("Left"), QString()));
    // Empty text is stored as its terminating NUL, one byte, which is what sets it apart from a
    // value with no data.
    QCOMPARE(
        reg::readValue(settings.hkey, productPath(QStringLiteral("Dater")), QStringLiteral("Left"))->data,
        QByteArray(1, '\0'));
    // The value exists, so the fallback must not replace it even though the text is empty.
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("Left"), fallback), QVariant(QString()));

    QCOMPARE(settings.GetRegistryValue(QStringLiteral("Top"), fallback), fallback);
    // With no default given, a missing value reads as an invalid QVariant; callers use that to
    // detect absence.
    QVERIFY(!settings.GetRegistryValue(QStringLiteral("Top")).isValid());
    settings.Subkey = QStringLiteral("Missing");
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("Left"), fallback), fallback);

    // A text value holding no data at all, as another writer may leave it.
    QVERIFY(reg::writeValue(settings.hkey, productPath(QStringLiteral("Dater")), QStringLiteral("Top"),
                            RegistryRoutines::REG_SZ, QByteArray()));
    settings.Subkey = QStringLiteral("Dater");
    // The value is there but has zero bytes, not even the NUL, and the read treats it as missing.
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("Top"), fallback), fallback);

    // A check box's state is the text "1", whether the caller hands a number or a bool.
    QVERIFY(settings.SetRegistryValue(QStringLiteral("chk"), 1));
    // The length 2 takes in the NUL after the digit, so the stored bytes are 31 00.
    QCOMPARE(reg::readValue(settings.hkey, productPath(QStringLiteral("Dater")), QStringLiteral("chk"))->data,
             QByteArray("1", 2));
    QVERIFY(settings.SetRegistryValue(QStringLiteral("chk"), true));
    // A bool is turned into 1 and not into the word true, which a reader comparing with 1 would
    // not recognise.
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("chk")), QVariant(QStringLiteral("1")));
}

void RegistryRoutinesTest::longValueReadWhole() {
    RegistryRoutines settings(QStringLiteral("MailForward\\Details"));
    QString body;
    // Ten lines of 11 characters, 90 of 12 and 300 of 13 make 5090 characters, with a non-ASCII
    // letter in each line.
    for (int i = 0; i < 400; ++i)
        body += QStringLiteral("Zeile %1 ä\r\n").arg(i);
    // Makes sure the text is longer than a 1023-byte buffer would hold; otherwise the test would
    // not show that long values are read uncut.
    QVERIFY(common::toAnsi(body).size() > 1023);
    QVERIFY(settings.SetRegistryValue(QStringLiteral("txtMessage"), body));
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("txtMessage")).toString(), body);
}

// A row gives the value to write, its type number, the exact bytes expected in the store and the
// value expected back. conversions() passes "start" as the default, so a row that expects it
// stands for data treated as missing.
void RegistryRoutinesTest::conversions_data() {
    QTest::addColumn<QVariant>("value");
    // The numbers are those of the Windows registry: 1 is text, 2 expandable text, 3 binary, 4 a
    // 32-bit number and 7 a list of texts.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariant>("read");

    // The rows for expandable text need one name that is set and one that is certain not to be.
    qputenv("VELLUMOR_REG_TEST", "/opt/x");
    qunsetenv("VELLUMOR_REG_UNSET");
    const QVariant start(QStringLiteral("start"));
    // Adds the terminating NUL, which the store counts as part of a text and which QByteArray
    // built from a C string leaves out.
    const auto sz = [](const char* text) -> QByteArray { return QByteArray(text) + '\0'; };

    // The number becomes text when stored as type 1 and is not turned back into a number by the
    // read.
    QTest::newRow("sz number in decimal")
        << QVariant(-12) << 1 << sz("-12") << QVariant(QStringLiteral("-12"));
    // Digits in a text are accepted for a number type. The four bytes are little-endian, so 42 has
    // its 2A first.
    QTest::newRow("dword from text") << QVariant(QStringLiteral("42")) << 4 << QByteArray("\x2a\0\0\0", 4)
                                     << QVariant(qint32(42));
    QTest::newRow("dword negative") << QVariant(-2) << 4 << QByteArray("\xfe\xff\xff\xff", 4)
                                    << QVariant(qint32(-2));
    // 4294967295 does not fit a signed 32-bit number, but its bits do; they are stored as they are
    // and read back as -1.
    QTest::newRow("dword unsigned bits")
        << QVariant(qint64(0xFFFFFFFF)) << 4 << QByteArray("\xff\xff\xff\xff", 4) << QVariant(qint32(-1));
    QTest::newRow("binary with NULs") << QVariant(QByteArray("\0a\0", 3)) << 3 << QByteArray("\0a\0", 3)
                                      << QVariant(QByteArray("\0a\0", 3));
    // Empty binary data is a proper value and reads as an empty byte array, unlike a text without
    // data, which yields the default.
    QTest::newRow("binary empty") << QVariant(QByteArray()) << 3 << QByteArray() << QVariant(QByteArray());
    // Four characters go in, one more NUL closes the list, and five bytes are stored. The read
    // drops both NULs at the end and keeps the one between a and b, leaving three characters.
    QTest::newRow("multi sz") << QVariant(QString::fromUtf8("a\0b\0", 4)) << 7 << QByteArray("a\0b\0\0", 5)
                              << QVariant(QString::fromUtf8("a\0b", 3));
    // The list has no entry but its closing NULs, and such a list reads as missing.
    QTest::newRow("multi sz empty list")
        << QVariant(QString::fromUtf8("\0", 1)) << 7 << QByteArray("\0\0", 2) << start;
    // Names are replaced when the value is read, not when it is written: the store keeps the
    // percent signs, so a later change of the variable takes effect.
    QTest::newRow("expand percent") << QVariant(QStringLiteral("%VELLUMOR_REG_TEST%\\a")) << 2
                                    << sz("%VELLUMOR_REG_TEST%\\a") << QVariant(QStringLiteral("/opt/x\\a"));
    // The braces mark where the name ends, so the b after them is ordinary text and the result is
    // /opt/xb.
    QTest::newRow("expand dollar") << QVariant(QStringLiteral("$VELLUMOR_REG_TEST/a ${VELLUMOR_REG_TEST}b"))
                                   << 2 << sz("$VELLUMOR_REG_TEST/a ${VELLUMOR_REG_TEST}b")
                                   << QVariant(QStringLiteral("/opt/x/a /opt/xb"));
    // An unknown name stays as it was written, and so does a percent sign with no partner.
    QTest::newRow("expand unset stays")
        << QVariant(QStringLiteral("%VELLUMOR_REG_UNSET% $VELLUMOR_REG_UNSET 5%")) << 2
        << sz("%VELLUMOR_REG_UNSET% $VELLUMOR_REG_UNSET 5%")
        << QVariant(QStringLiteral("%VELLUMOR_REG_UNSET% $VELLUMOR_REG_UNSET 5%"));
}

void RegistryRoutinesTest::conversions() {
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, read);

    RegistryRoutines settings(QStringLiteral("Forward\\App"));
    QVERIFY(settings.SetRegistryValue(QStringLiteral("v"), value, type));
    // Goes past GetRegistryValue() to the stored type and bytes, so an error in writing cannot be
    // hidden by a matching error in reading.
    const auto raw = reg::readValue(settings.hkey, productPath(settings.Subkey), QStringLiteral("v"));
    QVERIFY(raw);
    QCOMPARE(raw->type, type);
    QCOMPARE(raw->data, stored);
    const QVariant got = settings.GetRegistryValue(QStringLiteral("v"), QStringLiteral("start"));
    // The type is compared separately because QVariant can find two numbers of different types
    // equal.
    QCOMPARE(got.typeId(), read.typeId());
    QCOMPARE(got, read);
}

// These values do not fit their type. They have to be refused before the write and not stored as
// zero, cut short or put down under another type.
void RegistryRoutinesTest::unstorableValuesWriteNothing_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");

    QTest::newRow("binary from text") << QVariant(QStringLiteral("abc")) << 3;
    QTest::newRow("dword from words") << QVariant(QStringLiteral("abc")) << 4;
    // 2 to the power of 40 needs more than 32 bits. Dropping the upper part would store 0, whereas
    // 4294967295 in the conversion rows still fits and is accepted.
    QTest::newRow("dword too large") << QVariant(qint64(1) << 40) << 4;
    QTest::newRow("unknown type") << QVariant(QStringLiteral("abc")) << 9;
}

void RegistryRoutinesTest::unstorableValuesWriteNothing() {
    QFETCH(QVariant, value);
    QFETCH(int, type);

    RegistryRoutines settings(QStringLiteral("Forward\\Mail"));
    QVERIFY(!settings.SetRegistryValue(QStringLiteral("v"), value, type));
    // The value did not exist before, so finding nothing proves that the failed call left no
    // trace.
    QVERIFY(!reg::readValue(settings.hkey, productPath(settings.Subkey), QStringLiteral("v")));
}

void RegistryRoutinesTest::trimNull_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("no NUL") << QStringLiteral("abcdef") << QStringLiteral("abcdef");
    // The length 7 is given because fromUtf8() would otherwise stop at the NUL and the row would
    // have nothing to cut.
    QTest::newRow("NUL after third") << QString::fromUtf8("abc\0def", 7) << QStringLiteral("abc");
    // A NUL in first place leaves nothing, even though text follows it.
    QTest::newRow("NUL first") << QString::fromUtf8("\0abc", 4) << QString();
    QTest::newRow("empty") << QString() << QString();
}

void RegistryRoutinesTest::trimNull() {
    QFETCH(QString, item);
    QFETCH(QString, trimmed);

    // TrimNull() changes the string passed to it and also returns the result, so the argument has
    // to be a variable that may be cut.
    QCOMPARE(RegistryRoutines::TrimNull(item), trimmed);
    QCOMPARE(item, trimmed); // the argument itself is cut too
}

void RegistryRoutinesTest::emptySubkeyWorksOnKeyRoot() {
    // A default-constructed object stands on the product key itself. Its empty Subkey must not
    // leave a separator at the end of the path, or the key would not be found.
    RegistryRoutines settings;
    QCOMPARE(settings.hkey, RegistryRoutines::HKEY_LOCAL_MACHINE);
    QVERIFY(settings.Subkey.isEmpty());
    QVERIFY(settings.KeyExists());
    QVERIFY(settings.SetRegistryValue(QStringLiteral("First"), QStringLiteral("0")));
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("First")), QVariant(QStringLiteral("0")));
    // Enumerating the bare product key must give the value, which shows that it was stored exactly
    // there.
    QCOMPARE(
        settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, RegistryRoutines::ProductKey()),
        QStringList{QStringLiteral("First")});
    // Not in some subkey.
    QVERIFY(
        !RegistryRoutines(QStringLiteral("Language")).GetRegistryValue(QStringLiteral("First")).isValid());
}

void RegistryRoutinesTest::deleteValueAndKey() {
    RegistryRoutines settings(QStringLiteral("CallController"));
    QVERIFY(settings.SetRegistryValue(QStringLiteral("Left"), QStringLiteral("10")));
    // DeleteValue() returns 0 when the value was removed and 2, the Windows code for not found,
    // when it was not there. The name is matched without case here as well.
    QCOMPARE(settings.DeleteValue(QStringLiteral("LEFT")), 0);
    QCOMPARE(settings.DeleteValue(QStringLiteral("Left")), 2);
    settings.Subkey = QStringLiteral("Missing");
    // A missing key gives the same code as a missing value.
    QCOMPARE(settings.DeleteValue(QStringLiteral("Left")), 2);

    // A key with subkeys stays; a leaf goes with its values.
    QVERIFY(settings.DeleteKey(QStringLiteral("Properties")) != 0);
    // The refused deletion must not have removed part of the tree first.
    QVERIFY(RegistryRoutines(QStringLiteral("Properties\\TabLog")).KeyExists());
    RegistryRoutines callerId(QStringLiteral("Properties\\TabDevices\\CallerID"));
    QVERIFY(callerId.SetRegistryValue(QStringLiteral("Tapi"), QStringLiteral("1")));
    QCOMPARE(settings.DeleteKey(QStringLiteral("Properties\\TabDevices\\CallerID")), 0);
    QVERIFY(!callerId.KeyExists());
    // The key is made again to show that its values were deleted with it; rows left behind would
    // reappear under the new key.
    QCOMPARE(callerId.CreateKey(), QStringLiteral("0"));
    QVERIFY(!callerId.GetRegistryValue(QStringLiteral("Tapi")).isValid());
    QCOMPARE(settings.DeleteKey(QStringLiteral("Nothing\\Here")), 2);
}

void RegistryRoutinesTest::otherRootsAndRemote() {
    RegistryRoutines run;
    // The handle and KeyRoot are replaced after construction, and the calls that follow work on
    // the new place.
    run.hkey = RegistryRoutines::HKEY_CURRENT_USER;
    run.KeyRoot = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    QVERIFY(!run.KeyExists());
    QCOMPARE(run.CreateKey(), QStringLiteral("0"));
    QVERIFY(run.SetRegistryValue(QStringLiteral("Vellumor"), QStringLiteral("/x -st")));
    // The same path under another root is another key.
    RegistryRoutines machine;
    // The path is the same and just the root differs, so a store that ignored the handle would
    // find the key here.
    machine.KeyRoot = run.KeyRoot;
    QVERIFY(!machine.KeyExists());
    QVERIFY(!machine.GetRegistryValue(QStringLiteral("Vellumor")).isValid());
    // An empty path lists the keys directly below the root. SOFTWARE is the first part of the path
    // that CreateKey() filled in.
    QCOMPARE(run.EnumRegistryKeys(RegistryRoutines::HKEY_CURRENT_USER, QString()),
             QStringList{QStringLiteral("SOFTWARE")});

    RegistryRoutines classes;
    classes.hkey = RegistryRoutines::HKEY_CLASSES_ROOT;
    classes.KeyRoot = QStringLiteral("SAPI.SpVoice");
    QVERIFY(!classes.KeyExists());

    // The remote calls do not succeed: the read answers with a fixed error text and the write
    // returns false.
    QCOMPARE(run.ReadRemoteRegistryValue(QStringLiteral("host"), run.hkey, QStringLiteral("Vellumor")),
             QVariant(QStringLiteral("Error!")));
    QVERIFY(!run.WriteRemoteRegistryValue(QStringLiteral("host"), run.hkey, QStringLiteral("Vellumor"),
                                          QStringLiteral("x"), 1));
}

void RegistryRoutinesTest::unusableDatabaseFallsBack() {
    // The folder in the path does not exist, so no database can be opened or created there. The
    // calls below must then give their normal failure results.
    qputenv("VELLUMOR_REGISTRY",
            QFile::encodeName(m_home->filePath(QStringLiteral("missing/dir/Registry.db"))));
    RegistryRoutines settings(QStringLiteral("Language"));
    QVERIFY(!settings.KeyExists());
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("Select"), 3), QVariant(3));
    QVERIFY(!settings.SetRegistryValue(QStringLiteral("Select"), QStringLiteral("x")));
    QCOMPARE(settings.CreateKey(), QString());
    // Any nonzero code will do here; the test does not fix which one reports an unusable database.
    QVERIFY(settings.DeleteValue(QStringLiteral("Select")) != 0);
    QVERIFY(settings.EnumRegistryValues(settings.hkey, productPath(QStringLiteral("Language"))).isEmpty());
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("Select")), QString());
    qunsetenv("VELLUMOR_REGISTRY");
    QVERIFY(settings.KeyExists()); // the connection follows the path back
}

// Reads in a snapshot see the settings as they stood when it began, whatever another connection writes
// meanwhile; a write of this thread ends it, and what follows sees the store as it is.
void RegistryRoutinesTest::snapshotReadsOneMoment() {
    RegistryRoutines answer(QStringLiteral("Answer\\TabAnsweringMachine"));
    RegistryRoutines record(QStringLiteral("Answer\\TabCallsRecord"));
    QVERIFY(answer.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("2")));
    QVERIFY(record.SetRegistryValue(QStringLiteral("cmbRecWhen"), QStringLiteral("1")));
    // Writes from a thread of its own, which uses another connection. A write on this thread would
    // end the snapshot under test. The join comes before written is read, so the result is
    // complete and free of a data race.
    const auto elsewhere = [](const QString& subkey, const QString& name, const QString& value) {
        bool written = false;
        std::thread([&] { written = RegistryRoutines(subkey).SetRegistryValue(name, value); }).join();
        return written;
    };
    {
        // Lives until the end of the block, unless a write of this thread ends its effect earlier.
        const reg::ReadSnapshot snapshot;
        QCOMPARE(answer.GetRegistryValue(QStringLiteral("txtNumOfRing")), QVariant(QStringLiteral("2")));
        QVERIFY(elsewhere(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("txtNumOfRing"),
                          QStringLiteral("5")));
        QVERIFY(elsewhere(QStringLiteral("Answer\\TabCallsRecord"), QStringLiteral("cmbRecWhen"),
                          QStringLiteral("2")));
        // Both values were changed by the other connection and must still read as before, so the
        // snapshot covers the whole store and not just the value read first.
        QCOMPARE(answer.GetRegistryValue(QStringLiteral("TXTNUMOFRING")), QVariant(QStringLiteral("2")));
        QCOMPARE(record.GetRegistryValue(QStringLiteral("cmbRecWhen")), QVariant(QStringLiteral("1")));
        // Missing values and keys have to read as missing inside a snapshot too.
        QVERIFY(!answer.GetRegistryValue(QStringLiteral("chkNoSuchValue")).isValid());
        QVERIFY(!RegistryRoutines(QStringLiteral("Nowhere")).GetRegistryValue(QStringLiteral("x")).isValid());

        // This thread's own write ends the snapshot, so the reads after it see 5 and 2 from the
        // other connection as well as the 3 just written.
        QVERIFY(answer.SetRegistryValue(QStringLiteral("txtRecLong"), QStringLiteral("3")));
        QCOMPARE(answer.GetRegistryValue(QStringLiteral("txtNumOfRing")), QVariant(QStringLiteral("5")));
        QCOMPARE(answer.GetRegistryValue(QStringLiteral("txtRecLong")), QVariant(QStringLiteral("3")));
        QCOMPARE(record.GetRegistryValue(QStringLiteral("cmbRecWhen")), QVariant(QStringLiteral("2")));
    }
    QCOMPARE(answer.GetRegistryValue(QStringLiteral("txtNumOfRing")), QVariant(QStringLiteral("5")));
}

// The version stays while the store is only read and changes with a write of this connection, of
// another connection of this process or of another process.
void RegistryRoutinesTest::versionFollowsEveryWriter() {
    RegistryRoutines answer(QStringLiteral("Answer\\TabAnsweringMachine"));
    QVERIFY(answer.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("2")));
    std::optional<reg::Version> before = reg::version();
    QVERIFY(before);
    QVERIFY(answer.GetRegistryValue(QStringLiteral("txtNumOfRing")).isValid());
    // Reading must not move the version, or a caller comparing versions would reload after its own
    // reads.
    QCOMPARE(reg::version(), before);

    // The three kinds of writer run in turn: this connection, another thread with its own
    // connection, and the tool as another process.
    const QList<std::function<bool()>> writers{
        [&] { return answer.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("3")); },
        [] {
            bool written = false;
            std::thread([&] {
                written = RegistryRoutines(QStringLiteral("Answer\\TabAnsweringMachine"))
                              .SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("4"));
            }).join();
            return written;
        },
        [] {
            // QProcess::execute() returns a negative number when the program cannot start or
            // crashes, so comparing with 0 covers those cases too.
            return QProcess::execute(QStringLiteral(VELLUMOR_PROGRAM_DIR "/regtool"),
                                     {QStringLiteral("add"),
                                      QStringLiteral("HKLM\\") + RegistryRoutines::ProductKey() +
                                          QStringLiteral("\\Answer\\TabAnsweringMachine"),
                                      QStringLiteral("txtNumOfRing"), QStringLiteral("5")}) == 0;
        },
    };
    for (const std::function<bool()>& write : writers) {
        QVERIFY(write());
        const std::optional<reg::Version> after = reg::version();
        QVERIFY(after);
        QVERIFY(after != before);
        // The next round compares with this version and not with the first one, so each writer has
        // to cause a change of its own.
        before = after;
    }
    QCOMPARE(answer.GetRegistryValue(QStringLiteral("txtNumOfRing")), QVariant(QStringLiteral("5")));
}

// A reader keeps what it read while the watch is quiet: reads leave it so, every writer's change
// wakes it, and so does a change of database.
void RegistryRoutinesTest::watchTellsOfEveryWriter() {
    RegistryRoutines answer(QStringLiteral("Answer\\TabAnsweringMachine"));
    QVERIFY(answer.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("2")));
    reg::SettingsWatch watch;
    // A new watch reports a change at once, which makes a reader load the settings the first time.
    // Asking also settles it, so the next call is quiet.
    QVERIFY(watch.changed()); // nothing read yet
    QVERIFY(!watch.changed());
    QCOMPARE(answer.GetRegistryValue(QStringLiteral("txtNumOfRing")), QVariant(QStringLiteral("2")));
    QVERIFY(reg::awaitWriters());
    QVERIFY(!watch.changed());

    // The text beside a writer is the value it stores. It is used for the comparison and, when a
    // check fails, to show which writer went unnoticed.
    const QList<std::pair<QString, std::function<bool()>>> writers{
        {QStringLiteral("3"),
         [&] { return answer.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("3")); }},
        {QStringLiteral("4"),
         [] {
             bool written = false;
             std::thread([&] {
                 written = RegistryRoutines(QStringLiteral("Answer\\TabAnsweringMachine"))
                               .SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("4"));
             }).join();
             return written;
         }},
        {QStringLiteral("5"),
         [] {
             return QProcess::execute(QStringLiteral(VELLUMOR_PROGRAM_DIR "/regtool"),
                                      {QStringLiteral("add"),
                                       QStringLiteral("HKLM\\") + RegistryRoutines::ProductKey() +
                                           QStringLiteral("\\Answer\\TabAnsweringMachine"),
                                       QStringLiteral("txtNumOfRing"), QStringLiteral("5")}) == 0;
         }},
    };
    for (const auto& [value, write] : writers) {
        QVERIFY(write());
        // Checked before the value is read, as a reader would do it: ask first and read again only
        // if told to.
        QVERIFY2(watch.changed(), qPrintable(value));
        QVERIFY(reg::awaitWriters());
        QCOMPARE(answer.GetRegistryValue(QStringLiteral("txtNumOfRing")), QVariant(value));
        // One change is reported once, and the read in between has not caused another.
        QVERIFY(!watch.changed());
    }

    // Another database, in another folder: what was read from the first one is no longer the settings.
    QTemporaryDir other;
    QVERIFY(other.isValid());
    qputenv("VELLUMOR_REGISTRY", QFile::encodeName(other.filePath(QStringLiteral("Registry.db"))));
    // Clears the variable even when a check returns early. Locals are destroyed in reverse order,
    // so this happens before the second folder is removed.
    const auto unset = qScopeGuard([] { qunsetenv("VELLUMOR_REGISTRY"); });
    QVERIFY(watch.changed());
    QVERIFY(!watch.changed());
    QVERIFY(answer.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("6")));
    // The write went to the new database, so the watch must have moved there and not stayed with
    // the first file.
    QVERIFY(watch.changed());
}

// A program's start first looks whether another holds the settings; the connection of that look, the
// database being free, is the one the reads go on with. Closing it ended the WAL files of a database no
// other connection had open, and the first read opened it all again.
void RegistryRoutinesTest::freeSettingsOpenedOnce() {
    const QString path = m_home->filePath(QStringLiteral("Opened once.db"));
    qputenv("VELLUMOR_REGISTRY", QFile::encodeName(path));
    // The starting values are the failing ones, so a step that did not run cannot pass.
    bool held = true;
    bool walKept = false;
    std::optional<common::registry::Version> version;
    bool read = false;
    // A new thread has no connection yet, so the first one it opens is the one made by
    // isHeldElsewhere(). The results are kept in locals and checked outside, because a failed
    // QVERIFY inside would return just from the lambda.
    std::thread([&] {
        held = common::registry::isHeldElsewhere(0);
        // SQLite removes the -wal file when the last connection to a database closes, so finding
        // it shows that the connection is still open.
        walKept = QFile::exists(path + QStringLiteral("-wal"));
        version = common::registry::version();
        const common::SeededSetting seeded = common::seededSettings().front();
        // The first entry of the seed list is read back, which shows that the look itself had
        // already prepared the new database.
        read = RegistryRoutines(seeded.key).GetRegistryValue(seeded.name).toString() == seeded.text;
    }).join();
    // Cleared before the checks, so a failure below does not leave the variable set.
    qunsetenv("VELLUMOR_REGISTRY");
    QVERIFY(!held);
    QVERIFY(walKept);
    QVERIFY(version);
    // Connection number 1 means that the version comes from the first connection and no second one
    // was opened after the look.
    QCOMPARE(version->connection, quint64(1));
    QVERIFY(read); // seeded as a first opening seeds it
}

// A database put in place of the one in use, as a restore while the programs run does: the watch tells
// of it, and what is read and written next is the restored database's. Another program still holds the
// old one, with changes it has not written back into its file: they are not read as the restored one's.
void RegistryRoutinesTest::restoredDatabaseIsRead() {
    const QString ring = QStringLiteral("txtNumOfRing");
    RegistryRoutines answer(QStringLiteral("Answer\\TabAnsweringMachine"));
    // The copy to restore, made as a database of its own beside the one in use.
    const QString restored = m_home->filePath(QStringLiteral("Restored.db"));
    // Pointing the variable at a second path makes the next write create and seed a database
    // there, which gives a valid file to restore without copying one in use.
    qputenv("VELLUMOR_REGISTRY", QFile::encodeName(restored));
    QVERIFY(answer.SetRegistryValue(ring, QStringLiteral("7")));
    qunsetenv("VELLUMOR_REGISTRY");
    // Back on the default path this write stores 2 and lets go of the second database, which the
    // next check relies on.
    QVERIFY(answer.SetRegistryValue(ring, QStringLiteral("2")));
    QVERIFY(!QFile::exists(restored + QStringLiteral("-wal"))); // closed, written back whole

    // The other program: reads the settings, then holds its connection until told to read again.
    std::promise<QString> first;
    // Two promises order the threads: first tells that the other reader has its connection open,
    // and readAgain lets it go on after the file has been replaced.
    std::promise<void> readAgain;
    QString second;
    std::thread other([&] {
        RegistryRoutines its(QStringLiteral("Answer\\TabAnsweringMachine"));
        first.set_value(its.GetRegistryValue(ring).toString());
        readAgain.get_future().wait();
        second = its.GetRegistryValue(ring).toString();
    });
    // If a check fails early, the thread must be released and joined, because destroying a
    // joinable std::thread ends the program. After the normal path it is no longer joinable, so
    // the promise is not set a second time, which would throw.
    const auto join = qScopeGuard([&] {
        if (other.joinable()) {
            readAgain.set_value();
            other.join();
        }
    });
    // Blocks until the other thread has read, so its connection to the old file is certain to be
    // open before the rename.
    QCOMPARE(first.get_future().get(), QStringLiteral("2"));

    reg::SettingsWatch watch;
    QVERIFY(watch.changed());
    QVERIFY(!watch.changed());
    // std::rename() puts the file in place of the existing one in a single step on POSIX systems;
    // QFile::rename() would refuse because the target exists.
    QCOMPARE(std::rename(QFile::encodeName(restored).constData(),
                         QFile::encodeName(reg::databasePath()).constData()),
             0);
    // Nobody wrote through a connection, so the watch has to notice that the path now leads to a
    // different file.
    QVERIFY(watch.changed());
    QVERIFY(reg::awaitWriters());
    // The 7 is from the restored file. A connection still on the replaced one would give 2.
    QCOMPARE(answer.GetRegistryValue(ring), QVariant(QStringLiteral("7")));
    // This write must reach the restored file, where the other thread finds it below.
    QVERIFY(answer.SetRegistryValue(ring, QStringLiteral("8")));
    QCOMPARE(answer.GetRegistryValue(ring), QVariant(QStringLiteral("8")));
    // The other program follows at its next read.
    readAgain.set_value();
    other.join();
    // Read after the join, so the other thread has finished with it. The 8 shows that its
    // connection left the old file, which held 2, and sees what was written after the restore.
    QCOMPARE(second, QStringLiteral("8"));
}

// The tests need no window system, so this main() makes just a QCoreApplication.
QTEST_GUILESS_MAIN(RegistryRoutinesTest)
#include "tst_registry_routines.moc"
