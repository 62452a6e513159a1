#pragma once

#include <memory>

#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "Wave.h"
#include "cTextBoxXP.h"

class QComboBox;

namespace Ui {
class frmGreetCreator;
}

namespace gui {

class SpeechSender;
class TypedKeyFilter;

// The Greeting Creator: makes a greeting (or a legal notice) from the microphone, or has the line
// service speak a text into a wave file, and saves it under the typed name into \Greets\ (or
// \LegalGreets\), entering the name into the list of the picker that opened it. Made for one opening.
class frmGreetCreator final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmGreetCreator)

public:
    // The longest microphone recording, in seconds (ticks of the record timer).
    static constexpr int MaxRecSecs = 180;
    // How long OK waits for the line service to finish the spoken greeting, in milliseconds.
    static constexpr int SpokenWaitMs = 15000;
    // Where the microphone recording (tmpMicGreet.wav) and the spoken greeting (tmpTTSGreet.wav) are
    // made, in the program folder.
    static constexpr QStringView WorkingFolder = u"\\Greets\\Working\\";

    explicit frmGreetCreator(SpeechSender& speech, QWidget* parent = nullptr);
    ~frmGreetCreator() override;

    // "GREET" saves into \Greets\, "LEGAL" into \LegalGreets\. Set before the dialog is shown.
    QString sGREET_OR_LEGAL = QStringLiteral("GREET");
    // The list that gets the new name, chosen, when OK saved it.
    void SetCombList(QComboBox* pCombList);
    QPointer<QComboBox> CombList;

    // Chooses which buttons the source asks for: the microphone's or the text-to-speech ones.
    void EnableSourceControls();

    // One tick of the record timer (each second while recording): the bar moves on, the label
    // blinks, and the recording stops at the limit.
    void TimerRec_Timer();
    void TimerPlay_Timer();
    void cmdStopPlay_Click();

    QTimer TimerRec;
    QTimer TimerPlay;
    EzWave::Wave Wave1;

    bool bMicRecorded = false;
    bool bTTSSent = false;
    qint32 lMaxRecSecs = MaxRecSecs;

    void done(int result) override;

private:
    void Form_Load();
    void cmdRec_Click();
    void cmdStopRec_Click();
    void cmdPlay_Click();
    void SpeakBtn_Click();
    void StopBtn_Click();
    void cmdCreateGreeting_Click();
    void cmdOK_Click();
    // The typed name's checks; the message of the first one that fails, "" when it passes.
    QString NameRefusal(const QString& name) const;
    // The working file of the chosen source; "" when this opening made none.
    QString MadeSource() const;
    // OK waiting for the spoken greeting: it saves once the file is there, or says it could not.
    void SpokenWait_Timer();
    // Copies the source under the name and enters the name into the caller's list; "" for a source
    // that never came is reported.
    void Save(const QString& name, const QString& source);

    std::unique_ptr<Ui::frmGreetCreator> m_ui;
    SpeechSender& m_speech;
    cTextBoxXP m_textBox;
    TypedKeyFilter* m_nameFilter = nullptr;
    // A Record It of this opening asked for a spoken greeting, which the line service writes anew.
    bool m_spokenAsked = false;
    QTimer m_spokenWait;
    QDeadlineTimer m_spokenDeadline;
    QString m_savingName;
};

} // namespace gui
