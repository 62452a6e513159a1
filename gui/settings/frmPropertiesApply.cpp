// The Properties window's OK, which stores every page and tells the line service what changed, and the
// controls that act at once: the device list filter, the device report, the caller-ID probe, the speech
// test, the journal viewer.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "Autostart.h"
#include "ChannelProtocol.h"
#include "MainWindowLink.h"
#include "NTServiceControl.h"
#include "NumberBox.h"
#include "SpeechSender.h"
#include "StoredControls.h"
#include "Tapi.h"
#include "Wave.h"
#include "frmInfo.h"
#include "frmLog.h"
#include "frmProc.h"
#include "frmProperties.h"
#include "mdlFunctions.h"
#include "mdlModemState.h"
#include "mdlTrans.h"
#include "ui_frmProperties.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// What OK stores for an empty count of recent calls.
constexpr auto DefaultItemsInLast = u"30";
// The probe opens the line to monitor it as a data modem.
constexpr int ProbePrivileges = 2;
constexpr int ProbeMediaModes = 16;

} // namespace

bool frmProperties::Store(const QString& sName, const QString& sValue) {
    return m_settings.SetRegistryValue(sName, sValue);
}

bool frmProperties::StoreCheck(const QString& sName, const QAbstractButton* box) {
    return Store(sName, checkText(box));
}

bool frmProperties::ApplyAutostart() {
    // Tried before anything is stored: when it fails, the owner is told and the window stays open.
    const bool wanted = m_ui->chkRunOnStart->isChecked();
    const QString failure = wanted ? Autostart::Write() : Autostart::Remove();
    if (failure.isEmpty())
        return true;
    const QString entry = Autostart::EntryPath();
    const QString what = wanted ? mdlFunctions::FillPlaceholder(mdlTrans::sTrans(886), entry)
                                : mdlFunctions::FillPlaceholder(mdlTrans::sTrans(888), entry);
    mdlFunctions::ShowMessage(what + u"\n\n"_s + failure, false);
    // The box on its page (the advanced one), for the owner to change the choice or try again.
    vbalTreeView1_NodeClick(u"6"_s);
    m_ui->chkRunOnStart->setFocus();
    return false;
}

void frmProperties::cmdOK_Click() {
    if (QLineEdit* box = NumberPastLimit({m_ui->txtlNumOfItemsInLast})) {
        vbalTreeView1_NodeClick(u"1"_s);
        RefuseNumber(box);
        return;
    }
    if (!ApplyAutostart())
        return;
    if (m_ui->txtlNumOfItemsInLast->text().isEmpty())
        m_ui->txtlNumOfItemsInLast->setText(QString::fromUtf16(DefaultItemsInLast));
    m_ui->lblPleaseWait->show();
    m_ui->cmdOK->setEnabled(false);
    m_ui->cmdCancel->setEnabled(false);
    // The line service's reports choose the options while the waits below run: what the owner chose is
    // taken now.
    const int chosenState = bModemStateClicked ? ChosenLineState() : -1;

    StoreDevices();
    StoreGeneral();
    mdlFunctions::ReadCachedSettings();
    StoreLog();
    StoreSpeechAndTimes();

    frmProc* proc = Proc();
    if (proc && ModemDeviceChosen())
        ApplyModemDevice(*proc);
    if (m_ui->cmbSoundDev->currentText() != sOriginalSoundDeviceName) {
        mdlFunctions::lSoundDev =
            mdlFunctions::FindSoundDevice(EzWave::Wave(), m_ui->cmbSoundDev->currentText());
        if (proc && proc->udiProc.Connect(ChannelProtocol::ProcessChannel))
            proc->udiProc.Send(ChannelProtocol::GETSOUNDINDEX.toString());
    }
    if (chosenState >= 0)
        ApplyLineState(proc, chosenState);
    bModemStateClicked = false;
    ApplyServiceMode(proc);
    if (proc && proc->udiOut.Connect(ChannelProtocol::CommandChannel))
        proc->udiOut.Send(ChannelProtocol::GetTTSProp.toString());

    m_ui->lblPleaseWait->hide();
    m_ui->cmdOK->setEnabled(true);
    m_ui->cmdCancel->setEnabled(true);
    accept();
}

bool frmProperties::ModemDeviceChosen() const {
    const QString chosen = m_ui->cmbModemDev->currentText();
    return !chosen.isEmpty() && chosen != sOriginalModemDeviceName;
}

