#include "CallTemplates.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "RegionalFormat.h"

namespace svc::mdlGlobal {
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
        const auto hit = std::find_if(replacements.begin(), replacements.end(),
                                      [&](const auto& r) { return rest.startsWith(r.first); });
        if (hit == replacements.end()) {
            out += u'<';
            i = open + 1;
            continue;
        }
        out += hit->second;
        i = open + hit->first.size();
    }
    return out;
}

QString callerNumberText(const QString& number) {
    static const QStringList unspelled{QStringLiteral("UNKNOWN"), QStringLiteral("OUT OF AREA"),
                                       QStringLiteral("BLOCKED CALL"),
                                       QStringLiteral("CALLERID UNAVAILABLE")};
    return unspelled.contains(number) ? number : SpellOut(number);
}

QString dateText(const QString& text) {
    const QDate date = common::parseDate(text.trimmed());
    return date.isValid() ? common::longDate(date) : text;
}

QString timeText(const QString& text) {
    const QTime time = common::parseTime(text.trimmed());
    return time.isValid() ? common::mediumTime(time) : text;
}

QString callTypeText(const QString& code) {
    static const QStringList names{QStringLiteral("Incoming Call"), QStringLiteral("Outgoing Call"),
                                   QStringLiteral("Voice Message"), QStringLiteral("Incoming Recorded Call"),
                                   QStringLiteral("Outgoing Recorded Call")};
    const QString c = code.trimmed();
    if (c.size() == 1 && c.at(0) >= u'0' && c.at(0) <= u'4')
        return names.at(c.at(0).unicode() - u'0');
    return {}; // a call whose record could not be read has no type to name
}

} // namespace

QString FillCallTemplate(const QString& templ, const CallInfo& call, const RemoteAccessOptions& digits,
                         TemplateValues values) {
    if (templ.isEmpty())
        return {};
    Replacements replacements{
        {u"<CALLER_NUMBER>", callerNumberText(call.CallerNumber)},
        {u"<CALLER_NAME>", call.CallerName},
        {u"<MESSAGE_PATH>", call.MessagePath},
        {u"<DATE>", dateText(call.CallDate)},
        {u"<TIME>", timeText(call.CallTime)},
        {u"<CONTACT>", call.Contact},
        {u"<CALL_TYPE>", callTypeText(call.CallType)},
        {u"<LENGTH>", call.Length},
        {u"<READ>", call.ReadFlag == 1 ? QStringLiteral("read") : QStringLiteral("unread")},
        {u"<MESSAGEORCALL>", common::CallType::hasWaveFile(call.CallType) ? QStringLiteral("voice message")
                                                                          : QStringLiteral("call")},
        {u"<PLAY>", digits.RCPlay},
        {u"<PREV>", digits.RCPrevDigit},
        {u"<EXIT>", digits.RCCloseRC},
        {u"<NEXT>", digits.RCNextDigit},
        {u"<FIRST>", digits.RCFirstDigit},
        {u"<DELETE>", digits.RCDelete},
        {u"<MARK>", digits.RCMarkUsUnRead},
    };
    if (values == TemplateValues::EscapedForMarkup) {
        for (auto& replacement : replacements)
            replacement.second = replacement.second.toHtmlEscaped();
    }
    return expand(templ, replacements);
}

QString FillCountTemplate(const QString& templ, const CallCounts& counts) {
    const Replacements replacements{
        {u"<NUM_CALLS>", QString::number(counts.NumOfCalls)},
        {u"<NUM_MSG>", QString::number(counts.NumOfMessages)},
        {u"<NUM_NEW_MSG>", QString::number(counts.NumOfNewMessages)},
        {u"<NUM_NEW_CALLS>", QString::number(counts.NumOfNewCalls)},
    };
    return expand(templ, replacements);
}

QString SpellOut(const QString& text) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out += c;
        if (!c.isHighSurrogate()) // a character outside the basic plane stays whole
            out += u' ';
    }
    return out;
}

} // namespace svc::mdlGlobal
