/*
 * Fills text templates for a call by gathering its values, and the voice menu's digits, into one
 * structure for the shared template engine. Spoken and mailed texts differ only in the caller's
 * number, which FillCallTemplate spaces out for speech and FillMailTemplate passes as it is.
 */
#include "CallTemplates.h"

#include <QStringList>

namespace svc::mdlGlobal {
namespace {

// These texts stand in for a number and are kept as words. The match is exact and case-sensitive:
// "Unknown" would be spelled out letter by letter.
QString callerNumberText(const QString& number) {
    static const QStringList unspelled{QStringLiteral("UNKNOWN"), QStringLiteral("OUT OF AREA"),
                                       QStringLiteral("BLOCKED CALL"),
                                       QStringLiteral("CALLERID UNAVAILABLE")};
    return unspelled.contains(number) ? number : SpellOut(number);
}

QString callTypeText(const QString& code) {
    static const QStringList names{QStringLiteral("Incoming Call"), QStringLiteral("Outgoing Call"),
                                   QStringLiteral("Voice Message"), QStringLiteral("Incoming Recorded Call"),
                                   QStringLiteral("Outgoing Recorded Call")};
    // The code is the index into names: " 2 " trims to "2" and gives "Voice Message", while "5",
    // "12" or an empty code gives an empty text.
    const QString c = code.trimmed();
    if (c.size() == 1 && c.at(0) >= u'0' && c.at(0) <= u'4')
        return names.at(c.at(0).unicode() - u'0');
    return {}; // a call whose record could not be read has no type to name
}

common::CallTemplateValues callValues(const CallInfo& call, const RemoteAccessOptions& digits) {
    common::CallTemplateValues v;
    v.CallerNumber = call.CallerNumber;
    v.CallerName = call.CallerName;
    v.MessagePath = call.MessagePath;
    v.CallDate = call.CallDate;
    v.CallTime = call.CallTime;
    v.Contact = call.Contact;
    v.CallType = callTypeText(call.CallType);
    v.Length = call.Length;
    // Only a flag of exactly 1 counts as read.
    v.Read = call.ReadFlag == 1;
    v.VoiceMessage = common::CallType::hasWaveFile(call.CallType);
    v.Play = digits.RCPlay;
    v.Prev = digits.RCPrevDigit;
    v.Exit = digits.RCCloseRC;
    v.Next = digits.RCNextDigit;
    v.First = digits.RCFirstDigit;
    v.Delete = digits.RCDelete;
    v.Mark = digits.RCMarkUsUnRead;
    return v;
}

} // namespace

QString FillCallTemplate(const QString& templ, const CallInfo& call, const RemoteAccessOptions& digits,
                         TemplateValues values) {
    common::CallTemplateValues v = callValues(call, digits);
    // Replaces the plain number set by callValues, so it must come before the fill.
    v.CallerNumber = callerNumberText(call.CallerNumber);
    return common::FillCallTemplate(templ, v, values);
}

QString FillMailTemplate(const QString& templ, const CallInfo& call, const RemoteAccessOptions& digits) {
    return common::FillCallTemplate(templ, callValues(call, digits));
}

QString FillCountTemplate(const QString& templ, const CallCounts& counts) {
    // The values are matched by position, so their order matters: calls, messages, new messages,
    // new calls. Swapping two would still compile and speak wrong counts.
    return common::FillCountTemplate(
        templ, {QString::number(counts.NumOfCalls), QString::number(counts.NumOfMessages),
                QString::number(counts.NumOfNewMessages), QString::number(counts.NumOfNewCalls)});
}

QString SpellOut(const QString& text) {
    QString out;
    // Twice the length is the most that can be needed, one blank per code unit: "42" becomes "4 2
    // ", with a blank at the end too.
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out += c;
        if (!c.isHighSurrogate()) // a character outside the basic plane stays whole
            out += u' ';
    }
    return out;
}

} // namespace svc::mdlGlobal
