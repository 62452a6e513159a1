/*
 * Loads the line service's settings into its option structures, group by group. OptionReader
 * points the settings object at a Subkey, and each read after that looks its name up there, so a
 * group must be chosen before its values. The converting reads share one failure rule in take(),
 * which keeps the member's old value. What "old" means is set by the caller: LoadCallOptions
 * clears the call options first, the other two loaders do not.
 */
#include "CallOptions.h"

#include "OptionValue.h"
#include "RegistryRoutines.h"
#include "SettingsDatabase.h"

namespace svc {
namespace {

// Reads values of the settings object's current Subkey into members; a value that does not convert
// is journalled under the routine's label and leaves the member as it was.
class OptionReader {
public:
    // Settings and journal are held by reference and must outlive the reader; only the source
    // label is its own.
    OptionReader(RegistryRoutines& settings, const SysJournal& journal, QString source)
        : m_settings(settings), m_journal(journal), m_source(std::move(source)) {}

    // Moves the caller's settings object itself, so other code using that object sees the change.
    void group(const QString& subkey) { m_settings.Subkey = subkey; }

    // Text has no failure path: the member is overwritten whatever was stored, unlike the
    // converting reads below.
    void text(const char16_t* name, QString& member) { member = option::toText(value(name)); }
    // Goes through the protected read instead of value(), and likewise overwrites the member
    // without an error check.
    void secret(const char16_t* name, QString& member) {
        member = m_settings.GetProtectedRegistryValue(QString::fromUtf16(name));
    }
    void flag(const char16_t* name, bool& member) { take(option::toBool(value(name)), member); }
    void int16(const char16_t* name, qint16& member) { take(option::toInt16(value(name)), member); }
    void int32(const char16_t* name, qint32& member) { take(option::toInt32(value(name)), member); }
    void real(const char16_t* name, double& member) { take(option::toDouble(value(name)), member); }

    QVariant value(const char16_t* name) const {
        return m_settings.GetRegistryValue(QString::fromUtf16(name));
    }

private:
    // Sets the member only after a successful conversion. For example, a txtNumOfRing that does
    // not convert stays 0 after LoadCallOptions has cleared the options, but a failed
    // chkAllowRemoteAccess in GetOptions keeps the true or false of the previous load.
    template <typename T> void take(const option::Result<T>& result, T& member) {
        if (result.error) {
            // Calling an empty std::function throws, and ReloadIncomingCallEvents passes an empty
            // one to stay silent.
            if (m_journal)
                m_journal(result.error->description, result.error->number, m_source);
            return;
        }
        member = result.value;
    }

