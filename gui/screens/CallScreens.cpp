/*
 * Draws the call controller in a given call state and the dialer over a short list of numbers.
 * Both functions make their own frmProc, prepare its state or the numbers file, and only then
 * build the window, let it paint and save its picture.
 */
#include "CallScreens.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "frmDialer.h"
#include "frmLineDisplay.h"
#include "frmProc.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

bool saveLineDisplay(const QString& file, const QString& callStatus, const QPixmap& picture) {
    using gui::mdlTrans::sTrans;
    gui::frmProc proc;
    proc.sCallStatus = callStatus;
    proc.bRecCall = callStatus == u"ANSWERED";
    gui::frmLineDisplay window(proc);
    window.SetCaller(u"Ann"_s, u"5551234"_s, u"Ann Example"_s);
    // SetContactPicture takes a file name, so the picture goes through a temporary PNG file,
    // removed once it has been loaded.
    const QString pictureFile = QDir::temp().filePath(u"vellumor-screens-contact.png"_s);
    if (!picture.save(pictureFile) || !window.SetContactPicture(pictureFile))
        return false;
    QFile::remove(pictureFile);
    const QString status = callStatus == u"INCOME"     ? sTrans(803) + u" 2"_s
                           : callStatus == u"ANSWERED" ? sTrans(804) + u" - "_s + sTrans(809)
                                                       : sTrans(801);
    window.SetStatusText(status);
    window.RangButtons();
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(file);
    window.Form_Unload();
    return saved;
}

bool saveDialer(const QString& file) {
    // Opening creates the file but not its folder, so Data must already exist under VELLUMOR_HOME,
    // which the Fixture constructor sets.
    QFile numbers(qEnvironmentVariable("VELLUMOR_HOME") + u"/Data/DialCalls"_s);
    if (!numbers.open(QIODevice::WriteOnly) || numbers.write("5551234\r\n5559876\r\n5550000\r\n") < 0)
        return false;
    // Closing writes out the buffered numbers before the dialer is built.
    numbers.close();
    gui::frmProc proc;
    gui::frmDialer window(proc, nullptr);
    window.show();
    QApplication::processEvents();
    return window.grab().save(file);
}
