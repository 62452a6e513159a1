#include "frmMAPI.h"

#include <utility>

#include <poll.h>
#include <unistd.h>

#include <QPointer>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "mdlFunctions.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// The mail program is given this long, in tenths of a second, to come up and join before a hand-over.
constexpr qint32 StartWaitTenths = 10;

// A field as it travels: a 0x14 inside it would start another field, as the line service knows too.
QString field(QString text) {
    text.replace(ChannelProtocol::MailSeparator, u' ');
    return text;
}

// A mail's value as one journal line holds it.
QString journalValue(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text;
}

QString recipientAndSubject(const frmMAPI::QueuedMail& mail) {
    return journalValue(mail.sToAddress) + u" (\""_s + journalValue(mail.sSubject) + u"\""_s;
}

} // namespace

frmMAPI::frmMAPI(std::shared_ptr<process::Launcher> launcher, MailPatience patience, QObject* parent)
    : QObject(parent),
      udiOrrindel(channels::ChannelControl::Role::Both, ChannelProtocol::ProgramVellumor.toString()),
      m_launcher(launcher ? std::move(launcher) : std::make_shared<process::Launcher>()),
      m_patience(patience) {
    setObjectName(u"frmMAPI"_s);
    tmrConfirm.setSingleShot(true);
    tmrRetry.setSingleShot(true);
    connect(&udiOrrindel, &channels::ChannelControl::Received, this, &frmMAPI::udiOrrindel_Received);
    connect(&tmrConfirm, &QTimer::timeout, this, &frmMAPI::HandOverFailed);
    connect(&tmrRetry, &QTimer::timeout, this, &frmMAPI::SendNextMail);
}

frmMAPI::~frmMAPI() {
    Unload();
}

void frmMAPI::Load() {
    StartMailProgram();
    udiOrrindel.Connect(ChannelProtocol::MailHelperChannel);
}

void frmMAPI::Unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    tmrConfirm.stop();
    tmrRetry.stop();
    QList<qint64> heard;
    if (udiOrrindel.Connect(ChannelProtocol::MailHelperChannel) &&
        udiOrrindel.Send(ChannelProtocol::UNLOAD.toString()))
        heard = udiOrrindel.receiverProcesses();
    // The one that heard UNLOAD ends by itself, once done with a mail it may be sending.
    for (const Started& started : std::as_const(m_mailPrograms)) {
        if (!heard.contains(started.pid))
            process::stopWatched(started.end);
        ::close(started.end);
    }
    m_mailPrograms.clear();
    // The owner can see which notices did not go, the head too: its confirmation never came.
    for (const QueuedMail& mail : std::as_const(m_mailsQueue))
        mdlLog::WriteSysJournal(u"frmMAPI->Not confirmed sent before the exit: the mail to "_s +
                                recipientAndSubject(mail) + u", message file "_s +
                                journalValue(mail.sFilePath) + u')');
    m_mailsQueue.clear();
    udiOrrindel.Disconnect();
}

void frmMAPI::SendByQ(const QString& sTo, const QString& Subject, const QString& Content,
                      const QString& FilePath) {
    if (m_unloaded)
        return;
    const QString attachment = FilePath.isEmpty() || FilePath == ChannelProtocol::NOFILE
                                   ? ChannelProtocol::NOFILE.toString()
                                   : FilePath;
    m_mailsQueue.append({field(sTo), field(Subject), field(Content), field(attachment)});
    if (m_mailsQueue.size() == 1)
        SendNextMail();
}

void frmMAPI::udiOrrindel_Received(const QString& text) {
    if (ChannelProtocol::split(text).first() == ChannelProtocol::DONE_SEND_MAIL)
        MailDone();
}

void frmMAPI::SendNextMail() {
    if (m_handingOver || m_unloaded || m_mailsQueue.isEmpty())
        return;
    tmrConfirm.stop();
    tmrRetry.stop();
    m_handingOver = true;
    StartMailProgram();
    const QPointer<frmMAPI> alive(this);
    // Other mails, confirmations and even the exit may come during the wait.
    mdlFunctions::Pause(StartWaitTenths);
    if (!alive)
        return;
    m_handingOver = false;
    if (m_unloaded || m_mailsQueue.isEmpty())
        return;

    ++m_tries;
    const QueuedMail& head = m_mailsQueue.first();
    const QString text = ChannelProtocol::mailText(
        ChannelProtocol::SENDMAIL, {head.sToAddress, head.sSubject, head.sContent, head.sFilePath});
    if (!udiOrrindel.Connect(ChannelProtocol::MailHelperChannel) || !udiOrrindel.Send(text)) {
        HandOverFailed();
        return;
    }
    m_headHandedOver = true;
    tmrConfirm.start(m_patience.confirm);
}

void frmMAPI::MailDone() {
    // A late confirmation of a mail given up must not take away one the mail program never saw.
    if (m_mailsQueue.isEmpty() || !m_headHandedOver)
        return;
    tmrConfirm.stop();
    tmrRetry.stop();
    m_mailsQueue.removeFirst();
    m_tries = 0;
    m_headHandedOver = false;
    if (!m_mailsQueue.isEmpty())
        SendNextMail();
}

void frmMAPI::HandOverFailed() {
    if (m_mailsQueue.isEmpty())
        return;
    if (m_tries < m_patience.tries) {
        tmrRetry.start(m_patience.retry);
        return;
    }
    // One mail the mail program never takes must not hold back every later one.
    const QueuedMail mail = m_mailsQueue.takeFirst();
    m_tries = 0;
    m_headHandedOver = false;
    mdlLog::WriteSysJournal(u"frmMAPI->Gave up the mail to "_s + recipientAndSubject(mail) +
                            u"): the mail program did not take or confirm it in "_s +
                            QString::number(m_patience.tries) + u" tries"_s);
    if (!m_mailsQueue.isEmpty())
        tmrRetry.start(0);
}

bool frmMAPI::mailProgramRuns() {
    m_mailPrograms.removeIf([](const Started& started) {
        pollfd ended{started.end, POLLIN, 0};
        if (::poll(&ended, 1, 0) == 0)
            return false;
        ::close(started.end);
        return true;
    });
    return !m_mailPrograms.isEmpty();
}

void frmMAPI::StartMailProgram() {
    // The one this program started still runs, or is still coming up: that one takes the mail. One
    // that runs already without this program keeps the channel, and the new one ends at once.
    if (mailProgramRuns())
        return;
    const process::StartResult started = m_launcher->start(common::appPath() + u"/Orrindel"_s, {u"-gc"_s});
    if (!started.ok)
        return;
    if (const int end = process::openEndWatch(started.pid); end >= 0)
        m_mailPrograms.append({started.pid, end});
}

} // namespace gui
