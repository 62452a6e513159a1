/*
 * Turns a modem's list of voice formats into one choice and converts samples between that format
 * and 16-bit linear. parseVoiceMethods splits each line into fields and works out from the name,
 * bit count and rates whether the format can be converted and carries 8000 Hz; chooseVoiceMethod
 * then ranks what is usable. The encoding it picks drives encodeSamples on the way out and
 * SampleDecoder on the way in. The decoder holds state between calls, so the bytes of one stream
 * must pass through one decoder in order.
 */
#include "VoiceFormat.h"

#include <algorithm>
#include <array>

#include <QRegularExpression>

#include "ModemText.h"

namespace EzTapi::modem {

namespace {

// The bias of 132 puts a bit at 0x80 or above in every value, so the exponent search has one to
// find. The clip plus the bias is 32767, which keeps the sum within the 15 bits that exponent 7
// covers.
constexpr int MuLawBias = 0x84;
constexpr int MuLawClip = 32635;

// The values that separate the list's fields: commas outside parentheses and quotes.
QStringList splitFields(QStringView line) {
    QStringList fields;
    QString field;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'(') {
            ++depth;
        } else if (!quoted && c == u')') {
            // Stops at zero, since a stray closing parenthesis would otherwise leave the depth
            // negative and no later comma would separate fields.
            depth = std::max(0, depth - 1);
        } else if (!quoted && depth == 0 && c == u',') {
            fields << field.trimmed();
            field.clear();
            continue;
        }
        field += c;
    }
    // The last field has no comma after it. An empty line therefore gives one empty field, not an
    // empty list.
    fields << field.trimmed();
    return fields;
}

QString unquoted(QString text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text.trimmed();
}

// "8000", "(7200,8000)", "(7200-11025)", "7200-8000": whether 8000 Hz is among them; none told, any.
bool rateListTakes8000(const QString& rates) {
    // An empty text or a bare "()" counts as any rate.
    return QString(rates).remove(u'(').remove(u')').trimmed().isEmpty() || listOffers(rates, 8000);
}

std::optional<Encoding> encodingOf(const QString& name, int bits) {
    QString key = name.toUpper();
    // Leaves letters and digits alone, so that spellings meet: "G.711 u-law" becomes "G711ULAW".
    key.remove(QRegularExpression(QStringLiteral("[^A-Z0-9]")));
    // Has to come before the PCM test below, because "ADPCM" contains "PCM" and would pass as
    // linear.
    if (key.contains(u"ADPCM") || key.contains(u"CELP") || key.contains(u"GSM"))
        return std::nullopt;
    if (bits == 8 &&
        (key.contains(u"ULAW") || key.contains(u"MULAW") || key == u"G711U" || key.startsWith(u"G711U")))
        return Encoding::MuLaw;
    if (bits == 8 && (key.contains(u"ALAW") || key == u"G711A" || key.startsWith(u"G711A")))
        return Encoding::ALaw;
    if (!key.contains(u"PCM") && !key.contains(u"LINEAR"))
        return std::nullopt;
    // Encoding has no unsigned 16-bit form, so such a format stays without an encoding and is not
    // chosen.
    if (bits == 16)
        return key.contains(u"UNSIGNED") ? std::nullopt : std::optional(Encoding::Linear16);
    if (bits == 8) {
        // Offset binary unless the name says signed: "UNSIGNED PCM", "8-BIT LINEAR".
        if (key.contains(u"SIGNED") && !key.contains(u"UNSIGNED"))
            return Encoding::SignedLinear8;
        return Encoding::Linear8;
    }
    return std::nullopt;
}

// The lower number wins. Without linear16, 16-bit linear ranks 4, behind 8-bit linear's 3, yet it
// is still taken when it stands alone.
int preference(Encoding encoding, bool linear16) {
    switch (encoding) {
    case Encoding::Linear16:
        return linear16 ? 0 : 4;
    case Encoding::MuLaw:
        return 1;
    case Encoding::ALaw:
        return 2;
    case Encoding::Linear8:
    case Encoding::SignedLinear8:
        return 3;
    }
    return 5;
}

} // namespace

