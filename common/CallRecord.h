#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace common {

class AnsiCodePage;

// The codes of CallRecord::CallType.
namespace CallType {
inline constexpr QStringView Incoming = u"0";
inline constexpr QStringView Outgoing = u"1";
inline constexpr QStringView VoiceMessage = u"2";
inline constexpr QStringView RecordedIncoming = u"3";
inline constexpr QStringView RecordedOutgoing = u"4";

// Types 2, 3 and 4 have a wave file beside the record. The code is compared trimmed.
bool hasWaveFile(QStringView code);
} // namespace CallType

// One call: 467 bytes of twelve fixed-width fields in the "Data" file of a store folder, records
// numbered from 1, no header.
struct CallRecord {
    enum Field : int {
        EmergencyMarkField,
        FlagMarkField,
        CallTypeField,
        CallerNameField,
        CallerNumberField,
        CallDateField,
        CallTimeField,
        LengthField,
        LineNumberField,
        ReadMarkField,
        ResponseField,
        NoteField,
        FieldCount
    };

    static constexpr int RecordSize = 467;
    static int fieldWidth(Field field);
    static int fieldOffset(Field field);

    // Values as readers use them: cut at the first NUL, leading and trailing blanks (0x20 only) removed.
    // A mark (emergency, flag, read) that the writer left as NUL reads as "0"; a blank one reads empty.
    QString EmergencyMark;
    QString FlagMark;
    QString CallType;
    QString CallerName;
    QString CallerNumber;
    QString CallDate;
    QString CallTime;
    QString Length;
    QString LineNumber;
    QString ReadMark;
    QString Response;
    QString Note;

    QString& field(Field field);
    const QString& field(Field field) const;

    // A field left unset is written as NUL bytes (the line service leaves FlagMark and Note unset).
    // It stays unset only while its value still reads as unset ("0" for a mark, empty otherwise), so
    // assigning a real value is enough to have it written.
    void leaveUnset(Field field);
    bool isUnset(Field field) const;

    // The 467 bytes: each value in the text code page, cut on a character boundary, blank-padded.
    QByteArray encode() const;

    // Reads the first 467 bytes; missing bytes count as NUL. A field that begins with NUL comes back unset.
    static CallRecord decode(QByteArrayView bytes);
    // The same with the code page read once for many records.
    static CallRecord decode(QByteArrayView bytes, const AnsiCodePage& codePage);

    // A valid record has a call date that reads as a date.
    bool isValid() const;

private:
    quint16 m_unset = 0;
};

// Whole records in a file of that size: a torn tail is not a record.
qint64 wholeRecordCount(qint64 fileSize);

// Byte offset of record n (records are numbered from 1).
qint64 recordOffset(int recordNumber);

} // namespace common

// Records move in lists as their bytes (twelve strings): a grid of many rows removes one cheaply.
Q_DECLARE_TYPEINFO(common::CallRecord, Q_RELOCATABLE_TYPE);
