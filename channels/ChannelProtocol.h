#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// The texts the programs exchange on the numbered channels: channel numbers, program names, every
// keyword, and the framing of a message (keyword and fields). Keywords are compared exactly.
namespace ChannelProtocol {

// Channel numbers.
inline constexpr int ProcessChannel = 105;     // desktop -> line service main form
inline constexpr int SpeechChannel = 106;      // desktop -> line service speech
inline constexpr int ReportChannel = 107;      // line service -> desktop: line state, call progress
inline constexpr int CommandChannel = 108;     // desktop -> line controller
inline constexpr int CallerIdChannel = 109;    // line service -> desktop: caller identification
inline constexpr int CallEndChannel = 110;     // line service -> desktop: end of call
inline constexpr int MailRequestChannel = 111; // line service -> desktop: mail to hand on
inline constexpr int MailHelperChannel = 112;  // desktop <-> the mail program Orrindel
inline constexpr int SpeechHelperChannel = 7;  // any client <-> the speech program tts

// Program names: the receiving ends' sockets are named after them.
inline constexpr QStringView ProgramVellumor = u"Vellumor";
inline constexpr QStringView ProgramDunlivo = u"Dunlivo";
inline constexpr QStringView ProgramTts = u"tts";
inline constexpr QStringView ProgramOrrindel = u"Orrindel";

// Field values.
inline constexpr QStringView TrueText = u"True";
inline constexpr QStringView FalseText = u"False";
inline constexpr QStringView NOFILE = u"NOFILE"; // mail attachment field: no attachment

// 105, desktop -> line service; no fields, the whole text is compared.
inline constexpr QStringView UNLOAD = u"UNLOAD";               // unload (also 112: the mail program ends)
inline constexpr QStringView GETSOUNDINDEX = u"GETSOUNDINDEX"; // read the sound device setting again
inline constexpr QStringView OPEN_WEB = u"OPEN_WEB";           // restart the web server, web access on
inline constexpr QStringView CLOSE_WEB = u"CLOSE_WEB";         // stop the web server, web access off

// 106, desktop -> line service speech.
inline constexpr QStringView TestTTSSay = u"TestTTSSay"; // text, voice index, rate
inline constexpr QStringView Say = u"Say";               // text
inline constexpr QStringView StopSay = u"StopSay";       // none
inline constexpr QStringView MakeWave = u"MakeWave";     // text, wave file path

// 108, desktop -> line controller.
inline constexpr QStringView HELLO = u"HELLO";                 // none; answered with LineStatus
inline constexpr QStringView ON = u"ON";                       // none
inline constexpr QStringView OFF = u"OFF";                     // none
inline constexpr QStringView AUTO = u"AUTO";                   // start time, end time
inline constexpr QStringView RecCall = u"RecCall";             // 108: "True"/"False"; 107: line index
inline constexpr QStringView AnswerMachine = u"AnswerMachine"; // none
inline constexpr QStringView DropTheCall = u"DropTheCall";     // none
inline constexpr QStringView DoNothing = u"DoNothing";         // none
inline constexpr QStringView StopProc = u"StopProc";           // none
inline constexpr QStringView CallOut = u"CallOut";             // number
inline constexpr QStringView CallOutRec = u"CallOutRec";       // number
inline constexpr QStringView DropCall = u"DropCall";           // none
inline constexpr QStringView GetTTSProp = u"GetTTSProp";       // none

// 107, line service -> desktop; every field list begins with the line index.
// line index, mode "0"/"1", auto "True"/"False"; with mode "1" a fourth field "True" when the line is
// closed only until its device is there (being looked for, opened, or back): the owner's choice stays on.
inline constexpr QStringView LineStatus = u"LineStatus";
inline constexpr QStringView Tapi_Ring = u"Tapi_Ring";                 // line index, ring count, record flag
inline constexpr QStringView Tapi_Incomming = u"Tapi_Incomming";       // line index, record flag
inline constexpr QStringView Comm_Incomming = u"Comm_Incomming";       // line index, record flag
inline constexpr QStringView Tapi_Connected = u"Tapi_Connected";       // line index
inline constexpr QStringView Tapi_Dialing = u"Tapi_Dialing";           // line index
inline constexpr QStringView Tapi_Disconnected = u"Tapi_Disconnected"; // line index
inline constexpr QStringView PlayLegalGreet = u"PlayLegalGreet";       // line index
inline constexpr QStringView PlayGreet = u"PlayGreet";                 // line index
inline constexpr QStringView RecMessage = u"RecMessage";               // line index
inline constexpr QStringView Tapi_MonitorDigit = u"Tapi_MonitorDigit"; // line index, digit or DoRefresh
inline constexpr QStringView DoRefresh = u"DoRefresh"; // Tapi_MonitorDigit's second report after a digit
inline constexpr QStringView MAIL = u"MAIL";           // line index, progress text ("... 42 %")
inline constexpr QStringView UnLoad_Me = u"UnLoad_Me"; // none, no line index; from a second desktop instance

// 109, line service -> desktop.
// line index, caller name, caller number, contact name, contact picture, show card, display style,
// show call controller
inline constexpr QStringView Tapi_CID = u"Tapi_CID";
inline constexpr QStringView Comm_CID = u"Comm_CID"; // as Tapi_CID

// 110 first, then 107, line service -> desktop.
inline constexpr QStringView Tapi_Idle = u"Tapi_Idle"; // line index, call type code
inline constexpr QStringView Comm_Idle = u"Comm_Idle"; // line index, call type code

// 111, line service -> desktop; fields each preceded by 0x14 (mailText/mailFields).
inline constexpr QStringView SendMail = u"SendMail"; // recipient, subject, body, attachment or NOFILE

// 112, desktop <-> mail program.
inline constexpr QStringView SENDMAIL = u"SENDMAIL"; // 0x14-preceded: recipient, subject, body, attachment
inline constexpr QStringView DONE_SEND_MAIL = u"DONE_SEND_MAIL"; // reply; only its first line counts

// 7, client <-> speech program: a four-character prefix followed directly by its value.
namespace Tts {
inline constexpr qsizetype PrefixLength = 4;
inline constexpr QStringView SRT = u"SRT:";   // rate
inline constexpr QStringView SVC = u"SVC:";   // voice index
inline constexpr QStringView DEV = u"DEV:";   // audio output index
inline constexpr QStringView Say = u"Say:";   // text CRLF output index CRLF rate CRLF voice CRLF format
inline constexpr QStringView Stp = u"Stp:";   // ignored value; stop speaking
inline constexpr QStringView Fmt = u"Fmt:";   // "1": u-law from now on
inline constexpr QStringView SFS = u"SFS:";   // wave file path for STW:
inline constexpr QStringView STW = u"STW:";   // text, spoken into the SFS: file
inline constexpr QStringView GVC = u"GVC:";   // ignored value; answered with GVCS:
inline constexpr QStringView ULD = u"ULD:";   // ignored value; the program ends
inline constexpr QStringView GVCS = u"GVCS:"; // reply: voice descriptions separated by CRLF
inline constexpr QStringView ENST = u"ENST:"; // reply: a speech stream ended
} // namespace Tts

inline constexpr QStringView FieldSeparator = u"\r\n";
inline constexpr QChar MailSeparator = QChar(0x14);

// keyword CRLF field1 CRLF field2 ...; nothing after the last field.
QString message(QStringView keyword, const QStringList& fields = {});
// The text cut at every CRLF: element 0 is the keyword, element n field n.
QStringList split(const QString& text);
// Element 0 of split(text).
QString keyword(const QString& text);

// keyword 0x14 field1 0x14 field2 ...: the form of "SendMail" and "SENDMAIL".
QString mailText(QStringView keyword, const QStringList& fields);
// The text cut at every 0x14: element 0 is the keyword.
QStringList mailFields(const QString& text);

// "True" / "False".
QString boolText(bool value);

// prefix + value, for the speech program.
QString ttsCommand(QStringView prefix, QStringView value = {});
// "Say:" text CRLF output index CRLF rate CRLF voice index CRLF format number.
QString ttsSay(QStringView text, int outputIndex, int rate, int voiceIndex, int format);

} // namespace ChannelProtocol
