/*
 * Looks callers up in the contact book and turns a matching contact's rules into overrides of the
 * call's options. FindContactByNumber asks ContactBook for the record and, on a match, hands it to
 * ApplyContactOptions, which writes over the options the caller passed in. The answer, events and
 * actions modes are handled one after the other, and a mode text not named there changes nothing.
 * GetContactName only returns a name and touches no options.
 */
#include "ContactsReader.h"

#include <optional>

#include "OptionValue.h"

namespace svc::mdlContacts {
namespace {

// A field taken as a flag: "0" false, any other number true; anything else leaves the option alone.
void setFlag(bool& member, const QString& field) {
    // "-1" and "0.5" both give true. The words "True" and "False" are no numbers here, so they
    // leave the member as it was, unlike in option::toBool.
    if (const std::optional<double> number = option::parseNumber(field))
        member = *number != 0;
}

// A whole number in range, rounded as the settings are; anything else leaves the option alone.
void setNumber(qint16& member, const QString& field) {
    // The text goes through toInt16 as a variant: "2.5" becomes 2, while an empty field or "40000"
    // gives an error and the member keeps its value.
    const option::Result<qint16> number = option::toInt16(field);
    if (!number.error)
        member = number.value;
}

} // namespace

QString FindContactByNumber(const QString& sCallerName, const QString& sCallerNumber, CallOptions& options,
                            common::ContactRecord& contact) {
    // Returning before the look-up leaves both contact and options untouched.
    if (sCallerNumber.isEmpty())
        return QStringLiteral("-1");
    const int number = common::ContactBook::FindContactByNumber(sCallerName, sCallerNumber, contact);
    if (number < 1)
        return QStringLiteral("-1");
    ApplyContactOptions(options, contact);
    return QString::number(number);
}

void ApplyContactOptions(CallOptions& o, const common::ContactRecord& c) {
    const QString answerMode = c.AnswerMode;
    // Modes "2" and "3" only raise their flag and never clear the other one, so a flag already set
    // in options stays set.
    if (answerMode == u"2") {
        o.bContactDrop = true;
    } else if (answerMode == u"3") {
        o.bContactIgnore = true;
    } else if (answerMode == u"4") {
        setFlag(o.bDetectPickUP, c.RecordCall);
        setFlag(o.chkRunAnsIfNotAnswered, c.RunSpecificAnswering);
        o.CmbGreetsMessages = c.Greeting + u".wav";
        setFlag(o.cmdRecordMessage, c.RecordMessage);
        setNumber(o.txtNumOfRing, c.NumOfRings);
    }

    const QString eventsMode = c.EventsMode;
    if (eventsMode == u"1") {
        // Mode "1" takes no field from the contact: the incoming call events are reloaded instead.
        ReloadIncomingCallEvents(o);
    } else if (eventsMode == u"2") {
        o.chkICViewCD = false;
        o.chkViewLineControl_IC = false;
        o.bPlaySound_IC = false;
        o.chkSayInCommingCall = false;
    } else if (eventsMode == u"3") {
        // Flags and numbers that do not convert keep the option's earlier value, but the text
        // fields are copied as they are, even when empty.
        setFlag(o.chkICViewCD, c.ViewCallerID);
        setNumber(o.cmbCallDisplayStyleIncomming, c.CallDisplayStyle);
        setFlag(o.chkViewLineControl_IC, c.ViewLineControl);
        setFlag(o.bPlaySound_IC, c.PlaySound);
        o.CmbPlayWhenCall = c.SoundFile;
        setFlag(o.chkSayInCommingCall, c.SayText);
        o.IC_txtTTS = c.TTSText;
    }

    const QString actionsMode = c.ActionsMode;
    if (actionsMode == u"2") {
        o.chkSendToMail = false;
    } else if (actionsMode == u"3") {
        setNumber(o.cmbActMail, c.MailOption);
        setFlag(o.chkSendToMail, c.SendToMail);
        o.txtMailTo = c.MailTo;
        setNumber(o.cmbActApp, c.AppOption);
        setFlag(o.chkApp, c.NoticeToApp);
        o.txtAppTo = c.AppTo;
    }
}

QString GetContactName(const QString& sCallerName, const QString& sCallerNumber) {
    if (sCallerNumber.isEmpty())
        return {};
    return common::ContactBook::GetContactName(sCallerName, sCallerNumber);
}

QString GetContactName(const QList<common::ContactRecord>& book, const QString& sCallerName,
                       const QString& sCallerNumber) {
    if (sCallerNumber.isEmpty())
        return {};
    return common::ContactBook::GetContactName(book, sCallerName, sCallerNumber);
}

} // namespace svc::mdlContacts
