/*
 * Builds the journal page: a drop-down list of the log files, newest day first, above a text box
 * with the end of the chosen one. LogFiles collects the names and has SortArr order them by the
 * date LogFileDate reads from each name. Journal looks the requested name up in that list, has
 * GetLogFile read the match, and gives the list to MakeLogList. No list is kept between calls, so
 * each page reads the folder afresh.
 */
#include "frmHTTP.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "AppPaths.h"
#include "CodePage.h"
#include "RegionalFormat.h"
#include "mdlHttp.h"

using namespace Qt::StringLiterals;

namespace svc {
namespace {

// The notice's line of the English language file.
constexpr int JournalCutNotice = 998;

QString journalFolder() {
    return common::programPath(u"\\Journal"_s);
}

} // namespace

// The day is the text before the first underscore: "3-9-2024_Sys.txt" gives 9 March 2024. A name
// with no underscore, or with something else before it, gives an invalid date.
QDate frmHTTP::LogFileDate(const QString& name) {
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0)
        return {};
    return QDate::fromString(name.first(underscore), u"M-d-yyyy"_s);
}

void frmHTTP::SortArr(QStringList& sArr) {
    // Each date is worked out once, ahead of the sort. The names alone would not do: as text
    // "10-1-2024" comes before "9-30-2024".
    std::vector<std::pair<QDate, QString>> entries;
    entries.reserve(std::size_t(sArr.size()));
    for (const QString& name : std::as_const(sArr))
        entries.emplace_back(LogFileDate(name), name);
    // Dated names go before undated ones, newer days first; two undated names count as equal. The
    // sort is stable, so files of one day keep the name order the folder listing gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.isValid() && (!b.first.isValid() || a.first > b.first);
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        sArr[qsizetype(i)] = entries[i].second;
}

QStringList frmHTTP::LogFiles(const QString& WhatToShow) {
    // Any word but "System" and "Calls" selects every .txt file; Journal relies on this with
    // "All".
    const QString pattern = WhatToShow == u"System"  ? u"*_Sys.txt"_s
                            : WhatToShow == u"Calls" ? u"*_Calls.txt"_s
                                                     : u"*.txt"_s;
    QStringList files =
        QDir(journalFolder()).entryList({pattern}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    SortArr(files);
    return files;
}

QString frmHTTP::MakeLogList(const QStringList& files, const QString& sCurLogFile) {
    QString html = u"<select size=\"1\" name=\"dt\">\r\n"_s;
    bool marked = false;
    for (const QString& name : files) {
        // Letter case is ignored because HandleRequest lower-cases the path that carries the name.
        // Only the first match is marked, which is also the one Journal opens.
        const bool chosen = !marked && name.compare(sCurLogFile, Qt::CaseInsensitive) == 0;
        marked = marked || chosen;
        html += (chosen ? u"<option selected>"_s : u"<option>"_s) + mdlHttp::HtmlEscape(name) +
                u"</option>\r\n"_s;
    }
    return html + u"</select>\r\n"_s;
}

// A file that cannot be opened or positioned gives empty text with cut left false, the same result
// as an empty file.
QString frmHTTP::GetLogFile(const QString& sFileName, bool* cut) {
    if (cut)
        *cut = false;
    QFile file(QDir(journalFolder()).filePath(sFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A journal grows all day: only its end is read, from the first line that starts in it.
    const qint64 size = file.size();
    // Reading begins one byte before the tail. With a tail from byte 1000, byte 999 is read too:
    // if it is a line end, only it is dropped and the line starting at 1000 stays whole.
    const qint64 start = std::max<qint64>(0, size - JournalTailBytes);
    if (start > 0 && !file.seek(start - 1))
        return {};
    QByteArray bytes = file.read(size - start + (start > 0 ? 1 : 0));
    if (start > 0) {
        const qsizetype lineEnd = bytes.indexOf('\n');
        // With no line end in what was read, the tail lies inside one long line: nothing is shown,
        // yet cut is still set.
        bytes.remove(0, lineEnd < 0 ? bytes.size() : lineEnd + 1);
        if (cut)
            *cut = true;
    }
    QString text;
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end;
        QByteArrayView line = QByteArrayView(bytes).sliced(from, end - from);
        // Line ends are made uniform: "a\r\r\n", "a\n" and a last line "a" with no end all become
        // "a\r\n".
        while (line.endsWith('\r'))
            line.chop(1);
        text += common::fromAnsi(line.toByteArray()) + u"\r\n"_s;
        from = end + 1;
    }
    return text;
}

QString frmHTTP::Journal(const QString& sDayViewFile) {
    const QStringList files = LogFiles(u"All"_s);
    QString text;
    bool cut = false;
    // Only a file of the list is ever opened: any other name (a path, "..", a wildcard) shows nothing.
    if (!sDayViewFile.isEmpty()) {
        const auto chosen = std::find_if(files.begin(), files.end(), [&](const QString& name) {
            return name.compare(sDayViewFile, Qt::CaseInsensitive) == 0;
        });
        if (chosen != files.end())
            text = GetLogFile(*chosen, &cut);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The links are part of this text, so the caller puts only TopPage before it. The form names
    // no address: the browser returns to the same path with "?dt=" and the chosen name, which
    // HandleRequest looks for.
    return Links() +
           u"<div align=\"center\">\r\n<center>\r\n"
           u"<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
           u"bordercolor=\"#111111\" width=\"600\" height=\"60\">\r\n"
           u"<tr><td width=\"100%\" bgcolor=\"#3366FF\"><font face=\"Arial\">&nbsp;"
           u"<b><font color=\"#FFFFFF\" size=\"4\">Journal -</font></b> "
           u"<font color=\"#FFFFFF\" size=\"2\">"_s +
           common::shortDate(now.date()) + u' ' + common::longTime(now.time()) +
           u"</font></font></td></tr>\r\n"
           u"</table>\r\n"
           u"<table border=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" width=\"600\">\r\n"
           u"<tr style=\"font-size: 10pt\"><td valign=\"top\" align=\"center\" width=\"100%\">\r\n"
           u"<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
           u"bordercolor=\"#111111\" width=\"100%\">\r\n"
           u"<tr style=\"font-size: 10pt\"><td valign=\"top\" width=\"31%\"><form method=\"get\">\r\n"_s +
           MakeLogList(files, sDayViewFile) +
           u"<input type=\"submit\" value=\"View\">\r\n"
           u"</form></td></tr>\r\n"
           u"<tr style=\"font-size: 10pt\"><td valign=\"top\" width=\"69%\">"_s +
           (cut ? Notice(JournalCutNotice, QString::number(JournalTailBytes / 1024)) : QString()) +
           u"<textarea rows=\"27\" cols=\"72\">"_s + mdlHttp::HtmlEscape(text) +
           u"</textarea></td></tr>\r\n"
           u"</table>\r\n"
           u"<p align=\"center\">&nbsp;</p>\r\n"
           u"<p align=\"center\">&nbsp;</p>\r\n"
           u"<p align=\"center\">&nbsp;</p>\r\n"
           u"<p align=\"center\">&nbsp;</td>\r\n"
           u"</tr>\r\n"
           u"</table>\r\n"
           u"</center>\r\n</div>\r\n"_s;
}

} // namespace svc
