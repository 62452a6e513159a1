#pragma once

#include <memory>

#include <QDialog>
#include <QString>

#include "RegistryRoutines.h"
#include "cTextBoxXP.h"

namespace EzWave {
class WavePlayer;
}

namespace Ui {
class frmAnsweringMode;
}

class QComboBox;
class QTabWidget;

namespace gui {

class GreetingPicker;
class SpeechSender;
class TypedKeyFilter;

// The Answering Mode dialog: the defaults the line service applies to every call, on three tabs: call
// recording, answering machine, and when a recording or a message is cut off (Answer\*). Made by the
// main window's load and kept, hidden, until the exit: OK, Cancel and the close box hide it. Each
// showing reads the settings afresh, since the web page writes some of them meanwhile.
class frmAnsweringMode final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAnsweringMode)

public:
    // wave: the window's own wave control, on which its two greeting players play.
    frmAnsweringMode(std::unique_ptr<EzWave::WavePlayer> wave, SpeechSender& speech,
                     QWidget* parent = nullptr);
    ~frmAnsweringMode() override;

    // N of the rule that records one incoming call in N; read, kept and stored like the settings.
    qint32 lblNumOfCallToRec = 0;

    // Reads the three keys into the controls; what is missing reads as empty, what does not convert
    // leaves its control as it was.
    void LoadAnsweringMode();
    // Shows the description of the chosen recording rule.
    void cmbRecWhen_Click();
    // The four enabling rules, and all of them as the load applies them.
    void EnableCallRecording();
    void EnableLegalGreeting();
    void EnableAnsweringMachine();
    void EnableGetMessage();
    void ApplyEnablingRules();

    QTabWidget* TabControl1() const;
    // The greeting players: the answering machine's greeting and the legal notice.
    GreetingPicker& GreetingPlayer() const { return *m_greetingPicker; }
    GreetingPicker& LegalGreetingPlayer() const { return *m_legalPicker; }

    void reject() override;

signals:
    // OK stored the settings: the contact editor shows them as its defaults.
    void AnsweringStored();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void SetTexts();
    void MirrorLayout();
    void FitCaptions();
    void FillGreetingLists();
    // The value labels follow their sliders.
    void ShowSliderValues();
    void cmdOK_Click();
    void cmdHelp_Click();
    void lblRecWhenDescription_Click();
    // OK, Cancel and the close box: hidden with the stored settings back, or, at the exit, gone.
    void Unload(int result);
    // The ring count as OK stores it: the item the user picked, else the value read.
    QString RingsToStore() const;
    // A greeting list's file was deleted: its setting follows only when it named that file.
    void StoreAfterDelete(const QComboBox& list, const QString& deleted);

    std::unique_ptr<Ui::frmAnsweringMode> m_ui;
    std::unique_ptr<EzWave::WavePlayer> Wave1;
    RegistryRoutines m_settings;
    cTextBoxXP m_textBox;
    TypedKeyFilter* m_digits = nullptr;
    // Owned by their toolbar hosts.
    GreetingPicker* m_legalPicker = nullptr;
    GreetingPicker* m_greetingPicker = nullptr;
    // The ring count as read; OK writes it back unless the user picked one of the list.
    QString m_storedRings;
    bool m_ringsPicked = false;
};

} // namespace gui
