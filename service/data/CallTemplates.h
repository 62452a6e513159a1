#pragma once

#include <QString>

#include "CallInfo.h"
#include "CallOptions.h"

// Call-text templates: mail subject and body, forwarding command line, spoken texts and prompts.
// Placeholders are matched exactly (case-sensitive) in one pass over the template: a value put in is
// never searched again, so a caller name holding a placeholder is inserted as it stands.
namespace svc::mdlGlobal {

// The counts of the recent-calls index that the voice menu speaks.
struct CallCounts {
    int NumOfCalls = 0;
    int NumOfMessages = 0;
    int NumOfNewMessages = 0;
    int NumOfNewCalls = 0;
};

// How the values put into a template are written. Text that is spoken is read as speech markup (SSML):
// there a caller's name must be heard as text, never taken as markup, so its values are escaped. The
// template itself may hold markup on purpose and is never escaped.
enum class TemplateValues { AsTheyAre, EscapedForMarkup };

// Fills a call's placeholders from call and the voice menu's digits in digits.
QString FillCallTemplate(const QString& templ, const CallInfo& call, const RemoteAccessOptions& digits,
                         TemplateValues values = TemplateValues::AsTheyAre);

// Fills "<NUM_CALLS>", "<NUM_MSG>", "<NUM_NEW_MSG>" and "<NUM_NEW_CALLS>".
QString FillCountTemplate(const QString& templ, const CallCounts& counts);

// Every character followed by one blank, so speech reads a number digit by digit.
QString SpellOut(const QString& text);

} // namespace svc::mdlGlobal
