/*
 * Fills call and count templates by building a table of placeholders and their texts, then handing
 * it to one shared scan. Dates and times are put into their display form, and values escaped if
 * asked, before the scan, so the template's own text is copied untouched. A placeholder that is
 * not in the table stays in the result as written, which is how an absent mark, or a count name in
 * a call text, comes through.
 */
#include "CallTemplate.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "RegionalFormat.h"

namespace common {
namespace {

using Replacements = std::vector<std::pair<QStringView, QString>>;

// One left-to-right pass: at each position the placeholder found there is replaced and the scan goes
// on after it in the template, never inside what was put in.
QString expand(const QString& templ, const Replacements& replacements) {
    QString out;
    out.reserve(templ.size());
    qsizetype i = 0;
    while (i < templ.size()) {
        const qsizetype open = templ.indexOf(u'<', i);
        if (open < 0) {
            out += QStringView(templ).sliced(i);
            break;
        }
        out += QStringView(templ).sliced(i, open - i);
        const QStringView rest = QStringView(templ).sliced(open);
        // Table order doesn't matter: each placeholder ends in ">", so none can be the start of
        // another.
        const auto hit = std::find_if(replacements.begin(), replacements.end(),
                                      [&](const auto& r) { return rest.startsWith(r.first); });
        if (hit == replacements.end()) {
            // Only the "<" is copied and the scan resumes right after it: in "<<READ>" the first
            // "<" stays and the second still opens a placeholder.
            out += u'<';
            i = open + 1;
            continue;
        }
        out += hit->second;
        i = open + hit->first.size();
    }
    return out;
}

QString dateText(const QString& text) {
    // Trimmed for parsing only; text that doesn't read as a date goes back with its blanks.
    const QDate date = parseDate(text.trimmed());
    return date.isValid() ? longDate(date) : text;
}

QString timeText(const QString& text) {
    const QTime time = parseTime(text.trimmed());
    return time.isValid() ? mediumTime(time) : text;
}

} // namespace

QString FillCallTemplate(const QString& templ, const CallTemplateValues& values, TemplateValues how) {
    if (templ.isEmpty())
        return {};
    Replacements replacements{
        {u"<CALLER_NUMBER>", values.CallerNumber},
        {u"<CALLER_NAME>", values.CallerName},
        {u"<MESSAGE_PATH>", values.MessagePath},
        {u"<DATE>", dateText(values.CallDate)},
        {u"<TIME>", timeText(values.CallTime)},
        {u"<CONTACT>", values.Contact},
        {u"<CALL_TYPE>", values.CallType},
        {u"<LENGTH>", values.Length},
        {u"<READ>", values.Read ? QStringLiteral("read") : QStringLiteral("unread")},
        {u"<MESSAGEORCALL>", values.VoiceMessage ? QStringLiteral("voice message") : QStringLiteral("call")},
        {u"<PLAY>", values.Play},
        {u"<PREV>", values.Prev},
        {u"<EXIT>", values.Exit},
        {u"<NEXT>", values.Next},
        {u"<FIRST>", values.First},
        {u"<DELETE>", values.Delete},
    };
    if (values.Mark)
        replacements.emplace_back(u"<MARK>", *values.Mark);
    // Done last, so the optional mark and the formatted date and time are escaped as well.
    if (how == TemplateValues::EscapedForMarkup) {
        for (auto& replacement : replacements)
            replacement.second = replacement.second.toHtmlEscaped();
    }
    return expand(templ, replacements);
}

QString FillCountTemplate(const QString& templ, const CountTemplateValues& values) {
    const Replacements replacements{
        {u"<NUM_CALLS>", values.NumCalls},
        {u"<NUM_MSG>", values.NumMsg},
        {u"<NUM_NEW_MSG>", values.NumNewMsg},
        {u"<NUM_NEW_CALLS>", values.NumNewCalls},
    };
    return expand(templ, replacements);
}

} // namespace common
