/*
 * Drives the mail details and mail transport dialogs through their controls, found by object name,
 * and compares what they show with what the settings store holds. init points VELLUMOR_HOME at a
 * new temporary folder, so a test starts with nothing stored. The usual path is to write settings
 * with store, build the dialog, change and click controls, then read back with stored. Message
 * boxes end up in m_dialogs, where their number tells whether a dialog complained. Dialogs are
 * shown only where visibility, real focus or text layout is checked; the other tests click them
 * unshown.
 */
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "CallOptions.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "Mnemonics.h"
#include "RegistryRoutines.h"
#include "frmMailDetails.h"
#include "frmSmtp.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using mdlTrans::sTrans;

namespace {

const QString Details = u"MailForward\\Details"_s;
const QString Smtp = u"MailForward\\SMTP"_s;
// A setting that was never written.
const QString Missing = u"<missing>"_s;

// An unwritten setting comes back as Missing, so it can be told from one stored empty: after OK
// with a cleared subject this gives an empty string, after Cancel on a new store it gives
// "<missing>".
QString stored(const QString& key, const QString& name) {
    const QVariant value = RegistryRoutines(key).GetRegistryValue(name);
    return value.isValid() ? value.toString() : Missing;
}

// A data row passes Missing to leave the setting unwritten. A failed QVERIFY returns from this
// helper only; the calling test runs on, though it is marked as failed.
void store(const QString& key, const QString& name, const QString& value) {
    if (value != Missing)
        QVERIFY(RegistryRoutines(key).SetRegistryValue(name, value));
}

// Ends the whole test program when the control is absent, so callers use the result without a null
// test. T may be a base class: smtpOptionsEnableFields asks for QWidget to treat labels and boxes
// alike.
template <typename T> T* child(QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Sends a real press and release, so the button's own signal and whatever hangs on it run as they
// do for a user.
void click(QWidget& window, const QString& button) {
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

// The password as the line service reads it for its SMTP sender.
QString lineServicePassword() {
    RegistryRoutines settings;
    svc::CallOptions options;
    svc::ProgramOptions program;
    // Goes through the line service's own loader instead of reading the setting directly, so a
    // password the dialog protected in a form the service could not undo would be noticed.
    svc::LoadCallOptions(settings, options, program, {});
    return options.txtSMTPPass;
}

} // namespace

// The mail details and mail transport dialogs against a settings store of their own; message boxes are
// answered by a fake.
class tst_MailDialogs final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void detailsShowStored_data();
    void detailsShowStored();
    void detailsOkStoresAsTyped();
    void detailsDefaults_data();
    void detailsDefaults();
    void detailsParametersHelp();
    void smtpShowsStored_data();
    void smtpShowsStored();
    void smtpOptionsEnableFields();
    void smtpOkStores_data();
    void smtpOkStores();
    void smtpNeedsServer();
    void smtpPasswordNotStoredKeepsDialog();
    void smtpCancelStoresNothing();
    void mnemonics_data();
    void mnemonics();
    void rightToLeft();

private:
    // Holds the settings store of one test row. Resetting it deletes the folder, so nothing stored
    // reaches the next row.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

// Translations must be loaded before a dialog is built, since the tests compare its texts with
// sTrans. bRTL is a static that rightToLeft leaves true, so it is put back here.
void tst_MailDialogs::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    mdlTrans::bRTL = false;
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
    m_dialogs = std::make_unique<FakeDialogs>();
}

void tst_MailDialogs::cleanup() {
    m_dialogs.reset();
    m_home.reset();
}

void tst_MailDialogs::detailsShowStored_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // The store keeps lines with CR LF while the box gives them back with LF alone, hence a
    // separate column for the text shown.
    QTest::newRow("stored") << u"line@example.org"_s << u"<CALL_TYPE> from <CALLER_NAME>"_s
                            << u"Call Details-\r\nDate : <DATE>\r\n"_s << u"Call Details-\nDate : <DATE>\n"_s;
    QTest::newRow("nothing stored") << Missing << Missing << Missing << QString();
}

