#pragma once

#include <QDateTime>
#include <QString>

// The previews of the call texts: the Test and Say buttons fill a text with a sample call and sample
// counts and have the line service speak it on the PC's sound card before the owner stores it. The
// values differ from a real call's where the owner should hear the placeholder's meaning rather than
// a spelled-out number; the expansion itself is the line service's (one pass, a value put in is never
// searched again).
namespace gui::mdlPhoeTTS {

// The call whose values a preview puts into a text.
struct CallParams {
    QString CallerName;
    QString CallerNumber;
    QString CallTime; // a time as text
    QString CallDate; // a date as text
    QString MessagePath;
    QString Length;
    QString Contact;
    qint16 ReadMark = 0; // 1: read
    qint16 CallType = 0; // 0 incoming, 1 outgoing, 2 voice message, 3 and 4 recorded in and out
};

// The voice menu's six keys, as the key placeholders take them.
struct NavigationDigits {
    QString First;
    QString Next;
    QString Prev;
    QString Play;
    QString Delete;
    QString Exit;
};

// The sample call every preview uses, dated now.
CallParams SampleCall(const QDateTime& now);

// The keys of the voice-menu dialog while it is open, unsaved edits included; else the stored ones
// (Access\Phone\Digits), a missing key giving an empty text.
NavigationDigits CurrentDigits();
NavigationDigits StoredDigits();

// sText with the call placeholders filled from call and the key placeholders from digits; the caller
// number goes in as it is and "<MARK>" stays.
QString ReplaceCallParams(const QString& sText, const CallParams& call, const NavigationDigits& digits);
// The same with the current keys.
QString ReplaceCallParams(const QString& sText, const CallParams& call);

// sText with each count placeholder of the welcome text replaced by the word "Number".
QString ReplaceSummaryParams(const QString& sText);

} // namespace gui::mdlPhoeTTS
