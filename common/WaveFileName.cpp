#include "WaveFileName.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "CodePage.h"

namespace common {
namespace {

constexpr int Size = CallRecord::RecordSize;

// The value as a record stores and a reader gets it back.
QString asStored(QStringView value, CallRecord::Field field) {
    QString text = fromAnsi(fitField(value, CallRecord::fieldWidth(field)));
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A field's bytes as a reader takes them: cut at the first NUL, blanks and line breaks trimmed.
std::string_view rawValue(QByteArrayView record, CallRecord::Field field) {
    std::string_view value(record.data() + CallRecord::fieldOffset(field),
                           std::size_t(CallRecord::fieldWidth(field)));
    value = value.substr(0, value.find('\0'));
    while (!value.empty() && isBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back()))
        value.remove_suffix(1);
    return value;
}

bool isAsciiBytes(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What a call type of plain ASCII bytes says of a wave file: "2", "3" or "4", blanks aside. Other bytes
// are left to the decoder: a few characters above ASCII (a no-break space) read as blanks.
enum class RawType { NoWave, Wave, Undecided };
RawType rawType(QByteArrayView record) {
    const std::string_view type = rawValue(record, CallRecord::CallTypeField);
    if (!isAsciiBytes(type))
        return RawType::Undecided;
    return type.size() == 1 && type[0] >= '2' && type[0] <= '4' ? RawType::Wave : RawType::NoWave;
}

// The wave file name of a record whose name, number, date and time are plain ASCII, folded to lower
// case as a case-insensitive comparison folds it, into buffer; false for any other record. It is
// WaveFileName() on the raw bytes: trimmed values, "_" between them, no time part for a blank time,
// and "-" for what a file name may not hold.
bool asciiWaveName(QByteArrayView record, std::string& buffer) {
    static constexpr std::array Parts{CallRecord::CallerNameField, CallRecord::CallerNumberField,
                                      CallRecord::CallDateField, CallRecord::CallTimeField};
    // Each ASCII byte as it stands in a folded file name; 0 above ASCII.
    static constexpr std::array<char, 256> Folded = [] {
        std::array<char, 256> table{};
        for (int c = 0; c < 0x80; ++c)
            table[c] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
        for (int c = 0; c < 0x20; ++c)
            table[c] = '-';
        for (const char c : std::string_view(R"(\/:*?"<>|)"))
            table[static_cast<unsigned char>(c)] = '-';
        return table;
    }();
    buffer.clear();
    for (const CallRecord::Field field : Parts) {
        const std::string_view value = rawValue(record, field);
        if (field == CallRecord::CallTimeField && value.empty())
            break;
        if (field != CallRecord::CallerNameField)
            buffer += '_';
        for (const char c : value) {
            const char folded = Folded[static_cast<unsigned char>(c)];
            if (folded == 0)
                return false;
            buffer += folded;
        }
    }
    buffer += ".wav";
    return true;
}

} // namespace

QString fileSafeName(QStringView text) {
    QString name = text.toString();
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
            c == u'"' || c == u'<' || c == u'>' || c == u'|')
            c = u'-';
    }
    return name;
}

QString fileSafeCallerName(QStringView text) {
    // Trimmed first, as every reader of the record takes it.
    QString name = fileSafeName(text).trimmed();
    for (qsizetype i = 0; i < name.size() && name.at(i) == u'.'; ++i)
        name[i] = u'-';
    return name;
}

QString WaveFileName(QStringView callerName, QStringView callerNumber, QStringView callDate,
                     QStringView callTime) {
    QString date = asStored(callDate, CallRecord::CallDateField);
    date.replace(u'/', u'-');
    QString time = asStored(callTime, CallRecord::CallTimeField);
    time.replace(u':', u'-');
    QString name = asStored(callerName, CallRecord::CallerNameField) + u'_' +
                   asStored(callerNumber, CallRecord::CallerNumberField) + u'_' + date;
    if (!time.isEmpty())
        name += u'_' + time;
    // Records from elsewhere may hold what the line service would have replaced; never leave the folder.
    return fileSafeName(name) + u".wav";
}

QString WaveFileName(const CallRecord& record) {
    return WaveFileName(record.CallerName, record.CallerNumber, record.CallDate, record.CallTime);
}

WaveNameSearch::WaveNameSearch(const QStringList& names)
    : m_utf8(codePageName() == "UTF-8"), m_found(names.size()) {
    // In UTF-8 a record of plain ASCII bytes reads as those very characters, so its folded name is
    // made of the bytes and can be only a name that is plain ASCII itself.
    for (qsizetype i = 0; i < names.size(); ++i) {
        m_folded.append(names.at(i).toCaseFolded());
        if (m_utf8 && isAscii(m_folded.last()))
            m_asciiNames[m_folded.last().toStdString()].append(i);
    }
}

void WaveNameSearch::look(QByteArrayView records, int firstNumber) {
    std::string buffer;
    const qsizetype count = records.size() / Size;
    for (qsizetype k = 0; k < count; ++k) {
        const QByteArrayView record = records.sliced(k * Size, Size);
        const int n = firstNumber + int(k);
        const RawType type = m_utf8 ? rawType(record) : RawType::Undecided;
        if (type == RawType::NoWave)
            continue;
        if (type == RawType::Wave && asciiWaveName(record, buffer)) {
            if (const auto hit = m_asciiNames.find(buffer); hit != m_asciiNames.end()) {
                for (const qsizetype i : hit->second)
                    m_found[i].append(n);
            }
            continue;
        }
        const CallRecord decoded = CallRecord::decode(record);
        if (!CallType::hasWaveFile(decoded.CallType))
            continue;
        const QString name = WaveFileName(decoded).toCaseFolded();
        for (qsizetype i = 0; i < m_folded.size(); ++i) {
            if (m_folded.at(i) == name)
                m_found[i].append(n);
        }
    }
}

} // namespace common
