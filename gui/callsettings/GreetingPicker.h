#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolBar>

class QAction;
class QComboBox;
class QWidget;

namespace EzWave {
class WavePlayer;
}

namespace gui {

class SpeechSender;

// A greeting or sound list with its small player toolbar under it: play the chosen file on the PC's
// sound card, stop, make a new greeting in the Greeting Creator (add a sound file, for sounds), and
// delete the chosen file unless something still needs it. The four places that have one differ only
// by the member's row of one table; the list and the window's wave control belong to the window.
class GreetingPicker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GreetingPicker)

public:
    enum Member {
        AnsweringGreeting,      // Answering Mode: CmbGreetsMessages, \Greets\ .
        AnsweringLegalGreeting, // Answering Mode: cmbLegalRecMSG, \LegalGreets\ .
        ContactGreeting,        // contact editor: CmbGreetsMessages, \Greets\ .
        ContactSound,           // contact editor: CmbPlayWhen, \Sound\ .
        EventsIncomingSound,    // Events: CmbPlayWhen_IC, \Sound\ .
        EventsEndSound,         // Events: CmbPlayWhen_DC, \Sound\ .
    };
    // The toolbar's buttons, by their place.
    enum Button { Play = 0, Stop = 1, Separator = 2, New = 3, Delete = 4 };

    // Builds the member's toolbar (named as the window's design names it) in host, under the list.
    // wave: the window's own wave control, which both of its pickers share; window: the owner of the
    // Greeting Creator and of the open dialog.
    GreetingPicker(Member member, QComboBox& list, QWidget& host, EzWave::WavePlayer& wave,
                   SpeechSender& speech, QWidget& window);
    ~GreetingPicker() override;

    // Fills the list from its folder, choosing that name or, when "", the first.
    void Fill(const QString& sSelect);

    // The other list of the same folder in the window: its chosen file is not deleted here (the
    // refusal is that language text), and it is filled again, keeping its choice, when this picker
    // adds or deletes a file.
    void SetPartner(GreetingPicker& partner, int refusal);

    // Enables or disables the four buttons; the separator stays as it is.
    void EnableButtons(bool enabled);
    QAction* ButtonAt(int index) const;

    // A click on the toolbar's button of that place.
    void ButtonClick(int lButton);

    QToolBar* toolbar() const { return m_toolbar; }

    // What sets one member apart (GreetingPicker.cpp holds the table).
    struct Row;

signals:
    // The file of that name was deleted and the lists filled again. The picker stores nothing: a
    // window whose stored choice named that file stores the list's new choice (followDeletedChoice).
    void Deleted(const QString& name);

private:
    void PlayChosen();
    void NewOrAdd();
    void DeleteChosen();
    // The chosen item's file, as the program folder spells it.
    QString ChosenFile() const;
    // Who refuses the delete of that name, as the message to show; "" when nothing does.
    QString Refusal(const QString& name) const;
    void FillPartner();

    const Row& m_row;
    QComboBox& m_list;
    EzWave::WavePlayer& m_wave;
    SpeechSender& m_speech;
    QWidget& m_window;
    QPointer<QToolBar> m_toolbar;
    GreetingPicker* m_partner = nullptr;
    int m_partnerRefusal = 0;
};

} // namespace gui