void frmProperties::StoreDevices() {
    m_settings.Subkey = u"Properties\\TabDevices"_s;
    // The line service answers on the stored device: only the owner's choice of another one changes it,
    // never a list that lacks it (a modem not found yet, or unplugged).
    if (ModemDeviceChosen())
        Store(u"cmbModemDev"_s, m_ui->cmbModemDev->currentText());
    Store(u"cmbSoundDev"_s, m_ui->cmbSoundDev->currentText());
    StoreCheck(u"chkDisplayRecomendedDevices"_s, m_ui->chkDisplayRecomendedDevices);
}

void frmProperties::StoreGeneral() {
    m_settings.Subkey = u"Properties\\TabGeneral"_s;
    for (const QCheckBox* box :
         {m_ui->chkQuickToolBar, m_ui->chkListMessagesOnly, m_ui->chkDelFromDiaryWhenDelLast})
        StoreCheck(box->objectName(), box);
    // The diary's folders change in the tree only when the option does.
    const bool diaryShown = m_settings.GetRegistryValue(u"chkViewDiaryDir"_s).toString().toInt() != 0;
    if (m_ui->chkViewDiaryDir->isChecked() != diaryShown) {
        StoreCheck(u"chkViewDiaryDir"_s, m_ui->chkViewDiaryDir);
        if (m_links.main)
            m_links.main->ShowDiaryFolders(m_ui->chkViewDiaryDir->isChecked());
    }
    for (const QCheckBox* box : {m_ui->chkModemSoundControl, m_ui->chkReloadDev, m_ui->chkRunOnStart,
                                 m_ui->chkMarkAsReadInPlay, m_ui->chkMoveNextMessageInPlay})
        StoreCheck(box->objectName(), box);
    Store(u"txtlNumOfItemsInLast"_s, m_ui->txtlNumOfItemsInLast->text());
    for (const QCheckBox* box : {m_ui->ChkRunAsProc, m_ui->chkDoEventsWhenGUI, m_ui->ClearRecycleOnExit})
        StoreCheck(box->objectName(), box);
    StoreCheck(u"bDblClickOnCallOpenCallDetails"_s, m_ui->Check1);
}

void frmProperties::StoreLog() {
    m_settings.Subkey = u"Properties\\TabLog"_s;
    for (const QCheckBox* box :
         {m_ui->chkLogSys, m_ui->chkLogCalls, m_ui->chkLogWWW, m_ui->chkWornBeforeDelete})
        StoreCheck(box->objectName(), box);
    Store(u"cmbLogFor"_s, QString::number(m_ui->cmbLogFor->currentIndex()));
}

void frmProperties::StoreSpeechAndTimes() {
    m_settings.Subkey = u"Properties\\TabTTS"_s;
    Store(u"TTSVoices"_s, QString::number(m_ui->TTSVoices->currentIndex()));
    Store(u"sldrTTS"_s, QString::number(m_ui->sldrTTS->Value()));
    m_settings.Subkey = u"Properties\\TabLineStat"_s;
    const QString timeOn = m_ui->txtTimeOn->currentData().toString();
    const QString timeOff = m_ui->txtTimeOff->currentData().toString();
    Store(u"txtTimeOn"_s, timeOn);
    Store(u"txtTimeOff"_s, timeOff);
    mdlModemState::sTimeOn = timeOn;
    mdlModemState::sTimeOff = timeOff;
}

void frmProperties::ApplyModemDevice(frmProc& proc) {
    // The line service reads the device when it opens the line: it closes it, then opens it again
    // only when the state in force has it open.
    m_settings.Subkey = u"Properties\\TabLineStat"_s;
    const QString inForce = m_settings.GetRegistryValue(u"cmbLineStat"_s).toString();
    mdlModemState::SetLineState(proc, 1, QString(), QString());
    mdlFunctions::Pause(10);
    if (inForce == u"2") {
        mdlModemState::SetLineState(proc, 2, mdlModemState::sTimeOn, mdlModemState::sTimeOff);
        mdlFunctions::Pause(10);
    } else if (inForce != u"1") {
        mdlModemState::SetLineState(proc, 0, QString(), QString());
        mdlFunctions::Pause(10);
    }
}

void frmProperties::ApplyLineState(frmProc* proc, int nChosen) {
    m_settings.Subkey = u"Properties\\TabLineStat"_s;
    if (nChosen != 2)
        mdlFunctions::Pause(5);
    Store(u"cmbLineStat"_s, QString::number(nChosen));
    if (nChosen == 2)
        mdlFunctions::Pause(5);
    if (proc) {
        if (nChosen == 2)
            mdlModemState::SetLineState(*proc, 2, mdlModemState::sTimeOn, mdlModemState::sTimeOff);
        else
            mdlModemState::SetLineState(*proc, nChosen, QString(), QString());
    }
    mdlFunctions::Pause(5);
}

