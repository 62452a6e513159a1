#include "mdlHttp.h"

#include <algorithm>
#include <cctype>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "AppPaths.h"
#include "CodePage.h"

using namespace Qt::StringLiterals;

namespace svc::mdlHttp {
namespace {

// Longest file name the file systems here take.
constexpr qsizetype MaxNameBytes = 255;

// A segment that names a plain entry of its folder: no climbing, no separator, no stream or drive.
bool plainName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u".." || common::toAnsi(name).size() > MaxNameBytes)
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c == u'/' || c == u'\\' || c == u':' || c.unicode() == 0; });
}

// The real file path resolves to inside folder (both canonical), and is a regular file.
bool inside(const QFileInfo& file, const QString& folder) {
    const QString real = file.canonicalFilePath();
    return !folder.isEmpty() && !real.isEmpty() && QFileInfo(real).isFile() && real.startsWith(folder + u'/');
}

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

QString GetLastUrlPart(const QString& sUrl) {
    return sUrl.sliced(sUrl.lastIndexOf(u'/') + 1);
}

QString PercentDecode(const QString& text, bool plusIsSpace) {
    // Escapes, "+" and hexadecimal digits are ASCII, which never occurs inside a UTF-8 sequence.
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '%' && i + 2 < in.size() && isHexDigit(in.at(i + 1)) && isHexDigit(in.at(i + 2))) {
            out += QByteArray::fromHex(in.sliced(i + 1, 2));
            i += 2;
        } else {
            out += c == '+' && plusIsSpace ? ' ' : c;
        }
    }
    return QString::fromUtf8(out);
}

QString MessageFile(const QString& sUrlRest) {
    const QString path = PercentDecode(sUrlRest);
    const QStringList segments = path.split(u'/');
    // Data, a store folder, then at least the file's name.
    if (segments.size() < 3 || !std::all_of(segments.begin(), segments.end(), plainName))
        return {};
    if (segments.at(0).compare(u"Data", Qt::CaseInsensitive) != 0 ||
        !segments.last().endsWith(u".wav", Qt::CaseInsensitive))
        return {};
    static const QStringList stores{u"Log"_s, u"Saved"_s, u"Recycle"_s};
    const auto store = std::find_if(stores.begin(), stores.end(), [&](const QString& s) {
        return s.compare(segments.at(1), Qt::CaseInsensitive) == 0;
    });
    if (store == stores.end())
        return {};
    const QString storeFolder = QFileInfo(common::programPath(u"\\Data\\"_s + *store)).canonicalFilePath();
    const QFileInfo file(common::programPath(u'\\' + segments.join(u'\\')));
    if (!inside(file, storeFolder) || !file.canonicalFilePath().endsWith(u".wav", Qt::CaseInsensitive))
        return {};
    return file.canonicalFilePath();
}

QString WWWFile(const QString& sName) {
    const QString name = PercentDecode(sName);
    if (!plainName(name))
        return {};
    const QString folder = common::programPath(u"\\WWW"_s);
    const QStringList listed = QDir(folder).entryList(QDir::Files);
    // The exact spelling first, so two names that differ in case each keep their file.
    auto it = std::find(listed.begin(), listed.end(), name);
    if (it == listed.end())
        it = std::find_if(listed.begin(), listed.end(), [&](const QString& entry) {
            return entry.compare(name, Qt::CaseInsensitive) == 0;
        });
    if (it == listed.end())
        return {};
    const QFileInfo file(folder + u'/' + *it);
    if (!inside(file, QFileInfo(folder).canonicalFilePath()))
        return {};
    return file.canonicalFilePath();
}

QString HtmlEscape(const QString& text) {
    const auto special = [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    };
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    return text.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

QString PathSegment(const QString& segment) {
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace svc::mdlHttp