    RegistryRoutines& m_settings;
    const SysJournal& m_journal;
    QString m_source;
};

// Shared by the full load and the reload. It chooses its own group, so it works with a fresh
// reader and does not depend on what was read before.
void readIncomingCallEvents(OptionReader& r, CallOptions& o) {
    r.group(QStringLiteral("Events\\TabInCommingCall"));
    r.flag(u"chkViewLineControl_IC", o.chkViewLineControl_IC);
    r.int16(u"cmbCallDisplayStyleIncomming", o.cmbCallDisplayStyleIncomming);
    r.flag(u"chkICViewCD", o.chkICViewCD);
    r.flag(u"chkPlayInCall", o.bPlaySound_IC);
    r.text(u"CmbPlayWhenCall", o.CmbPlayWhenCall);
    r.flag(u"chkSayInCommingCall", o.chkSayInCommingCall);
    r.text(u"IC_txtTTS", o.IC_txtTTS);
}

} // namespace

void GetOptions(RegistryRoutines& settings, RemoteAccessOptions& o, const SysJournal& journal) {
    // Has to live until the last read below, so that all values come from the same moment.
    const common::registry::ReadSnapshot snapshot;
    OptionReader r(settings, journal, QStringLiteral("ErrGetOptions"));

    r.group(QStringLiteral("RemoteAccess\\TabPhoneAccess"));
    // The options are not cleared beforehand: flags that fail to convert keep their earlier value,
    // while texts are replaced in any case.
    r.secret(u"txtDigitsToEnter", o.txtDigitsToEnter);
    r.text(u"cmbConfirmDigit", o.cmbConfirmDigit);
    r.flag(u"chkAllowRemoteAccess", o.chkAllowRemoteAccess);
    r.flag(u"chkAllowCallerNameNumAccess", o.chkAllowCallerNameNumAccess);
    r.text(u"txtAccessCallerNumber", o.txtAccessCallerNumber);

    r.group(QStringLiteral("Access\\Phone\\Messages"));
    r.text(u"txtRCTTSWllcome", o.RCMSGWellcome);
    r.text(u"txtRCTTSBefore", o.RCMSGBeforeCall);
    r.text(u"txtRCTTSAfter", o.RCMSGAfterCall);

    r.group(QStringLiteral("Access\\Phone\\Digits"));
    r.text(u"cmbFirstMessageDigit", o.RCFirstDigit);
    r.text(u"cmbNextMessageDigit", o.RCNextDigit);
    r.text(u"cmbPrevMessageDigit", o.RCPrevDigit);
    r.text(u"cmbCloseRCDigit", o.RCCloseRC);
    r.text(u"cmbPlayMessageDigit", o.RCPlay);
    r.text(u"cmbDelRCDigit", o.RCDelete);
}

void LoadCallOptions(RegistryRoutines& settings, CallOptions& o, ProgramOptions& program,
                     const SysJournal& journal) {
    const common::registry::ReadSnapshot snapshot;
    // Also resets bContactDrop and bContactIgnore, which no setting below loads, so a contact's
    // answer mode has to be applied after this call. The program options are not reset: bRun and
    // chkDoEventsWhenGUI keep their value when a read fails.
    o = CallOptions{};
    OptionReader r(settings, journal, QStringLiteral("ErrSetDefaultCallOption"));

    r.group(QString());
    r.flag(u"bRun", program.bRun);

    r.group(QStringLiteral("Properties\\TabGeneral"));
    r.flag(u"chkDoEventsWhenGUI", program.chkDoEventsWhenGUI);

    r.group(QStringLiteral("Answer\\TabAnsweringMachine"));
    r.flag(u"chkRunAnsIfNotAnswered", o.chkRunAnsIfNotAnswered);
    r.int16(u"txtNumOfRing", o.txtNumOfRing);
    // The ending is added even to an empty value, which gives ".wav", so an empty test on this
    // member cannot show that no greeting was chosen.
    o.CmbGreetsMessages = option::toText(r.value(u"CmbGreetsMessages")) + u".wav";
    r.flag(u"cmdRecordMessage", o.cmdRecordMessage);
    r.flag(u"chkMaxRec", o.chkMaxRec);
    r.int16(u"cmbAnsweringFormatRec", o.cmbAnsweringFormatRec);
    r.flag(u"chkPreScreen", o.chkPreScreen);
    r.real(u"txtRecLong", o.txtRecLong);

    r.group(QStringLiteral("Answer\\TabCallsRecord"));
    r.flag(u"chkDetectPickUp", o.bDetectPickUP);
    r.int16(u"cmbRecWhen", o.cmbRecWhen);
    r.int32(u"lblNumOfCallToRec", o.lblNumOfCallToRec);
    r.flag(u"chkLegalRecMSG", o.chkLegalRecMSG);
    r.text(u"cmbLegalRecMSG", o.cmbLegalRecMSG);
    r.int16(u"cmbRecordFormatRec", o.cmbRecordFormatRec);
    r.flag(u"chkMaxRecCall", o.chkMaxRecCall);
    r.flag(u"chkRecPreScreen", o.chkRecPreScreen);
    r.real(u"cmbMaxRecCall", o.cmbMaxRecCall);

    r.group(QStringLiteral("Answer\\TabDisconnectMode"));
    r.flag(u"chkDropIfSilnce", o.chkDropIfSilnce);
    r.int32(u"txtSilenceSec", o.txtSilenceSec);
    r.int16(u"cSliderSilence", o.cSliderSilence);
    r.flag(u"chkDropIfSilnceRec", o.chkDropIfSilnceRec);
    r.int32(u"txtSilenceSecRec", o.txtSilenceSecRec);
    r.int16(u"cSliderSilenceRec", o.cSliderSilenceRec);
    r.int32(u"txtListRecMoreThen", o.txtListRecMoreThen);
    r.flag(u"chkCutTheSilense", o.chkCutTheSilense);
    r.flag(u"chkRecCutTheSilense", o.chkRecCutTheSilense);
    r.flag(u"chkDropIfDigit", o.chkDropIfDigit);
    r.text(u"txtDropIfDigit", o.txtDropIfDigit);

    r.group(QStringLiteral("Events\\TabInCommingCall"));
    // Read here and not in the shared helper, so that a reload of the event options leaves it
    // alone.
    r.flag(u"chkWhenCallerID", o.chkWhenCallerID);
    readIncomingCallEvents(r, o);

    r.group(QStringLiteral("Events\\TabDisconnectCall"));
    r.flag(u"chkPlayInDis", o.chkPlayInDis);
    r.text(u"CmbPlayWhenDis", o.CmbPlayWhenDis);
    r.flag(u"chkSayInDisCall", o.chkSayInDisCall);
    r.text(u"DC_txtTTS", o.DC_txtTTS);
    r.flag(u"chkOnlyIfGotMessage", o.chkOnlyIfGotMessage);

    r.group(QStringLiteral("Forward\\Mail"));
    r.flag(u"chkSendToMail", o.chkSendToMail);
    r.int16(u"cmbActMail", o.cmbActMail);
    r.text(u"txtMailTo", o.txtMailTo);

    r.group(QStringLiteral("MailForward\\Details"));
    r.text(u"txtFromMail", o.txtFromMail);
    r.text(u"txtSubject", o.txtSubject);
    r.text(u"txtMessage", o.txtMessage);

    r.group(QStringLiteral("MailForward\\SMTP"));
    r.text(u"txtSMTP", o.txtSMTP);
    r.text(u"txtSMTPUserName", o.txtSMTPUserName);
    r.secret(u"txtSMTPPass", o.txtSMTPPass);
    // Only exactly "1" picks the desktop program's mail route; anything else is SMTP, silently.
    o.MAPI = option::toText(r.value(u"MAPI")) == u"1";

    r.group(QStringLiteral("Forward\\App"));
    r.flag(u"chkApp", o.chkApp);
    r.int16(u"cmbActApp", o.cmbActApp);
    r.text(u"txtAppTo", o.txtAppTo);
    r.flag(u"chkBGAPP", o.chkBGAPP);

    r.group(QStringLiteral("Properties\\TabGeneral"));
    // An unreadable cap must not keep an older one: it counts as the default, as a cap below 1 does.
    program.txtlNumOfItemsInLast = 0;
    // Stored raw: 0 or -5 stays as it is here and lastIndexCap turns it into 30, while 12 stays
    // 12.
    r.int32(u"txtlNumOfItemsInLast", program.txtlNumOfItemsInLast);
    r.flag(u"chkListMessagesOnly", o.chkListMessagesOnly);
}

// Works on its own settings object, so the Subkey of the caller's one does not move. Members that
// fail to convert keep what the last full load or reload gave them.
void ReloadIncomingCallEvents(CallOptions& options) {
    const common::registry::ReadSnapshot snapshot;
    RegistryRoutines settings;
    const SysJournal none;
    OptionReader r(settings, none, QString());
    readIncomingCallEvents(r, options);
}

} // namespace svc
