// The contact editor on a program folder of its own: OK's checks and what it writes, the enabling of
// the three groups, the general settings it shows, its reset, the typing filter and the picture.
#include <csignal>
#include <sys/resource.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>

#include "CodePage.h"
#include "ContactFixture.h"
#include "GreetingPicker.h"
#include "cTextBoxXP.h"

using namespace Qt::StringLiterals;
using gui::mdlTrans::sTrans;

namespace {

// No file of this process can be written while it lives: a book that cannot be written, whoever runs
// the test (the file's mode does not hold back root).
class NoFileWrites {
public:
    // Saves the limit and the signal handler before it changes either, so that the destructor can
    // put both back. Both belong to the whole process, not to one file or thread.
    NoFileWrites() {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // This comes before the limit is lowered. The default action of SIGXFSZ ends the process;
        // with the signal ignored, a write past the limit fails with EFBIG and the program under
        // test sees an ordinary write error.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // The soft limit goes to 0 and the hard limit stays at its old value. A process without
        // privileges may raise its soft limit back up to the hard one, but could not undo a
        // lowered hard limit.
        const rlimit none{0, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    // Undoes the constructor in reverse: the limit is back before the handler, so at no point is
    // the limit 0 while SIGXFSZ has its old action.
    ~NoFileWrites() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another object
    // still needs them changed.
    NoFileWrites(const NoFileWrites&) = delete;
    NoFileWrites& operator=(const NoFileWrites&) = delete;

private:
    // Both limits as getrlimit found them; the hard one is also reused when the soft one is
    // lowered.
    rlimit m_saved{};
    // What std::signal returned for SIGXFSZ, handed back to it by the destructor.
    void (*m_handler)(int) = nullptr;
};

// The bytes of a stored record, named without its folder and extension. A file that cannot be
// opened gives an empty array, which records() catches by comparing the size first.
QByteArray fixture(const QString& name) {
    // The macro has to expand to a string literal, as it is joined to "/contacts/" at compile
    // time.
    QFile file(QStringLiteral(VELLUMOR_TEST_DATA "/contacts/") + name + u".rec"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "object=value" pairs, in order.
using Changes = QStringList;

} // namespace

// Qt Test calls a slot's "_data" partner once to fill the table, then runs the slot for each row
// with init() before and cleanup() after it. Rows therefore share no contacts, settings or dialogs
// through the fixture. The helpers apply(), open() and save() drive the editor through its
// controls, and the checks then read the controls, the recorded dialogs and the bytes of the book.
class tst_frmContact final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void okChecks_data();
    void okChecks();
    void records_data();
    void records();
    void controlCharactersBecomeBlanks();
    void editedRecordSavedUnchanged_data();
    void editedRecordSavedUnchanged();
    void waitForCallerId_data();
    void waitForCallerId();
    void enabling_data();
    void enabling();
    void defaultsFromSettings_data();
    void defaultsFromSettings();
    void defaultsReadAtEachOpening();
    void resetOnClose();
    void typingFilter_data();
    void typingFilter();
    void bookThatCannotBeWritten();
    void picture_data();
    void picture();
    void removePicture();
    void pickers_data();
    void pickers();

private:
    // Splits at the first "=" and keeps the rest whole, so a value may itself contain "=".
    // "txtContactName=  " sets a name of two blanks. The order counts: "ptnSpecAnswer=1" followed
    // by "ptnDrop=1" leaves ptnDrop chosen.
    void apply(const Changes& changes) const {
        for (const QString& change : changes)
            m_f->set(change.section(u'=', 0, 0), change.section(u'=', 1));
    }
    // Opens the editor as the list does: the contact of that name, or a new one.
    void open(const QString& edit) const {
        // An empty name stands for a new contact, so a table row needs no separate flag for it.
        if (edit.isEmpty()) {
            m_f->editor->PrepareNew(QString(), QString(), QString());
        } else {
            // Receives the record the lookup finds, but is not read afterwards: the editor is
            // given the name and the lookup's result.
            common::ContactRecord found;
            QVERIFY(m_f->editor->PrepareEdit(edit, common::ContactBook::FindContactByName(edit, found)));
        }
        // The editor is prepared first and shown second. The tests go on to check visibility and
        // focus and to send clicks and keys, so the window has to be on the screen before this
        // returns.
        m_f->editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f->editor.get()));
    }
    // Saves a new contact with these changes; the record written.
    QByteArray save(const Changes& changes) const {
        // Returns the whole book, not just the new record. The two are the same while the book was
        // empty before; after a refused OK it is the book as it was.
        open(QString());
        apply(changes);
        m_f->clickOK();
        return m_f->book();
    }