QString encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Linear16:
        return QStringLiteral("16-bit linear");
    case Encoding::Linear8:
        return QStringLiteral("8-bit linear");
    case Encoding::SignedLinear8:
        return QStringLiteral("8-bit signed linear");
    case Encoding::MuLaw:
        return QStringLiteral("G.711 mu-law");
    case Encoding::ALaw:
        return QStringLiteral("G.711 A-law");
    }
    return {};
}

int bytesPerSample(Encoding encoding) {
    return encoding == Encoding::Linear16 ? 2 : 1;
}

// Sample 1000 becomes 1132 with the bias; its top bit is 0x400, so the exponent is 3, the mantissa
// (1132 >> 6) & 15 = 1, and the inverted code 0xCE. Working in int lets -32768 be negated without
// overflow.
uint8_t muLawFromLinear(int16_t sample) {
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0;
    if (value < 0)
        value = -value;
    value = std::min(value, MuLawClip) + MuLawBias;
    int exponent = 7;
    for (int mask = 0x4000; exponent > 0 && !(value & mask); mask >>= 1)
        --exponent;
    const int mantissa = (value >> (exponent + 3)) & 0x0F;
    return uint8_t(~(sign | (exponent << 4) | mantissa));
}

int16_t linearFromMuLaw(uint8_t code) {
    const int bits = uint8_t(~code);
    const int exponent = (bits >> 4) & 0x07;
    // Undoes the encoder with the bias put back before the shift: 0xCE gives ((8 + 132) << 3) -
    // 132 = 988 for the original 1000. The largest result is 32124, so the cast to 16 bits loses
    // nothing.
    const int magnitude = ((((bits & 0x0F) << 3) + MuLawBias) << exponent) - MuLawBias;
    return int16_t((bits & 0x80) ? -magnitude : magnitude);
}

uint8_t aLawFromLinear(int16_t sample) {
    int value = sample >> 3; // 13-bit
    int sign = 0x80;
    if (value < 0) {
        sign = 0;
        // Folds -1 to 0 and -4096 to 4095, so both signs share the same 12-bit range.
        value = -value - 1;
    }
    value = std::min(value, 0x0FFF);
    int code;
    // Below 32 the steps are even and the exponent is 0. Above, 1000 >> 3 = 125 gives exponent 2
    // and mantissa 15, so 0xAF with the sign, sent as 0xFA after the XOR that A-law applies to
    // alternate bits.
    if (value < 32) {
        code = value >> 1;
    } else {
        int exponent = 1;
        for (int v = value >> 5; v > 1; v >>= 1)
            ++exponent;
        code = (exponent << 4) | ((value >> exponent) & 0x0F);
    }
    return uint8_t((sign | code) ^ 0x55);
}

int16_t linearFromALaw(uint8_t code) {
    const int bits = code ^ 0x55;
    const int exponent = (bits >> 4) & 0x07;
    const int mantissa = bits & 0x0F;
    // The 8 puts the result in the middle of its step, and 0x100 restores the leading bit the
    // encoder left out. 0xFA gives (240 + 264) << 1 = 1008 for the original 1000.
    int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return int16_t((bits & 0x80) ? magnitude : -magnitude);
}

QByteArray encodeSamples(const int16_t* samples, int count, Encoding encoding) {
    QByteArray bytes;
    bytes.resize(qsizetype(count) * bytesPerSample(encoding));
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    for (int i = 0; i < count; ++i) {
        const int16_t sample = samples[i];
        switch (encoding) {
        case Encoding::Linear16:
            // Bytes are written one by one, so the order is low byte first whatever the host's
            // own: -2 becomes FE FF.
            out[2 * i] = uint8_t(sample & 0xFF);
            out[2 * i + 1] = uint8_t((uint16_t(sample) >> 8) & 0xFF);
            break;
        case Encoding::Linear8:
            // Keeps the high byte and moves zero to 128: -32768 becomes 0 and 32767 becomes 255.
            out[i] = uint8_t((sample >> 8) + 128);
            break;
        case Encoding::SignedLinear8:
            out[i] = uint8_t(int8_t(sample >> 8));
            break;
        case Encoding::MuLaw:
            out[i] = muLawFromLinear(sample);
            break;
        case Encoding::ALaw:
            out[i] = aLawFromLinear(sample);
            break;
        }
    }
    return bytes;
}