void tst_MailDialogs::detailsShowStored() {
    QFETCH(QString, from);
    QFETCH(QString, subject);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    store(Details, u"txtFromMail"_s, from);
    store(Details, u"txtSubject"_s, subject);
    store(Details, u"txtMessage"_s, message);
    frmMailDetails dialog;
    QCOMPARE(dialog.windowTitle(), sTrans(319));
    QCOMPARE(child<QPushButton>(dialog, u"cmdOK"_s)->text(), sTrans(11));
    QCOMPARE(child<QPushButton>(dialog, u"cmdCancel"_s)->text(), sTrans(12));
    // A setting that was never written shows as an empty box; the Missing marker belongs to this
    // test and must not turn up in the dialog.
    QCOMPARE(child<QLineEdit>(dialog, u"txtFromMail"_s)->text(), from == Missing ? QString() : from);
    QCOMPARE(child<QLineEdit>(dialog, u"txtSubject"_s)->text(), subject == Missing ? QString() : subject);
    QCOMPARE(child<QPlainTextEdit>(dialog, u"txtMessage"_s)->toPlainText(), shown);
    // The window's own focusWidget answers even while the dialog is not shown; it names the
    // control that takes the focus when the window opens.
    QCOMPARE(dialog.focusWidget(), child<QPushButton>(dialog, u"cmdOK"_s));
}

void tst_MailDialogs::detailsOkStoresAsTyped() {
    store(Details, u"txtFromMail"_s, u"old@example.org"_s);
    frmMailDetails dialog;
    child<QLineEdit>(dialog, u"txtFromMail"_s)->setText(u"not an address"_s);
    child<QLineEdit>(dialog, u"txtSubject"_s)->setText(QString());
    child<QPlainTextEdit>(dialog, u"txtMessage"_s)->setPlainText(u"Line one\n\nLine three"_s);
    click(dialog, u"cmdOK"_s);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Nothing is tested: what was typed is what is stored, the lines with CR LF.
    QCOMPARE(stored(Details, u"txtFromMail"_s), u"not an address"_s);
    QCOMPARE(stored(Details, u"txtSubject"_s), QString());
    // Both line breaks turn into CR LF, the one that ends the empty middle line included, so the
    // empty line survives.
    QCOMPARE(stored(Details, u"txtMessage"_s), u"Line one\r\n\r\nLine three"_s);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_MailDialogs::detailsDefaults_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("then OK") << u"cmdOK"_s;
    QTest::newRow("then Cancel") << u"cmdCancel"_s;
}

