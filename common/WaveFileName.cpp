#include "WaveFileName.h"

#include "CodePage.h"

namespace common {
namespace {

// The value as a record stores and a reader gets it back.
QString asStored(QStringView value, CallRecord::Field field) {
    QString text = fromAnsi(fitField(value, CallRecord::fieldWidth(field)));
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

} // namespace

QString fileSafeName(QStringView text) {
    QString name = text.toString();
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
            c == u'"' || c == u'<' || c == u'>' || c == u'|')
            c = u'-';
    }
    return name;
}

QString WaveFileName(QStringView callerName, QStringView callerNumber, QStringView callDate,
                     QStringView callTime) {
    QString date = asStored(callDate, CallRecord::CallDateField);
    date.replace(u'/', u'-');
    QString time = asStored(callTime, CallRecord::CallTimeField);
    time.replace(u':', u'-');
    QString name = asStored(callerName, CallRecord::CallerNameField) + u'_' +
                   asStored(callerNumber, CallRecord::CallerNumberField) + u'_' + date;
    if (!time.isEmpty())
        name += u'_' + time;
    // Records from elsewhere may hold what the line service would have replaced; never leave the folder.
    return fileSafeName(name) + u".wav";
}

QString WaveFileName(const CallRecord& record) {
    return WaveFileName(record.CallerName, record.CallerNumber, record.CallDate, record.CallTime);
}

} // namespace common
