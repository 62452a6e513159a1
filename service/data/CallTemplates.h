#pragma once

#include <QString>

#include "CallInfo.h"
#include "CallOptions.h"
#include "CallTemplate.h"

// Call-text templates as the line service fills them for a call: mail subject and body, forwarding
// command line, spoken texts and prompts (the shared one-pass engine, with the line service's values).
namespace svc::mdlGlobal {

// The counts of the recent-calls index that the voice menu speaks.
struct CallCounts {
    int NumOfCalls = 0;
    int NumOfMessages = 0;
    int NumOfNewMessages = 0;
    int NumOfNewCalls = 0;
};

using common::TemplateValues;

// Fills a call's placeholders from call and the voice menu's digits in digits: the number spelled out
// digit by digit, "<MARK>" by the unread-mark digit.
QString FillCallTemplate(const QString& templ, const CallInfo& call, const RemoteAccessOptions& digits,
                         TemplateValues values = TemplateValues::AsTheyAre);

// The same for a text that is read rather than heard, a mail's subject and body: the caller's number
// as it came ("5557777"), not spelled out.
QString FillMailTemplate(const QString& templ, const CallInfo& call, const RemoteAccessOptions& digits);

// Fills "<NUM_CALLS>", "<NUM_MSG>", "<NUM_NEW_MSG>" and "<NUM_NEW_CALLS>".
QString FillCountTemplate(const QString& templ, const CallCounts& counts);

// Every character followed by one blank, so speech reads a number digit by digit.
QString SpellOut(const QString& text);

} // namespace svc::mdlGlobal