// The default button fills in the subject and the message but leaves the sender's address alone.
// Both rows make the same click; only the button pressed afterwards decides whether the new
// templates or "Mine" and "My body" end up in the store.
void tst_MailDialogs::detailsDefaults() {
    QFETCH(QString, button);
    store(Details, u"txtFromMail"_s, u"line@example.org"_s);
    store(Details, u"txtSubject"_s, u"Mine"_s);
    store(Details, u"txtMessage"_s, u"My body"_s);
    frmMailDetails dialog;
    click(dialog, u"cmdDefault"_s);
    QCOMPARE(child<QLineEdit>(dialog, u"txtSubject"_s)->text(),
             u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s);
    QCOMPARE(child<QLineEdit>(dialog, u"txtFromMail"_s)->text(), u"line@example.org"_s);
    // Nothing is stored until OK.
    QCOMPARE(stored(Details, u"txtSubject"_s), u"Mine"_s);
    click(dialog, button);

    const bool ok = button == u"cmdOK";
    QCOMPARE(dialog.result(), int(ok ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(stored(Details, u"txtFromMail"_s), u"line@example.org"_s);
    QCOMPARE(stored(Details, u"txtSubject"_s),
             ok ? u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s : u"Mine"_s);
    QCOMPARE(stored(Details, u"txtMessage"_s), ok ? u"Call Details-\r\n"
                                                    u"Call Type : <CALL_TYPE>\r\n"
                                                    u"Date : <DATE>\r\n"
                                                    u"Time : <TIME>\r\n"
                                                    u"Caller Name : <CALLER_NAME>\r\n"
                                                    u"Caller Number : <CALLER_NUMBER>\r\n"
                                                    u"Contact : <CONTACT>\r\n"_s
                                                  : u"My body"_s);
}

void tst_MailDialogs::detailsParametersHelp() {
    FakeBrowser browser;
    // The fake notes the request and then reports that no page could be opened.
    browser.opens = false;
    frmMailDetails dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    click(dialog, u"cmdParameters"_s);
    QCOMPARE(browser.asked, QStringList{u"help Parameters"_s});
    // No page to show: nothing is said, and the dialog stays.
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(dialog.isVisible());
}

// Only the stored value "1" chooses the mail program. A missing value, "0" and any other text such
// as "yes" all lead to the program's own sender.
void tst_MailDialogs::smtpShowsStored_data() {
    QTest::addColumn<QString>("mapi");
    QTest::addColumn<bool>("protectedPassword");
    QTest::addColumn<bool>("mapiChosen");
    QTest::newRow("nothing stored") << Missing << true << false;
    QTest::newRow("mail program") << u"1"_s << true << true;
    QTest::newRow("own sender") << u"0"_s << true << false;
    QTest::newRow("anything else") << u"yes"_s << true << false;
    QTest::newRow("password of an older writer") << u"0"_s << false << false;
}

void tst_MailDialogs::smtpShowsStored() {
    QFETCH(QString, mapi);
    QFETCH(bool, protectedPassword);
    QFETCH(bool, mapiChosen);
    store(Smtp, u"MAPI"_s, mapi);
    store(Smtp, u"txtSMTP"_s, u"mail.example.org:587"_s);
    store(Smtp, u"txtSMTPUserName"_s, u"ann"_s);
    // The password may be stored protected or as plain text, and the dialog has to show the same
    // one from either form.
    if (protectedPassword)
        QVERIFY(RegistryRoutines(Smtp).SetProtectedRegistryValue(u"txtSMTPPass"_s, u"Pa55 secret"_s));
    else
        store(Smtp, u"txtSMTPPass"_s, u"Pa55 secret"_s);

    frmSmtp dialog;
    QCOMPARE(dialog.windowTitle(), sTrans(105));
    QCOMPARE(child<QLabel>(dialog, u"lblSMTP_Description"_s)->text(), sTrans(302));
    QCOMPARE(child<QRadioButton>(dialog, u"ptnMapi"_s)->isChecked(), mapiChosen);
    QCOMPARE(child<QRadioButton>(dialog, u"ptnAppSMTP"_s)->isChecked(), !mapiChosen);
    QCOMPARE(child<QLineEdit>(dialog, u"txtSMTP"_s)->text(), u"mail.example.org:587"_s);
    QCOMPARE(child<QLineEdit>(dialog, u"txtSMTPUserName"_s)->text(), u"ann"_s);
    // text() gives the real password; the echo mode only changes how it is drawn, so both are
    // checked.
    QCOMPARE(child<QLineEdit>(dialog, u"txtSMTPPass"_s)->text(), u"Pa55 secret"_s);
    QCOMPARE(child<QLineEdit>(dialog, u"txtSMTPPass"_s)->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>(dialog, u"txtSMTP"_s)->isEnabled(), !mapiChosen);
    const QCheckBox* server = child<QCheckBox>(dialog, u"chkUserNamePassServer"_s);
    // This box is fixed: checked and disabled whichever sender is chosen.
    QVERIFY(server->isChecked() && !server->isEnabled());
    QCOMPARE(dialog.focusWidget(), child<QPushButton>(dialog, u"cmdCancel"_s));
}

void tst_MailDialogs::smtpOptionsEnableFields() {
    frmSmtp dialog;
    const QStringList fields{u"txtSMTP"_s, u"txtSMTPUserName"_s, u"txtSMTPPass"_s,
                             u"lblSMTP"_s, u"lblUserName"_s,     u"lblPass"_s};
    // With nothing stored the dialog starts on its own sender, so the first click is already a
    // change. Going back to the mail program at the end shows that the fields are disabled again
    // after having been enabled.
    for (const bool mapi : {true, false, true}) {
        QTest::mouseClick(child<QRadioButton>(dialog, mapi ? u"ptnMapi"_s : u"ptnAppSMTP"_s), Qt::LeftButton);
        for (const QString& field : fields)
            QVERIFY2(child<QWidget>(dialog, field)->isEnabled() == !mapi, qPrintable(field));
    }
}

void tst_MailDialogs::smtpOkStores_data() {
    QTest::addColumn<bool>("mapi");
    QTest::addColumn<QString>("server");
    // The server text can be given with a port, and it is stored as one string, not split.
    QTest::newRow("own sender") << false << u"mail.example.org:587"_s;
    // The boxes are disabled but still stored, and no server is needed.
    QTest::newRow("mail program, no server") << true << QString();
    QTest::newRow("mail program, a server") << true << u"mail.example.org"_s;
}

void tst_MailDialogs::smtpOkStores() {
    QFETCH(bool, mapi);
    QFETCH(QString, server);
    // An older writer's plain password is stored protected from now on.
    store(Smtp, u"txtSMTPPass"_s, u"old plain"_s);
    frmSmtp dialog;
    QTest::mouseClick(child<QRadioButton>(dialog, mapi ? u"ptnMapi"_s : u"ptnAppSMTP"_s), Qt::LeftButton);
    // setText also fills a disabled box, which typing could not; the mail program rows depend on
    // that.
    child<QLineEdit>(dialog, u"txtSMTP"_s)->setText(server);
    child<QLineEdit>(dialog, u"txtSMTPUserName"_s)->setText(u"ann"_s);
    child<QLineEdit>(dialog, u"txtSMTPPass"_s)->setText(u"Pa55-secret"_s);
    click(dialog, u"cmdOK"_s);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(stored(Smtp, u"MAPI"_s), mapi ? u"1"_s : u"0"_s);
    QCOMPARE(stored(Smtp, u"txtSMTP"_s), server);
    QCOMPARE(stored(Smtp, u"txtSMTPUserName"_s), u"ann"_s);
    // Three checks together: the value is a byte array and not a string, the clear text does not
    // occur in it, and the line service still gets the password back. Either of the first two
    // alone would let a merely re-encoded or a damaged password through.
    const QVariant password = RegistryRoutines(Smtp).GetRegistryValue(u"txtSMTPPass"_s);
    QCOMPARE(password.typeId(), QMetaType::QByteArray);
    QVERIFY(!password.toByteArray().contains("Pa55-secret"));
    QCOMPARE(lineServicePassword(), u"Pa55-secret"_s);
}

// Starts from a stored "1" and then chooses the own sender with the server box empty. The refusal
// has to come before the first write: MAPI is still "1" afterwards and the user name typed in is
// not stored.
void tst_MailDialogs::smtpNeedsServer() {
    store(Smtp, u"MAPI"_s, u"1"_s);
    frmSmtp dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(child<QRadioButton>(dialog, u"ptnAppSMTP"_s), Qt::LeftButton);
    child<QLineEdit>(dialog, u"txtSMTPUserName"_s)->setText(u"ann"_s);
    click(dialog, u"cmdOK"_s);

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().prompt, sTrans(381));
    QVERIFY(!m_dialogs->messages.first().yesNo);
    QVERIFY(dialog.isVisible());
    // 0 is both the result of a dialog that has not ended and the value of Rejected, so only
    // together with the visibility test does it show that the dialog is still open.
    QCOMPARE(dialog.result(), 0);
    // The application's focus widget exists only in an active window, which is why this test shows
    // the dialog first.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, u"txtSMTP"_s));
    QCOMPARE(stored(Smtp, u"MAPI"_s), u"1"_s);
    QCOMPARE(stored(Smtp, u"txtSMTPUserName"_s), Missing);
}

void tst_MailDialogs::smtpPasswordNotStoredKeepsDialog() {
    store(Smtp, u"txtSMTPPass"_s, u"old plain"_s);
    // No machine key can be made where its file should be.
    QVERIFY(QDir(m_home->path()).mkdir(u".machine-key"_s));
    frmSmtp dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    child<QLineEdit>(dialog, u"txtSMTP"_s)->setText(u"mail.example.org"_s);
    child<QLineEdit>(dialog, u"txtSMTPPass"_s)->setText(u"new secret"_s);
    click(dialog, u"cmdOK"_s);

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().prompt, sTrans(940));
    // A text missing from the translation file could make the comparison above pass with two empty
    // strings, so the text itself must not be empty.
    QVERIFY(!sTrans(940).isEmpty());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    // Never in clear: the old value stays as it was.
    QCOMPARE(stored(Smtp, u"txtSMTPPass"_s), u"old plain"_s);
}

