/*
 * Lays calls, wave files and the recent-calls index into the program folder for the web tests, and
 * takes the served pages apart again. Records and the index go through the program's own path and
 * record functions, so a test meets the same files as the server. The page helpers work on the
 * HTML text with regular expressions: two blank out what differs between equal pages, the others
 * pull out links and tokens to send back.
 */
#include "CallFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "AppPaths.h"
#include "Calls.h"
#include "FolderKey.h"
#include "LanguageFile.h"
#include "LastEntry.h"
#include "WaveFileName.h"

namespace webtest {

// Only name, number, type and time vary. The date is fixed to the day that DayKey names,
// 12/16/2026 for 2026\12\16, so a record and its folder agree.
common::CallRecord call(const QString& name, const QString& number, const QString& type,
                        const QString& time) {
    common::CallRecord record;
    record.EmergencyMark = QStringLiteral("0");
    record.CallType = type;
    record.CallerName = name;
    record.CallerNumber = number;
    record.CallDate = QStringLiteral("12/16/2026");
    record.CallTime = time;
    record.Length = QStringLiteral("0:00:12");
    record.LineNumber = QStringLiteral("0");
    record.ReadMark = QStringLiteral("0");
    record.Response = QStringLiteral("Call");
    return record;
}

int addRecord(const QString& folderKey, const common::CallRecord& record) {
    QDir().mkpath(common::folderPath(folderKey));
    return svc::mdlCalls::AddCallRecord(record, folderKey, true, 0);
}

// Does not make the folder, so addRecord() for the same folder comes first. Gives an empty string
// when the file cannot be opened or takes fewer bytes than given.
QString writeWave(const QString& folderKey, const common::CallRecord& record, const QByteArray& bytes) {
    QFile file(common::folderPath(folderKey) + common::WaveFileName(record));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

// Rewrites the index in place instead of replacing the file, and truncates it so that a shorter
// list leaves no old lines behind.
void writeIndex(const QStringList& lines) {
    QFile file(common::programPath(common::LastIndexFile.toString()));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(common::joinIndexLines(lines));
}

QStringList readIndex() {
    return svc::mdlCalls::ReadLastLines();
}

// The bar is part of the pattern: "12/16/2026 9:05:07 PM |" becomes "(time) |", while a time
// without " |" after it stays and is still compared.
QString withoutTime(QString page) {
    static const QRegularExpression time(QStringLiteral("\\d+/\\d+/\\d{4} \\d+:\\d\\d:\\d\\d [AP]M \\|"));
    return page.replace(time, QStringLiteral("(time) |"));
}

QString withoutTokens(QString page) {
    static const QRegularExpression token(QStringLiteral("token=[0-9a-f]+"));
    return page.replace(token, QStringLiteral("token=(token)"));
}

// Undoes the HTML escaping of the ampersand, so "/del?a=1&amp;b=2" comes out as "/del?a=1&b=2",
// ready to be requested.
QList<QByteArray> deleteLinks(const QByteArray& page) {
    static const QRegularExpression link(QStringLiteral("<a href=\"(/del\\?[^\"]*)\">"));
    QList<QByteArray> targets;
    for (const QRegularExpressionMatch& match : link.globalMatch(QString::fromUtf8(page)))
        targets << match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")).toUtf8();
    return targets;
}

// Attributes must stand in exactly this order; without a match, captured(1) is empty and so is the
// token.
QByteArray formToken(const QByteArray& page) {
    static const QRegularExpression token(
        QStringLiteral("<input type=\"hidden\" name=\"token\" value=\"([^\"]*)\">"));
    return token.match(QString::fromUtf8(page)).captured(1).toUtf8();
}

// Lines count from 1, so n = 1 reads list index 0.
QString englishText(int n) {
    return common::readLanguageFile(common::programPath(QStringLiteral("\\Trans\\English.txt")), n)
        .lines.value(n - 1);
}

} // namespace webtest
