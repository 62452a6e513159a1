/*
 * Supplies the markup that the pages share: the opening with its styles, the row of links and the
 * closing line with the program's name. HandleRequest puts TopPage first, then the links, the
 * content and, for the plain calls list, BottomPage.
 */
#include "frmHTTP.h"

#include "mdlGlobal.h"
#include "mdlHttp.h"

using namespace Qt::StringLiterals;

namespace svc {

QString frmHTTP::TopPage() {
    return u"<html>\r\n"
           u"<head><meta http-equiv=\"Content-Language\" content=\"en-us\">\r\n"
           u"<style>body { font-size: 10pt }</style>\r\n"
           u"<style>tr { font-size: 10pt }</style></head>\r\n"
           u"<body>\r\n"_s;
}

QString frmHTTP::Links() {
    const auto link = [](const QString& target, const QString& text) -> QString {
        // Target and text are inserted unescaped, so they must be fixed texts like those below.
        // The capitals in "/Journal" and "/Options" do no harm, as HandleRequest lower-cases the
        // path.
        return u"<a href=\""_s + target + u"\"><font face=\"Arial\" color=\"#0000FF\">"_s + text +
               u"</font></a>"_s;
    };
    return u"<div align=\"center\">\r\n"
           u"<center>\r\n"
           u"<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
           u"bordercolor=\"#111111\" width=\"600\" id=\"AutoNumber4\">\r\n"
           u"<tr>\r\n"
           u"<td>"_s +
           link(u"/calls"_s, u"Calls List"_s) + u" - "_s + link(u"/Journal"_s, u"Journal"_s) + u" - "_s +
           link(u"/Options"_s, u"Options"_s) +
           u" </td>\r\n"
           u"</tr>\r\n"
           u"</table>\r\n"
           u"</center>\r\n"
           u"</div>\r\n"_s;
}

QString frmHTTP::BottomPage() {
    return u"\r\n<br><br><font face=\"Arial\" size=\"1\">"_s + mdlHttp::HtmlEscape(mdlGlobal::sAppName) +
           u"</font>\r\n</html>"_s;
}

} // namespace svc
