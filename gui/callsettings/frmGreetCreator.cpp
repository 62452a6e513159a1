#include "frmGreetCreator.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "Mnemonics.h"
#include "SpeechSender.h"
#include "TypedKeyFilter.h"
#include "TypedText.h"
#include "WaveFormats.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmGreetCreator.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

constexpr int NameLimit = 32;
constexpr QStringView MicFile = u"tmpMicGreet";
constexpr QStringView SpokenFile = u"tmpTTSGreet";
constexpr QStringView RefusedInName = u"?/\\|*<>:\"";
// How often OK looks whether the line service has written the spoken greeting.
constexpr int SpokenPollMs = 100;

// A working file, as the program folder spells it. The working files lie in a folder of their own
// below \Greets\, where no greeting list shows them and no greeting of the same name is touched.
QString workingFile(QStringView name) {
    return common::appPath() + frmGreetCreator::WorkingFolder + name + u".wav"_s;
}

// The same on the file system.
QString workingPath(QStringView name) {
    return common::mapPath(workingFile(name));
}

// The working folder is made when a working file is about to be written (by this program or, for the
// spoken greeting, by the line service, which writes beside the path it is given).
void makeWorkingFolder() {
    QDir().mkpath(common::programPath(frmGreetCreator::WorkingFolder.toString()));
}

} // namespace

frmGreetCreator::frmGreetCreator(SpeechSender& speech, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmGreetCreator>()), m_speech(speech) {
    setObjectName(u"frmGreetCreator"_s);
    m_ui->setupUi(this);
    setFixedSize(size());
    TimerRec.setInterval(1000);
    TimerPlay.setInterval(100);
    connect(&TimerRec, &QTimer::timeout, this, &frmGreetCreator::TimerRec_Timer);
    connect(&TimerPlay, &QTimer::timeout, this, &frmGreetCreator::TimerPlay_Timer);
    m_spokenWait.setInterval(SpokenPollMs);
    connect(&m_spokenWait, &QTimer::timeout, this, &frmGreetCreator::SpokenWait_Timer);
    connect(m_ui->ptnSpeacker, &QRadioButton::clicked, this, &frmGreetCreator::EnableSourceControls);
    connect(m_ui->ptnTTS, &QRadioButton::clicked, this, &frmGreetCreator::EnableSourceControls);
    connect(m_ui->cmdRec, &QPushButton::clicked, this, &frmGreetCreator::cmdRec_Click);
    connect(m_ui->cmdStopRec, &QPushButton::clicked, this, &frmGreetCreator::cmdStopRec_Click);
    connect(m_ui->cmdPlay, &QPushButton::clicked, this, &frmGreetCreator::cmdPlay_Click);
    connect(m_ui->cmdStopPlay, &QPushButton::clicked, this, &frmGreetCreator::cmdStopPlay_Click);
    connect(m_ui->SpeakBtn, &QPushButton::clicked, this, &frmGreetCreator::SpeakBtn_Click);
    connect(m_ui->StopBtn, &QPushButton::clicked, this, &frmGreetCreator::StopBtn_Click);
    connect(m_ui->cmdCreateGreeting, &QPushButton::clicked, this, &frmGreetCreator::cmdCreateGreeting_Click);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmGreetCreator::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->txtGreetingName, &QLineEdit::textChanged, this, &QWidget::setWindowTitle);
    Form_Load();
}

frmGreetCreator::~frmGreetCreator() = default;

void frmGreetCreator::SetCombList(QComboBox* pCombList) {
    CombList = pCombList;
}

