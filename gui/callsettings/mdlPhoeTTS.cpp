/*
 * Turns a text with placeholders into what a preview shows or speaks. The call's values come from
 * a CallParams, such as the one SampleCall makes, and the keys from the open voice-menu dialog or
 * the settings. ReplaceCallParams copies both into one set of template values and leaves the
 * replacing to the common template code.
 */
#include "mdlPhoeTTS.h"

#include <QStringList>

#include "CallTemplate.h"
#include "RegionalFormat.h"
#include "RegistryRoutines.h"
#include "frmAccessPhoneProp.h"
#include "AppPaths.h"

using namespace Qt::StringLiterals;

namespace gui::mdlPhoeTTS {

// Time and date both come from the one moment passed in, so they cannot disagree around midnight.
CallParams SampleCall(const QDateTime& now) {
    CallParams call;
    call.CallerName = u"Sample Caller Name"_s;
    call.CallerNumber = u"Sample Caller Number"_s;
    call.CallTime = common::longTime(now.time());
    call.CallDate = common::shortDate(now.date());
    call.MessagePath = common::appPath();
    call.Length = u"00:03:25"_s;
    call.Contact = u"Contact"_s;
    call.ReadMark = 0;
    call.CallType = 2;
    return call;
}

NavigationDigits StoredDigits() {
    RegistryRoutines settings(u"Access\\Phone\\Digits"_s);
    const auto read = [&settings](const QString& name) { return settings.GetRegistryValue(name).toString(); };
    // The values are matched to the fields of NavigationDigits by position, so this order must
    // stay that of the struct.
    return {read(u"cmbFirstMessageDigit"_s), read(u"cmbNextMessageDigit"_s), read(u"cmbPrevMessageDigit"_s),
            read(u"cmbPlayMessageDigit"_s),  read(u"cmbDelRCDigit"_s),       read(u"cmbCloseRCDigit"_s)};
}

NavigationDigits CurrentDigits() {
    if (const frmAccessPhoneProp* open = frmAccessPhoneProp::Opened())
        return open->Digits();
    return StoredDigits();
}

QString ReplaceCallParams(const QString& sText, const CallParams& call, const NavigationDigits& digits) {
    // The position in this list is the CallType number: the sample call's 2 gives "Voice Message".
    static const QStringList callTypes{u"In Coming Call"_s, u"Out Going Call"_s, u"Voice Message"_s,
                                       u"In Coming Recorded Call"_s, u"Out Going Recorded Call"_s};
    common::CallTemplateValues values;
    values.CallerNumber = call.CallerNumber;
    values.CallerName = call.CallerName;
    values.MessagePath = call.MessagePath;
    values.CallDate = call.CallDate;
    values.CallTime = call.CallTime;
    values.Contact = call.Contact;
    // A type no caller passes leaves nothing to say.
    values.CallType =
        call.CallType >= 0 && call.CallType < callTypes.size() ? callTypes.at(call.CallType) : QString();
    values.Length = call.Length;
    values.Read = call.ReadMark == 1;
    // The two recorded types count here as well: type 3 is named "In Coming Recorded Call" and
    // still sets this flag.
    values.VoiceMessage = call.CallType >= 2 && call.CallType <= 4;
    values.Play = digits.Play;
    values.Prev = digits.Prev;
    values.Exit = digits.Exit;
    values.Next = digits.Next;
    values.First = digits.First;
    values.Delete = digits.Delete;
    return common::FillCallTemplate(sText, values);
}

// The keys are looked up on each call, so edits made in the open dialog between two previews show
// in the second.
QString ReplaceCallParams(const QString& sText, const CallParams& call) {
    return ReplaceCallParams(sText, call, CurrentDigits());
}

QString ReplaceSummaryParams(const QString& sText) {
    // All four counts get the same word, so their order does not matter here.
    const QString word = u"Number"_s;
    return common::FillCountTemplate(sText, {word, word, word, word});
}

} // namespace gui::mdlPhoeTTS