    // Replaced for each row by init() and dropped by cleanup(); the const helpers can still change
    // the editor through it.
    std::unique_ptr<ContactFixture> m_f;
};

// Builds a new fixture, and with it a new program folder and editor. If the folder is not valid,
// the failed check makes Qt Test skip the row's test function, so nothing runs on a missing
// folder.
void tst_frmContact::init() {
    m_f = std::make_unique<ContactFixture>();
    QVERIFY(m_f->home.isValid());
}

// Also runs after a failed row, so the editor and its folder are gone before the next init() makes
// new ones.
void tst_frmContact::cleanup() {
    m_f.reset();
}

// What OK accepts and refuses. The rows come mostly in pairs on both sides of a limit, and the
// limits count UTF-8 bytes, not letters. A row with message 0 leaves the last three columns empty,
// because okChecks() returns before it compares them.
void tst_frmContact::okChecks_data() {
    // "Ann|" is a contact with an empty number.
    QTest::addColumn<QStringList>("book"); // "name|number" of the contacts there
    QTest::addColumn<QString>("edit");     // the contact opened, or "" for a new one
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<int>("message"); // 0: saved
    // The text filled into the message; for 855 it is the name of the contact that already has the
    // number.
    QTest::addColumn<QString>("placeholder");
    // The page and the control the user must be taken to after a refusal.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("focus");

    const QStringList none;
    const QString a32(32, u'a');
    // The same 32 bytes as a32 in half as many letters, which tells a limit in bytes from one in
    // letters.
    const QString e16(16, u'é');
    QTest::newRow("empty name") << none << QString() << Changes{} << 850 << QString() << u"General"_s
                                << u"txtContactName"_s;
    // Blanks count as a name: the check for an empty name does not trim them first.
    QTest::newRow("a name of blanks")
        << none << QString() << Changes{u"txtContactName=  "_s} << 0 << QString() << QString() << QString();
    QTest::newRow("32 bytes") << none << QString() << Changes{u"txtContactName="_s + a32} << 0 << QString()
                              << QString() << QString();
    QTest::newRow("33 bytes") << none << QString() << Changes{u"txtContactName="_s + a32 + u'a'} << 851
                              << QString() << u"General"_s << u"txtContactName"_s;
    QTest::newRow("16 two-byte letters") << none << QString() << Changes{u"txtContactName="_s + e16} << 0
                                         << QString() << QString() << QString();
    // 17 letters but 34 bytes, so over the 32 that a name may take.
    QTest::newRow("17 two-byte letters") << none << QString() << Changes{u"txtContactName="_s + e16 + u'é'}
                                         << 851 << QString() << u"General"_s << u"txtContactName"_s;
    // Both the name and the number are wrong here. Expecting 850 fixes the order: the name is
    // checked first, and OK stops there.
    QTest::newRow("empty name before a long number")
        << none << QString() << Changes{u"txtCallerNumber="_s + QString(41, u'1')} << 850 << QString()
        << u"General"_s << u"txtContactName"_s;
    QTest::newRow("41-byte caller name")
        << none << QString() << Changes{u"txtContactName=Ann"_s, u"txtCallerName="_s + QString(41, u'x')}
        << 852 << QString() << u"General"_s << u"txtCallerName"_s;
    QTest::newRow("41-byte number") << none << QString()
                                    << Changes{u"txtContactName=Ann"_s,
                                               u"txtCallerNumber="_s + QString(41, u'1')}
                                    << 853 << QString() << u"General"_s << u"txtCallerNumber"_s;
    // The numbers differ (1 and 2), so the name alone can cause the refusal.
    QTest::newRow("duplicate name") << QStringList{u"Ann|1"_s} << QString()
                                    << Changes{u"txtContactName=Ann"_s, u"txtCallerNumber=2"_s} << 854
                                    << QString() << u"General"_s << u"txtContactName"_s;
    // " Ann" meets the stored "Ann": a leading blank does not make a different name.
    QTest::newRow("leading blank on a new name")
        << QStringList{u"Ann|1"_s} << QString() << Changes{u"txtContactName= Ann"_s, u"txtCallerNumber=2"_s}
        << 854 << QString() << u"General"_s << u"txtContactName"_s;
    // The names differ and the number is shared. The message names Ann, the contact that holds
    // 555.
    QTest::newRow("duplicate number") << QStringList{u"Ann|555"_s} << QString()
                                      << Changes{u"txtContactName=Bob"_s, u"txtCallerNumber=555"_s} << 855
                                      << u"Ann"_s << u"General"_s << u"txtCallerNumber"_s;
    // An empty number is compared like another one: Ann already has it, so Bob cannot be saved
    // without a number.
    QTest::newRow("the empty number twice")
        << QStringList{u"Ann|"_s} << QString() << Changes{u"txtContactName=Bob"_s} << 855 << u"Ann"_s
        << u"General"_s << u"txtCallerNumber"_s;
    // The contact being edited must not count as its own duplicate, neither by name nor by number.
    QTest::newRow("edit unchanged") << QStringList{u"Ann|555"_s} << u"Ann"_s << Changes{} << 0 << QString()
                                    << QString() << QString();
    QTest::newRow("edit to another's name")
        << QStringList{u"Ann|555"_s, u"Bob|556"_s} << u"Ann"_s << Changes{u"txtContactName=Bob"_s} << 854
        << QString() << u"General"_s << u"txtContactName"_s;
    QTest::newRow("edit to another's number")
        << QStringList{u"Ann|555"_s, u"Bob|556"_s} << u"Ann"_s << Changes{u"txtCallerNumber=556"_s} << 855
        << u"Bob"_s << u"General"_s << u"txtCallerNumber"_s;
    // "ANN" differs from the contact's own "Ann" in case only, and no other contact has it, so the
    // rename goes through.
    QTest::newRow("case-only rename")
        << QStringList{u"Ann|555"_s} << u"Ann"_s << Changes{u"txtContactName=ANN"_s} << 0 << QString()
        << QString() << QString();
    // The book may hold "Ann" and "ANN" side by side. Renaming the first to "ANN" now meets the
    // second, so this is refused where the row above is saved.
    QTest::newRow("case-only rename onto that case")
        << QStringList{u"Ann|555"_s, u"ANN|556"_s} << u"Ann"_s << Changes{u"txtContactName=ANN"_s} << 854
        << QString() << u"General"_s << u"txtContactName"_s;
    // With the blank the text is no longer the name that was opened, and the row expects a refusal
    // even though the "Ann" it meets is the contact being edited.
    QTest::newRow("leading blank on an edit")
        << QStringList{u"Ann|555"_s} << u"Ann"_s << Changes{u"txtContactName= Ann"_s} << 854 << QString()
        << u"General"_s << u"txtContactName"_s;
    // 128 bytes is the most the speech text may have. The next row adds one byte and also makes
    // the events the contact's own: txtTTS is disabled otherwise, and a disabled box could not
    // take the focus that row expects.
    QTest::newRow("128-byte speech text")
        << none << QString() << Changes{u"txtContactName=Ann"_s, u"txtTTS="_s + QString(128, u't')} << 0
        << QString() << QString() << QString();
    QTest::newRow("129-byte speech text")
        << none << QString()
        << Changes{u"txtContactName=Ann"_s, u"ptnSpecificEvents=1"_s, u"txtTTS="_s + QString(129, u't')}
        << 933 << QString() << u"Events"_s << u"txtTTS"_s;
    // 53 letters and the 12 of "@example.org" make 65 bytes. The actions must be the contact's own
    // for txtMailTo to be enabled and take the focus.
    QTest::newRow("65-byte mail address") << none << QString()
                                          << Changes{u"txtContactName=Ann"_s, u"ptnSpecificActions=1"_s,
                                                     u"txtMailTo="_s + QString(53, u'm') + u"@example.org"_s}
                                          << 934 << QString() << u"Actions"_s << u"txtMailTo"_s;
    // chkApp is checked as well, since txtAppTo stays disabled without it and could not take the
    // focus.
    QTest::newRow("257-byte program") << none << QString()
                                      << Changes{u"txtContactName=Ann"_s, u"ptnSpecificActions=1"_s,
                                                 u"chkApp=1"_s, u"txtAppTo="_s + QString(257, u'p')}
                                      << 935 << QString() << u"Actions"_s << u"txtAppTo"_s;
    // The 65 bytes are the greeting's name as the list shows it, without ".wav". okChecks() puts a
    // file of that name in the folder so that the list can offer it.
    QTest::newRow("a greeting name too long for the record")
        << none << QString()
        << Changes{u"txtContactName=Ann"_s, u"ptnSpecAnswer=1"_s, u"CmbGreetsMessages="_s + QString(65, u'g')}
        << 936 << QString() << u"AnsweringMode"_s << u"CmbGreetsMessages"_s;
    // The same greeting while the answering is left as default: it does not go into the record, so
    // its length is no reason to refuse.
    QTest::newRow("a long greeting name not stored")
        << none << QString() << Changes{u"txtContactName=Ann"_s, u"CmbGreetsMessages="_s + QString(65, u'g')}
        << 0 << QString() << QString() << QString();
    // A sound keeps its extension in the list, so 61 letters and ".wav" make the same 65 bytes as
    // the greeting above.
    QTest::newRow("a sound name too long for the record")
        << none << QString()
        << Changes{u"txtContactName=Ann"_s, u"ptnSpecificEvents=1"_s,
                   u"CmbPlayWhen="_s + QString(61, u's') + u".wav"_s}
        << 937 << QString() << u"Events"_s << u"CmbPlayWhen"_s;
    // A line break is stored as two bytes, CR and LF: 512 of them fill exactly 1024 bytes, and 513
    // need 1026.
    QTest::newRow("notes of 512 line breaks")
        << none << QString() << Changes{u"txtContactName=Ann"_s, u"TabNotes="_s + QString(512, u'\n')} << 0
        << QString() << QString() << QString();
    QTest::newRow("notes of 513 line breaks")
        << none << QString() << Changes{u"txtContactName=Ann"_s, u"TabNotes="_s + QString(513, u'\n')} << 857
        << QString() << u"Notes"_s << u"TabNotes"_s;
}

// Sets up the book, opens the editor, applies the changes and presses OK, then follows one of two
// paths: saved, or refused with everything left as it was. The changes are set in the controls
// rather than typed, so a text over its limit reaches OK instead of being stopped by the typing
// filter.
void tst_frmContact::okChecks() {
    QFETCH(QStringList, book);
    QFETCH(QString, edit);
    QFETCH(Changes, changes);
    QFETCH(int, message);
    QFETCH(QString, placeholder);
    QFETCH(QString, tab);
    QFETCH(QString, focus);
    for (const QString& contact : book)
        QVERIFY(ContactFixture::addContact(contact.section(u'|', 0, 0), contact.section(u'|', 1)) > 0);
    // These exist before open(), because the editor's lists are to offer the long names of the
    // table. Empty files will do, as the rows only choose them and do not play them.
    QVERIFY(QFile(m_f->path(u"Greets/"_s + QString(65, u'g') + u".wav"_s)).open(QIODevice::WriteOnly));
    QVERIFY(QFile(m_f->path(u"Sound/"_s + QString(61, u's') + u".wav"_s)).open(QIODevice::WriteOnly));
    // Taken after the contacts were added, so a difference later can come only from the editor.
    const QByteArray before = m_f->book();
    open(edit);
    apply(changes);
    m_f->clickOK();

    if (message == 0) {
        // value(0) gives a default entry when no message was shown, where first() needs one to be
        // there.
        QVERIFY2(m_f->dialogs.messages.isEmpty(), qPrintable(m_f->dialogs.messages.value(0).prompt));
        QVERIFY(!m_f->editor->isVisible());
        // This holds for "edit unchanged" too: the record written by addContact() must differ from
        // the one the editor writes for the same name and number.
        QVERIFY(m_f->book() != before);
        return;
    }
    // Exactly one message: OK stops at the first check that fails and does not go on to report
    // others.
    QCOMPARE(m_f->dialogs.messages.size(), 1);
    const QString expected = gui::mdlFunctions::FillPlaceholder(sTrans(message), placeholder);
    QCOMPARE(m_f->dialogs.messages.first().prompt, expected);
    // A notice to confirm, not a question with a choice.
    QVERIFY(!m_f->dialogs.messages.first().yesNo);
    QVERIFY(m_f->editor->isVisible());
    auto* tabs = m_f->control<QTabWidget>(u"TabControl1"_s);
    // The page's object name is "Tab" and the row's word, so "Events" stands for "TabEvents".
    QCOMPARE(tabs->currentWidget()->objectName(), tab == u"General" ? u"TabGeneral"_s
                                                  : tab == u"Notes" ? u"TabNotes"_s
                                                                    : u"Tab"_s + tab);
    // Compares the widgets themselves, so focus on another control of the right page still fails.
    QCOMPARE(QApplication::focusWidget(), m_f->widget(focus));
    // A refused OK must leave every byte of the book alone.
    QCOMPARE(m_f->book(), before);
}

// Each row names the stored record that its changes must produce byte for byte, so a change to the
// record's layout or to a default shows up here.
void tst_frmContact::records_data() {
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("expected");
    // The changes that the rows start from, except the last one, which brings its own names.
    const Changes ann = {u"txtContactName=Ann"_s, u"txtCallerName=Ann Smith"_s, u"txtCallerNumber=5551234"_s};
    QTest::newRow("defaults") << ann << u"editor-defaults"_s;
    QTest::newRow("own answering") << ann + Changes{u"ptnSpecAnswer=1"_s, u"CmbGreetsMessages=Hello"_s,
                                                    u"txtNumOfRing=2"_s, u"chkRecCall=1"_s,
                                                    u"chkMrakAsErgancy=1"_s}
                                   << u"editor-answering"_s;
    // The general settings have chkSayInCall checked. Clearing it makes the stored record differ
    // from them, which shows that the contact's own choice was written.
    QTest::newRow("own events") << ann + Changes{u"ptnSpecificEvents=1"_s, u"CmbPlayWhen=chime.wav"_s,
                                                 u"chkSayInCall=0"_s}
                                << u"editor-events"_s;
    QTest::newRow("own actions") << ann + Changes{u"ptnSpecificActions=1"_s, u"chkApp=1"_s,
                                                  u"cmbApp=" + sTrans(305), u"txtAppTo=notify me"_s}
                                 << u"editor-actions"_s;
    // A greeting and a sound chosen while their groups are not the contact's own are not stored.
    QTest::newRow("nothing in each group")
        << ann + Changes{u"ptnDrop=1"_s, u"ptnNothingEvents=1"_s, u"ptnNothingActions=1"_s,
                         u"CmbGreetsMessages=Hello"_s, u"CmbPlayWhen=chime.wav"_s}
        << u"editor-nothing"_s;
    // Includes an empty line and text after it, so breaks in a row have to survive and the last
    // line needs none.
    QTest::newRow("notes with line breaks")
        << ann + Changes{u"TabNotes=line one\nline two\n\nend"_s} << u"editor-notes"_s;
    // "Zoë Ωmega" has 9 characters and 11 bytes in UTF-8, so this row fails if a length in
    // characters is used where bytes are meant.
    QTest::newRow("a name of two-byte letters")
        << Changes{u"txtContactName=Zoë Ωmega"_s, u"txtCallerName=Jörg"_s, u"txtCallerNumber=5551234"_s}
        << u"editor-utf8"_s;
}

// Saves into an empty book, so the whole file must be the one expected record with nothing before
// or after it.
void tst_frmContact::records() {
    QFETCH(Changes, changes);
    QFETCH(QString, expected);
    const QByteArray record = fixture(expected);
    // Checked before saving: a fixture that could not be read is empty and fails here, with a
    // clearer message than a mismatch of bytes.
    QCOMPARE(record.size(), common::ContactRecord::RecordSize);
    QCOMPARE(save(changes), record);
}

void tst_frmContact::controlCharactersBecomeBlanks() {
    // Typed or pasted NUL, ESC, TAB or a C1 code become blanks before the checks: no record cuts the
    // name at a NUL, so two names that differ after it stay two contacts. Notes keep their line breaks.
    const QString nul(1, QChar(0));
    // Puts a control character in each of the four texts. The C1 code stands at the end of the
    // caller name, and the name read back below has no blank in its place.
    save({u"txtContactName=Ann"_s + nul + u"A"_s, u"txtCallerName=Ann\tSmith"_s + QChar(0x9b),
          u"txtCallerNumber=555"_s + QChar(0x1b) + u"1"_s,
          u"TabNotes=one\ntwo"_s + QChar(0x07) + u"three"_s});
    // Its number differs from the first contact's, so a refusal could only come from the name. If
    // the names were cut at the NUL, both would be "Ann" and this save would bring up the
    // duplicate message.
    save({u"txtContactName=Ann"_s + nul + u"B"_s, u"txtCallerNumber=5552"_s});
    QVERIFY2(m_f->dialogs.messages.isEmpty(), qPrintable(m_f->dialogs.messages.value(0).prompt));
    const QList<common::ContactRecord> contacts = common::ContactBook::readAll();
    // Two contacts in the order they were saved.
    QCOMPARE(contacts.size(), 2);
    QCOMPARE(contacts[0].ContactName, u"Ann A"_s);
    QCOMPARE(contacts[0].CallerName, u"Ann Smith"_s);
    QCOMPARE(contacts[0].CallerNumber, u"555 1"_s);
    // The line break of the box is stored as CR LF, while the 0x07 after "two" became a blank.
    QCOMPARE(contacts[0].Notes, u"one\r\ntwo three"_s);
    QCOMPARE(contacts[1].ContactName, u"Ann B"_s);
}

// The same seven records that records() expects the editor to write, now used as its input.
void tst_frmContact::editedRecordSavedUnchanged_data() {
    QTest::addColumn<QString>("name");
    for (const QString& record :
         {u"editor-defaults"_s, u"editor-answering"_s, u"editor-events"_s, u"editor-actions"_s,
          u"editor-nothing"_s, u"editor-notes"_s, u"editor-utf8"_s})
        QTest::newRow(qPrintable(record)) << record;
}

// Together with records() this closes the circle: what the editor writes, it must also read back
// without loss. A field left out when the controls are filled would return to the book with
// another value.
void tst_frmContact::editedRecordSavedUnchanged() {
    // Opening a stored contact shows every field; OK writes back the very bytes.
    QFETCH(QString, name);
    const QByteArray record = fixture(name);
    // Written straight to the file, so that the starting bytes do not depend on the book's own
    // writing code.
    QFile book(m_f->path(u"Data/Contactes"_s));
    QVERIFY(book.open(QIODevice::WriteOnly) && book.write(record) == record.size());
    // The data may still be in the file object's buffer until this; the editor reads the file by
    // itself.
    book.close();
    // Other general settings than the record's, so that nothing comes from them.
    ContactFixture::setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"7"_s);
    // Differs from what the records hold, as do the settings around it. If the editor filled a box
    // from the general settings instead of the record, OK would write that value and the bytes
    // would change.
    ContactFixture::setting(u"Events\\TabInCommingCall"_s, u"IC_txtTTS"_s, u"other"_s);
    ContactFixture::setting(u"Forward\\Mail"_s, u"cmbActMail"_s, u"0"_s);
    // The name is taken from the record because the fixtures do not share one. Contacts are
    // counted from 1.
    open(common::ContactBook::read(1)->ContactName);
    QCOMPARE(m_f->editor->windowTitle(), common::ContactBook::read(1)->ContactName);
    m_f->clickOK();
    QVERIFY(m_f->dialogs.messages.isEmpty());
    // Equal bytes also mean that no second record was added: the edit replaced the contact in its
    // place.
    QCOMPARE(m_f->book(), record);
}

