#include "frmCallerID.h"

#include <utility>

#include <QFile>
#include <QSaveFile>
#include <QScrollBar>

#include "AppPaths.h"
#include "CodePage.h"
#include "Mnemonics.h"
#include "Tapi.h"
#include "frmProperties.h"
#include "mdlFunctions.h"
#include "mdlModemState.h"
#include "mdlTrans.h"
#include "ui_frmCallerID.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;
using MSCommLib::MSComm;

namespace {

const QString ScenarioFile = u"\\AT_Commands_Scenario.txt"_s;
constexpr char DLE = 0x10;
// The list's entries: caller ID from the telephony line, or from the modem's AT commands.
constexpr int TapiMode = 0;
constexpr int AtCommandsMode = 1;
// Tenths of a second given to the line control, then to the line service, as the line goes back.
constexpr qint32 LineBackPause = 10;

// A received byte as the results box shows it: every line end breaks the line once (the CR LF
// pair once), other control characters show as their pictures, so a DLE is seen.
QString shownReport(QStringView text, QChar before) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            // The LF of a CR LF pair: its line is broken already.
            if (c == u'\r' || before != u'\r')
                shown += u'\n';
        } else if (c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7f)) {
            shown += c;
        } else {
            shown += QChar(char16_t(c.unicode() == 0x7f ? 0x2421 : 0x2400 + c.unicode()));
        }
        before = c;
    }
    return shown;
}

} // namespace

frmCallerID::frmCallerID(Links links, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmCallerID>()), m_links(std::move(links)),
      m_settings(u"Properties\\TabDevices\\CallerID"_s) {
    setObjectName(u"frmCallerID"_s);
    m_ui->setupUi(this);
    // The tip's place stays when it hides, so the fixed window keeps its size in either mode.
    QSizePolicy tipPolicy = m_ui->Shape1->sizePolicy();
    tipPolicy.setRetainSizeWhenHidden(true);
    m_ui->Shape1->setSizePolicy(tipPolicy);
    connect(m_ui->cmbCallerIDMode, &QComboBox::currentIndexChanged, this, &frmCallerID::UpdateModeControls);
    connect(m_ui->cmdTestATCommand, &QPushButton::clicked, this, &frmCallerID::cmdTestATCommand_Click);
    connect(m_ui->cmdClearResults, &QPushButton::clicked, this, &frmCallerID::cmdClearResults_Click);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmCallerID::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&MSComm1, &MSComm::OnComm, this, &frmCallerID::MSComm1_OnComm);
    Form_Load();
}

frmCallerID::~frmCallerID() = default;

void frmCallerID::Show(const CallerIdProbe& probe, Links links, QWidget* parent) {
    frmCallerID window(std::move(links), parent);
    window.nLineState = qint16(probe.nLineState);
    window.sDeviceName = probe.sDeviceName;
    window.lPortNum = probe.lPortNum;
    window.setTxtReport(probe.txtReport);
    window.exec();
}

void frmCallerID::Form_Load() {
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        m_ui->cmbCallerIDMode->setLayoutDirection(Qt::RightToLeft);
        m_ui->lblATCommands->setLayoutDirection(Qt::RightToLeft);
        m_ui->lblATCommands->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    LoadTextFile(common::programPath(ScenarioFile));
    SetTexts();
    m_ui->cmbCallerIDMode->clear();
    m_ui->cmbCallerIDMode->addItems({sTrans(617), sTrans(618)});
    m_ui->cmbCallerIDMode->setCurrentIndex(
        m_settings.GetRegistryValue(u"Tapi"_s).toString() == u"1" ? TapiMode : AtCommandsMode);
    UpdateModeControls();
}

