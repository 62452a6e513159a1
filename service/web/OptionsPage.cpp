/*
 * Shows the call recording and answering machine settings as a form and stores what the form sends
 * back. Both directions use m_reg, whose Subkey has to be set before a value is read or written
 * and stays where the last user left it. For a posted form HandleRequest checks the token, calls
 * SetOptions and then OptionsPage, so the reply is built from the settings as they stand after the
 * change.
 */
#include "frmHTTP.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QDateTime>

#include "OptionValue.h"
#include "RegionalFormat.h"

using namespace Qt::StringLiterals;

namespace svc {
namespace {

// Reading and writing share these keys, so the page shows the same values the form changes.
const QString CallsRecordKey = u"Answer\\TabCallsRecord"_s;
const QString AnsweringMachineKey = u"Answer\\TabAnsweringMachine"_s;

// A stored flag: a number other than 0; missing, empty or no number reads false.
bool storedTrue(const QVariant& value) {
    const std::optional<double> number = option::parseNumber(value.toString());
    return number && *number != 0;
}

// The stored ring count rounded; 0 (no entry of the list) when it is no number.
long storedRings(const QVariant& value) {
    const std::optional<double> number = option::parseNumber(value.toString());
    // The bound keeps lround's result within a long, even one of 32 bits. A stored 2.5 becomes 3.
    return number && std::abs(*number) < 1e9 ? std::lround(*number) : 0;
}

// A ring count as the page offers it: a whole number from 1 to 20.
std::optional<int> ringCount(const QString& value) {
    // With one or two plain digits toInt cannot fail, and signs or blanks are refused. "7" and
    // "07" give 7; "0", "21" and "+5" give nothing.
    if (value.isEmpty() || value.size() > 2 ||
        !std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int rings = value.toInt();
    return rings >= 1 && rings <= 20 ? std::optional<int>(rings) : std::nullopt;
}

// The texts go into the markup as they are, so callers must pass ones that need no escaping. font
// continues the opened tag and therefore begins with a blank or is empty. If selected matches no
// entry, none is marked and the browser shows the first.
QString list(const QString& name, const QStringList& entries, const QString& selected, const QString& font) {
    QString html = u"<font face=\"Arial\""_s + font + u"><select size=\"1\" name=\""_s + name + u"\">"_s;
    for (const QString& entry : entries)
        html += (entry == selected ? u"<option selected>"_s : u"<option>"_s) + entry + u"</option>"_s;
    return html + u"</select></font>"_s;
}

QString row(const QString& label, const QString& control) {
    return u"<tr><td width=\"50%\" valign=\"top\">"_s + label + u"</td><td width=\"50%\" valign=\"top\">"_s +
           control + u"</td></tr>\r\n"_s;
}

QString spacerRow() {
    const QString cell = u"<td width=\"50%\" valign=\"top\" bgcolor=\"#F2F4F7\">&nbsp;</td>"_s;
    return u"<tr>"_s + cell + cell + u"</tr>\r\n"_s;
}

} // namespace

// Settings are read anew for each page. A missing flag shows as Off or No.
QString frmHTTP::OptionsPage() {
    m_reg.Subkey = CallsRecordKey;
    const bool record = storedTrue(m_reg.GetRegistryValue(u"chkDetectPickUp"_s));
    // The three reads below all depend on this key; a read moved above it would look under the
    // recording key.
    m_reg.Subkey = AnsweringMachineKey;
    const bool answer = storedTrue(m_reg.GetRegistryValue(u"chkRunAnsIfNotAnswered"_s));
    const long rings = storedRings(m_reg.GetRegistryValue(u"txtNumOfRing"_s));
    const bool messages = storedTrue(m_reg.GetRegistryValue(u"cmdRecordMessage"_s));

    QStringList ringEntries;
    for (int n = 1; n <= 20; ++n)
        ringEntries << QString::number(n);
    const QString table =
        u"<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
        u"bordercolor=\"#111111\" width=\"600\" height=\"60\" id=\"AutoNumber1\">\r\n"_s;
    const QDateTime now = QDateTime::currentDateTime();

    // The form has no address of its own, so it posts back to the path the page came from. Its
    // field names must stay the ones SetOptions looks for, and the hidden token is what
    // HandleRequest compares before it lets the change through.
    return u"<center>\r\n<form method=\"POST\">\r\n"_s + table +
           u"<tr><td width=\"550%\" bgcolor=\"#3366FF\"><p align=\"left\"><font face=\"Arial\">"
           u"<b><font color=\"#FFFFFF\" size=\"2\">&nbsp;</font><font color=\"#FFFFFF\" "
           u"size=\"4\">Options</font></b> "
           u"<font color=\"#FFFFFF\" size=\"2\">"_s +
           common::shortDate(now.date()) + u' ' + common::longTime(now.time()) +
           u"</font><font color=\"#FFFFFF\">| </font></font></p></td></tr>\r\n"
           u"</table>\r\n"
           u"<center>\r\n"_s +
           table +
           row(u"Record Incoming calls"_s,
               list(u"RunCallRecordWare"_s, {u"On"_s, u"Off"_s}, record ? u"On"_s : u"Off"_s, QString())) +
           spacerRow() +
           row(u"Run answering machine"_s,
               list(u"RunAnsweringMachine"_s, {u"On"_s, u"Off"_s}, answer ? u"On"_s : u"Off"_s, QString())) +
           spacerRow() +
           row(u"Ring to answer"_s,
               list(u"NumOfRings"_s, ringEntries, QString::number(rings), u" size=\"1\""_s)) +
           spacerRow() +
           row(u"Get Messages from caller"_s,
               list(u"GetMessages"_s, {u"Yes"_s, u"No"_s}, messages ? u"Yes"_s : u"No"_s, u" size=\"1\""_s)) +
           spacerRow() +
           row(u"&nbsp;"_s,
               u"<input type=\"hidden\" name=\"token\" value=\""_s +
                   QString::fromLatin1(m_tokens.optionsToken()) +
                   u"\"><input type=\"submit\" value=\"Update\" style=\"FLOAT: right; font-family: Arial\">"_s) +
           u"</table>\r\n</center>\r\n</form>\r\n</center>\r\n"_s;
}

// Fields that are not sent leave their settings alone, and the order of the fields does not
// matter. A field sent twice is written twice, so the later one stays.
void frmHTTP::SetOptions(const QString& sRequest) {
    // The form's fields are on the last line; values are the browser's own texts and need no decoding.
    const qsizetype lineEnd = sRequest.lastIndexOf(u"\r\n"_s);
    // The 2 skips the line break itself. A body without one is taken whole; a body ending in one
    // leaves nothing, and no setting changes.
    const QString data = lineEnd < 0 ? sRequest : sRequest.sliced(lineEnd + 2);
    if (data.isEmpty())
        return;
    const auto write = [this](const QString& key, const QString& name, const QString& value) {
        m_reg.Subkey = key;
        m_reg.SetRegistryValue(name, value);
    };
    const auto onOff = [](const QString& value, QStringView yes) {
        // Only the yes word, in any letter case, stores "1"; all other text, even none, stores
        // "0". storedTrue reads these back as true and false.
        return value.compare(yes, Qt::CaseInsensitive) == 0 ? u"1"_s : u"0"_s;
    };
    for (const QString& part : data.split(u'&')) {
        // The value by position: right when the part begins with the field's name and "=".
        const auto value = [&part](QStringView field) { return part.mid(field.size() + 1); };
        if (part.contains(u"RunCallRecordWare"_s))
            write(CallsRecordKey, u"chkDetectPickUp"_s, onOff(value(u"RunCallRecordWare"), u"on"));
        if (part.contains(u"RunAnsweringMachine"_s))
            write(AnsweringMachineKey, u"chkRunAnsIfNotAnswered"_s,
                  onOff(value(u"RunAnsweringMachine"), u"on"));
        if (part.contains(u"NumOfRings"_s)) {
            // A count outside 1 to 20 is skipped and the stored one stays, while the other fields
            // are still written.
            if (const std::optional<int> rings = ringCount(value(u"NumOfRings")))
                write(AnsweringMachineKey, u"txtNumOfRing"_s, QString::number(*rings));
        }
        if (part.contains(u"GetMessages"_s))
            write(AnsweringMachineKey, u"cmdRecordMessage"_s, onOff(value(u"GetMessages"), u"yes"));
    }
}

} // namespace svc
