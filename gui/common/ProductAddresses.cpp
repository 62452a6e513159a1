/*
 * Builds the web and mail addresses; the two that carry a value get it through withQuery as a
 * query item, not by joining strings.
 */
#include "ProductAddresses.h"

#include <QUrlQuery>

namespace gui::ProductAddresses {

namespace {

QUrl withQuery(const QString& address, const QString& name, const QString& value) {
    QUrl url(address);
    QUrlQuery query;
    query.addQueryItem(name, value);
    // Replaces any query the address had; version "2.1" gives "CurVer=2.1" after the question
    // mark.
    url.setQuery(query);
    return url;
}

} // namespace

QUrl MakerHomePage() {
    return QUrl(QStringLiteral("https://www.brivane.com/"));
}

QUrl ProductHomePage() {
    return QUrl(QStringLiteral("https://www.brivane.com/vellumor/"));
}

QUrl NewVersionPage(const QString& sVersion) {
    return withQuery(QStringLiteral("https://www.brivane.com/vellumor/update"), QStringLiteral("CurVer"),
                     sVersion);
}

QUrl SupportMail(const QString& sSubject) {
    return withQuery(QStringLiteral("mailto:support@brivane.com"), QStringLiteral("subject"), sSubject);
}

} // namespace gui::ProductAddresses
