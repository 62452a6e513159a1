#include "frmHTTP.h"

#include "CodePage.h"
#include "frmMain.h"
#include "mdlHttp.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {
namespace {

// The notices' lines of the English language file.
constexpr int DeleteRefusedNotice = 996;
constexpr int OptionsRefusedNotice = 997;

// The value of a field of a query or form ("call=2&token=..."), the first one of that name; empty when
// it has none.
QStringView field(QStringView fields, QStringView name) {
    for (const QStringView part : fields.tokenize(u'&')) {
        if (part.size() > name.size() && part.startsWith(name) && part.at(name.size()) == u'=')
            return part.sliced(name.size() + 1);
    }
    return {};
}

// The form of a posted body: its last line, as the options form reads it.
QStringView formOf(QStringView body) {
    const qsizetype lineEnd = body.lastIndexOf(u"\r\n");
    return lineEnd < 0 ? body : body.sliced(lineEnd + 2);
}

} // namespace

std::optional<http::Reply> frmHTTP::HandleRequest(const http::HttpRequest& request) {
    Text2 = http::withoutCredentials(common::fromAnsi(request.text));
    mdlLog::WriteWWW(http::oneLine(Text2, JournalRequestBytes));
    if (request.method != "GET" && request.method != "POST")
        return std::nullopt;

    // The path as sent, without the "/" it begins with.
    QString sent;
    if (request.targetEnded)
        sent = common::fromAnsi(request.target).mid(1);
    else
        JournalPair(u"errDataArrival:"_s, u"No blank after the path in the request line"_s, 5);

    if (m_main.RCWWWProtect == 1 && !Authorized(request))
        return AccessDenied();

    QString path = sent.toLower();
    if (path.isEmpty() || path.endsWith(u'/'))
        path = u"calls"_s;

    const auto callsPage = [this](bool footer, const QString& notice) {
        QByteArrayList page{(TopPage() + Links() + u"\r\n"_s + notice).toUtf8()};
        AppendLastCalls(page);
        if (footer)
            page += BottomPage().toUtf8();
        return http::utf8Page(std::move(page));
    };
    if (path == u"calls")
        return callsPage(true, QString());
    if (const qsizetype at = path.indexOf(u"journal?dt="_s); at >= 0)
        return http::page(TopPage() + Journal(mdlHttp::PercentDecode(path.sliced(at + 11), true)));
    if (path == u"del" || path.startsWith(u"del?"_s)) {
        // Only a link of a calls page deletes, and only the call it was made for.
        const QStringView query = QStringView(path).sliced(std::min<qsizetype>(4, path.size()));
        bool ok = false;
        const int line = field(query, u"call").toInt(&ok);
        if (!ok)
            JournalPair(u"errDataArrival:"_s, u"Type mismatch"_s, 13);
        const bool deleted = ok && DeleteCall(line, field(query, u"token").toLatin1());
        return callsPage(false, deleted ? QString() : Notice(DeleteRefusedNotice));
    }
    if (path == u"options") {
        const QString body = common::fromAnsi(request.body);
        QString notice;
        if (body.contains(u"RunAnsweringMachine="_s)) {
            // Only the form of an options page of this server's run changes them.
            if (http::FormTokens::same(field(formOf(body), u"token").toLatin1(), m_tokens.optionsToken()))
                SetOptions(body);
            else
                notice = Notice(OptionsRefusedNotice);
        }
        return http::page(TopPage() + Links() + notice + OptionsPage());
    }
    if (path == u"journal")
        return http::page(TopPage() + Journal(QString()));

    QString file;
    const qsizetype slash = sent.indexOf(u'/');
    if (slash >= 0 && sent.first(slash).compare(u"messages", Qt::CaseInsensitive) == 0)
        file = mdlHttp::MessageFile(sent.sliced(slash + 1));
    else
        file = mdlHttp::WWWFile(mdlHttp::GetLastUrlPart(sent));
    return file.isEmpty() ? http::notFound() : http::file(file);
}

bool frmHTTP::Authorized(const http::HttpRequest& request) const {
    const QByteArray expected =
        "Basic " + common::toAnsi(Base64Encode(m_main.RCWWWUserName + u':' + m_main.RCWWWPass));
    // One credential a request: a request that carries several would try several passwords at once.
    // A name with blanks around it counts as one, but is no credential.
    const QByteArray* credential = nullptr;
    int lines = 0;
    for (const auto& [name, value] : request.headers) {
        if (name.trimmed().compare("Authorization", Qt::CaseInsensitive) != 0)
            continue;
        ++lines;
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
            credential = &value;
    }
    return lines == 1 && credential && http::FormTokens::same(*credential, expected);
}

QString frmHTTP::Notice(int n, const QString& value) const {
    const QString text = QString(m_notices.value(n - 996)).replace(u"<%S>"_s, value);
    return text.isEmpty() ? QString()
                          : u"<p align=\"center\"><font face=\"Arial\" size=\"2\" color=\"#FF0000\">"_s +
                                mdlHttp::HtmlEscape(text) + u"</font></p>\r\n"_s;
}

http::Reply frmHTTP::AccessDenied() {
    http::Reply reply = http::status(401, QByteArrayLiteral("Access Denied"));
    reply.extraHeaders.append(QByteArrayLiteral("WWW-Authenticate: Basic realm=\"Vellumor\""));
    return reply;
}

QString frmHTTP::Base64Encode(const QString& text) {
    return QString::fromLatin1(common::toAnsi(text).toBase64());
}

} // namespace svc
