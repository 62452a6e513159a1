#include "RegionalFormat.h"

#include <QLocale>

namespace common {
namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The short date as shortDate() writes it (month and day without a leading zero, a four-digit year),
// read without the general parser, which takes microseconds a date: a page of calls reads hundreds.
// Invalid for any other text, which the general parser then reads.
QDate shortDateAsWritten(QStringView text) {
    int parts[3] = {0, 0, 0};
    int part = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c == u'/' && digits > 0 && part < 2) {
            ++part;
            digits = 0;
        } else if (c >= u'0' && c <= u'9' && !(digits == 0 && c == u'0') && digits < (part < 2 ? 2 : 4)) {
            parts[part] = parts[part] * 10 + (c.unicode() - u'0');
            ++digits;
        } else {
            return {};
        }
    }
    return part == 2 && digits == 4 ? QDate(parts[2], parts[0], parts[1]) : QDate();
}

// The long time as the programs write it ("9:05:07 PM", any case), read without the general parser,
// as the short date is. Invalid for any other text, which the general parser then reads.
QTime longTimeAsWritten(QStringView text) {
    const auto digit = [&text](qsizetype at) { return text[at].unicode() - u'0'; };
    const auto isDigit = [&text](qsizetype at) { return text[at] >= u'0' && text[at] <= u'9'; };
    const qsizetype hourDigits = text.size() == 11 ? 2 : text.size() == 10 ? 1 : 0;
    if (hourDigits == 0)
        return {};
    const qsizetype at = hourDigits;
    if (!isDigit(0) || (hourDigits == 2 && !isDigit(1)) || text[at] != u':' || !isDigit(at + 1) ||
        !isDigit(at + 2) || text[at + 3] != u':' || !isDigit(at + 4) || !isDigit(at + 5) ||
        text[at + 6] != u' ' || text[at + 8].toUpper() != u'M')
        return {};
    const QChar half = text[at + 7].toUpper();
    const int hour = hourDigits == 2 ? digit(0) * 10 + digit(1) : digit(0);
    if ((half != u'A' && half != u'P') || hour < 1 || hour > 12 || (hourDigits == 2 && digit(0) == 0))
        return {};
    return QTime(hour % 12 + (half == u'P' ? 12 : 0), digit(at + 1) * 10 + digit(at + 2),
                 digit(at + 4) * 10 + digit(at + 5));
}

} // namespace

// The short date and the long time are written for every call and journal line: put together here,
// they take a fraction of the locale's formatter's time, and read the same.
QString shortDate(QDate date) {
    if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
        return english().toString(date, QStringLiteral("M/d/yyyy"));
    return QString::number(date.month()) + u'/' + QString::number(date.day()) + u'/' +
           QString::number(date.year());
}
QString longTime(QTime time) {
    if (!time.isValid())
        return english().toString(time, QStringLiteral("h:mm:ss AP"));
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    QString text = QString::number(hour);
    for (const int n : {time.minute(), time.second()}) {
        text += u':';
        text += QChar(u'0' + n / 10);
        text += QChar(u'0' + n % 10);
    }
    return text + (time.hour() < 12 ? u" AM" : u" PM");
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
    if (const QDate date = shortDateAsWritten(t); date.isValid())
        return date;
    for (const auto* format : {"M/d/yyyy", "M-d-yyyy", "yyyy-MM-dd"}) {
        const QDate d = english().toDate(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime parseTime(QStringView text) {
    if (const QTime time = longTimeAsWritten(text.trimmed()); time.isValid())
        return time;
    const QString t = text.trimmed().toString().toUpper();
    for (const auto* format : {"h:mm:ss AP", "h:mm AP", "h:mm:ssAP", "h:mmAP", "H:mm:ss", "H:mm"}) {
        const QTime time = english().toTime(t, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace common
