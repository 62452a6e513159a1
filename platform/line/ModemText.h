#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What a voice modem writes on its port, taken apart: lines and DLE codes in command state, samples
// and DLE codes in the voice data state, result codes, caller identification and the answers of the
// probing queries. Bounded against garbage: NUL bytes are dropped and overlong lines cut.
namespace EzTapi::modem {

constexpr char DLE = 0x10;
constexpr char ETX = 0x03;
constexpr char DC4 = 0x14;
constexpr char CAN = 0x18;

// Longest line kept; the rest of a longer one is dropped up to its end.
constexpr int MaxLineBytes = 256;
// Longest caller name or number kept.
constexpr int MaxCallerTextBytes = 64;

// Command state: lines ended by CR or LF (empty ones skipped), and DLE + code events. A modem sends an
// event between lines, never amid a line's text: a DLE there is noise on the line, and no event.
class LineReader {
public:
    using LineSink = std::function<void(const QByteArray& line)>;
    using EventSink = std::function<void(char code)>;

    void feed(QByteArrayView bytes, const LineSink& onLine, const EventSink& onEvent);
    void reset();
    // Lines cut because they were longer than MaxLineBytes, since the last call.
    int takeOverlong();

private:
    QByteArray m_line;
    bool m_dle = false;
    bool m_dropping = false;
    int m_overlong = 0;
};

// Voice data state from the modem: DLE DLE is a data byte, DLE ETX ends the data, DLE + code an event.
class DataReader {
public:
    // Takes bytes up to and including DLE ETX. Returns how many it took; `ended` tells whether the
    // data state ended there (the bytes after it belong to the command state).
    qsizetype feed(QByteArrayView bytes, QByteArray& data, const std::function<void(char code)>& onEvent,
                   bool& ended);
    void reset() { m_dle = false; }

private:
    bool m_dle = false;
};

// DLE and a code, as the modem takes it (DLE ETX, DLE !, ...).
QByteArray dleCode(char code);
// Doubles every DLE of the samples going to the modem.
QByteArray shieldDle(QByteArrayView data);

enum class Result { None, Ok, Error, Connect, Vcon, NoCarrier, Busy, NoDialtone, NoAnswer };
// The final result code a line is, or None. The numeric codes ("0" for OK, "2" for RING, ...) count
// only while the modem may still answer with them: once it took ATV1 a bare "0" is an answer's text.
Result resultOf(const QByteArray& line, bool numeric = true);
QString resultText(Result result);
bool isRing(const QByteArray& line, bool numeric = true);

// One line of a formatted caller identification (AT+VCID=1) or of an unformatted one (AT+VCID=2,
// "MESG = <hex>"), as far as it tells the caller.
struct CallerIdLine {
    std::optional<QString> number; // empty: withheld or out of area
    std::optional<QString> name;
    bool recognised = false;
};
CallerIdLine parseCallerIdLine(const QByteArray& line);
// The text of a caller's name or number as received: decoded once (UTF-8 where the bytes are UTF-8,
// else a character per byte), control characters (C0, DEL and C1) become blanks, "O" and "P" (out of
// area, private) stand for none, and it is cut to MaxCallerTextBytes of UTF-8.
QString callerText(QByteArrayView value);

// A list of values and ranges as the "=?" queries answer ("8", "0,1,1.0,2,8", "(0-2,8)",
// "(7200-11025)"; parentheses ignored): whether `value` is among them.
bool listOffers(QStringView list, double value);

// AT+FCLASS=? answer: "0,1,2,8", "(0,1,1.0,2,8)", "0-2,8". Whether class 8 (voice) is among them.
bool offersVoiceClass(const QStringList& lines);

// AT+VLS=? answer: the event masks of relay setting 1 (the line). Whether touch tones are detected,
// when the modem tells.
std::optional<bool> detectsTouchTones(const QStringList& lines);

// AT+GMM or ATI3 answer: the model as text for the device name.
QString modelText(const QStringList& lines);

// A byte string for journals: printable ASCII as it stands, others as \xHH, cut to 80 bytes.
QString printable(QByteArrayView bytes);

} // namespace EzTapi::modem
