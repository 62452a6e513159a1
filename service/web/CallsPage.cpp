#include "frmHTTP.h"

#include <QHash>

#include "CallRecord.h"
#include "Calls.h"
#include "ContactBook.h"
#include "ContactsReader.h"
#include "LocalClock.h"
#include "OptionValue.h"
#include "RecentIndex.h"
#include "RegionalFormat.h"
#include "SettingsDatabase.h"
#include "WaveFileName.h"
#include "mdlHttp.h"

using namespace Qt::StringLiterals;

namespace svc {
namespace {

// The start of a call's download address: /messages and the folder key's parts.
QString folderLink(const QString& folderKey) {
    QString link = u"/messages"_s;
    for (const QString& part : folderKey.split(u'\\', Qt::SkipEmptyParts))
        link += u'/' + mdlHttp::PathSegment(part);
    return link;
}

// One cell of a call's row, appended to the rows; content is markup already.
void appendCell(QByteArray& html, const char* colour, const QString& content, bool first = false) {
    html += "<td bgcolor=\"";
    html += colour;
    html += first ? "\" height=\"25\"" : "\"";
    html += " align=\"center\"><font face=\"Arial\" size=\"2\">";
    html += content.toUtf8();
    html += "</font></td>";
}

// The table's rows for the index's first maxLines lines as they stand, pruning the lines whose record
// is gone.
CallsTable::Rows callRows(int maxLines, const http::FormTokens& tokens) {
    // Reads the index and its records and drops the lines whose record is gone, under the index's lock.
    common::RecentIndex::PruneReport index;
    const QList<common::RecentIndex::Resolved> rows = common::RecentIndex::resolveAndPrune(&index, maxLines);
    CallsTable::Rows table;
    table.linesRead = index.linesRead;
    table.pruned = rows.size() != index.linesRead;
    // A row takes some 800 bytes: room for all, so the rows are not copied as they grow.
    table.utf8.reserve(rows.size() * 1024);

    // Read once for the whole page: every row looks its caller up in the same book.
    const QList<common::ContactRecord> book = common::ContactBook::readAll();
    QHash<QString, QString> folderLinks;
    QByteArray& html = table.utf8;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const QString& folderKey = rows.at(k).entry.folderKey;
        auto folder = folderLinks.constFind(folderKey);
        if (folder == folderLinks.cend()) {
            folder = folderLinks.insert(folderKey, folderLink(folderKey));
            table.folderKeys.append(folderKey);
        }
        const common::CallRecord& call = rows.at(k).stored.record;
        const char* colour = k % 2 == 0 ? "#ffffff" : "#EAEFF2";
        const bool empty = call.CallType == common::CallType::Incoming;
        // The line the delete link names: its place in the index as it stands after this page.
        const qsizetype line = rows.at(k).lineAfter + 1;
        html += "<tr style=\"font-size: 10pt\">";
        const QString type =
            empty
                ? u"...."_s
                : u"<a href=\""_s +
                      mdlHttp::HtmlEscape(*folder + u'/' + mdlHttp::PathSegment(common::WaveFileName(call))) +
                      u"\">"_s + mdlHttp::HtmlEscape(frmHTTP::GetTypeString(call.CallType)) + u"</a>"_s;
        appendCell(html, colour, type, true);
        appendCell(html, colour, empty ? QString() : mdlHttp::HtmlEscape(call.Length));
        appendCell(html, colour, mdlHttp::HtmlEscape(call.CallDate + u'-' + call.CallTime));
        appendCell(html, colour, mdlHttp::HtmlEscape(call.CallerName));
        appendCell(html, colour, mdlHttp::HtmlEscape(call.CallerNumber));
        appendCell(
            html, colour,
            mdlHttp::HtmlEscape(mdlContacts::GetContactName(book, call.CallerName, call.CallerNumber)));
        const QByteArray token = tokens.callToken(folderKey, rows.at(k).entry.record, call);
        appendCell(html, colour,
                   u"<a href=\"/del?call="_s + QString::number(line) + u"&amp;token="_s +
                       QString::fromLatin1(token) + u"\"><font color=\"#FF0000\">Delete</font></a>"_s);
        html += "</tr>\r\n";
    }
    return table;
}

} // namespace

QString frmHTTP::GetTypeString(const QString& sType) {
    static const QStringList texts{u"Empty In"_s, u"Empty Out"_s, u"Message"_s, u"Record In"_s,
                                   u"Record Out"_s};
    bool ok = false;
    const int code = sType.size() == 1 ? sType.toInt(&ok) : -1;
    return ok && code >= 0 && code < texts.size() ? texts.at(code) : QString();
}

int frmHTTP::LastCallsCap() {
    // Read again only once the settings may have changed, whoever changed them: asking the database
    // costs a request more than the rest of a kept page.
    if (!m_settings.changed() && m_cap)
        return *m_cap;
    common::registry::awaitWriters();
    m_reg.Subkey = u"Properties\\TabGeneral"_s;
    m_cap = mdlCalls::lastIndexCap(option::toInt32(m_reg.GetRegistryValue(u"txtlNumOfItemsInLast"_s)).value);
    return *m_cap;
}

bool frmHTTP::DeleteCall(int line, QByteArrayView token) {
    return common::RecentIndex::removeLineIf(line, [&](const common::RecentIndex::Resolved& meant) {
        return http::FormTokens::same(
            token, m_tokens.callToken(meant.entry.folderKey, meant.entry.record, meant.stored.record));
    });
}

QString frmHTTP::LastCalls() {
    QByteArrayList page;
    AppendLastCalls(page);
    return QString::fromUtf8(page.join());
}

void frmHTTP::AppendLastCalls(QByteArrayList& page) {
    const int maxLines = LastCallsCap();
    const CallsTable::Rows& rows =
        m_callsTable.rows(maxLines, [this, maxLines] { return callRows(maxLines, m_tokens); });
    // The time zone is looked up at most once a second, not at every request.
    const common::LocalNow now = common::localNow();
    QByteArray html =
        "<center>\r\n"
        "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
        "bordercolor=\"#111111\" width=\"600\" height=\"60\">\r\n"
        "<tr><td width=\"100%\" bgcolor=\"#3366FF\" align=\"left\"><font face=\"Arial\">&nbsp;"
        "<b><font color=\"#FFFFFF\" size=\"4\">Calls\r\n"
        "List -</font></b> <font color=\"#FFFFFF\" size=\"2\">";
    html += (common::shortDate(now.date) + u' ' + common::longTime(now.time)).toUtf8();
    html += " | <font size=\"2\">";
    html += QByteArray::number(rows.linesRead);
    html += " Calls</font></font></font></td></tr>\r\n"
            "</table>\r\n"
            "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
            "bordercolor=\"#EAEFF2\" width=\"600\" bgcolor=\"#FEBE47\">\r\n"
            "<tr style=\"font-size: 10pt\">";
    for (const char* heading : {"Type", "Length", "Date-Time", "Name", "Number", "Contact", ""}) {
        html += "<td align=\"center\" height=\"25\" valign=\"bottom\" bgcolor=\"#FEBE47\">"
                "<b><font color=\"#FFFFFF\">";
        html += heading;
        html += "</font></b></td>";
    }
    html += "</tr>\r\n";
    page << html << rows.utf8 << QByteArrayLiteral("</table>\r\n</center>\r\n");
}

} // namespace svc
