/*
 * Runs the contact book's calls against a real book file in a temporary folder and checks both
 * their answers and the bytes left on disk. The VELLUMOR_HOME variable, set before each test,
 * points the book at that folder, so a test either starts with no book or writes its own first.
 * Records come from encode() by way of a small helper, or are laid out byte by byte where the raw
 * content of a field matters. Record numbers start at 1, and a search without a hit answers -1 or
 * an empty name.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ContactBook.h"

using common::ContactRecord;
namespace book = common::ContactBook;

namespace {

// Gives a contact with its three modes at 1 and with greeting and sound unset, which encode()
// writes as zero bytes instead of blanks. A test that needs a real greeting or sound assigns it
// afterwards, and the assigned text then takes the place of the unset state.
ContactRecord contact(const QString& name, const QString& number, const QString& callerName = {}) {
    ContactRecord r;
    r.ContactName = name;
    r.CallerNumber = number;
    r.CallerName = callerName;
    r.AnswerMode = QStringLiteral("1");
    r.EventsMode = QStringLiteral("1");
    r.ActionsMode = QStringLiteral("1");
    r.leaveUnset(ContactRecord::GreetingField);
    r.leaveUnset(ContactRecord::SoundFileField);
    return r;
}

// A record written byte by byte, as another program would leave it.
QByteArray rawRecord(const QList<QPair<ContactRecord::Field, QByteArray>>& fields) {
    // A field that is not listed holds only blanks, the normal padding, and not the zero bytes of
    // an unset field.
    QByteArray bytes(ContactRecord::RecordSize, ' ');
    // Each text replaces as many bytes as it has itself, so the record keeps its length. A text
    // must fit its field, since a longer one would run on into the next.
    for (const auto& [field, text] : fields)
        bytes.replace(ContactRecord::fieldOffset(field), text.size(), text);
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. It calls init() and cleanup()
// around each test and each data row, and uses a slot ending in _data to fill the table of the
// test with the same name. The helpers stay out of the slots section so that they are not run as
// tests.
class ContactBookTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutMatchesTheBook();
    void codecRoundTripAndUnsetFields();
    void missingBookIsCreatedEmpty();
    void missingDataFolderAnswersNone();
    void lookupsTrimFieldsButNotArguments_data();
    void lookupsTrimFieldsButNotArguments();
    void firstMatchWins();
    void emptyNumberStillMatchesInTheBook();
    void unsetGreetingAndSoundNeverMatch();
    void pictureUsedByOther();
    void appendAndOverwrite();
    void appendAfterTornTailStartsOnABoundary();
    void deleteContact_data();
    void deleteContact();

private:
    void writeBook(const QList<QByteArray>& records, const QByteArray& tail = {});
    QByteArray bookBytes() const;

    // Held by pointer so that each test gets a new folder; destroying the object removes the
    // folder with the book in it.
    std::unique_ptr<QTemporaryDir> m_home;
};

// Makes the Data folder but no book. The path differs for each test, so the book has to follow the
// variable's current value; a path kept from an earlier test would lead to a removed folder.
void ContactBookTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Data")));
}

void ContactBookTest::cleanup() {
    m_home.reset();
}

// Replaces the whole book with the given records, followed by a tail that need not be a full
// record. The file closes when the function returns, so the bytes are on disk before the book is
// asked. A failed QVERIFY leaves only this helper: the test is marked as failed but runs on.
void ContactBookTest::writeBook(const QList<QByteArray>& records, const QByteArray& tail) {
    QFile file(m_home->filePath(QStringLiteral("Data/Contactes")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray& r : records)
        file.write(r);
    file.write(tail);
}

// A missing book and an empty one both give no bytes here; a test that must tell them apart asks
// QFileInfo.
QByteArray ContactBookTest::bookBytes() const {
    QFile file(m_home->filePath(QStringLiteral("Data/Contactes")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pins the offsets that existing book files depend on. Changing the width of one field moves each
// field behind it, so a few offsets spread over the record are enough to show a shift. Notes is
// the last field and must end exactly at the record size.
void ContactBookTest::layoutMatchesTheBook() {
    QCOMPARE(ContactRecord::fieldOffset(ContactRecord::CallerNumberField), 136);
    QCOMPARE(ContactRecord::fieldOffset(ContactRecord::NumOfRingsField), 243);
    QCOMPARE(ContactRecord::fieldOffset(ContactRecord::SoundFileField), 252);
    QCOMPARE(ContactRecord::fieldOffset(ContactRecord::ActionsModeField), 445);
    QCOMPARE(ContactRecord::fieldOffset(ContactRecord::AppToField), 514);
    QCOMPARE(ContactRecord::fieldOffset(ContactRecord::NotesField), 770);
    QCOMPARE(ContactRecord::fieldOffset(ContactRecord::NotesField) +
                 ContactRecord::fieldWidth(ContactRecord::NotesField),
             ContactRecord::RecordSize);
    QCOMPARE(contact(QStringLiteral("Ann"), QStringLiteral("555")).encode().size(),
             ContactRecord::RecordSize);
}

void ContactBookTest::codecRoundTripAndUnsetFields() {
    ContactRecord r = contact(QStringLiteral("Ann"), QStringLiteral("5551234"));
    r.Notes = QStringLiteral("line one\r\nline two");
    r.NumOfRings = QStringLiteral("12");
    const QByteArray bytes = r.encode();
    QCOMPARE(bytes.mid(0, 4), QByteArray("Ann "));
    // Unset is kept in the file as zero bytes over the field, which sets it apart from an empty
    // text padded with blanks.
    QCOMPARE(bytes.mid(ContactRecord::fieldOffset(ContactRecord::GreetingField), 64), QByteArray(64, '\0'));
    QCOMPARE(bytes.mid(ContactRecord::fieldOffset(ContactRecord::NumOfRingsField), 2), QByteArray("12"));

    const ContactRecord back = ContactRecord::decode(bytes);
    QCOMPARE(back.ContactName, QStringLiteral("Ann"));
    QCOMPARE(back.CallerNumber, QStringLiteral("5551234"));
    QCOMPARE(back.Notes, QStringLiteral("line one\r\nline two")); // only blanks are trimmed
    QVERIFY(back.isUnset(ContactRecord::GreetingField));
    QVERIFY(!back.isUnset(ContactRecord::CallerNameField));
    // Decoding and encoding again must give the same bytes, so the unset state has to survive
    // decode(); otherwise saving a contact would turn its zero-filled fields into blanks.
    QCOMPARE(back.encode(), bytes);

    // A value longer than its field is cut at the width.
    r.ContactName = QString(40, u'x');
    // The name field is 32 bytes wide, so of the 40 characters the first 32 remain and nothing
    // spills into the field behind it.
    QCOMPARE(ContactRecord::decode(r.encode()).ContactName, QString(32, u'x'));
}

// The first lookup is what creates the file, so the check that it is absent has to come before it.
// The new book holds no bytes and therefore no records.
void ContactBookTest::missingBookIsCreatedEmpty() {
    const QString path = m_home->filePath(QStringLiteral("Data/Contactes"));
    QVERIFY(!QFileInfo::exists(path));
    ContactRecord found;
    QCOMPARE(book::FindContactByNumber(QString(), QStringLiteral("555"), found), -1);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
    QVERIFY(!book::ContactExists(QStringLiteral("Ann")));
    QCOMPARE(book::GetContactNameByNumber(QString()), QString());
    QCOMPARE(book::count(), 0);
}

// Only the book file is created on demand, not its folder. Without the folder each call reports
// failure in its own way, -1 or false, and the last check shows that neither the search, the
// append nor the delete brought the folder back.
void ContactBookTest::missingDataFolderAnswersNone() {
    QVERIFY(QDir(m_home->filePath(QStringLiteral("Data"))).removeRecursively());
    ContactRecord found;
    QCOMPARE(book::FindContactByName(QStringLiteral("Ann"), found), -1);
    QCOMPARE(book::AppendContact(contact(QStringLiteral("Ann"), QStringLiteral("1"))), -1);
    QVERIFY(!book::DeleteContact(1));
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("Data"))));
}

void ContactBookTest::lookupsTrimFieldsButNotArguments_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("found");
    QTest::newRow("name alone") << QStringLiteral("Ann Lee") << true;
    QTest::newRow("other case") << QStringLiteral("ann lee") << false;
    QTest::newRow("trailing blank in argument") << QStringLiteral("Ann Lee ") << false;
    QTest::newRow("leading blank in argument") << QStringLiteral(" Ann Lee") << false;
}

void ContactBookTest::lookupsTrimFieldsButNotArguments() {
    QFETCH(QString, argument);
    QFETCH(bool, found);
    // The stored name has three blanks in front and padding behind, and both are dropped before
    // the comparison. The argument is compared as it stands, so a blank at either end or another
    // case makes it miss.
    writeBook({rawRecord(
        {{ContactRecord::ContactNameField, "   Ann Lee"}, {ContactRecord::CallerNumberField, "  5551234"}})});
    QCOMPARE(book::ContactExists(argument), found);
    ContactRecord record;
    QCOMPARE(book::FindContactByName(argument, record), found ? 1 : -1);
    // The number field is trimmed the same way.
    QCOMPARE(book::GetContactNameByNumber(QStringLiteral("5551234")), QStringLiteral("Ann Lee"));
    QCOMPARE(book::GetContactNameByNumber(QStringLiteral(" 5551234")), QString());
}

// Records 2 and 3 share number and caller name, and the search stops at record 2. The number
// search pays no heed to its first argument, while GetContactName() needs both values in one
// record: ANN is in record 1 with number 100, so ANN with 200 finds nothing.
void ContactBookTest::firstMatchWins() {
    writeBook({contact(QStringLiteral("Ann"), QStringLiteral("100"), QStringLiteral("ANN")).encode(),
               contact(QStringLiteral("Bob"), QStringLiteral("200"), QStringLiteral("BOB")).encode(),
               contact(QStringLiteral("Bob twin"), QStringLiteral("200"), QStringLiteral("BOB")).encode()});
    ContactRecord record;
    QCOMPARE(book::FindContactByNumber(QStringLiteral("ignored"), QStringLiteral("200"), record), 2);
    QCOMPARE(record.ContactName, QStringLiteral("Bob"));
    QCOMPARE(book::GetContactNameByNumber(QStringLiteral("200")), QStringLiteral("Bob"));
    QCOMPARE(book::GetContactName(QStringLiteral("BOB"), QStringLiteral("200")), QStringLiteral("Bob"));
    QCOMPARE(book::GetContactName(QStringLiteral("ANN"), QStringLiteral("200")), QString());
    QCOMPARE(book::FindContactByName(QStringLiteral("Bob twin"), record), 3);
}

void ContactBookTest::emptyNumberStillMatchesInTheBook() {
    writeBook({contact(QStringLiteral("Ann"), QStringLiteral("100")).encode(),
               contact(QStringLiteral("No number"), QString()).encode()});
    QCOMPARE(book::GetContactNameByNumber(QString()), QStringLiteral("No number"));
}

// Both contacts have names, so an empty answer can only mean that no record matched.
void ContactBookTest::unsetGreetingAndSoundNeverMatch() {
    ContactRecord own = contact(QStringLiteral("Own"), QStringLiteral("300"));
    own.AnswerMode = QStringLiteral("4");
    own.Greeting = QStringLiteral("Hello");
    own.EventsMode = QStringLiteral("3");
    own.SoundFile = QStringLiteral("Bell.wav");
    writeBook({contact(QStringLiteral("General"), QStringLiteral("100")).encode(), own.encode()});
    QCOMPARE(book::GetContactByGreeting(QStringLiteral("Hello")), QStringLiteral("Own"));
    QCOMPARE(book::GetContactBySound(QStringLiteral("Bell.wav")), QStringLiteral("Own"));
    // The general contact's zero-filled fields equal no name, the empty one included.
    QCOMPARE(book::GetContactByGreeting(QString()), QString());
    QCOMPARE(book::GetContactBySound(QString()), QString());
}

// The contact named in the call is left out of the search. Ann is the sole user of ann.jpg, so it
// is free for her; Bob shares his picture with Cid; Dan is not in the book, so Ann counts as
// another user.
void ContactBookTest::pictureUsedByOther() {
    ContactRecord ann = contact(QStringLiteral("Ann"), QStringLiteral("100"));
    ann.PicFile = QStringLiteral("ann.jpg");
    ContactRecord bob = contact(QStringLiteral("Bob"), QStringLiteral("200"));
    bob.PicFile = QStringLiteral("shared.jpg");
    ContactRecord cid = contact(QStringLiteral("Cid"), QStringLiteral("300"));
    cid.PicFile = QStringLiteral("shared.jpg");
    writeBook({ann.encode(), bob.encode(), cid.encode()});
    QVERIFY(!book::IsPictureUsedByOther(QStringLiteral("Ann"), QStringLiteral("ann.jpg")));
    QVERIFY(book::IsPictureUsedByOther(QStringLiteral("Bob"), QStringLiteral("shared.jpg")));
    QVERIFY(book::IsPictureUsedByOther(QStringLiteral("Dan"), QStringLiteral("ann.jpg")));
}

void ContactBookTest::appendAndOverwrite() {
    QCOMPARE(book::AppendContact(contact(QStringLiteral("Ann"), QStringLiteral("100"))), 1);
    QCOMPARE(book::AppendContact(contact(QStringLiteral("Bob"), QStringLiteral("200"))), 2);
    QCOMPARE(bookBytes().size(), 2 * ContactRecord::RecordSize);

    // Overwriting works only on a record that exists: with two records, 3 and 0 are both refused.
    // It never extends the book, as the unchanged file size shows.
    QVERIFY(book::OverwriteContact(1, contact(QStringLiteral("Ann B"), QStringLiteral("101"))));
    QVERIFY(!book::OverwriteContact(3, contact(QStringLiteral("Nobody"), QStringLiteral("9"))));
    QVERIFY(!book::OverwriteContact(0, contact(QStringLiteral("Nobody"), QStringLiteral("9"))));
    const QList<ContactRecord> all = book::readAll();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).ContactName, QStringLiteral("Ann B"));
    QCOMPARE(all.at(1).ContactName, QStringLiteral("Bob"));
    QCOMPARE(bookBytes().size(), 2 * ContactRecord::RecordSize);
}

void ContactBookTest::appendAfterTornTailStartsOnABoundary() {
    // The notes field starts at offset 770, so 700 bytes are less than one record. The append must
    // begin at the end of the last whole record and write over the tail; added at the end of the
    // file, the new record would be read from a shifted position.
    writeBook({contact(QStringLiteral("Ann"), QStringLiteral("100")).encode()}, QByteArray(700, 'z'));
    QCOMPARE(book::count(), 1); // the torn tail is no record
    QCOMPARE(book::AppendContact(contact(QStringLiteral("Bob"), QStringLiteral("200"))), 2);
    QCOMPARE(bookBytes().size(), 2 * ContactRecord::RecordSize);
    QCOMPARE(book::read(2)->ContactName, QStringLiteral("Bob"));
}

void ContactBookTest::deleteContact_data() {
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("done");
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    QTest::newRow("first of three") << 1 << QStringList{b, c} << true;
    QTest::newRow("middle") << 2 << QStringList{a, c} << true;
    QTest::newRow("last") << 3 << QStringList{a, b} << true;
    QTest::newRow("past the end") << 4 << QStringList{a, b, c} << false;
    QTest::newRow("zero") << 0 << QStringList{a, b, c} << false;
}

void ContactBookTest::deleteContact() {
    QFETCH(int, deleted);
    QFETCH(QStringList, left);
    QFETCH(bool, done);
    // The names are single letters from A in record order, because the byte check below turns a
    // name back into an index: B minus A gives 1, the second record.
    const QList<QByteArray> records{contact(QStringLiteral("A"), QStringLiteral("1")).encode(),
                                    contact(QStringLiteral("B"), QStringLiteral("2")).encode(),
                                    contact(QStringLiteral("C"), QStringLiteral("3")).encode()};
    writeBook(records);
    QCOMPARE(book::DeleteContact(deleted), done);
    const QByteArray bytes = bookBytes();
    // A refused delete must leave the size as it was, and a successful one shortens the file by
    // exactly one record.
    QCOMPARE(bytes.size(), left.size() * ContactRecord::RecordSize);
    QStringList names;
    for (const ContactRecord& r : book::readAll())
        names << r.ContactName;
    QCOMPARE(names, left);
    // The records that stay are the very bytes that were written.
    for (int i = 0; i < left.size(); ++i)
        QCOMPARE(bytes.mid(i * ContactRecord::RecordSize, ContactRecord::RecordSize),
                 records.at(left.at(i).at(0).unicode() - u'A'));
    // Nothing else is left in the folder (no temporary file).
    QCOMPARE(QDir(m_home->filePath(QStringLiteral("Data"))).entryList(QDir::Files),
             QStringList{QStringLiteral("Contactes")});
}

// The book needs no window, so the test runs under a plain QCoreApplication and works without a
// display.
QTEST_GUILESS_MAIN(ContactBookTest)
#include "tst_ContactBook.moc"