// Saving a contact can change a general setting. "<missing>" is what the fixture returns for a
// value that is not there.
void tst_frmContact::waitForCallerId_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("stored");
    QTest::newRow("events as default") << u"ptnEventsAsDefault"_s << u"<missing>"_s;
    // Having no events is a rule of the contact's own as well, so it switches the setting on just
    // as its own events do.
    QTest::newRow("no events") << u"ptnNothingEvents"_s << u"1"_s;
    QTest::newRow("own events") << u"ptnSpecificEvents"_s << u"1"_s;
}

// The setting is absent at the start, so "1" can only come from the save.
void tst_frmContact::waitForCallerId() {
    QFETCH(QString, option);
    QFETCH(QString, stored);
    save({u"txtContactName=Ann"_s, option + u"=1"_s});
    // Proves that the save took place. Without it, a refused OK would pass the "<missing>" row
    // unnoticed.
    QCOMPARE(common::ContactBook::count(), 1);
    QCOMPARE(ContactFixture::setting(u"Events\\TabInCommingCall"_s, u"chkWhenCallerID"_s), stored);
}

// Lists what must be enabled; enabling() compares the complete set, so a control enabled by
// mistake fails the row as well as one left disabled.
void tst_frmContact::enabling_data() {
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("enabled"); // of the controls under the three groups

    // "greeting player", like "sound player" below, is not an object name: it is the word
    // enabling() adds when the buttons of that toolbar are enabled.
    const QStringList answerAll = {u"chkRecCall"_s,       u"chkAnsweringMachine"_s, u"lblNumOfRings"_s,
                                   u"txtNumOfRing"_s,     u"lblGreeting"_s,         u"CmbGreetsMessages"_s,
                                   u"cmdRecordMessage"_s, u"greeting player"_s};
    const QStringList eventsAll = {
        u"chkViewCD"_s,   u"cmbCallDisplayStyle"_s, u"chkViewLineControl"_s, u"chkPlayIn"_s,
        u"CmbPlayWhen"_s, u"sound player"_s,        u"chkSayInCall"_s,       u"txtTTS"_s};
    const QStringList actionsAll = {u"chkSendToMail"_s, u"cmbActMail"_s, u"lblMailTo"_s,  u"txtMailTo"_s,
                                    u"chkApp"_s,        u"cmbApp"_s,     u"lblAppPath"_s, u"txtAppTo"_s};
    // The general settings check chkAnsweringMachine, chkViewCD, chkPlayIn, chkSayInCall and chkSendToMail.
    QTest::newRow("every group as default") << Changes{} << QStringList{};
    QTest::newRow("own answering, the machine on") << Changes{u"ptnSpecAnswer=1"_s} << answerAll;
    // The check box itself must stay enabled, or the machine could not be switched on again. The
    // rings, the greeting, its player and cmdRecordMessage depend on it; recording the call does
    // not.
    QTest::newRow("own answering, the machine off")
        << Changes{u"ptnSpecAnswer=1"_s, u"chkAnsweringMachine=0"_s}
        << QStringList{u"chkRecCall"_s, u"chkAnsweringMachine"_s};
    // Own answering is chosen first so that the controls are enabled for a moment. The row then
    // shows that they are switched off again, not merely that they start that way.
    QTest::newRow("drop") << Changes{u"ptnSpecAnswer=1"_s, u"ptnDrop=1"_s} << QStringList{};
    QTest::newRow("do nothing") << Changes{u"ptnSpecAnswer=1"_s, u"ptnNothing=1"_s} << QStringList{};
    QTest::newRow("own events") << Changes{u"ptnSpecificEvents=1"_s} << eventsAll;
    // chkViewCD takes the display style and chkViewLineControl with it; the sound and the speech
    // do not depend on it.
    QTest::newRow("own events, no display")
        << Changes{u"ptnSpecificEvents=1"_s, u"chkViewCD=0"_s}
        << QStringList{u"chkViewCD"_s,    u"chkPlayIn"_s,    u"CmbPlayWhen"_s,
                       u"sound player"_s, u"chkSayInCall"_s, u"txtTTS"_s};
    // Without chkPlayIn the list of sounds and its player go together.
    QTest::newRow("own events, no sound")
        << Changes{u"ptnSpecificEvents=1"_s, u"chkPlayIn=0"_s}
        << QStringList{u"chkViewCD"_s, u"cmbCallDisplayStyle"_s, u"chkViewLineControl"_s,
                       u"chkPlayIn"_s, u"chkSayInCall"_s,        u"txtTTS"_s};
    QTest::newRow("own events, nothing said")
        << Changes{u"ptnSpecificEvents=1"_s, u"chkSayInCall=0"_s}
        << QStringList{u"chkViewCD"_s,   u"cmbCallDisplayStyle"_s, u"chkViewLineControl"_s, u"chkPlayIn"_s,
                       u"CmbPlayWhen"_s, u"sound player"_s,        u"chkSayInCall"_s};
    QTest::newRow("no events after own events")
        << Changes{u"ptnSpecificEvents=1"_s, u"ptnNothingEvents=1"_s} << QStringList{};
    // chkApp starts unchecked from the general settings, so its list, label and box stay disabled
    // until the next row checks it.
    QTest::newRow("own actions") << Changes{u"ptnSpecificActions=1"_s}
                                 << QStringList{u"chkSendToMail"_s, u"cmbActMail"_s, u"lblMailTo"_s,
                                                u"txtMailTo"_s, u"chkApp"_s};
    QTest::newRow("own actions, both") << Changes{u"ptnSpecificActions=1"_s, u"chkApp=1"_s} << actionsAll;
    QTest::newRow("own actions, the program only")
        << Changes{u"ptnSpecificActions=1"_s, u"chkApp=1"_s, u"chkSendToMail=0"_s}
        << QStringList{u"chkSendToMail"_s, u"chkApp"_s, u"cmbApp"_s, u"lblAppPath"_s, u"txtAppTo"_s};
    // chkApp is still checked here, but the choice of the group outweighs the check boxes inside
    // it.
    QTest::newRow("default actions after own actions")
        << Changes{u"ptnSpecificActions=1"_s, u"chkApp=1"_s, u"ptnActionAsDefault=1"_s} << QStringList{};
    // The three groups do not affect one another: the result is the sum of their full lists.
    QTest::newRow("all three own") << Changes{u"ptnSpecAnswer=1"_s, u"ptnSpecificEvents=1"_s,
                                              u"ptnSpecificActions=1"_s, u"chkApp=1"_s}
                                   << answerAll + eventsAll + actionsAll;
}

