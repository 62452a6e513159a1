#include "frmProc.h"

#include <QDeadlineTimer>
#include <QThread>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "NTServiceControl.h"
#include "ServiceFiles.h"
#include "mdlFunctions.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// A service reports its new state within a few seconds; the bound only keeps a stuck one from
// holding the program.
constexpr int ServiceStateBoundMs = 20000;
constexpr int ServiceStatePollMs = 100;

} // namespace

frmProc::frmProc(QObject* parent)
    : QObject(parent),
      udiOut(channels::ChannelControl::Role::Sending, ChannelProtocol::ProgramVellumor.toString()),
      udiProc(channels::ChannelControl::Role::Sending, ChannelProtocol::ProgramVellumor.toString()) {
    setObjectName(u"frmProc"_s);
}

frmProc::~frmProc() = default;

void frmProc::Load() {
    NTServiceControl::sAppPath = common::appPath() + u'/';
    // The System Account box is checked when the window is made.
    m_account = QString::fromUtf16(NTServiceControl::LocalSystem);
    sCallStatus = u"NOTHING"_s;
}

int frmProc::InstallRunServ() {
    const int created = NTServiceControl::InstallNTService(m_account, m_password);
    if (created != 0) {
        m_password.clear();
        // Only a service that exists can stop; one that could not be made is never waited for.
        if (NTServiceControl::QueryServiceInstalled() == 0)
            WaitForServiceState(platform::service::SERVICE_STOPPED);
    }
    mdlFunctions::Pause(30);
    const int started = NTServiceControl::StartNTService();
    NTServiceControl::bRunAsProc = true;

    const int installed = NTServiceControl::QueryServiceInstalled();
    if (installed != 0) {
        const int error = created != 0 ? created : installed;
        mdlLog::WriteSysJournal(
            u"InstallRunServ->The line service could not be installed as a system service - "_s +
            QString::number(error));
        return error;
    }
    if (started != 0 && started != platform::service::ErrorServiceAlreadyRunning) {
        mdlLog::WriteSysJournal(
            u"InstallRunServ->The line service's system service could not be started - "_s +
            QString::number(started));
        return started;
    }
    return 0;
}

void frmProc::UnInstallRunServ() {
    if (NTServiceControl::StopNTService() == 0)
        WaitForServiceState(platform::service::SERVICE_STOPPED);
    if (NTServiceControl::RemoveNTService() == 0)
        WaitForServiceState(0);
    NTServiceControl::bRunAsProc = false;
}

void frmProc::UnLoadApp() {
    if (udiOut.Connect(ChannelProtocol::ReportChannel))
        udiOut.Send(ChannelProtocol::UnLoad_Me.toString());
}

void frmProc::WaitForServiceState(int state) {
    const QDeadlineTimer bound(ServiceStateBoundMs);
    while (NTServiceControl::GetNTServiceState() != state && !bound.hasExpired())
        QThread::msleep(ServiceStatePollMs);
}

} // namespace gui
