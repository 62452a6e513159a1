#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QDialog>

#include "RegistryRoutines.h"
#include "cTextBoxXP.h"
#include "mdlPhoeTTS.h"

namespace Ui {
class frmAccessPhoneProp;
}

namespace gui {

class SpeechSender;

// The voice menu of remote access by telephone: the three texts the line service speaks to the caller
// (Access\Phone\Messages) and the six keys that move through the calls (Access\Phone\Digits). Each text
// can be heard filled with sample values before it is stored. Made for one opening: it reads the
// settings when made, OK stores them, and closing it stops a preview that is still speaking.
class frmAccessPhoneProp final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAccessPhoneProp)

public:
    // now dates the sample call of the previews.
    frmAccessPhoneProp(SpeechSender& speech, std::function<QDateTime()> now, QWidget* parent = nullptr);
    ~frmAccessPhoneProp() override;

    // The dialog while one is open, else null: the previews take its keys as they stand.
    static const frmAccessPhoneProp* Opened();
    // The six key boxes as they stand, unsaved edits included.
    mdlPhoeTTS::NavigationDigits Digits() const;

    void done(int result) override;

private:
    void Form_Load();
    void SetTexts();
    void cmdOK_Click();
    // The tests: the box's text filled with sample values, spoken by the line service.
    void SayWelcome();
    void SayCallText(const QString& text);
    void StopSay();

    std::unique_ptr<Ui::frmAccessPhoneProp> m_ui;
    SpeechSender& m_speech;
    const std::function<QDateTime()> m_now;
    RegistryRoutines m_settings;
    cTextBoxXP m_textBox;
};

} // namespace gui