// Gathers the names of the enabled controls and compares them with the row's list.
void tst_frmContact::enabling() {
    QFETCH(Changes, changes);
    QFETCH(QStringList, enabled);
    open(QString());
    apply(changes);
    // The 22 controls with names of their own. The two toolbars are looked at separately, which
    // makes 24 entries when everything is enabled.
    const QStringList controls = {u"chkRecCall"_s,
                                  u"chkAnsweringMachine"_s,
                                  u"lblNumOfRings"_s,
                                  u"txtNumOfRing"_s,
                                  u"lblGreeting"_s,
                                  u"CmbGreetsMessages"_s,
                                  u"cmdRecordMessage"_s,
                                  u"chkViewCD"_s,
                                  u"cmbCallDisplayStyle"_s,
                                  u"chkViewLineControl"_s,
                                  u"chkPlayIn"_s,
                                  u"CmbPlayWhen"_s,
                                  u"chkSayInCall"_s,
                                  u"txtTTS"_s,
                                  u"chkSendToMail"_s,
                                  u"cmbActMail"_s,
                                  u"lblMailTo"_s,
                                  u"txtMailTo"_s,
                                  u"chkApp"_s,
                                  u"cmbApp"_s,
                                  u"lblAppPath"_s,
                                  u"txtAppTo"_s};
    // isEnabled() is also false for a child of a disabled parent, so it does not matter whether
    // the editor disables a control or the box around it.
    QStringList actual;
    for (const QString& name : controls)
        if (m_f->widget(name)->isEnabled())
            actual << name;
    // The players' four buttons (play, stop, new or add, delete) follow their lists.
    const auto player = [&](QToolBar* toolbar, const QString& name) {
        // Counts the buttons that can be pressed; separators are actions too and must be left out.
        int on = 0;
        for (QAction* button : toolbar->actions())
            on += !button->isSeparator() && button->isEnabled() ? 1 : 0;
        // All four or none: a toolbar with, say, three enabled buttons reaches the comparison with
        // 0 and fails.
        if (on == 4)
            actual << name;
        else
            QCOMPARE(on, 0);
    };
    player(m_f->editor->tlbrCmbPlayerGRTN, u"greeting player"_s);
    player(m_f->editor->tlbrCmbPlayerINC, u"sound player"_s);
    // The names were gathered in the order of the form with the players last, while the rows list
    // them by group. Sorting both leaves only the sets to compare.
    actual.sort();
    enabled.sort();
    QCOMPARE(actual, enabled);
}

