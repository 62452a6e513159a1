#include "RegionalFormat.h"

#include <QLocale>

namespace common {
namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString shortDate(QDate date) {
    return english().toString(date, QStringLiteral("M/d/yyyy"));
}
QString longTime(QTime time) {
    return english().toString(time, QStringLiteral("h:mm:ss AP"));
}
QString longDate(QDate date) {
    return english().toString(date, QStringLiteral("dddd, MMMM d, yyyy"));
}
QString mediumTime(QTime time) {
    return english().toString(time, QStringLiteral("h:mm AP"));
}

QString dateToFileText(QDate date) {
    QString text = shortDate(date);
    text.replace(u'/', u'-');
    return text;
}

QDate parseDate(QStringView text) {
    const QString t = text.trimmed().toString();
    for (const auto* format : {"M/d/yyyy", "M-d-yyyy", "yyyy-MM-dd"}) {
        const QDate d = english().toDate(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime parseTime(QStringView text) {
    const QString t = text.trimmed().toString().toUpper();
    for (const auto* format : {"h:mm:ss AP", "h:mm AP", "h:mm:ssAP", "h:mmAP", "H:mm:ss", "H:mm"}) {
        const QTime time = english().toTime(t, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace common
