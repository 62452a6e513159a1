/*
 * Turns a call record into its fixed-width bytes and back, and works out where records lie in the
 * store file. encode and decode walk the same width table in field order, decode with a running
 * offset, so the order of the enum and of the table is the file layout. A field that starts with
 * NUL is marked unset on reading and written back as NULs, so a round trip keeps it apart from a
 * blank one.
 */
#include "CallRecord.h"

#include <algorithm>
#include <array>
#include <utility>

#include "CodePage.h"
#include "RegionalFormat.h"

namespace common {
namespace {

// One width per Field value, in enum order. They must add up to RecordSize, since decode steps by
// them while recordOffset steps by RecordSize.
constexpr std::array<int, CallRecord::FieldCount> Widths{1, 1, 2, 32, 32, 50, 16, 10, 2, 1, 64, 256};

constexpr bool isMark(CallRecord::Field field) {
    return field == CallRecord::EmergencyMarkField || field == CallRecord::FlagMarkField ||
           field == CallRecord::ReadMarkField;
}

QString unsetReading(CallRecord::Field field) {
    return isMark(field) ? QStringLiteral("0") : QString();
}

} // namespace

bool CallType::hasWaveFile(QStringView code) {
    const QStringView c = code.trimmed();
    return c == VoiceMessage || c == RecordedIncoming || c == RecordedOutgoing;
}

int CallRecord::fieldWidth(Field field) {
    return Widths.at(std::size_t(field));
}

int CallRecord::fieldOffset(Field field) {
    int offset = 0;
    for (int i = 0; i < field; ++i)
        offset += Widths.at(std::size_t(i));
    return offset;
}

QString& CallRecord::field(Field field) {
    // Constness is added only to reach the other overload and then removed; the record itself is
    // not const here.
    return const_cast<QString&>(std::as_const(*this).field(field));
}

const QString& CallRecord::field(Field field) const {
    switch (field) {
    case EmergencyMarkField:
        return EmergencyMark;
    case FlagMarkField:
        return FlagMark;
    case CallTypeField:
        return CallType;
    case CallerNameField:
        return CallerName;
    case CallerNumberField:
        return CallerNumber;
    case CallDateField:
        return CallDate;
    case CallTimeField:
        return CallTime;
    case LengthField:
        return Length;
    case LineNumberField:
        return LineNumber;
    case ReadMarkField:
        return ReadMark;
    case ResponseField:
        return Response;
    case NoteField:
    case FieldCount:
        break;
    }
    return Note;
}

void CallRecord::leaveUnset(Field field) {
    m_unset |= quint16(1u << field);
    this->field(field) = unsetReading(field);
}

bool CallRecord::isUnset(Field field) const {
    // The bit alone is not enough: once an unset CallerName is assigned "Ann" it counts as set
    // although the bit stays, and clearing it makes it unset again.
    return (m_unset & (1u << field)) != 0 && this->field(field) == unsetReading(field);
}

QByteArray CallRecord::encode() const {
    QByteArray bytes;
    bytes.reserve(RecordSize);
    for (int i = 0; i < FieldCount; ++i) {
        const auto f = Field(i);
        if (isUnset(f))
            bytes.append(QByteArray(fieldWidth(f), '\0'));
        else
            bytes.append(fitField(field(f), fieldWidth(f)));
    }
    return bytes;
}

CallRecord CallRecord::decode(QByteArrayView bytes) {
    return decode(bytes, AnsiCodePage());
}

CallRecord CallRecord::decode(QByteArrayView bytes, const AnsiCodePage& codePage) {
    CallRecord record;
    int offset = 0;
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

bool CallRecord::isValid() const {
    return parseDate(CallDate).isValid();
}

qint64 wholeRecordCount(qint64 fileSize) {
    return fileSize > 0 ? fileSize / CallRecord::RecordSize : 0;
}

qint64 recordOffset(int recordNumber) {
    // Widened before the multiplication, so a large record number can't overflow an int. Record 3
    // starts at 2 * 467 = 934.
    return qint64(recordNumber - 1) * CallRecord::RecordSize;
}

} // namespace common