// Each row changes one general setting and looks at one control of a new contact, which ties the
// name of the setting to the control it fills.
void tst_frmContact::defaultsFromSettings_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value"); // "<missing>": removed
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown"); // a check "1"/"0", a list's text, a box's text

    const QString answer = u"Answer\\TabAnsweringMachine"_s;
    const QString events = u"Events\\TabInCommingCall"_s;
    const QString mail = u"Forward\\Mail"_s;
    const QString app = u"Forward\\App"_s;
    QTest::newRow("answering machine")
        << answer << u"chkRunAnsIfNotAnswered"_s << u"1"_s << u"chkAnsweringMachine"_s << u"1"_s;
    QTest::newRow("rings") << answer << u"txtNumOfRing"_s << u"7"_s << u"txtNumOfRing"_s << u"7"_s;
    // A value a list cannot take leaves it as the last defaults left it.
    QTest::newRow("rings out of the list")
        << answer << u"txtNumOfRing"_s << u"25"_s << u"txtNumOfRing"_s << u"4"_s;
    QTest::newRow("greeting") << answer << u"CmbGreetsMessages"_s << u"Welcome"_s << u"CmbGreetsMessages"_s
                              << u"Welcome"_s;
    // "Gone" has no file and so no item in the list; the greeting chosen before stays instead of
    // an empty choice.
    QTest::newRow("greeting deleted since")
        << answer << u"CmbGreetsMessages"_s << u"Gone"_s << u"CmbGreetsMessages"_s << u"Hello"_s;
    QTest::newRow("take a message") << answer << u"cmdRecordMessage"_s << u"0"_s << u"cmdRecordMessage"_s
                                    << u"0"_s;
    QTest::newRow("record calls") << u"Answer\\TabCallsRecord"_s << u"chkDetectPickUp"_s << u"1"_s
                                  << u"chkRecCall"_s << u"1"_s;
    QTest::newRow("call controller") << events << u"chkViewLineControl_IC"_s << u"1"_s
                                     << u"chkViewLineControl"_s << u"1"_s;
    // The setting holds the position in the list, not the text: "1" selects the item with text
    // 282.
    QTest::newRow("display style") << events << u"cmbCallDisplayStyleIncomming"_s << u"1"_s
                                   << u"cmbCallDisplayStyle"_s << sTrans(282);
    // A missing value selects the item with text 281, whereas the number 5 in the next row leaves
    // the list where it was, on 282.
    QTest::newRow("display style missing") << events << u"cmbCallDisplayStyleIncomming"_s << u"<missing>"_s
                                           << u"cmbCallDisplayStyle"_s << sTrans(281);
    QTest::newRow("display style out of the list")
        << events << u"cmbCallDisplayStyleIncomming"_s << u"5"_s << u"cmbCallDisplayStyle"_s << sTrans(282);
    QTest::newRow("sound") << events << u"CmbPlayWhenCall"_s << u"chime.wav"_s << u"CmbPlayWhen"_s
                           << u"chime.wav"_s;
    // A missing check counts as unchecked, although the settings of the fixture have it checked.
    QTest::newRow("say") << events << u"chkSayInCommingCall"_s << u"<missing>"_s << u"chkSayInCall"_s
                         << u"0"_s;
    // The setting separates lines with CR LF, and the text box gives a plain LF back. The words in
    // angle brackets are shown as they are, not filled in.
    QTest::newRow("text to say") << events << u"IC_txtTTS"_s << u"Hello\r\n<CALLER_NAME>"_s << u"txtTTS"_s
                                 << u"Hello\n<CALLER_NAME>"_s;
    QTest::newRow("mail") << mail << u"chkSendToMail"_s << u"0"_s << u"chkSendToMail"_s << u"0"_s;
    QTest::newRow("mailed calls") << mail << u"cmbActMail"_s << u"1"_s << u"cmbActMail"_s << sTrans(305);
    QTest::newRow("mail address") << mail << u"txtMailTo"_s << u"me@example.org"_s << u"txtMailTo"_s
                                  << u"me@example.org"_s;
    QTest::newRow("program") << app << u"chkApp"_s << u"1"_s << u"chkApp"_s << u"1"_s;
    // In contrast to the mail row above, this setting must have no effect: cmbApp stays on the
    // item with text 304 although 2 is stored.
    QTest::newRow("program's calls are not read")
        << app << u"cmbActApp"_s << u"2"_s << u"cmbApp"_s << sTrans(304);
    QTest::newRow("command line") << app << u"txtAppTo"_s << u"run <CALLER_NUMBER>"_s << u"txtAppTo"_s
                                  << u"run <CALLER_NUMBER>"_s;
}