void frmCallerID::SetTexts() {
    setWindowTitle(sTrans(616));
    const QStringList texts =
        withMnemonics({u"Set the Caller ID detection mode : TAPI / AT Commands."_s, sTrans(620), sTrans(621),
                       u"Clear Results"_s, sTrans(11), sTrans(12)});
    m_ui->Label1->setText(texts[0]);
    m_ui->lblATCommands->setText(texts[1]);
    m_ui->cmdTestATCommand->setText(texts[2]);
    m_ui->cmdClearResults->setText(texts[3]);
    m_ui->cmdOK->setText(texts[4]);
    m_ui->cmdCancel->setText(texts[5]);
    m_ui->txtReport->setAccessibleName(u"Results"_s);
    m_ui->lblTip->setText(u"TIP: After you Test the scenario of the AT Commands, you can make a call to the "
                          u"line and see in the Results if the Caller ID information has been detected."_s);
}

void frmCallerID::UpdateModeControls() {
    const bool commands = m_ui->cmbCallerIDMode->currentIndex() != TapiMode;
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->lblATCommands), static_cast<QWidget*>(m_ui->txtScenario),
          static_cast<QWidget*>(m_ui->cmdClearResults), static_cast<QWidget*>(m_ui->cmdTestATCommand),
          static_cast<QWidget*>(m_ui->txtReport)})
        control->setEnabled(commands);
    m_ui->Shape1->setVisible(commands);
}

void frmCallerID::LoadTextFile(const QString& sPath) {
    QFile file(sPath);
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString buffer;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        buffer += common::fromAnsi(line) + u"\r\n"_s;
    }
    // An empty file, or one empty line, leaves the box as it was.
    if (file.error() == QFileDevice::NoError && buffer.size() > 2)
        m_ui->txtScenario->setPlainText(mdlFunctions::ShownLines(buffer.chopped(2)));
}

bool frmCallerID::SaveTextFile(const QString& sPath) {
    // Written beside the old file and renamed over it: a failed write leaves the old scenario whole.
    QSaveFile file(sPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        common::toAnsi(QString(mdlFunctions::StoredLines(m_ui->txtScenario->toPlainText()) + u"\r\n"_s)));
    return file.commit();
}

void frmCallerID::FillATCommands() {
    ATCommands.clear();
    const QStringList lines = mdlFunctions::StoredLines(m_ui->txtScenario->toPlainText()).split(u"\r\n"_s);
    for (const QString& line : lines)
        if (!line.isEmpty() && !line.startsWith(u'\''))
            ATCommands.append(line);
}

void frmCallerID::cmdTestATCommand_Click() {
    FillATCommands();
    if (ATCommands.isEmpty())
        return;
    // The first command stays in the queue until the modem answers it.
    CommConnect(lPortNum, ATCommands.first());
}

void frmCallerID::CommConnect(qint32 lPort, const QString& sCommand) {
    int error = MSComm::NoError;
    if (MSComm1.PortOpen())
        error = MSComm1.setPortOpen(false);
    if (error == MSComm::NoError)
        error = MSComm1.setCommPort(lPort);
    if (error == MSComm::NoError && !MSComm1.PortOpen())
        error = MSComm1.setPortOpen(true);
    if (error == MSComm::NoError && !MSComm1.PortOpen()) {
        AppendReport(u"\r\nCannot open comm port "_s + QString::number(lPort) + u"\r\n"_s);
        return;
    }
    if (error == MSComm::NoError) {
        MSComm1.setRThreshold(1);
        MSComm1.setInputLen(1);
        SendCommand(sCommand);
        return;
    }
    switch (error) {
    case MSComm::PortAlreadyOpen:
        AppendReport(u"\r\nUnable to connect to modem, port already open.\r\n"_s);
        break;
    case MSComm::DeviceNotOpen:
        AppendReport(u"\r\nThe device already open - "_s + QString::number(error) +
                     u"\r\nMake sure other application doesn't use the device.\r\n"_s);
        break;
    default:
        AppendReport(u"\r\n"_s + QString::number(error) + u' ' + MSComm1.ErrorText() + u"\r\n"_s);
        break;
    }
}

void frmCallerID::SendCommand(const QString& sCommand) {
    if (const int error = MSComm1.Output(common::toAnsi(sCommand) + '\r'); error != MSComm::NoError)
        AppendReport(u"\r\n"_s + QString::number(error) + u' ' + MSComm1.ErrorText() + u"\r\n"_s);
}

