#include "ProductAddresses.h"

#include <QUrlQuery>

namespace gui::ProductAddresses {

QUrl MakerHomePage() {
    return QUrl(QStringLiteral("https://www.brivane.com/"));
}

QUrl ProductHomePage() {
    return QUrl(QStringLiteral("https://www.brivane.com/vellumor/"));
}

QUrl NewVersionPage(const QString& sVersion) {
    QUrl page(QStringLiteral("https://www.brivane.com/vellumor/update"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("CurVer"), sVersion);
    page.setQuery(query);
    return page;
}

QUrl SupportMail(const QString& sSubject) {
    QUrl mail(QStringLiteral("mailto:support@brivane.com"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), sSubject);
    mail.setQuery(query);
    return mail;
}

} // namespace gui::ProductAddresses