// The setting is changed before open(), as the editor reads the general settings when it is
// opened.
void tst_frmContact::defaultsFromSettings() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    if (value == u"<missing>")
        RegistryRoutines(key).DeleteValue(name);
    else
        QVERIFY(ContactFixture::setting(key, name, value));
    open(QString());
    QWidget* w = m_f->widget(control);
    // The kind of control decides how the row's text is compared. One that is neither a button, a
    // list nor a line must be a QPlainTextEdit, as the last cast is used without a test.
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        QCOMPARE(button->isChecked() ? u"1"_s : u"0"_s, shown);
    else if (auto* list = qobject_cast<QComboBox*>(w))
        QCOMPARE(list->currentText(), shown);
    else if (auto* line = qobject_cast<QLineEdit*>(w))
        QCOMPARE(line->text(), shown);
    else
        QCOMPARE(qobject_cast<QPlainTextEdit*>(w)->toPlainText(), shown);
    // The groups themselves stay as default.
    for (const QString& option : {u"ptnAsDefault"_s, u"ptnEventsAsDefault"_s, u"ptnActionAsDefault"_s})
        QVERIFY(m_f->control<QRadioButton>(option)->isChecked());
}

// The same editor object is opened twice with other settings in between. Defaults read once and
// kept would still show the old values at the second opening.
void tst_frmContact::defaultsReadAtEachOpening() {
    open(QString());
    // Hides the dialog without saving, as Cancel or the Escape key does.
    m_f->editor->reject();
    // The web page's answering options change while the editor is hidden.
    ContactFixture::setting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"0"_s);
    // 9 differs from the 4 that the fixture starts with, so an old value cannot pass for the new
    // one.
    ContactFixture::setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"9"_s);
    ContactFixture::setting(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, u"1"_s);
    // A greeting made meanwhile is offered.
    QVERIFY(QFile(m_f->path(u"Greets/Morning.wav"_s)).open(QIODevice::WriteOnly));
    // Nothing told the editor of the changes; the opening alone has to pick them up.
    open(QString());
    QVERIFY(!m_f->control<QCheckBox>(u"chkAnsweringMachine"_s)->isChecked());
    QCOMPARE(m_f->control<QComboBox>(u"txtNumOfRing"_s)->currentText(), u"9"_s);
    QVERIFY(m_f->control<QCheckBox>(u"chkRecCall"_s)->isChecked());
    // The list of greetings is filled anew at the opening too, not only the choice in it.
    QVERIFY(m_f->editor->CmbGreetsMessages()->findText(u"Morning"_s) >= 0);
}

// Changes something in each part of the editor, closes it without OK, and then checks that each
// part is back at its start and that the stored contact is untouched.
void tst_frmContact::resetOnClose() {
    // The title before the first opening; after a close it is empty instead.
    QCOMPARE(m_f->editor->windowTitle(), u"Contact"_s);
    ContactFixture::addContact(u"Ann"_s, u"555"_s);
    open(u"Ann"_s);
    QCOMPARE(m_f->editor->windowTitle(), u"Ann"_s);
    // Each of the three groups leaves its default, so the reset of all three options can be seen.
    apply({u"txtCallerName=Ann Smith"_s, u"ptnSpecAnswer=1"_s, u"ptnSpecificEvents=1"_s,
           u"ptnNothingActions=1"_s, u"chkMrakAsErgancy=1"_s, u"TabNotes=note"_s});
    // A page other than the first, so the return to index 0 means something.
    m_f->control<QTabWidget>(u"TabControl1"_s)->setCurrentIndex(4);
    m_f->editor->PicFileName = u"ann.png"_s;
    // The close box hides the window: it stays loaded, empty for the next opening.
    m_f->editor->close();
    QVERIFY(!m_f->editor->isVisible());
    // The reset happens at the close, not at the next opening: these checks read the controls
    // while the window is hidden.
    QCOMPARE(m_f->editor->windowTitle(), QString());
    for (const QString& box : {u"txtContactName"_s, u"txtCallerName"_s, u"txtCallerNumber"_s})
        QCOMPARE(m_f->control<QLineEdit>(box)->text(), QString());
    QCOMPARE(m_f->control<QPlainTextEdit>(u"TabNotes"_s)->toPlainText(), QString());
    QVERIFY(!m_f->control<QCheckBox>(u"chkMrakAsErgancy"_s)->isChecked());
    for (const QString& option : {u"ptnAsDefault"_s, u"ptnEventsAsDefault"_s, u"ptnActionAsDefault"_s})
        QVERIFY(m_f->control<QRadioButton>(option)->isChecked());
    QCOMPARE(m_f->control<QTabWidget>(u"TabControl1"_s)->currentIndex(), 0);
    QCOMPARE(m_f->editor->PicFileName, QString());
    QCOMPARE(m_f->editor->OriginalContact, QString());
    // Stored contacts are counted from 1, so 0 stands for none.
    QCOMPARE(m_f->editor->ContactListIndex, 0);
    // The defaults are back in the groups; nothing was written.
    QCOMPARE(m_f->control<QComboBox>(u"txtNumOfRing"_s)->currentText(), u"4"_s);
    QCOMPARE(m_f->control<QPlainTextEdit>(u"txtTTS"_s)->toPlainText(), u"Call from <CALLER_NAME>"_s);
    // Ann was added without a caller name. "Ann Smith" from the box would be here if closing had
    // saved.
    QCOMPARE(common::ContactBook::read(1)->CallerName, QString());
    // At the program's exit the window really goes.
    gui::mdlFunctions::bAppExiting = true;
    // Opened again because the check needs a visible window to close. close() returns true when
    // the window accepts the close event.
    open(QString());
    QVERIFY(m_f->editor->close());
}

