// Forwarding a finished call: by mail (a request to the desktop program, or SMTP) and to a program.
#include "frmLine.h"

#include <cmath>

#include "AppPaths.h"
#include "CallTemplates.h"
#include "ChannelProtocol.h"
#include "LanguageFile.h"
#include "mdlGlobal.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

const QString NoFile = u"NOFILE"_s;
// The call text that leads the mail progress report.
constexpr int MailProgressText = 7;

} // namespace

QString frmLine::MailRequestText(const QString& to, const QString& subject, const QString& body,
                                 const QString& attachment) {
    // 0x14 separates the fields: one inside a value would shift every field after it.
    QStringList fields{to, subject, body, attachment};
    for (QString& field : fields)
        field.replace(ChannelProtocol::MailSeparator, u' ');
    return ChannelProtocol::mailText(ChannelProtocol::SendMail, fields);
}

void frmLine::SendMail() {
    // The real path, as the desktop program and the mail control open it.
    const QString type = CurCall.CallType;
    const QString attachment =
        (type == u"2" || type == u"3") ? common::mapPath(sDayFolderPath + sCallWaveFile) : NoFile;
    const QString subject = mdlGlobal::FillMailTemplate(CallOptions.txtSubject, CurCall, RemoteAccess);
    const QString body = mdlGlobal::FillMailTemplate(CallOptions.txtMessage, CurCall, RemoteAccess);

    if (CallOptions.MAPI) {
        // Joined once when the form loaded.
        if (!udiMail.Send(MailRequestText(CallOptions.txtMailTo, subject, body, attachment)))
            journal(u"No mail program took the mail request"_s, 0, u"ErrTapi1_Idle"_s);
        return;
    }
    if (!Mail1)
        return;
    // The recording may be deleted while the mail waits for its turn: the notice then goes without it.
    Mail1->setMissingAttachmentNote(common::chosenLanguageLine(common::NoRecordingAttachedLine));
    Mail1->Send(CallOptions.txtSMTP,
                EzMailSender::senderAddress(CallOptions.txtFromMail, CallOptions.txtMailTo),
                mdlGlobal::sAppName, CallOptions.txtMailTo, subject, body,
                attachment == NoFile ? QString() : attachment, CallOptions.txtSMTPUserName,
                CallOptions.txtSMTPPass, mdlGlobal::sAppName, mdlGlobal::sAppName);
}

void frmLine::SendToApp() {
    // The program is taken as typed; only its arguments are filled, one value per argument, so a
    // caller's name or number can neither end an argument nor add one. No shell is involved.
    const QStringList words = process::splitCommandLine(CallOptions.txtAppTo);
    if (words.isEmpty() || words.first().isEmpty()) {
        journal(u"Error Send To APP ->0 The forwarding program's command line is empty"_s, 0, QString());
        return;
    }
    QStringList arguments;
    for (qsizetype i = 1; i < words.size(); ++i)
        arguments << mdlGlobal::FillCallTemplate(words.at(i), CurCall, RemoteAccess);

    // chkBGAPP chose a shown or a hidden window; a program started here has no window of ours to choose.
    const process::StartResult result = AppLauncher->start(words.first(), arguments);
    if (!result.ok)
        journal(u"Error Send To APP ->"_s + QString::number(result.error) + u' ' + result.errorText, 0,
                QString());
}

void frmLine::Mail1_Progress(qint32 total, qint32 sent) {
    if (total == 0)
        return;
    if (!joined(udiOut, ChannelProtocol::ReportChannel))
        return;
    // A half goes to the even neighbour.
    const auto percent = static_cast<qint64>(std::nearbyint(double(sent) * 100.0 / double(total)));
    udiOut.Send(ChannelProtocol::message(
        ChannelProtocol::MAIL, {QString::number(Tapi1.LineIndex()), mdlTrans::sCallTexts[MailProgressText] +
                                                                        QString::number(percent) + u" %"_s}));
}

void frmLine::Mail1_Sent() {
    SendLineStatus();
    journal(u"Sent the call details to "_s + CallOptions.txtMailTo + u" complete"_s, 0, QString());
}

void frmLine::Mail1_AttachmentLeftOut(const QString& path) {
    journal(u"The recording "_s + path + u" is gone: the call details go to "_s + CallOptions.txtMailTo +
                u" without it"_s,
            0, u"Mail1"_s);
}

void frmLine::Mail1_Error(const QString& text) {
    // The control's texts never hold the password.
    journal(u"Can't send the call details to "_s + CallOptions.txtMailTo + u": "_s + text, 0,
            u"Mail1_Error"_s);
}

} // namespace svc
