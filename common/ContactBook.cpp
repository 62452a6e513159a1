/*
 * Keeps contacts as fixed-width records in one file, numbered from 1, and finds, adds, replaces
 * and deletes them. Searches of the file copy the whole book into memory, let go of the file and
 * decode record by record until one matches; changes do their range check and their write on one
 * open LockedFile. A record number is a position, not a lasting identity: deleting a contact moves
 * those after it down by one, so a number found earlier may then point at another contact.
 */
#include "ContactBook.h"

#include <algorithm>
#include <array>
#include <utility>

#include "AppPaths.h"
#include "CodePage.h"
#include "FileLock.h"

namespace common {
namespace {

// Indexed by Field, so the order is the layout on disk: changing a width or the order shifts the
// later fields in books already written.
constexpr std::array<int, ContactRecord::FieldCount> Widths{
    32, 64, 40, 40, 1, 1, 1, 64, 2, 1, 1, 1, 1, 1, 1, 1, 64, 1, 128, 1, 1, 1, 64, 1, 1, 256, 1024};

constexpr qint64 Size = ContactRecord::RecordSize;

// Whole records only: a torn tail is not a record.
int wholeRecords(qint64 size) {
    return size > 0 ? int(size / Size) : 0;
}

bool openBook(LockedFile& file) {
    return file.open(ContactBook::path(), LockedFile::Mode::Create);
}

// Gives no value when the book can't be opened or read, which callers can tell from an empty book.
// The LockedFile is local, so it is gone on return and the bytes are a snapshot.
std::optional<QByteArray> readBook() {
    LockedFile file;
    if (!openBook(file))
        return std::nullopt;
    return file.readAll();
}

ContactRecord recordAt(const QByteArray& bytes, int recordNumber, const AnsiCodePage& codePage = {}) {
    // sliced needs the range to lie inside the bytes, so callers check the number against
    // wholeRecords first. Record 3 covers the bytes from 2 * Size up to 3 * Size.
    return ContactRecord::decode(QByteArrayView(bytes).sliced((recordNumber - 1) * Size, Size), codePage);
}

} // namespace

int ContactRecord::fieldWidth(Field f) {
    return Widths.at(std::size_t(f));
}

int ContactRecord::fieldOffset(Field f) {
    int offset = 0;
    for (int i = 0; i < f; ++i)
        offset += Widths.at(std::size_t(i));
    return offset;
}

QString& ContactRecord::field(Field f) {
    return const_cast<QString&>(std::as_const(*this).field(f));
}

const QString& ContactRecord::field(Field f) const {
    switch (f) {
    case ContactNameField:
        return ContactName;
    case PicFileField:
        return PicFile;
    case CallerNameField:
        return CallerName;
    case CallerNumberField:
        return CallerNumber;
    case AnswerModeField:
        return AnswerMode;
    case RunSpecificAnsweringField:
        return RunSpecificAnswering;
    case RecordCallField:
        return RecordCall;
    case GreetingField:
        return Greeting;
    case NumOfRingsField:
        return NumOfRings;
    case RecordMessageField:
        return RecordMessage;
    case EmergencyField:
        return Emergency;
    case EventsModeField:
        return EventsMode;
    case ViewLineControlField:
        return ViewLineControl;
    case ViewCallerIDField:
        return ViewCallerID;
    case CallDisplayStyleField:
        return CallDisplayStyle;
    case PlaySoundField:
        return PlaySound;
    case SoundFileField:
        return SoundFile;
    case SayTextField:
        return SayText;
    case TTSTextField:
        return TTSText;
    case ActionsModeField:
        return ActionsMode;
    case SendToMailField:
        return SendToMail;
    case MailOptionField:
        return MailOption;
    case MailToField:
        return MailTo;
    case NoticeToAppField:
        return NoticeToApp;
    case AppOptionField:
        return AppOption;
    case AppToField:
        return AppTo;
    case NotesField:
    case FieldCount:
        break;
    }
    return Notes;
}

void ContactRecord::leaveUnset(Field f) {
    m_unset |= 1u << f;
    field(f).clear();
}

bool ContactRecord::isUnset(Field f) const {
    return (m_unset & (1u << f)) != 0 && field(f).isEmpty();
}

QByteArray ContactRecord::encode() const {
    QByteArray bytes;
    bytes.reserve(RecordSize);
    for (int i = 0; i < FieldCount; ++i) {
        const auto f = Field(i);
        bytes.append(isUnset(f) ? QByteArray(fieldWidth(f), '\0') : fitField(field(f), fieldWidth(f)));
    }
    return bytes;
}

ContactRecord ContactRecord::decode(QByteArrayView bytes) {
    return decode(bytes, AnsiCodePage());
}

// Bytes past the end count as missing: a field wholly beyond them is left unset, one cut in the
// middle is read from what is there.
ContactRecord ContactRecord::decode(QByteArrayView bytes, const AnsiCodePage& codePage) {
    ContactRecord record;
    qint64 offset = 0; // the widths of the fields before added up
    for (int i = 0; i < FieldCount; ++i) {
        const auto f = Field(i);
        const int width = fieldWidth(f);
        QByteArrayView raw;
        if (offset < bytes.size())
            raw = bytes.sliced(offset, std::min<qsizetype>(width, bytes.size() - offset));
        offset += width;
        if (const std::optional<QString> text = codePage.readField(raw))
            record.field(f) = *text;
        else
            record.leaveUnset(f);
    }
    return record;
}

// An unset field matches nothing, not even "", so a search for an empty text finds just the
// records whose field was written as blanks.
bool ContactRecord::fieldEquals(Field f, const QString& text) const {
    return !isUnset(f) && field(f) == text;
}

namespace ContactBook {

QString path() {
    return programPath(File.toString());
}

int count() {
    LockedFile file;
    return openBook(file) ? wholeRecords(file.size()) : 0;
}

QList<ContactRecord> readAll() {
    QList<ContactRecord> records;
    const std::optional<QByteArray> bytes = readBook();
    if (!bytes)
        return records;
    const int n = wholeRecords(bytes->size());
    records.reserve(n);
    // Read once here, as recordAt's default argument would look the code page up again for each
    // record.
    const AnsiCodePage codePage;
    for (int i = 1; i <= n; ++i)
        records.append(recordAt(*bytes, i, codePage));
    return records;
}

std::optional<ContactRecord> read(int recordNumber) {
    const std::optional<QByteArray> bytes = readBook();
    if (!bytes || recordNumber < 1 || recordNumber > wholeRecords(bytes->size()))
        return std::nullopt;
    return recordAt(*bytes, recordNumber);
}

// Returns the number of the first record, in file order, that passes the test, or -1 when none
// does or the book can't be read; *found is then left untouched.
int findFirst(const std::function<bool(const ContactRecord&)>& test, ContactRecord* found) {
    // One snapshot of the book under its lock, scanned without holding it.
    const std::optional<QByteArray> bytes = readBook();
    if (!bytes)
        return -1;
    const int n = wholeRecords(bytes->size());
    const AnsiCodePage codePage;
    for (int i = 1; i <= n; ++i) {
        ContactRecord record = recordAt(*bytes, i, codePage);
        if (test(record)) {
            if (found)
                *found = std::move(record);
            return i;
        }
    }
    return -1;
}

namespace {

int findByField(ContactRecord::Field f, const QString& text, ContactRecord* found = nullptr) {
    return findFirst([&](const ContactRecord& r) { return r.fieldEquals(f, text); }, found);
}

// The contact name of the first record whose field equals text; "" when none.
QString nameByField(ContactRecord::Field f, const QString& text) {
    ContactRecord record;
    return findByField(f, text, &record) < 0 ? QString() : record.ContactName;
}

} // namespace

bool ContactExists(const QString& name) {
    return findByField(ContactRecord::ContactNameField, name) > 0;
}

QString GetContactNameByNumber(const QString& number) {
    return nameByField(ContactRecord::CallerNumberField, number);
}

int FindContactByName(const QString& name, ContactRecord& record) {
    return findByField(ContactRecord::ContactNameField, name, &record);
}

int FindContactByNumber(const QString& callerName, const QString& number, ContactRecord& record) {
    Q_UNUSED(callerName)
    return findByField(ContactRecord::CallerNumberField, number, &record);
}

// Records named contactName don't count as others, however many there are; a record whose name is
// unset does, since fieldEquals is false for it.
bool IsPictureUsedByOther(const QString& contactName, const QString& picFile) {
    return findFirst([&](const ContactRecord& r) {
               return r.fieldEquals(ContactRecord::PicFileField, picFile) &&
                      !r.fieldEquals(ContactRecord::ContactNameField, contactName);
           }) > 0;
}

QString GetContactByGreeting(const QString& greeting) {
    return nameByField(ContactRecord::GreetingField, greeting);
}

QString GetContactBySound(const QString& soundFile) {
    return nameByField(ContactRecord::SoundFileField, soundFile);
}

namespace {
// Both parts must match exactly. Shared by the two GetContactName overloads, so the file and a
// list already read are searched by the same rule.
bool isCaller(const ContactRecord& r, const QString& callerName, const QString& callerNumber) {
    return r.fieldEquals(ContactRecord::CallerNameField, callerName) &&
           r.fieldEquals(ContactRecord::CallerNumberField, callerNumber);
}
} // namespace

QString GetContactName(const QString& callerName, const QString& callerNumber) {
    ContactRecord record;
    if (findFirst([&](const ContactRecord& r) { return isCaller(r, callerName, callerNumber); }, &record) < 0)
        return {};
    return record.ContactName;
}

// Searches a list the caller has already read, so naming many calls costs one read of the book;
// later changes to the file don't show.
QString GetContactName(const QList<ContactRecord>& book, const QString& callerName,
                       const QString& callerNumber) {
    const auto found = std::find_if(book.begin(), book.end(), [&](const ContactRecord& r) {
        return isCaller(r, callerName, callerNumber);
    });
    return found == book.end() ? QString() : found->ContactName;
}

int AppendContact(const ContactRecord& record) {
    LockedFile file;
    if (!openBook(file))
        return -1;
    const qint64 size = file.size();
    // Checked before wholeRecords, which turns a negative size into 0 and would have the new
    // contact written over record 1.
    if (size < 0)
        return -1;
    // A size of 2.5 records gives 2 whole ones and number 3, so the write at 2 * Size covers the
    // torn half.
    const int number = wholeRecords(size) + 1;
    // Written over a torn tail, if any, so the new record starts on a record boundary.
    if (!file.writeAt((number - 1) * Size, record.encode()))
        return -1;
    if (size > number * Size)
        file.truncate(number * Size);
    return number;
}

bool OverwriteContact(int recordNumber, const ContactRecord& record) {
    LockedFile file;
    // Only an existing record can be replaced: number n + 1 is refused, leaving AppendContact to
    // extend the book.
    if (!openBook(file) || recordNumber < 1 || recordNumber > wholeRecords(file.size()))
        return false;
    return file.writeAt((recordNumber - 1) * Size, record.encode());
}

bool DeleteContact(int recordNumber) {
    LockedFile file;
    if (!openBook(file))
        return false;
    // Read through the same open file that is rewritten below; going through readBook would let go
    // of it in between, and a change made then would be lost.
    const std::optional<QByteArray> bytes = file.readAll();
    if (!bytes)
        return false;
    const int n = wholeRecords(bytes->size());
    if (recordNumber < 1 || recordNumber > n)
        return false;
    // The whole book is rewritten at once: a reader sees it before or after, never half shifted.
    QByteArray kept = bytes->left((recordNumber - 1) * Size);
    // Deleting record 2 of 5 keeps record 1 and the 3 records from 2 * Size on, which become 2 to
    // 4. The length stops at record n, so a torn tail is dropped too.
    kept += bytes->mid(recordNumber * Size, (n - recordNumber) * Size);
    return file.replaceContents(kept);
}

} // namespace ContactBook
} // namespace common