void frmGreetCreator::Form_Load() {
    m_ui->lblRec->setEnabled(false);
    m_nameFilter = new TypedKeyFilter(
        m_textBox,
        [](QWidget* box, QChar typed) {
            // At the limit, the length is what the user is told, whatever the character.
            if (static_cast<QLineEdit*>(box)->text().size() >= NameLimit)
                return sTrans(862);
            return RefusedInName.contains(typed) ? sTrans(863) : QString();
        },
        this);
    m_nameFilter->Watch(m_ui->txtGreetingName);
    Wave1.Initialize();
    lMaxRecSecs = MaxRecSecs;
    m_ui->ProgressBarRec->setRange(0, lMaxRecSecs);
    m_ui->ProgressBarRec->setValue(0);
    // The play bar follows the play in hundredths of the file.
    m_ui->ProgressBarPlay->setRange(0, 100);
    m_ui->ProgressBarPlay->setValue(0);
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
        m_ui->txtGreetingName->setAlignment(Right);
        for (QLabel* label : {m_ui->lblGreetingName, m_ui->lblRec, m_ui->lblPlay})
            label->setAlignment(Right);
    }

    setWindowTitle(sTrans(179));
    const QStringList texts =
        withMnemonics({sTrans(191), sTrans(181), sTrans(182), sTrans(183), sTrans(184), sTrans(185),
                       sTrans(186), sTrans(188), sTrans(189), sTrans(190), sTrans(11), sTrans(12)});
    m_ui->lblGreetingName->setText(texts[0]);
    m_ui->ptnSpeacker->setText(texts[1]);
    m_ui->cmdRec->setText(texts[2]);
    m_ui->cmdStopRec->setText(texts[3]);
    m_ui->cmdPlay->setText(texts[4]);
    m_ui->cmdStopPlay->setText(texts[5]);
    m_ui->ptnTTS->setText(texts[6]);
    m_ui->SpeakBtn->setText(texts[7]);
    m_ui->StopBtn->setText(texts[8]);
    m_ui->cmdCreateGreeting->setText(texts[9]);
    m_ui->cmdOK->setText(texts[10]);
    m_ui->cmdCancel->setText(texts[11]);
    m_ui->lblRec->setText(sTrans(193));
    m_ui->lblPlay->setText(sTrans(192));
    // The blinking captions keep their right edge and show their whole text.
    for (QLabel* label : {m_ui->lblRec, m_ui->lblPlay}) {
        const int width = label->sizeHint().width();
        label->setGeometry(label->geometry().right() + 1 - width, label->y(), width, label->height());
    }
    m_ui->txtTTS->setAccessibleName(sTrans(186));
    m_ui->ProgressBarRec->setAccessibleName(sTrans(193));
    m_ui->ProgressBarPlay->setAccessibleName(sTrans(192));
    // The two options head their frames as a group box's title does: as wide as their text.
    for (QRadioButton* option : {m_ui->ptnSpeacker, m_ui->ptnTTS}) {
        const int width = qMin(option->sizeHint().width(), m_ui->Shape1->width());
        if (mdlTrans::bRTL)
            option->move(option->geometry().right() + 1 - width, option->y());
        option->resize(width, option->height());
    }

    bMicRecorded = false;
    bTTSSent = false;
    m_ui->ptnSpeacker->setChecked(true);
    EnableSourceControls();
    m_ui->cmdPlay->setEnabled(false);
    m_ui->cmdStopPlay->setEnabled(false);
}

void frmGreetCreator::EnableSourceControls() {
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->txtTTS), static_cast<QWidget*>(m_ui->cmdRec),
          static_cast<QWidget*>(m_ui->cmdStopRec), static_cast<QWidget*>(m_ui->cmdPlay),
          static_cast<QWidget*>(m_ui->cmdStopPlay), static_cast<QWidget*>(m_ui->SpeakBtn),
          static_cast<QWidget*>(m_ui->StopBtn), static_cast<QWidget*>(m_ui->cmdCreateGreeting)})
        control->setEnabled(false);
    if (m_ui->ptnSpeacker->isChecked()) {
        m_ui->cmdRec->setEnabled(true);
        m_ui->cmdStopRec->setEnabled(true);
        m_ui->cmdPlay->setEnabled(bMicRecorded);
        m_ui->cmdStopPlay->setEnabled(bMicRecorded);
    } else if (m_ui->ptnTTS->isChecked()) {
        for (QWidget* control :
             {static_cast<QWidget*>(m_ui->SpeakBtn), static_cast<QWidget*>(m_ui->StopBtn),
              static_cast<QWidget*>(m_ui->cmdCreateGreeting), static_cast<QWidget*>(m_ui->txtTTS)})
            control->setEnabled(true);
    }
}

void frmGreetCreator::cmdRec_Click() {
    TimerRec.start();
    bMicRecorded = true;
    m_ui->cmdPlay->setEnabled(false);
    m_ui->cmdStopPlay->setEnabled(false);
    m_ui->cmdStopRec->setEnabled(true);
    m_ui->cmdRec->setEnabled(false);
    m_ui->lblRec->setEnabled(true);
    m_ui->txtTTS->clear();
    makeWorkingFolder();
    Wave1.RecordToFile(mdlFunctions::lSoundDev, workingPath(MicFile),
                       mdlWaveFormats::WaveFormats[mdlWaveFormats::PCM16]);
    m_ui->ProgressBarRec->setValue(0);
}

void frmGreetCreator::TimerRec_Timer() {
    m_ui->ProgressBarRec->setValue(m_ui->ProgressBarRec->value() + 1);
    m_ui->lblRec->setEnabled(!m_ui->lblRec->isEnabled());
    if (m_ui->ProgressBarRec->value() == lMaxRecSecs)
        cmdStopRec_Click();
}

void frmGreetCreator::cmdStopRec_Click() {
    Wave1.StopRecord();
    m_ui->lblRec->setEnabled(false);
    TimerRec.stop();
    m_ui->cmdPlay->setEnabled(true);
    m_ui->cmdStopPlay->setEnabled(true);
    m_ui->cmdRec->setEnabled(true);
}

void frmGreetCreator::cmdPlay_Click() {
    Wave1.StartPlay(workingPath(MicFile), mdlFunctions::lSoundDev);
    m_ui->ProgressBarPlay->setValue(0);
    TimerPlay.start();
    m_ui->cmdRec->setEnabled(false);
    m_ui->cmdStopRec->setEnabled(false);
    m_ui->cmdPlay->setEnabled(false);
    m_ui->cmdStopPlay->setEnabled(true);
    m_ui->lblPlay->setEnabled(true);
}