void SampleDecoder::decode(const char* bytes, qsizetype count, std::vector<int16_t>& out) {
    const auto* in = reinterpret_cast<const uint8_t*>(bytes);
    if (m_encoding == Encoding::Linear16) {
        qsizetype i = 0;
        // Joins the byte left from the previous call, as the low half, with the first one here:
        // 0x34 then 0x12 gives 0x1234. An empty read leaves the kept byte waiting.
        if (m_pending && count > 0) {
            out.push_back(int16_t(uint16_t(*m_pending) | uint16_t(in[0]) << 8));
            m_pending.reset();
            i = 1;
        }
        for (; i + 1 < count; i += 2)
            out.push_back(int16_t(uint16_t(in[i]) | uint16_t(in[i + 1]) << 8));
        // An odd byte at the end is held back; dropping it would shift every later sample by one
        // byte.
        if (i < count)
            m_pending = in[i];
        return;
    }
    out.reserve(out.size() + size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        switch (m_encoding) {
        case Encoding::Linear8:
            out.push_back(int16_t((int(in[i]) - 128) << 8));
            break;
        case Encoding::SignedLinear8:
            out.push_back(int16_t(int(int8_t(in[i])) << 8));
            break;
        case Encoding::MuLaw:
            out.push_back(linearFromMuLaw(in[i]));
            break;
        case Encoding::ALaw:
            out.push_back(linearFromALaw(in[i]));
            break;
        // Handled and returned from above; the case keeps the switch complete.
        case Encoding::Linear16:
            break;
        }
    }
}

std::vector<VoiceMethod> parseVoiceMethods(const QStringList& lines) {
    std::vector<VoiceMethod> methods;
    static const QRegularExpression prefix(QStringLiteral("^\\+VSM:\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Takes a copy, as the prefix is cut from the line itself.
    for (QString line : lines) {
        line.remove(prefix);
        const QStringList fields = splitFields(line);
        // Code, name and bits are required. A line lacking one, or with a code or bit count that
        // is no number, is skipped without affecting the others.
        if (fields.size() < 3)
            continue;
        bool codeOk = false;
        bool bitsOk = false;
        VoiceMethod method;
        method.code = fields.at(0).toInt(&codeOk);
        method.name = unquoted(fields.at(1));
        method.bits = fields.at(2).toInt(&bitsOk);
        if (!codeOk || !bitsOk || method.code < 0)
            continue;
        // The rates are the fifth field: +VSM: 4,"ULAW",8,0,(7200,8000) gives "(7200,8000)", whole
        // because commas in parentheses do not split. A shorter line leaves them empty, which
        // counts as any rate.
        method.rates = fields.size() > 4 ? fields.at(4) : QString();
        method.takes8000 = rateListTakes8000(method.rates);
        // A format without an encoding still enters the list; chooseVoiceMethod passes over it.
        method.encoding = encodingOf(method.name, method.bits);
        methods.push_back(method);
    }
    return methods;
}

std::optional<VoiceMethod> chooseVoiceMethod(const std::vector<VoiceMethod>& methods, bool linear16) {
    std::optional<VoiceMethod> best;
    for (const VoiceMethod& method : methods) {
        if (!method.encoding || !method.takes8000)
            continue;
        // The strict comparison keeps the first listed among equals, such as signed and unsigned
        // 8-bit linear. A method without an encoding never becomes best, so best->encoding holds a
        // value here.
        if (!best || preference(*method.encoding, linear16) < preference(*best->encoding, linear16))
            best = method;
    }
    return best;
}

QString describe(const VoiceMethod& method) {
    // The name is the modem's own text.
    return QStringLiteral("%1 \"%2\" %3-bit")
        .arg(method.code)
        .arg(printable(method.name.toLatin1()))
        .arg(method.bits);
}

} // namespace EzTapi::modem