// One key is pressed at the edge of each limit. A key is refused when the text after it would take
// more bytes than the record has. The message is compared in refused rows only.
void tst_frmContact::typingFilter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed"); // "\b" backspace
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("message");
    QTest::newRow("33rd byte of a name") << u"txtContactName"_s << QString(32, u'a') << u"b"_s << true << 851;
    // Deleting must stay possible in a full box, or the user could not make room.
    QTest::newRow("backspace at the limit")
        << u"txtContactName"_s << QString(32, u'a') << u"\b"_s << false << 851;
    QTest::newRow("32nd byte of a name")
        << u"txtContactName"_s << QString(31, u'a') << u"b"_s << false << 851;
    // The result would be 32 letters but 31 + 2 = 33 bytes.
    QTest::newRow("two-byte letter at 31 bytes")
        << u"txtContactName"_s << QString(31, u'a') << u"é"_s << true << 851;
    QTest::newRow("41st byte of a caller name")
        << u"txtCallerName"_s << QString(40, u'a') << u"b"_s << true << 852;
    QTest::newRow("41st byte of a number")
        << u"txtCallerNumber"_s << QString(40, u'1') << u"2"_s << true << 853;
    QTest::newRow("1025th byte of the notes")
        << u"TabNotes"_s << QString(1024, u'n') << u"x"_s << true << 857;
    // The break counts as the two bytes it is stored in: 1023 + 2 = 1025 is one too many, while
    // 1022 + 2 = 1024 in the next row just fits.
    QTest::newRow("a line break at 1023 bytes")
        << u"TabNotes"_s << QString(1023, u'n') << u"\r"_s << true << 857;
    QTest::newRow("a line break at 1022 bytes")
        << u"TabNotes"_s << QString(1022, u'n') << u"\r"_s << false << 857;
    // 200 letters are already over the 128 that OK accepts, and typing goes on: this box is
    // checked by OK alone.
    QTest::newRow("no limit on the speech text") << u"txtTTS"_s << QString(200, u't') << u"x"_s << false << 0;
}

// Fills the box up to the edge, presses one key as the user would and compares the text and the
// balloon.
void tst_frmContact::typingFilter() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(int, message);
    open(QString());
    // txtTTS is disabled without this and would take no keys; the other boxes do not depend on it.
    m_f->set(u"ptnSpecificEvents"_s, u"1"_s);
    QWidget* w = m_f->widget(box);
    m_f->set(box, text);
    // The page comes before the focus: a control on a hidden page cannot receive it.
    m_f->editor->SelectTab(box == u"TabNotes" ? u"Notes"_s : box == u"txtTTS" ? u"Events"_s : u"General"_s);
    w->setFocus();
    // The cursor goes to the end with nothing selected. A selection would be replaced by the key,
    // and the text would then get no longer.
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->end(false);
    else
        qobject_cast<QPlainTextEdit*>(w)->moveCursor(QTextCursor::End);
    // Backspace and Return are sent as keys, since the boxes act on their codes. A letter is sent
    // as the text of a key event, which works for "é" just as for "b".
    if (typed == u"\b")
        QTest::keyClick(w, Qt::Key_Backspace);
    else if (typed == u"\r")
        QTest::keyClick(w, Qt::Key_Return);
    else
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, typed, Qt::NoModifier);

    const QString now = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)->text()
                                                    : qobject_cast<QPlainTextEdit*>(w)->toPlainText();
    // A refused key leaves the text as it was, Backspace takes one letter away, and Return appears
    // in the box as a single LF.
    const QString expected = refused          ? text
                             : typed == u"\b" ? text.chopped(1)
                                              : text + (typed == u"\r" ? u"\n"_s : typed);
    QCOMPARE(now, expected);
    // The balloon may not exist until a key has been refused, so a null pointer here counts as not
    // shown.
    QWidget* balloon = m_f->editor->findChild<QWidget*>(u"balloonTip"_s);
    QCOMPARE(balloon != nullptr && balloon->isVisible(), refused);
    if (refused) {
        // The heading and the text are separate labels; their names and order are left open, and
        // both texts only have to be among them.
        const QList<QLabel*> labels = balloon->findChildren<QLabel*>();
        QStringList texts;
        for (const QLabel* label : labels)
            texts << label->text();
        QVERIFY2(texts.contains(sTrans(15)) && texts.contains(sTrans(message)), qPrintable(texts.join(u'|')));
    }
}

// A failed save must lose neither the book nor what was typed, and the user must be able to try
// again in the same window.
void tst_frmContact::bookThatCannotBeWritten() {
    ContactFixture::addContact(u"Bob"_s, u"556"_s);
    const QByteArray before = m_f->book();
    open(QString());
    // Own events are chosen because a successful save then sets chkWhenCallerID. That makes it
    // possible to check below that this step was not taken.
    apply({u"txtContactName=Ann"_s, u"txtCallerNumber=555"_s, u"ptnSpecificEvents=1"_s});
    {
        // The block is kept as short as the click: the limit holds for each file of the process
        // and must be gone before the checks and the second OK.
        NoFileWrites readOnly;
        m_f->clickOK();
    }
    QCOMPARE(m_f->dialogs.messages.size(), 1);
    QCOMPARE(m_f->dialogs.messages.first().prompt, sTrans(932));
    // The editor stays with what was typed; nothing else was done.
    QVERIFY(m_f->editor->isVisible());
    QCOMPARE(m_f->control<QLineEdit>(u"txtContactName"_s)->text(), u"Ann"_s);
    // The limit stops writing but not the emptying of a file when it is opened, so this also
    // catches a book cut to nothing before the write failed.
    QCOMPARE(m_f->book(), before);
    // The setting follows the record: it is changed after a successful write and not before.
    QCOMPARE(ContactFixture::setting(u"Events\\TabInCommingCall"_s, u"chkWhenCallerID"_s), u"<missing>"_s);
    // Once the book can be written, OK saves.
    m_f->clickOK();
    QVERIFY(!m_f->editor->isVisible());
    // Bob and Ann, once each: the failed attempt left no half record behind that would count as a
    // third.
    QCOMPARE(common::ContactBook::count(), 2);
}

// Which name a chosen picture gets in Pics. It must not take the place of another picture and must
// fit into the record.
void tst_frmContact::picture_data() {
    QTest::addColumn<QString>("chosen");    // the file the user picks: in "Pics/" or elsewhere
    QTest::addColumn<QStringList>("there"); // pictures in Pics before
    QTest::addColumn<QString>("stored");
    QTest::newRow("a new name") << u"elsewhere/ann.png"_s << QStringList{} << u"ann.png"_s;
    // The name is taken, so a number is added before the extension, starting with 2.
    QTest::newRow("named like another contact's")
        << u"elsewhere/face.png"_s << QStringList{u"face.png"_s} << u"face_2.png"_s;
    // Names are compared without regard to case: "Face.PNG" meets "face.png" and "Face_2.PNG"
    // meets "Face_2.png", so 3 is the first free number. The chosen spelling and extension are
    // kept.
    QTest::newRow("named like it in another case")
        << u"elsewhere/Face.PNG"_s << QStringList{u"face.png"_s, u"Face_2.png"_s} << u"Face_3.PNG"_s;
    // A file from Pics itself is used as it is; treating it as a clash would give "face_2.png".
    QTest::newRow("already among the pictures")
        << u"Pics/face.png"_s << QStringList{u"face.png"_s} << u"face.png"_s;
    // The 70 letters are cut to 60 and the extension is kept, which makes 64 bytes with ".png".
    QTest::newRow("a name too long for the record")
        << u"elsewhere/"_s + QString(70, u'p') + u".png"_s << QStringList{} << QString(60, u'p') + u".png"_s;
}

