#include "frmHTTP.h"

#include <QDateTime>

#include "CallRecord.h"
#include "ContactBook.h"
#include "ContactsReader.h"
#include "RecentIndex.h"
#include "RegionalFormat.h"
#include "WaveFileName.h"
#include "mdlHttp.h"

using namespace Qt::StringLiterals;

namespace svc {
namespace {

// The absolute download address of a call's wave file: /messages, the folder key's parts, the name.
QString messageLink(const QString& folderKey, const common::CallRecord& record) {
    QString link = u"/messages"_s;
    for (const QString& part : folderKey.split(u'\\', Qt::SkipEmptyParts))
        link += u'/' + mdlHttp::PathSegment(part);
    return link + u'/' + mdlHttp::PathSegment(common::WaveFileName(record));
}

// One cell of a call's row, appended to the page; content is markup already.
void appendCell(QString& html, QStringView colour, QStringView content, bool first = false) {
    html += u"<td bgcolor=\""_s;
    html += colour;
    html += first ? u"\" height=\"25\"" : u"\"";
    html += u" align=\"center\"><font face=\"Arial\" size=\"2\">";
    html += content;
    html += u"</font></td>";
}

} // namespace

QString frmHTTP::GetTypeString(const QString& sType) {
    static const QStringList texts{u"Empty In"_s, u"Empty Out"_s, u"Message"_s, u"Record In"_s,
                                   u"Record Out"_s};
    bool ok = false;
    const int code = sType.size() == 1 ? sType.toInt(&ok) : -1;
    return ok && code >= 0 && code < texts.size() ? texts.at(code) : QString();
}

QString frmHTTP::LastCalls() {
    QString html;
    AppendLastCalls(html);
    return html;
}

void frmHTTP::AppendLastCalls(QString& html) {
    // Reads the index and its records and drops the lines whose record is gone, under the index's lock.
    common::RecentIndex::PruneReport index;
    const QList<common::RecentIndex::Resolved> rows = common::RecentIndex::resolveAndPrune(&index);

    const QDateTime now = QDateTime::currentDateTime();
    html += u"<center>\r\n"
            u"<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
            u"bordercolor=\"#111111\" width=\"600\" height=\"60\">\r\n"
            u"<tr><td width=\"100%\" bgcolor=\"#3366FF\" align=\"left\"><font face=\"Arial\">&nbsp;"
            u"<b><font color=\"#FFFFFF\" size=\"4\">Calls\r\n"
            u"List -</font></b> <font color=\"#FFFFFF\" size=\"2\">"_s +
            common::shortDate(now.date()) + u' ' + common::longTime(now.time()) + u" | <font size=\"2\">"_s +
            QString::number(index.linesRead) +
            u" Calls</font></font></font></td></tr>\r\n"
            u"</table>\r\n"
            u"<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
            u"bordercolor=\"#EAEFF2\" width=\"600\" bgcolor=\"#FEBE47\">\r\n"
            u"<tr style=\"font-size: 10pt\">"_s;
    for (const QString& heading :
         {u"Type"_s, u"Length"_s, u"Date-Time"_s, u"Name"_s, u"Number"_s, u"Contact"_s, QString()})
        html += u"<td align=\"center\" height=\"25\" valign=\"bottom\" bgcolor=\"#FEBE47\">"
                u"<b><font color=\"#FFFFFF\">"_s +
                heading + u"</font></b></td>"_s;
    html += u"</tr>\r\n"_s;
    // A row takes some 800 characters: room for all, so the page is not copied as it grows.
    html.reserve(html.size() + rows.size() * 1024 + 64);

    // Read once for the whole page: every row looks its caller up in the same book.
    const QList<common::ContactRecord> book = common::ContactBook::readAll();
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const common::CallRecord& call = rows.at(k).stored.record;
        const QStringView colour = k % 2 == 0 ? u"#ffffff" : u"#EAEFF2";
        const bool empty = call.CallType == common::CallType::Incoming;
        // The line the delete link names: its place in the index as it stands after this page.
        const qsizetype line = (index.inStep ? k : rows.at(k).line) + 1;
        html += u"<tr style=\"font-size: 10pt\">";
        const QString type =
            empty ? u"...."_s
                  : u"<a href=\""_s + mdlHttp::HtmlEscape(messageLink(rows.at(k).entry.folderKey, call)) +
                        u"\">"_s + mdlHttp::HtmlEscape(GetTypeString(call.CallType)) + u"</a>"_s;
        appendCell(html, colour, type, true);
        appendCell(html, colour, empty ? QString() : mdlHttp::HtmlEscape(call.Length));
        appendCell(html, colour, mdlHttp::HtmlEscape(QString(call.CallDate + u'-' + call.CallTime)));
        appendCell(html, colour, mdlHttp::HtmlEscape(call.CallerName));
        appendCell(html, colour, mdlHttp::HtmlEscape(call.CallerNumber));
        appendCell(
            html, colour,
            mdlHttp::HtmlEscape(mdlContacts::GetContactName(book, call.CallerName, call.CallerNumber)));
        const QString remove = u"<a href=\"/del?call="_s + QString::number(line) +
                               u"\"><font color=\"#FF0000\">Delete</font></a>"_s;
        appendCell(html, colour, remove);
        html += u"</tr>\r\n";
    }
    html += u"</table>\r\n</center>\r\n";
}

} // namespace svc
