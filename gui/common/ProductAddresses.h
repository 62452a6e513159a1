#pragma once

#include <QString>
#include <QUrl>

// The maker's and the product's addresses on the web, for the About box and the help menu.
namespace gui::ProductAddresses {

// The maker's web address as the About box shows it.
inline constexpr char16_t MakerWebAddress[] = u"www.brivane.com";

QUrl MakerHomePage();
QUrl ProductHomePage();
// The new-version page, told the version the user runs (query value CurVer).
QUrl NewVersionPage(const QString& sVersion);
// A mail to the maker's support with the subject filled in.
QUrl SupportMail(const QString& sSubject);

} // namespace gui::ProductAddresses
