/*
 * Holds the lists a fresh settings store starts from: the keys that must exist and the values
 * written into some of them. The functions keep no state and build their lists anew on each call.
 * seededSettings() appends voiceMenuDefaults() to its own entries, and voiceMenuDefault() searches
 * that same list, so a menu default is changed in one place.
 */
#include "SettingsKeys.h"

namespace common {

// Paths are relative to the product key, with a doubled backslash in the source for each
// separator. A nested key such as Properties\TabDevices\CallerID has its own entry beside its
// parent's.
QStringList seededSettingsKeys() {
    return {
        QStringLiteral("Properties\\TabGeneral"),
        QStringLiteral("Properties\\TabDevices"),
        QStringLiteral("Properties\\TabDevices\\CallerID"),
        QStringLiteral("Properties\\TabLineStat"),
        QStringLiteral("Properties\\TabTTS"),
        QStringLiteral("Properties\\TabLog"),
        QStringLiteral("Events\\TabInCommingCall"),
        QStringLiteral("Events\\TabDisconnectCall"),
        QStringLiteral("Events\\Advanced"),
        QStringLiteral("MailForward\\SMTP"),
        QStringLiteral("MailForward\\Details"),
        QStringLiteral("Answer\\TabAnsweringMachine"),
        QStringLiteral("Answer\\TabCallsRecord"),
        QStringLiteral("Answer\\TabDisconnectMode"),
        QStringLiteral("RemoteAccess\\TabInternetAccess"),
        QStringLiteral("RemoteAccess\\TabPhoneAccess"),
        QStringLiteral("Access\\Phone\\Digits"),
        QStringLiteral("Access\\Phone\\Messages"),
        QStringLiteral("Forward\\Mail"),
        QStringLiteral("Forward\\App"),
        QStringLiteral("Language"),
        QStringLiteral("Dater"),
        QStringLiteral("CallController"),
    };
}

// Each key used here, and in voiceMenuDefaults(), is also listed in seededSettingsKeys(); keep it
// so when adding a value.
QList<SeededSetting> seededSettings() {
    return QList<SeededSetting>{
               {QStringLiteral("Language"), QStringLiteral("Select"), QStringLiteral("English.txt")},
               // Caller identification from the telephony line rather than the serial port.
               {QStringLiteral("Properties\\TabDevices\\CallerID"), QStringLiteral("Tapi"),
                QStringLiteral("1")},
           } +
           voiceMenuDefaults();
}

// The words in angle brackets are stored as they stand; nothing here fills them in. The six digits
// differ from each other, so one key press can mean only one action.
QList<SeededSetting> voiceMenuDefaults() {
    const QString messages = QStringLiteral("Access\\Phone\\Messages");
    const QString digits = QStringLiteral("Access\\Phone\\Digits");
    return {
        {messages, QStringLiteral("txtRCTTSWllcome"),
         QStringLiteral("<NUM_CALLS> calls Listed, <NUM_MSG> messages Listed, <NUM_NEW_MSG> new messages, "
                        "<NUM_NEW_CALLS> new calls.")},
        {messages, QStringLiteral("txtRCTTSBefore"),
         QStringLiteral(
             "<READ> <MESSAGEORCALL> from <CALLER_NAME> <CALLER_NUMBER>. recieve in: <DATE>. at: <TIME>")},
        {messages, QStringLiteral("txtRCTTSAfter"),
         QStringLiteral(
             "To play this <MESSAGEORCALL> again, press <PLAY>. To go the next call, press <NEXT>. To "
             "go the previous call, press <PREV>. To delete this call press <DELETE>. for exit press "
             "<EXIT>")},
        {digits, QStringLiteral("cmbFirstMessageDigit"), QStringLiteral("1")},
        {digits, QStringLiteral("cmbNextMessageDigit"), QStringLiteral("2")},
        {digits, QStringLiteral("cmbPrevMessageDigit"), QStringLiteral("3")},
        {digits, QStringLiteral("cmbPlayMessageDigit"), QStringLiteral("4")},
        {digits, QStringLiteral("cmbCloseRCDigit"), QStringLiteral("6")},
        {digits, QStringLiteral("cmbDelRCDigit"), QStringLiteral("5")},
    };
}

// Only the name is compared, without regard to case, and the first match wins, so names must stay
// unique across both keys. For example "CMBPLAYMESSAGEDIGIT" gives "4".
QString voiceMenuDefault(const QString& name) {
    for (const SeededSetting& setting : voiceMenuDefaults()) {
        if (setting.name.compare(name, Qt::CaseInsensitive) == 0)
            return setting.text;
    }
    return {};
}

} // namespace common
