#include "SettingsKeys.h"

namespace common {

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

QList<SeededSetting> seededSettings() {
    return {
        {QStringLiteral("Language"), QStringLiteral("Select"), QStringLiteral("English.txt")},
        // Caller identification from the telephony line: without the value the serial port would be used.
        {QStringLiteral("Properties\\TabDevices\\CallerID"), QStringLiteral("Tapi"), QStringLiteral("1")},
    };
}

} // namespace common