// Choosing an option and typing must not write by themselves. The user name, which was not
// touched, is checked as well, so Cancel may not write defaults either.
void tst_MailDialogs::smtpCancelStoresNothing() {
    frmSmtp dialog;
    QTest::mouseClick(child<QRadioButton>(dialog, u"ptnMapi"_s), Qt::LeftButton);
    child<QLineEdit>(dialog, u"txtSMTP"_s)->setText(u"mail.example.org"_s);
    child<QLineEdit>(dialog, u"txtSMTPPass"_s)->setText(u"secret"_s);
    click(dialog, u"cmdCancel"_s);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    for (const QString& name : {u"MAPI"_s, u"txtSMTP"_s, u"txtSMTPUserName"_s, u"txtSMTPPass"_s})
        QCOMPARE(stored(Smtp, name), Missing);
}

void tst_MailDialogs::mnemonics_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("first letters") << QStringList{u"From:"_s, u"Subject:"_s}
                                   << QStringList{u"&From:"_s, u"&Subject:"_s};
    // Traced: "Send through" takes S. In "send with" the s is taken, case aside, so e is marked.
    // In "SMTP" the S is taken too, so M is marked.
    QTest::newRow("taken letters skipped, case ignored")
        << QStringList{u"Send through"_s, u"send with"_s, u"SMTP"_s}
        << QStringList{u"&Send through"_s, u"s&end with"_s, u"S&MTP"_s};
    // A single ampersand in a Qt label marks a shortcut, so one that belongs to the text is
    // doubled to stay visible.
    QTest::newRow("ampersand shown") << QStringList{u"Q & A"_s} << QStringList{u"&Q && A"_s};
    // The first two texts use up a and b. In "a-b" only the hyphen is left, and that cannot be a
    // shortcut, so the text stays unmarked.
    QTest::newRow("nothing left") << QStringList{u"ab"_s, u"ba"_s, u"a-b"_s}
                                  << QStringList{u"&ab"_s, u"&ba"_s, u"a-b"_s};
}

