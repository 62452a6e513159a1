// The contact editor's openings, its record, the checks and saving of OK, and the contact's picture.
#include "frmContact.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

#include "AppPaths.h"
#include "CodePage.h"
#include "TypedText.h"
#include "mdlCommDialog.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmContact.h"

using namespace Qt::StringLiterals;

namespace gui {

using common::ContactRecord;
using mdlTrans::sTrans;
namespace mf = mdlFunctions;
namespace book = common::ContactBook;

namespace {

// Messages of the contact editor that the language files number among the free lines.
constexpr int BookNotWritten = 932;
constexpr int SpeechTextTooLong = 933;
constexpr int MailToTooLong = 934;
constexpr int AppToTooLong = 935;
constexpr int GreetingTooLong = 936;
constexpr int SoundTooLong = 937;
constexpr int PictureNotCopied = 938;

// Stored fields are read back without their leading and trailing blanks.
QString trimBlanks(const QString& text) {
    // Only the blank itself is cut, not tabs or other white space as QString::trimmed would. For "
    // Ann " first stops at 2 and last at 5, giving "Ann"; a text of blanks alone ends with both
    // equal and gives an empty text.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

QString digit(bool checked) {
    return checked ? u"1"_s : u"0"_s;
}

// A flag field sets its check box; anything but a digit leaves the box as it was.
void loadCheck(QAbstractButton* box, const QString& field) {
    // Values such as "2" or an empty field match neither digit, so the box keeps the general
    // setting that ShowDefaults put there before the record was loaded.
    if (field == u"0" || field == u"1")
        box->setChecked(field == u"1");
}

// Accepts a single digit that names an existing item: "2" selects the third item of a list of
// three, "3" changes nothing there. The length test also shuts out "-1" and numbers above 9.
void loadIndex(QComboBox* list, const QString& field) {
    bool number = false;
    const int index = field.toInt(&number);
    if (field.size() == 1 && number && index < list->count())
        list->setCurrentIndex(index);
}

// Selects the entry that equals the field, case included. When the list has no such entry, for
// instance because the file is gone, the current choice stays.
void loadText(QComboBox* list, const QString& field) {
    const int index = list->findText(field, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        list->setCurrentIndex(index);
}

// The option of a mode's digit, "1" the first; a digit that names none leaves the group as it was.
void loadMode(std::initializer_list<QAbstractButton*> options, const QString& mode) {
    // With three options "3" gives 2, the last one, while "4" gives 3 and is out of range. "0" and
    // an empty field both give -1.
    const int at = mode.size() == 1 ? mode[0].unicode() - u'1' : -1;
    if (at >= 0 && at < int(options.size()))
        options.begin()[at]->setChecked(true);
}

// The reverse of loadMode: the place of the checked option, counted from 1. BuildRecord and
// FillFromRecord must therefore list a group's options in the same order. With none checked the
// result is "1", the general settings.
QString modeOf(std::initializer_list<const QAbstractButton*> options) {
    int number = 1;
    for (const QAbstractButton* option : options) {
        if (option->isChecked())
            return QString::number(number);
        ++number;
    }
    return u"1"_s;
}

// A plain file name that fits the record's picture field.
QString fittingPictureName(const QString& name) {
    // The split is at the last dot, so "a.b.jpg" gives "a.b" and "jpg". Characters not valid in a
    // file name, and white space other than the blank, become underscores.
    QString base = QFileInfo(name).completeBaseName();
    QString suffix = QFileInfo(name).suffix();
    for (QString* part : {&base, &suffix})
        for (QChar& c : *part)
            if (!mf::IsValidFileName(QString(c)) || (c.isSpace() && c != u' '))
                c = u'_';
    if (!suffix.isEmpty())
        suffix.prepend(u'.');
    // The suffix is kept whole and the base gives way, measured in bytes of the code page. Were
    // the field 20 bytes wide, ".jpg" would leave 16 for the base. A name with no base, such as
    // ".jpg", becomes "picture.jpg".
    const int width = ContactRecord::fieldWidth(ContactRecord::PicFileField);
    base = common::cutToBytes(base, width - int(common::toAnsi(suffix).size()));
    return base.isEmpty() ? u"picture"_s + suffix : base + suffix;
}

// The name under which a chosen picture is kept in \Pics\: a file already there is kept as it is;
// any other is copied in under a name no file there holds, so that no contact's picture is replaced.
// Empty when the copy failed.
QString importPicture(const QString& source) {
    const QString pictures = common::programPath(u"\\Pics"_s);
    // Made before the comparison below, because canonicalFilePath is empty for a folder that does
    // not exist.
    QDir().mkpath(pictures);
    const QFileInfo chosen(source);
    const QString name = chosen.fileName();
    // Canonical paths let two spellings of the same folder compare equal. A file already in the
    // folder is still copied when its name would not fit the record unchanged.
    if (QFileInfo(chosen.absolutePath()).canonicalFilePath() == QFileInfo(pictures).canonicalFilePath() &&
        fittingPictureName(name) == name)
        return name;

    const QString fitted = fittingPictureName(name);
    const QString base = QFileInfo(fitted).completeBaseName();
    // Includes the dot, so that base, tag and suffix can simply be joined.
    const QString suffix = fitted.mid(base.size());
    QString target = fitted;
    // With "cat.jpg" and "cat_2.jpg" taken, the result is "cat_3.jpg". Each round starts again
    // from the base, so tags do not pile up, and shortens it to leave room for the tag within the
    // field.
    for (int n = 2; QFileInfo::exists(common::programPath(u"\\Pics\\"_s + target)); ++n) {
        const QString tag = u'_' + QString::number(n);
        const int room = ContactRecord::fieldWidth(ContactRecord::PicFileField) -
                         int(common::toAnsi(QString(tag + suffix)).size());
        target = common::cutToBytes(base, room) + tag + suffix;
    }
    // QFile::copy does not overwrite, so a file that appears under this name in the meantime makes
    // the copy fail and is not replaced. The result is the bare name, without the folder.
    return QFile::copy(source, QDir(pictures).filePath(target)) ? target : QString();
}

} // namespace

// The order is the order of the complaints, as CheckFields stops at the first box that is too
// long. The list is built anew on each call because the option buttons decide whether the greeting
// and the sound belong to it.
QList<frmContact::FieldLimit> frmContact::FieldLimits() const {
    const Ui::frmContact& ui = *m_ui;
    QList<FieldLimit> limits = {
        {ui.txtContactName, ContactRecord::ContactNameField, 851, u"General", true},
        {ui.txtCallerName, ContactRecord::CallerNameField, 852, u"General", true},
        {ui.txtCallerNumber, ContactRecord::CallerNumberField, 853, u"General", true},
    };
    // The greeting and the sound are stored only with the contact's own answering and events.
    if (ui.ptnSpecAnswer->isChecked())
        limits.append(
            {ui.CmbGreetsMessages, ContactRecord::GreetingField, GreetingTooLong, u"AnsweringMode", false});
    if (ui.ptnSpecificEvents->isChecked())
        limits.append({ui.CmbPlayWhen, ContactRecord::SoundFileField, SoundTooLong, u"Events", false});
    // These texts are measured whatever mode their group is in, since BuildRecord stores them in
    // every mode.
    limits.append({ui.txtTTS, ContactRecord::TTSTextField, SpeechTextTooLong, u"Events", false});
    limits.append({ui.txtMailTo, ContactRecord::MailToField, MailToTooLong, u"Actions", false});
    limits.append({ui.txtAppTo, ContactRecord::AppToField, AppToTooLong, u"Actions", false});
    limits.append({ui.TabNotes, ContactRecord::NotesField, 857, u"Notes", true});
    return limits;
}

// CheckFields measures with this and BuildRecord takes the two multi-line texts from it, so their
// line breaks are counted in the form they are written in. A widget of another kind gives an empty
// text and passes the width check.
QString frmContact::StoredText(const QWidget* box) {
    if (const auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(box))
        return mf::StoredLines(text->toPlainText());
    if (const auto* list = qobject_cast<const QComboBox*>(box))
        return list->currentText();
    return {};
}

void frmContact::PrepareNew(const QString& sCallerName, const QString& sCallerNumber,
                            const QString& sContactName) {
    // ContactListIndex is not set here and must already be 0, because cmdOK_Click reports it
    // through Saved, where 0 means a new contact.
    NewOrEdit = u"NEW"_s;
    ShowDefaults();
    if (!sCallerName.isEmpty())
        m_ui->txtCallerName->setText(sCallerName);
    if (!sCallerNumber.isEmpty())
        m_ui->txtCallerNumber->setText(sCallerNumber);
    if (!sContactName.isEmpty())
        m_ui->txtContactName->setText(sContactName);
}

bool frmContact::PrepareEdit(const QString& sContactName, qint32 lRecordNumber) {
    // The record of that number when it still holds the name, else the first record of the name.
    std::optional<ContactRecord> record = book::read(lRecordNumber);
    // A record number can be out of date once the book has changed: if record 7 now holds another
    // name, the search by name takes over.
    if (!record || record->ContactName != sContactName) {
        ContactRecord found;
        // The number is replaced along with the record, so that OK overwrites the record that was
        // found. A failed search returns before any of the editor's state is touched.
        lRecordNumber = book::FindContactByName(sContactName, found);
        if (lRecordNumber < 0)
            return false;
        record = found;
    }
    NewOrEdit = u"EDIT"_s;
    OriginalContact = sContactName;
    ContactListIndex = lRecordNumber;
    // The general settings go in first, because the load helpers leave a control alone when its
    // field holds nothing usable; the order cannot be reversed.
    ShowDefaults();
    FillFromRecord(*record);
    m_ui->TabControl1->setCurrentIndex(0);
    return true;
}

void frmContact::FillFromRecord(const ContactRecord& r) {
    Ui::frmContact& ui = *m_ui;
    if (!r.PicFile.isEmpty()) {
        // The name is kept even if the file cannot be shown, so pressing OK does not lose it.
        PicFileName = r.PicFile;
        OriginalPic = r.PicFile;
        ShowPicture(mf::ContactPicturePath(r.PicFile));
    }
    ui.txtContactName->setText(r.ContactName);
    setWindowTitle(r.ContactName);
    ui.txtCallerName->setText(r.CallerName);
    ui.txtCallerNumber->setText(r.CallerNumber);
    OriginalCallerNumber = r.CallerNumber;

    // The sound is read only in mode "3", since BuildRecord leaves the field unset in the others.
    // The greeting below follows the same rule with mode "4".
    if (r.EventsMode == u"3")
        loadText(ui.CmbPlayWhen, r.SoundFile);
    loadMode({ui.ptnEventsAsDefault, ui.ptnNothingEvents, ui.ptnSpecificEvents}, r.EventsMode);
    loadCheck(ui.chkViewLineControl, r.ViewLineControl);
    loadCheck(ui.chkViewCD, r.ViewCallerID);
    loadIndex(ui.cmbCallDisplayStyle, r.CallDisplayStyle);
    loadCheck(ui.chkPlayIn, r.PlaySound);
    loadCheck(ui.chkSayInCall, r.SayText);
    ui.txtTTS->setPlainText(mf::ShownLines(r.TTSText));

    loadMode({ui.ptnActionAsDefault, ui.ptnNothingActions, ui.ptnSpecificActions}, r.ActionsMode);
    loadCheck(ui.chkSendToMail, r.SendToMail);
    loadIndex(ui.cmbActMail, r.MailOption);
    ui.txtMailTo->setText(r.MailTo);
    loadCheck(ui.chkApp, r.NoticeToApp);
    loadIndex(ui.cmbApp, r.AppOption);
    ui.txtAppTo->setText(r.AppTo);

    loadCheck(ui.chkMrakAsErgancy, r.Emergency);
    loadMode({ui.ptnAsDefault, ui.ptnDrop, ui.ptnNothing, ui.ptnSpecAnswer}, r.AnswerMode);
    if (r.AnswerMode == u"4")
        loadText(ui.CmbGreetsMessages, r.Greeting);
    loadCheck(ui.chkRecCall, r.RecordCall);
    loadCheck(ui.chkAnsweringMachine, r.RunSpecificAnswering);
    ui.TabNotes->setPlainText(mf::ShownLines(r.Notes));
    // The number of rings is stored as the list's text, not as an index, so it is looked up by
    // text.
    loadText(ui.txtNumOfRing, r.NumOfRings);
    loadCheck(ui.cmdRecordMessage, r.RecordMessage);
}

ContactRecord frmContact::BuildRecord() const {
    const Ui::frmContact& ui = *m_ui;
    ContactRecord r;
    r.ContactName = ui.txtContactName->text();
    r.PicFile = PicFileName;
    r.CallerName = ui.txtCallerName->text();
    r.CallerNumber = ui.txtCallerNumber->text();
    r.AnswerMode = modeOf({ui.ptnAsDefault, ui.ptnDrop, ui.ptnNothing, ui.ptnSpecAnswer});
    r.RunSpecificAnswering = digit(ui.chkAnsweringMachine->isChecked());
    r.RecordCall = digit(ui.chkRecCall->isChecked());
    // Without an answering of its own the contact gets an unset field, not the name that happens
    // to be shown in the list.
    if (ui.ptnSpecAnswer->isChecked())
        r.Greeting = ui.CmbGreetsMessages->currentText();
    else
        r.leaveUnset(ContactRecord::GreetingField);
    r.NumOfRings = ui.txtNumOfRing->currentText();
    r.RecordMessage = digit(ui.cmdRecordMessage->isChecked());
    r.Emergency = digit(ui.chkMrakAsErgancy->isChecked());
    r.EventsMode = modeOf({ui.ptnEventsAsDefault, ui.ptnNothingEvents, ui.ptnSpecificEvents});
    r.ViewLineControl = digit(ui.chkViewLineControl->isChecked());
    r.ViewCallerID = digit(ui.chkViewCD->isChecked());
    // currentIndex is -1 when nothing is chosen, which loadIndex could not read back, so 0 is
    // stored. The three indexes saved this way must stay below 10, as loadIndex takes one digit
    // only.
    r.CallDisplayStyle = QString::number(qMax(0, ui.cmbCallDisplayStyle->currentIndex()));
    r.PlaySound = digit(ui.chkPlayIn->isChecked());
    if (ui.ptnSpecificEvents->isChecked())
        r.SoundFile = ui.CmbPlayWhen->currentText();
    else
        r.leaveUnset(ContactRecord::SoundFileField);
    r.SayText = digit(ui.chkSayInCall->isChecked());
    r.TTSText = StoredText(ui.txtTTS);
    r.ActionsMode = modeOf({ui.ptnActionAsDefault, ui.ptnNothingActions, ui.ptnSpecificActions});
    r.SendToMail = digit(ui.chkSendToMail->isChecked());
    r.MailOption = QString::number(qMax(0, ui.cmbActMail->currentIndex()));
    r.MailTo = ui.txtMailTo->text();
    r.NoticeToApp = digit(ui.chkApp->isChecked());
    r.AppOption = QString::number(qMax(0, ui.cmbApp->currentIndex()));
    r.AppTo = ui.txtAppTo->text();
    r.Notes = StoredText(ui.TabNotes);
    return r;
}

bool frmContact::CheckFields() {
    // The tab comes forward before the focus is set, so that the focus lands in a visible box. The
    // false result lets a check end the method in one statement.
    const auto refuse = [this](QStringView tab, QWidget* box, const QString& message) {
        SelectTab(tab.toString());
        box->setFocus();
        mf::ShowMessage(message, false);
        return false;
    };
    Ui::frmContact& ui = *m_ui;
    const QString name = ui.txtContactName->text();
    if (name.isEmpty())
        return refuse(u"General", ui.txtContactName, sTrans(850));

    // Widths count the text's bytes in the code page: a field never cuts what was typed.
    const QList<FieldLimit> limits = FieldLimits();
    // Compares bytes, not characters: in a code page with two-byte characters, a text of ten of
    // them needs 20 bytes.
    const auto tooLong = [&](const FieldLimit& limit) {
        return common::toAnsi(StoredText(limit.box)).size() > ContactRecord::fieldWidth(limit.field);
    };
    for (const FieldLimit& limit : limits)
        if (limit.tab == u"General" && tooLong(limit))
            return refuse(limit.tab, limit.box, sTrans(limit.message));

    const bool edit = NewOrEdit == u"EDIT";
    // The name is looked up without outer blanks because that is how stored names are read back.
    // While editing "Ann", the unchanged name is found in the book but accepted; changing it to an
    // existing "Bob" is refused.
    if (book::ContactExists(trimBlanks(name)) && (!edit || name != OriginalContact))
        return refuse(u"General", ui.txtContactName, sTrans(854));
    const QString number = ui.txtCallerNumber->text();
    ContactRecord holder;
    // An edited contact may keep its number even if another contact has it too. Otherwise the
    // message names the holder that the search filled in.
    if (book::FindContactByNumber(QString(), trimBlanks(number), holder) > 0 &&
        (!edit || number != OriginalCallerNumber))
        return refuse(u"General", ui.txtCallerNumber, mf::FillPlaceholder(sTrans(855), holder.ContactName));

    // The other tabs are measured last, so a problem on the General tab is reported before theirs.
    for (const FieldLimit& limit : limits)
        if (limit.tab != u"General" && tooLong(limit))
            return refuse(limit.tab, limit.box, sTrans(limit.message));
    return true;
}

// Boxes are rewritten only when cleaning changed something, since setting the text moves the
// cursor and clears the undo history.
void frmContact::CleanTypedTexts() {
    const Ui::frmContact& ui = *m_ui;
    for (QLineEdit* box :
         {ui.txtContactName, ui.txtCallerName, ui.txtCallerNumber, ui.txtMailTo, ui.txtAppTo})
        if (const QString clean = common::cleanTyped(box->text()); clean != box->text())
            box->setText(clean);
    for (QPlainTextEdit* box : {ui.txtTTS, ui.TabNotes})
        if (const QString clean = common::cleanTyped(box->toPlainText(), true); clean != box->toPlainText())
            box->setPlainText(clean);
}

void frmContact::cmdOK_Click() {
    // Comes before the checks, so that widths and duplicates are judged on the text that will be
    // stored.
    CleanTypedTexts();
    if (!CheckFields())
        return;
    const ContactRecord record = BuildRecord();
    // The two writes report differently: overwriting gives a bool, appending gives a number that
    // is above 0 on success.
    const bool written = NewOrEdit == u"EDIT" ? book::OverwriteContact(ContactListIndex, record)
                                              : book::AppendContact(record) > 0;
    if (!written) {
        // Nothing is lost: the editor stays open with what was typed.
        mf::ShowMessage(sTrans(BookNotWritten), false);
        return;
    }
    // A contact with events of its own needs the caller's number before the events start.
    if (record.EventsMode != u"1") {
        // Mode "2", no events, sets this general setting as well as mode "3". Nothing here clears
        // it again when a contact goes back to mode "1".
        m_settings.Subkey = u"Events\\TabInCommingCall"_s;
        m_settings.SetRegistryValue(u"chkWhenCallerID"_s, u"1"_s, RegistryRoutines::REG_SZ);
    }
    // Has to come before accept, which runs done and with it the return to the empty state,
    // ContactListIndex included. The slots called directly have reloaded the book by the time the
    // editor closes.
    emit Saved(ContactListIndex);
    accept();
}

// A file that is missing or cannot be read as a picture leaves the one shown before in place.
void frmContact::ShowPicture(const QString& sPath) {
    const QPixmap picture(sPath);
    if (!picture.isNull())
        m_ui->Image1->setPixmap(picture);
}

void frmContact::Image1_Click() {
    // The dialog's settings are shared by its users, so the filter and title are set before each
    // opening.
    mdlCommDialog::FileDialog.Filter = u"Picture Files (*.jpg *.jpeg *.gif *.bmp)"_s;
    mdlCommDialog::FileDialog.Title = u"Add Contact Picture"_s;
    const mdlCommDialog::FileDialogResult chosen = mdlCommDialog::ShowOpen(this, true);
    if (chosen.Cancelled || chosen.Files.isEmpty())
        return;
    // Folder and file are joined as they are, so the folder must end with its separator.
    const QString source = chosen.Folder + chosen.Files.constLast();
    const QString name = importPicture(source);
    // After a failed copy the earlier picture and its name both stay.
    if (name.isEmpty()) {
        mf::ShowMessage(sTrans(PictureNotCopied), false);
        return;
    }
    ShowPicture(source);
    // Changed only once the file is in the folder. The book itself takes the new name when OK
    // writes the record.
    PicFileName = name;
}

void frmContact::cmdRemove_Click() {
    // A name whose file is missing shows no picture, and goes too.
    if (m_ui->Image1->pixmap().isNull() && PicFileName.isEmpty())
        return;
    // Only the name and the shown picture go. The file stays in the folder, where another contact
    // may still name it.
    PicFileName.clear();
    m_ui->Image1->clear();
}

} // namespace gui
