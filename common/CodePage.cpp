#include "CodePage.h"

#include <algorithm>
#include <cstring>

#include <iconv.h>

namespace common {
namespace {

QByteArray codePage() {
    const QByteArray name = qgetenv("VELLUMOR_CODEPAGE").trimmed();
    if (name.isEmpty() || name.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
        name.compare("UTF8", Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

QByteArray convert(const QByteArray& to, const QByteArray& from, QByteArrayView in, bool* ok) {
    *ok = false;
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            continue;
        if (errno == EILSEQ && srcLeft > 0 && dstLeft > 0) { // unmappable: a question mark, as Windows does
            *dst++ = '?';
            --dstLeft;
            ++src;
            --srcLeft;
            // One question mark per character: skip the rest of an unmappable UTF-8 sequence.
            while (from == "UTF-8" && srcLeft > 0 && (uchar(*src) & 0xC0) == 0x80) {
                ++src;
                --srcLeft;
            }
            continue;
        }
        break;
    }
    iconv_close(cd);
    out.truncate(int(dst - out.data()));
    *ok = srcLeft == 0;
    return out;
}

// The bytes without the blanks at their end; the padding of a wide field is passed over eight bytes
// at a time.
QByteArrayView withoutTrailingBlanks(QByteArrayView bytes) {
    constexpr char Blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    qsizetype end = bytes.size();
    while (end >= 8 && std::memcmp(bytes.data() + end - 8, Blanks, 8) == 0)
        end -= 8;
    while (end > 0 && bytes[end - 1] == ' ')
        --end;
    return bytes.first(end);
}

} // namespace

QByteArray codePageName() {
    const QByteArray cp = codePage();
    return cp.isEmpty() ? QByteArrayLiteral("UTF-8") : cp;
}

QByteArray toAnsi(QStringView text) {
    return utf8ToAnsi(text.toUtf8());
}

QByteArray utf8ToAnsi(QByteArray utf8) {
    const QByteArray cp = codePage();
    if (cp.isEmpty())
        return utf8;
    bool ok = false;
    const QByteArray out = convert(cp, "UTF-8", utf8, &ok);
    return ok ? out : utf8;
}

AnsiCodePage::AnsiCodePage() : m_name(codePage()) {}

QString AnsiCodePage::fromAnsi(QByteArrayView bytes) const {
    if (m_name.isEmpty())
        return QString::fromUtf8(bytes);
    bool ok = false;
    const QByteArray utf8 = convert("UTF-8", m_name, bytes, &ok);
    return ok ? QString::fromUtf8(utf8) : QString::fromLatin1(bytes);
}

QString fromAnsi(QByteArrayView bytes) {
    return AnsiCodePage().fromAnsi(bytes);
}

QString cutToBytes(QStringView text, int width) {
    if (width <= 0)
        return {};
    // Every character takes at least one byte in any code page, so no more than width of them fit;
    // only that many are ever converted, however long the text.
    QStringView head = text.first(std::min<qsizetype>(text.size(), width));
    if (head.size() < text.size() && head.back().isHighSurrogate())
        head.chop(1);
    if (codePage().isEmpty()) {
        const QByteArray bytes = head.toUtf8();
        if (bytes.size() <= width)
            return head.toString();
        int cut = width;
        while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80) // never split a UTF-8 sequence
            --cut;
        return QString::fromUtf8(bytes.first(cut));
    }
    // Other code pages: drop whole characters until the bytes fit.
    while (!head.isEmpty() && toAnsi(head).size() > width) {
        head.chop(1);
        if (!head.isEmpty() && head.back().isHighSurrogate())
            head.chop(1);
    }
    return head.toString();
}

QByteArray fitField(QStringView text, int width) {
    QByteArray bytes = toAnsi(cutToBytes(text, width));
    if (bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), ' '));
    return bytes;
}

std::optional<QString> AnsiCodePage::readField(QByteArrayView bytes) const {
    if (bytes.isEmpty() || bytes.front() == '\0')
        return std::nullopt;
    if (m_name.isEmpty()) {
        // In UTF-8 a blank is the byte 0x20 and that byte is no part of another character: the
        // padding goes before the bytes are decoded, and the first NUL is looked for before it.
        bytes = withoutTrailingBlanks(bytes);
        if (const qsizetype nul = bytes.indexOf('\0'); nul > 0)
            bytes = withoutTrailingBlanks(bytes.first(nul));
        qsizetype start = 0;
        while (start < bytes.size() && bytes[start] == ' ')
            ++start;
        return QString::fromUtf8(bytes.sliced(start));
    }
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = fromAnsi(nul > 0 ? bytes.first(nul) : bytes);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u' ')
        ++start;
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.sliced(start, end - start);
}

std::optional<QString> readField(QByteArrayView bytes) {
    return AnsiCodePage().readField(bytes);
}

} // namespace common
