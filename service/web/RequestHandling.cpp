#include "frmHTTP.h"

#include "Calls.h"
#include "CodePage.h"
#include "frmMain.h"
#include "mdlHttp.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {
namespace {

// Compares a secret in a time that depends on the expected length only.
bool sameSecret(QByteArrayView given, QByteArrayView expected) {
    unsigned char difference = given.size() != expected.size() ? 1 : 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= (i < given.size() ? given[i] : 0) ^ expected[i];
    return difference == 0;
}

} // namespace

std::optional<http::Reply> frmHTTP::HandleRequest(const http::HttpRequest& request) {
    Text2 = http::withoutCredentials(common::fromAnsi(request.text));
    mdlLog::WriteWWW(http::oneLine(Text2));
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

    const auto callsPage = [this](bool footer) {
        QByteArrayList page{(TopPage() + Links() + u"\r\n"_s).toUtf8()};
        AppendLastCalls(page);
        if (footer)
            page += BottomPage().toUtf8();
        return http::utf8Page(std::move(page));
    };
    if (path == u"calls")
        return callsPage(true);
    if (const qsizetype at = path.indexOf(u"journal?dt="_s); at >= 0)
        return http::page(TopPage() + Journal(mdlHttp::PercentDecode(path.sliced(at + 11), true)));
    if (const qsizetype at = path.indexOf(u"del?call="_s); at >= 0) {
        bool ok = false;
        const int line = path.sliced(at + 9).toInt(&ok);
        if (ok)
            mdlCalls::DeleteFromLast(line);
        else
            JournalPair(u"errDataArrival:"_s, u"Type mismatch"_s, 13);
        return callsPage(false);
    }
    if (path == u"options") {
        const QString body = common::fromAnsi(request.body);
        if (body.contains(u"RunAnsweringMachine="_s))
            SetOptions(body);
        return http::page(TopPage() + Links() + OptionsPage());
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
    bool granted = false;
    for (const auto& [name, value] : request.headers) {
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0 && sameSecret(value, expected))
            granted = true;
    }
    return granted;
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
