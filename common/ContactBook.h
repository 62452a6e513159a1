#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace common {

class AnsiCodePage;

// One contact of the contact book: 27 fixed-width fields, 1794 bytes, records numbered from 1.
struct ContactRecord {
    enum Field : int {
        ContactNameField,
        PicFileField,
        CallerNameField,
        CallerNumberField,
        AnswerModeField,
        RunSpecificAnsweringField,
        RecordCallField,
        GreetingField,
        NumOfRingsField,
        RecordMessageField,
        EmergencyField,
        EventsModeField,
        ViewLineControlField,
        ViewCallerIDField,
        CallDisplayStyleField,
        PlaySoundField,
        SoundFileField,
        SayTextField,
        TTSTextField,
        ActionsModeField,
        SendToMailField,
        MailOptionField,
        MailToField,
        NoticeToAppField,
        AppOptionField,
        AppToField,
        NotesField,
        FieldCount
    };

    static constexpr int RecordSize = 1794;
    static int fieldWidth(Field field);
    static int fieldOffset(Field field);

    // Values as readers use them: leading and trailing blanks (0x20 only) removed.
    QString ContactName;
    QString PicFile;
    QString CallerName;
    QString CallerNumber;
    QString AnswerMode;
    QString RunSpecificAnswering;
    QString RecordCall;
    QString Greeting;
    QString NumOfRings;
    QString RecordMessage;
    QString Emergency;
    QString EventsMode;
    QString ViewLineControl;
    QString ViewCallerID;
    QString CallDisplayStyle;
    QString PlaySound;
    QString SoundFile;
    QString SayText;
    QString TTSText;
    QString ActionsMode;
    QString SendToMail;
    QString MailOption;
    QString MailTo;
    QString NoticeToApp;
    QString AppOption;
    QString AppTo;
    QString Notes;

    QString& field(Field field);
    const QString& field(Field field) const;

    // The editor leaves Greeting and SoundFile unset (zero bytes) outside their modes. An unset field
    // reads empty and equals no look-up argument; it stays unset while its value stays empty.
    void leaveUnset(Field field);
    bool isUnset(Field field) const;

    // The 1794 bytes: each value in the text code page, cut on a character boundary, blank-padded.
    QByteArray encode() const;
    // Reads the first 1794 bytes (missing bytes count as zero). A field that begins with a zero byte
    // comes back unset; other fields are cut at their first zero byte.
    static ContactRecord decode(QByteArrayView bytes);
    // The same with the code page read once for many records.
    static ContactRecord decode(QByteArrayView bytes, const AnsiCodePage& codePage);

    // The trimmed value of the field when it is set and equals text exactly (case-sensitive).
    bool fieldEquals(Field field, const QString& text) const;

private:
    quint32 m_unset = 0;
};

// The contact book \Data\Contactes. Every operation opens the file under its lock, works and closes
// it. Opening creates a missing book empty (the \Data\ folder must exist); a book that cannot be
// opened answers "none". Look-ups scan from record 1 and the first match wins; arguments are compared
// as given (not trimmed) with the trimmed fields. Only whole records count.
namespace ContactBook {

// Where the book is in the program folder; path() maps it to the real file.
inline constexpr QStringView File = u"\\Data\\Contactes";
QString path();

// Whole records in the book; 0 when it cannot be opened.
int count();
// Every record in order (the contact list).
QList<ContactRecord> readAll();
std::optional<ContactRecord> read(int recordNumber);

// The shared scan: number of the first record that passes, with the record copied out; -1 when none.
int findFirst(const std::function<bool(const ContactRecord&)>& test, ContactRecord* found = nullptr);

bool ContactExists(const QString& name);
QString GetContactNameByNumber(const QString& number);
int FindContactByName(const QString& name, ContactRecord& record);
// The caller name takes no part in the match.
int FindContactByNumber(const QString& callerName, const QString& number, ContactRecord& record);
bool IsPictureUsedByOther(const QString& contactName, const QString& picFile);
QString GetContactByGreeting(const QString& greeting);
QString GetContactBySound(const QString& soundFile);
// The contact whose trimmed caller name and caller number both equal the arguments; "" when none.
QString GetContactName(const QString& callerName, const QString& callerNumber);
// The same look-up in records already read (readAll), for a page that names many calls at once.
QString GetContactName(const QList<ContactRecord>& book, const QString& callerName,
                       const QString& callerNumber);

// Appends after the last whole record; its number, or -1 when nothing was written.
int AppendContact(const ContactRecord& record);
// Overwrites an existing record; false when recordNumber is not one.
bool OverwriteContact(int recordNumber, const ContactRecord& record);
// Removes the record and closes the gap in one atomic rewrite. False when it is no record.
bool DeleteContact(int recordNumber);

} // namespace ContactBook
} // namespace common