void frmCallerID::MSComm1_OnComm() {
    if (MSComm1.CommEvent() != MSComm::comEvReceive)
        return;
    do {
        const QByteArray input = MSComm1.Input();
        if (input.isEmpty())
            break;
        AppendReport(common::fromAnsi(input));
        const char c = input.at(0);
        if (bSkipNext)
            bSkipNext = false;
        else if (c == DLE)
            bSkipNext = true;
        else if (c != '\r')
            sModemLine += c;
        else
            ProcessModemReply(common::fromAnsi(std::exchange(sModemLine, {})));
        // A reply's failure may have closed the port under the loop.
    } while (MSComm1.PortOpen() && MSComm1.InBufferCount() != 0);
}

void frmCallerID::ProcessModemReply(const QString& line) {
    if (line.isEmpty())
        return;
    // Every line but the first begins with the LF that ended the line before: it is passed over.
    const QString reply = line.mid(1, 4);
    if (reply != u"OK" && reply != u"ERRO")
        return;
    if (ATCommands.isEmpty())
        return;
    // A refused command is not sent again: the scenario goes on with the next one.
    ATCommands.removeFirst();
    if (!ATCommands.isEmpty())
        SendCommand(ATCommands.first());
}

void frmCallerID::setTxtReport(const QString& sText) {
    m_report = sText;
    m_ui->txtReport->setPlainText(shownReport(sText, QChar()));
    m_ui->txtReport->moveCursor(QTextCursor::End);
}

void frmCallerID::AppendReport(const QString& sText) {
    const QChar before = m_report.isEmpty() ? QChar() : m_report.back();
    m_report += sText;
    // The newest text stays in view.
    m_ui->txtReport->moveCursor(QTextCursor::End);
    m_ui->txtReport->insertPlainText(shownReport(sText, before));
    m_ui->txtReport->moveCursor(QTextCursor::End);
    m_ui->txtReport->ensureCursorVisible();
}

void frmCallerID::cmdClearResults_Click() {
    setTxtReport(QString());
}

void frmCallerID::cmdOK_Click() {
    if (m_ui->txtScenario->toPlainText().isEmpty())
        m_ui->txtScenario->setPlainText(u"AT"_s);
    // The scenario first: when it cannot be written nothing is stored, and the window stays with it.
    const QString path = common::programPath(ScenarioFile);
    if (!SaveTextFile(path)) {
        mdlFunctions::ShowMessage(mdlFunctions::FillPlaceholder(sTrans(972), path), false);
        return;
    }
    m_settings.SetRegistryValue(u"Tapi"_s,
                                m_ui->cmbCallerIDMode->currentIndex() == TapiMode ? u"1"_s : u"0"_s);
    accept();
}

void frmCallerID::done(int result) {
    // Escape or the close box while the line goes back must not start a second unload.
    if (m_unloading)
        return;
    m_unloading = true;
    GiveLineBack();
    QDialog::done(result);
}

void frmCallerID::GiveLineBack() {
    const auto enableButtons = [this](bool enabled) {
        m_ui->cmdOK->setEnabled(enabled);
        m_ui->cmdCancel->setEnabled(enabled);
        // An owner button unloaded meanwhile is not touched.
        for (const QPointer<QAbstractButton>& button : std::as_const(m_links.ownerButtons))
            if (button)
                button->setEnabled(enabled);
    };
    enableButtons(false);
    if (MSComm1.PortOpen())
        MSComm1.setPortOpen(false);
    if (m_links.tapi) {
        m_links.tapi->LineDrop();
        m_links.tapi->LineShutdown();
    }
    mdlFunctions::Pause(LineBackPause);
    if (frmProc* proc = m_links.proc ? m_links.proc() : nullptr) {
        if (nLineState == 2)
            mdlModemState::SetLineState(*proc, 2, mdlModemState::sTimeOn, mdlModemState::sTimeOff);
        else
            mdlModemState::SetLineState(*proc, nLineState, QString(), QString());
    }
    mdlFunctions::Pause(LineBackPause);
    enableButtons(true);
}

} // namespace gui