// Colour tells the files apart: pictures already in Pics are blue, and one chosen from elsewhere
// is red. A file overwritten or mixed up shows in a single pixel.
void tst_frmContact::picture() {
    QFETCH(QString, chosen);
    QFETCH(QStringList, there);
    QFETCH(QString, stored);
    QVERIFY(QDir(m_f->home.path()).mkpath(u"elsewhere"_s));
    QImage image(8, 8, QImage::Format_RGB32);
    for (const QString& name : there) {
        image.fill(Qt::blue);
        QVERIFY(image.save(m_f->path(u"Pics/"_s + name), "PNG"));
    }
    // Taken before the user picks, so the copied picture is not among the names checked for blue
    // below.
    const QStringList before = QDir(m_f->path(u"Pics"_s)).entryList(QDir::Files);
    // A file chosen from Pics was already made above and must stay blue.
    if (!chosen.startsWith(u"Pics/")) {
        image.fill(Qt::red);
        QVERIFY(image.save(m_f->path(chosen), "PNG"));
    }
    // Another contact shows the picture already there.
    ContactFixture::addContact(u"Bob"_s, u"556"_s);
    // The answer has to be ready before the click, as the fake dialog gives it back at once.
    m_f->dialogs.openAnswer = m_f->path(chosen);
    open(QString());
    m_f->set(u"txtContactName"_s, u"Ann"_s);
    QTest::mouseClick(m_f->control<QAbstractButton>(u"lblAddPic"_s), Qt::LeftButton);
    QCOMPARE(m_f->dialogs.opened.size(), 1);
    QCOMPARE(m_f->dialogs.opened.first().title, u"Add Contact Picture"_s);
    QVERIFY(!m_f->control<QLabel>(u"Image1"_s)->pixmap().isNull());
    // The name is settled when the picture is picked, before OK.
    QCOMPARE(m_f->editor->PicFileName, stored);
    m_f->clickOK();
    // Bob is contact 1, so Ann's new record is contact 2.
    QCOMPARE(common::ContactBook::read(2)->PicFile, stored);
    // Every picture that was there is still there as it was; the chosen one is where the record says.
    for (const QString& name : before) {
        QImage kept(m_f->path(u"Pics/"_s + name));
        QCOMPARE(kept.pixelColor(0, 0), QColor(Qt::blue));
    }
    // Blue when the chosen file was in Pics already, red when it had to be copied there.
    const QColor shown = chosen.startsWith(u"Pics/") ? QColor(Qt::blue) : QColor(Qt::red);
    QCOMPARE(QImage(m_f->path(u"Pics/"_s + stored)).pixelColor(0, 0), shown);
}

// The record is appended directly, since the editor's own way of adding a picture starts from a
// file that exists.
void tst_frmContact::removePicture() {
    // A contact whose picture file has gone shows none, and Remove still takes the name away.
    common::ContactRecord ann;
    ann.ContactName = u"Ann"_s;
    ann.PicFile = u"gone.png"_s;
    QVERIFY(common::ContactBook::AppendContact(ann) == 1);
    open(u"Ann"_s);
    QVERIFY(m_f->control<QLabel>(u"Image1"_s)->pixmap().isNull());
    // The name is kept although there is nothing to show; if it were dropped at opening, saving
    // another change would silently remove it.
    QCOMPARE(m_f->editor->PicFileName, u"gone.png"_s);
    QTest::mouseClick(m_f->control<QAbstractButton>(u"cmdRemove"_s), Qt::LeftButton);
    m_f->clickOK();
    // Remove clears the name in the editor, and the record changes with OK.
    QCOMPARE(common::ContactBook::read(1)->PicFile, QString());
}

// Runs both toolbars through the same two buttons to show that each is tied to its own list and
// folder.
void tst_frmContact::pickers_data() {
    QTest::addColumn<QString>("toolbar");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("played"); // in the program folder; "" nothing
    QTest::addColumn<int>("message");    // its number, filled with the item; 0 none
    QTest::addColumn<bool>("deleted");
    // The values serve as positions among the toolbar's actions in pickers().
    const int play = gui::GreetingPicker::Play;
    const int remove = gui::GreetingPicker::Delete;
    QTest::newRow("greeting, play") << u"tlbrCmbPlayerGRTN"_s << u"Hello"_s << play << u"Greets/Hello.wav"_s
                                    << 0 << false;
    QTest::newRow("sound, play") << u"tlbrCmbPlayerINC"_s << u"chime.wav"_s << play << u"Sound/chime.wav"_s
                                 << 0 << false;
    QTest::newRow("greeting, delete")
        << u"tlbrCmbPlayerGRTN"_s << u"Hello"_s << remove << QString() << 833 << true;
    // The answer prepared is Yes here too, yet the file and the item must stay: message 949 is a
    // refusal, not the question of the row above.
    QTest::newRow("the answering machine's greeting, delete refused")
        << u"tlbrCmbPlayerGRTN"_s << u"Welcome"_s << remove << QString() << 949 << false;
    QTest::newRow("sound, delete") << u"tlbrCmbPlayerINC"_s << u"chime.wav"_s << remove << QString() << 843
                                   << true;
}

// The editor's two pickers act on its own lists, folders and player.
void tst_frmContact::pickers() {
    QFETCH(QString, toolbar);
    QFETCH(QString, item);
    QFETCH(int, button);
    QFETCH(QString, played);
    QFETCH(int, message);
    QFETCH(bool, deleted);
    open(QString());
    // The toolbars are enabled only while their group is the contact's own and its check box is
    // checked, and triggering a disabled action does nothing. Both groups are switched on so that
    // one setup serves each row.
    apply({u"ptnSpecAnswer=1"_s, u"chkAnsweringMachine=1"_s, u"ptnSpecificEvents=1"_s, u"chkPlayIn=1"_s});
    const bool greeting = toolbar == u"tlbrCmbPlayerGRTN";
    // The buttons act on the current item of their list, so it is chosen first.
    m_f->set(greeting ? u"CmbGreetsMessages"_s : u"CmbPlayWhen"_s, item);
    // Set before the button is triggered, as deleting asks for confirmation while the action is
    // still running.
    m_f->dialogs.answer = gui::mdlFunctions::AnswerYes;
    m_f->control<QToolBar>(toolbar)->actions().at(button)->trigger();

    // The fake player records what it is asked to play. In the delete rows its list must stay
    // empty.
    QCOMPARE(m_f->wave->plays(),
             played.isEmpty() ? QStringList() : QStringList{u"play %1 0 0"_s.arg(m_f->path(played))});
    // With no message, value(0) gives an empty prompt, so this also checks that playing asks
    // nothing.
    QCOMPARE(m_f->dialogs.messages.value(0).prompt,
             message == 0 ? QString() : gui::mdlFunctions::FillPlaceholder(sTrans(message), item));
    // A greeting is listed without its extension and a sound with it: "Hello" is
    // "Greets/Hello.wav", "chime.wav" is "Sound/chime.wav".
    const QString file = greeting ? u"Greets/%1.wav"_s.arg(item) : u"Sound/"_s + item;
    QCOMPARE(QFile::exists(m_f->path(file)), !deleted);
    QComboBox* list = greeting ? m_f->editor->CmbGreetsMessages() : m_f->editor->CmbPlayWhen();
    // The list has to agree with the folder: the item goes when the file goes and stays when the
    // file stays.
    QCOMPARE(list->findText(item) >= 0, !deleted);
    // The list falls back to its first item rather than to no choice at all.
    if (deleted)
        QCOMPARE(list->currentIndex(), 0);
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code of the test class, which is declared in a source file and not in a header.
QTEST_MAIN(tst_frmContact)
#include "tst_frmContact.moc"