void frmProperties::ApplyServiceMode(frmProc* proc) {
    const bool asService = m_ui->ChkRunAsProc->isChecked();
    m_settings.Subkey = u"Properties\\TabGeneral"_s;
    if (asService && !NTServiceControl::bRunAsProc) {
        // A line service that is not there to be asked to end stays as it is until the next OK.
        if (!proc || !proc->udiProc.Connect(ChannelProtocol::ProcessChannel))
            return;
        proc->udiProc.Send(ChannelProtocol::UNLOAD.toString());
        Store(u"ChkRunAsProc"_s, u"1"_s);
        proc->InstallRunServ();
        mdlFunctions::Pause(10);
    } else if (!asService && NTServiceControl::bRunAsProc && proc) {
        Store(u"ChkRunAsProc"_s, u"0"_s);
        proc->UnInstallRunServ();
        mdlFunctions::Pause(30);
        proc->StartLineServiceProcess();
        mdlFunctions::Pause(10);
    }
}

void frmProperties::chkDisplayRecomendedDevices_Click() {
    FillLineDevices();
}

QString frmProperties::ModemDeviceReport() {
    EzTapi::DeviceCaps caps;
    qint32 index = -1;
    if (m_links.tapi)
        index = mdlFunctions::FindModemDevice(*m_links.tapi, m_ui->cmbModemDev->currentText());
    // A device listed under its stored name only (not found yet) has no capabilities to tell.
    if (index >= 0)
        m_links.tapi->GetDeviceCaps(caps);
    else
        caps.deviceName = m_ui->cmbModemDev->currentText();
    using mdlFunctions::YesNoText;
    return u"Line Index:"_s + QString::number(index) + u"\r\nDevice Name:"_s + caps.deviceName +
           u"\r\nTapi Capability:"_s + YesNoText(caps.tapiCapability) + u"\r\nVoice Modem:"_s +
           YesNoText(caps.voiceCapability) + u"\r\nMonitor Digits:"_s + YesNoText(caps.monitorDigits) +
           u"\r\nGenerate Digits:"_s + YesNoText(caps.generateDigits) + u"\r\n"_s;
}

void frmProperties::lblModemDeviceDetails_Click() {
    const QString report = ModemDeviceReport();
    frmInfo info(this);
    info.setObjectName(u"frmInfo"_s);
    info.lblTitle->setText(m_ui->cmbModemDev->currentText());
    info.txtDetails->setPlainText(mdlFunctions::ShownLines(report));
    info.exec();
}

void frmProperties::cmdCallerIDfeature_Click() {
    if (!m_links.callerId || !m_links.tapi)
        return;
    CallerIdProbe probe;
    probe.nLineState = mdlModemState::bAutoMode ? 2 : mdlModemState::nLineMode;
    // The line service lets the line go, so that the modem's serial port is free.
    if (frmProc* proc = Proc())
        mdlModemState::SetLineState(*proc, 1, QString(), QString());
    EzTapi::Tapi& tapi = *m_links.tapi;
    const QString chosen = m_ui->cmbModemDev->currentText();
    for (int index = 0; index < tapi.NumDevices(); ++index) {
        tapi.setDeviceIndex(index);
        EzTapi::DeviceCaps caps;
        tapi.GetDeviceCaps(caps);
        if (caps.deviceName != chosen)
            continue;
        tapi.LineOpen(ProbePrivileges, ProbeMediaModes);
        probe.sDeviceName = caps.deviceName;
        probe.lPortNum = tapi.GetDeviceID(EzTapi::Tapi::CommPortClass);
        probe.txtReport = u"Results for - Device Name: "_s + caps.deviceName;
        if (probe.lPortNum >= 0)
            probe.txtReport += u"\r\nPort: "_s + QString::number(probe.lPortNum) + u"\r\n"_s;
        else
            probe.txtReport += u"\r\nThis device may not support AT-Commands\r\n"_s;
        tapi.LineDrop();
        tapi.LineShutdown();
    }
    m_links.callerId(probe);
    // The probe and the caller-ID window shut the line control down; the device lists need it ready.
    tapi.LineInitialize();
}

void frmProperties::cmdSay_DC_Click() {
    if (m_links.speech)
        m_links.speech->TestSay(m_ui->txtTTS->toPlainText(), m_ui->TTSVoices->currentIndex(),
                                m_ui->sldrTTS->Value());
}

void frmProperties::cmdStopSay_DC_Click() {
    if (m_links.speech)
        m_links.speech->StopSay();
}

void frmProperties::cmdDisplayLog_Click() {
    frmLog viewer(this);
    viewer.exec();
}

} // namespace gui