void tst_MailDialogs::mnemonics() {
    QFETCH(QStringList, texts);
    QFETCH(QStringList, marked);
    QCOMPARE(withMnemonics(texts), marked);
}

void tst_MailDialogs::rightToLeft() {
    // Has to be set before the dialogs are built, as both are expected to come up already
    // mirrored.
    mdlTrans::bRTL = true;
    frmMailDetails details;
    QCOMPARE(details.layoutDirection(), Qt::RightToLeft);
    // The address keeps reading left to right; the templates stand at the right.
    QCOMPARE(child<QLineEdit>(details, u"txtFromMail"_s)->layoutDirection(), Qt::LeftToRight);
    QVERIFY(child<QLineEdit>(details, u"txtSubject"_s)->alignment() & Qt::AlignRight);
    // Each line of the message reads in its own direction, standing at the right: an English line keeps
    // its order ("Call Details-", not "-Call Details"), a Hebrew one reads from the right.
    auto* message = child<QPlainTextEdit>(details, u"txtMessage"_s);
    message->setPlainText(u"Call Details-\n\u05E4\u05E8\u05D8\u05D9\u05DD-"_s);
    details.show();
    // The block layouts read below have lines only once the text was laid out, so the window is
    // shown first.
    QVERIFY(QTest::qWaitForWindowExposed(&details));
    const QTextBlock english = message->document()->firstBlock();
    const QTextBlock hebrew = english.next();
    const auto xOf = [](const QTextBlock& block, int position) {
        // Gives the x position of the cursor in the block's first line, so comparing two positions
        // tells in which direction the text runs.
        return block.layout()->lineAt(0).cursorToX(position);
    };
    // A block's length counts its separator: "Call Details-" has 13 characters and length 14, so
    // length - 2 is 12, the place just before the hyphen. In the English line that place is to the
    // right of the start, in the Hebrew line to the left.
    QVERIFY(xOf(english, 0) < xOf(english, english.length() - 2));
    QVERIFY(xOf(hebrew, 0) > xOf(hebrew, hebrew.length() - 2));
    QVERIFY(message->document()->defaultTextOption().alignment() & Qt::AlignRight);
    QVERIFY(child<QLabel>(details, u"lblSubject"_s)->alignment() & Qt::AlignRight);

    frmSmtp smtp;
    QCOMPARE(smtp.layoutDirection(), Qt::RightToLeft);
    for (const QString& box : {u"txtSMTP"_s, u"txtSMTPUserName"_s, u"txtSMTPPass"_s})
        QVERIFY2(child<QLineEdit>(smtp, box)->alignment() & Qt::AlignRight, qPrintable(box));
    QVERIFY(child<QLabel>(smtp, u"lblSMTP_Description"_s)->alignment() & Qt::AlignRight);
}

QTEST_MAIN(tst_MailDialogs)
#include "tst_MailDialogs.moc"
