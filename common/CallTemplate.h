#pragma once

#include <optional>

#include <QString>

// Call-text templates, as both programs fill them: the line service for the texts it speaks, mails and
// starts, the desktop program for the previews it lets the owner hear. Placeholders are matched exactly
// (case-sensitive) in one pass over the template: a value put in is never searched again, so a caller
// name holding a placeholder is inserted as it stands.
namespace common {

// What each placeholder of a call text becomes. Each program chooses its own words for a few of them
// (the caller number spelled out or not, the call type's words, the keys, "<MARK>").
struct CallTemplateValues {
    QString CallerNumber; // "<CALLER_NUMBER>", as it is to be inserted
    QString CallerName;
    QString MessagePath;
    QString CallDate; // "<DATE>": the long date when it reads as a date, else as it stands
    QString CallTime; // "<TIME>": the medium time when it reads as a time, else as it stands
    QString Contact;
    QString CallType; // "<CALL_TYPE>": the words for the call's type
    QString Length;
    bool Read = false;         // "<READ>": "read" or "unread"
    bool VoiceMessage = false; // "<MESSAGEORCALL>": "voice message" or "call"
    // The voice menu's keys.
    QString Play;
    QString Prev;
    QString Exit;
    QString Next;
    QString First;
    QString Delete;
    // "<MARK>": left in the text when there is none.
    std::optional<QString> Mark;
};

// The counts of the recent-calls index that the voice menu's welcome text names.
struct CountTemplateValues {
    QString NumCalls;
    QString NumMsg;
    QString NumNewMsg;
    QString NumNewCalls;
};

// How the values put into a template are written. Text that is spoken is read as speech markup (SSML):
// there a caller's name must be heard as text, never taken as markup, so its values are escaped. The
// template itself may hold markup on purpose and is never escaped.
enum class TemplateValues { AsTheyAre, EscapedForMarkup };

// Fills "<CALLER_NUMBER>", "<CALLER_NAME>", "<MESSAGE_PATH>", "<DATE>", "<TIME>", "<CONTACT>",
// "<CALL_TYPE>", "<LENGTH>", "<READ>", "<MESSAGEORCALL>", the six key placeholders and "<MARK>".
QString FillCallTemplate(const QString& templ, const CallTemplateValues& values,
                         TemplateValues how = TemplateValues::AsTheyAre);

// Fills "<NUM_CALLS>", "<NUM_MSG>", "<NUM_NEW_MSG>" and "<NUM_NEW_CALLS>".
QString FillCountTemplate(const QString& templ, const CountTemplateValues& values);

} // namespace common
