/*
 * Keeps the state the windows share as plain globals, and small routines for waits, messages,
 * names and dates that hold no state of their own. The text routines work on their arguments
 * alone. Pause and ShowMessage let other handlers run before they return, so a caller must read
 * shared values again after them.
 */
#include "mdlFunctions.h"

#include <algorithm>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "Dialogs.h"
#include "OutsideText.h"
#include "mdlTrans.h"

namespace gui::mdlFunctions {

QString sAppName = QStringLiteral("Vellumor 1.1");

bool bAppExiting = false;
bool bLoading = false;
bool bMarkAsReadInPlay = false;
bool bMoveNextMessageInPlay = false;
bool bPlayStopped = false;
bool bDblClickOnCallOpenCallDetails = false;
bool bDelFromDiaryWhenDelLast = false;
bool bICViewCD = false;
qint32 lCallDisplayStyleIncomming = 0;
bool bViewLineControl_IC = false;
bool bWhenCallerID = false;
bool bDCViewCD = false;
qint32 lCallDisplayStyleDiconnect = 0;
bool bOpenApplication_DC = false;
bool bOnlyIfGotMessage = false;
bool bAnimate = false;
qint32 lAnimateVal = 0;
bool bClosePersonalAfter = false;
qint32 lClosePersonalAfter = 0;
qint32 lNewCallsCount = 0;
bool bInCallActionsDone = false;
bool bEndActionsDone = false;
bool bIdleHandled = false;
bool bCallOutStandard = false;
bool bCallOutRecord = false;
qint32 lCallOutSeconds = 0;
qint32 lCol = 0;
QString g_sColOrder;
qint32 lSoundDev = 0;
QString sLastDate;

void Pause(qint32 lTenths) {
    QCoreApplication::processEvents();
    if (lTenths <= 0)
        return;
    // Waits nest: a handler that pauses inside this loop runs its own loop, and this one ends once
    // its time is up and the inner one has returned.
    QEventLoop loop;
    // The product is taken in 64 bits, since a large count times 100 would overflow 32; 25 tenths
    // wait 2500 ms. With the loop as its context, the timer cannot fire into a loop that is gone.
    QTimer::singleShot(std::chrono::milliseconds(qint64(lTenths) * 100), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

QString FillPlaceholder(const QString& sText, const QString& sValue) {
    static constexpr QStringView Slot = u"<%S>";
    const qsizetype at = sText.indexOf(Slot);
    if (at < 0)
        return sText;
    // Joined by position, so a "<%S>" within the value is not filled in turn, and a second one in
    // the text stays for another call.
    return sText.left(at) + sValue + sText.mid(at + Slot.size());
}

qint16 ShowMessage(const QString& sPrompt, bool bYesNo) {
    // Without a QApplication no widget can be made, so there is nothing to show and no button to
    // report.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return AnswerFailed;
    const QString title = QString::fromUtf16(MessageTitle);
    return static_cast<qint16>(
        dialogs().message(QApplication::activeWindow(), title, sPrompt, bYesNo, mdlTrans::bRTL));
}

QString YesNoText(bool bFlag) {
    return bFlag ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString ShownLines(QString sStored) {
    return sStored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString StoredLines(QString sShown) {
    // Expects bare LF, as Qt's text boxes give it; text that already has CR LF would end up with
    // CR CR LF.
    return sShown.replace(u'\n', QStringLiteral("\r\n"));
}

bool IsFormLoaded(const QString& sName) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [&sName](const QWidget* window) { return window->objectName() == sName; });
}

// "5/7" and "9:30" give "5-7_9-30" with dashes and "57930" without.
QString MakeDateTimeStamp(const QString& sDate, const QString& sTime, bool bDashes) {
    const auto converted = [bDashes](const QString& text, QStringView separators) {
        QString result;
        for (const QChar c : text) {
            if (!separators.contains(c))
                result += c;
            else if (bDashes)
                result += u'-';
        }
        return result;
    };
    QString stamp = converted(sDate, u"/:");
    if (sTime.isEmpty())
        return stamp;
    if (bDashes)
        stamp += u'_';
    return stamp + converted(sTime, u":");
}

QString FileNameOfPath(const QString& sPath) {
    // A path without "\" comes back whole.
    return sPath.section(u'\\', -1);
}

QString FolderOfPath(const QString& sPath) {
    QString folder;
    QStringView previous;
    // The loop runs one part behind, adding the part before the current one, so the last is never
    // added. A\\B\f gives B\, because the empty part drops A\.
    for (const QStringView part : QStringView(sPath).split(u'\\')) {
        if (previous.isEmpty())
            folder.clear();
        else
            folder += previous + u'\\';
        previous = part;
    }
    return folder;
}

bool IsValidEmail(const QString& sAddress) {
    static constexpr QStringView Refused = u"!#$%^&*()=+{}[]|\\;:'/?>,< ";
    const qsizetype at = sAddress.indexOf(u'@');
    if (at < 0 || !sAddress.contains(u'.') || sAddress.size() < 6)
        return false;
    // The domain is all that follows the first "@", so a second "@" shows up in it. The dot must
    // be here too: one before the "@" passes the test above but not this one.
    const QStringView domain = QStringView(sAddress).mid(at + 1);
    if (domain.contains(u'@') || domain.contains(u' ') || !domain.contains(u'.'))
        return false;
    if (sAddress.contains(u'"'))
        return false;
    for (const QChar c : sAddress) {
        if (Refused.contains(c))
            return false;
    }
    return !sAddress.contains(u"..");
}

bool IsValidFileName(const QString& sName) {
    static constexpr QStringView Refused = u"?*:><|\\\"/";
    // "." and ".." stand for folders. With them and both slashes refused, a name added to a
    // folder's path means an entry directly in it.
    if (sName.isEmpty() || sName == u"." || sName == u"..")
        return false;
    // A name nobody can see could not be told from none, nor picked out among others.
    if (common::showsNothing(sName))
        return false;
    return std::none_of(sName.begin(), sName.end(), [](QChar c) { return Refused.contains(c); });
}

bool IsHiddenName(const QString& sName) {
    return sName.startsWith(u'.');
}

QString FormatDuration(qint32 lSeconds) {
    const qint32 hours = lSeconds / 3600;
    // All whole minutes less those already in the hours: 7384 seconds give 123 - 120 = 3, and so
    // "2:03:04".
    const qint32 minutes = lSeconds / 60 - hours * 60;
    return QString::number(hours) + u':' + QString::number(minutes).rightJustified(2, u'0') + u':' +
           QString::number(lSeconds % 60).rightJustified(2, u'0');
}

} // namespace gui::mdlFunctions