void frmGreetCreator::TimerPlay_Timer() {
    m_ui->ProgressBarPlay->setValue(Wave1.PlayPercent());
    // A play that could not start, or ended early, ends the bar too.
    if (m_ui->ProgressBarPlay->value() == m_ui->ProgressBarPlay->maximum() || !Wave1.IsPlaying())
        cmdStopPlay_Click();
}

void frmGreetCreator::cmdStopPlay_Click() {
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    TimerPlay.stop();
    m_ui->ProgressBarPlay->setValue(0);
    m_ui->cmdRec->setEnabled(true);
    m_ui->cmdStopRec->setEnabled(true);
    m_ui->cmdPlay->setEnabled(true);
    m_ui->lblPlay->setEnabled(false);
}

void frmGreetCreator::SpeakBtn_Click() {
    if (m_speech.Say(m_ui->txtTTS->toPlainText()))
        bTTSSent = true;
}

void frmGreetCreator::StopBtn_Click() {
    m_speech.StopSay();
}

void frmGreetCreator::cmdCreateGreeting_Click() {
    const QString text = m_ui->txtTTS->toPlainText();
    // Whatever an earlier request left is gone, so OK takes only what this one writes.
    makeWorkingFolder();
    QFile::remove(workingPath(SpokenFile));
    if (!m_speech.MakeWave(text, workingFile(SpokenFile)))
        return;
    bTTSSent = true;
    // The line service writes nothing for an empty text.
    m_spokenAsked = !text.isEmpty();
}

QString frmGreetCreator::NameRefusal(const QString& name) const {
    if (name.isEmpty())
        return sTrans(861);
    if (name.size() > NameLimit)
        return sTrans(862);
    if (!mdlFunctions::IsValidFileName(name))
        return sTrans(863);
    if (mdlFunctions::IsHiddenName(name))
        return sTrans(mdlFunctions::HiddenNameText);
    return {};
}

QString frmGreetCreator::MadeSource() const {
    if (m_ui->ptnSpeacker->isChecked())
        return bMicRecorded ? workingPath(MicFile) : QString();
    return m_spokenAsked ? workingPath(SpokenFile) : QString();
}

void frmGreetCreator::cmdOK_Click() {
    if (m_spokenWait.isActive())
        return;
    // What is recorded or played now ends first, so the copy takes a whole file.
    if (Wave1.IsRecording())
        cmdStopRec_Click();
    if (TimerPlay.isActive() || Wave1.IsPlaying())
        cmdStopPlay_Click();
    const QString source = MadeSource();
    if (source.isEmpty()) {
        mdlFunctions::ShowMessage(sTrans(860), false);
        return;
    }
    const QString name = common::cleanTyped(m_ui->txtGreetingName->text()).trimmed();
    if (const QString refusal = NameRefusal(name); !refusal.isEmpty()) {
        mdlFunctions::ShowMessage(refusal, false);
        m_ui->txtGreetingName->setFocus();
        return;
    }
    if (QFileInfo::exists(source)) {
        Save(name, source);
        return;
    }
    // The line service writes the spoken greeting whole under its name once the text is spoken: OK
    // waits for the name on a timer, and the window goes on answering meanwhile (Cancel ends it).
    m_savingName = name;
    m_spokenDeadline = QDeadlineTimer(SpokenWaitMs);
    m_ui->cmdOK->setEnabled(false);
    setCursor(Qt::WaitCursor);
    m_spokenWait.start();
}

void frmGreetCreator::SpokenWait_Timer() {
    const QString source = workingPath(SpokenFile);
    const bool made = QFileInfo::exists(source);
    if (!made && !m_spokenDeadline.hasExpired())
        return;
    m_spokenWait.stop();
    unsetCursor();
    m_ui->cmdOK->setEnabled(true);
    Save(m_savingName, made ? source : QString());
}

void frmGreetCreator::Save(const QString& name, const QString& source) {
    const QString folder = sGREET_OR_LEGAL == u"LEGAL" ? u"\\LegalGreets\\"_s : u"\\Greets\\"_s;
    const QString target = common::programPath(folder + name + u".wav"_s);
    if (source.isEmpty() || !mdlFunctions::CopyFileReplacing(source, target)) {
        mdlFunctions::ShowMessage(sTrans(948), false);
        return;
    }
    if (CombList) {
        // Names match their files without regard to case: an existing one is chosen, not doubled.
        int index = CombList->findText(name, Qt::MatchFixedString);
        if (index < 0) {
            CombList->addItem(name);
            index = CombList->count() - 1;
        }
        CombList->setCurrentIndex(index);
    }
    accept();
}

void frmGreetCreator::done(int result) {
    m_spokenWait.stop();
    TimerRec.stop();
    TimerPlay.stop();
    Wave1.Terminate();
    QDialog::done(result);
}

} // namespace gui
