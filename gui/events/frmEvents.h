#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QDialog>
#include <QString>

#include "RegistryRoutines.h"
#include "cTextBoxXP.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace EzWave {
class WavePlayer;
}

namespace Ui {
class frmEvents;
}

namespace gui {

class GreetingPicker;
class MainWindowLink;
class SpeechSender;
class frmMessenger;
class frmProc;

// The Events window: what the PC does when a call comes in and when it ends (show the caller as a call
// card or a tray balloon, play a sound, say a text), and the call card's look. The main window's load
// makes it and it stays loaded, hidden, until the exit. Each showing reads the stored values again,
// since the contact editor writes one of them meanwhile; OK stores all of them and refreshes the
// cached copies. The line service reads the values itself at every call.
class frmEvents final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmEvents)

public:
    // What the window works with besides the settings.
    struct Links {
        // The service manager, owner of the call card; null until it is loaded.
        std::function<frmProc*()> proc;
        // The main window, whose tray shows the balloons.
        MainWindowLink* main = nullptr;
        SpeechSender* speech = nullptr;
        // The wave control that plays the sounds for both lists.
        std::unique_ptr<EzWave::WavePlayer> wave;
        // The clock of the sample call the Say buttons fill the texts with.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    explicit frmEvents(Links links, QWidget* parent = nullptr);
    ~frmEvents() override;

    // Reads the stored values, selects the first tab and shows the window, modal.
    void Open();

    QTabWidget* TabControl1() const;
    QAbstractButton* cmdOk() const;
    QAbstractButton* cmdCancel() const;
    // The sound lists' pickers: the incoming call's and the ended call's.
    GreetingPicker& IncomingSounds() const { return *m_soundsIC; }
    GreetingPicker& EndSounds() const { return *m_soundsDC; }

    void done(int result) override;

signals:
    // OK stored the incoming-call values that the contact editor offers as a contact's defaults.
    void DefaultEventsStored();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls of one call page.
    struct CallPage {
        QCheckBox* chkViewCD;
        QLabel* lblStyle;
        QComboBox* cmbStyle;
        QLabel* lblTry;
        QCheckBox* chkPlayIn;
        QLabel* lblSound;
        QComboBox* cmbPlayWhen;
        GreetingPicker* sounds;
        QCheckBox* chkSayInCall;
        QPlainTextEdit* txtTTS;
        QPushButton* cmdSay;
        QPushButton* cmdStopSay;
        int title; // the preview's title text
    };

    void Form_Load();
    void SetTexts();
    void MirrorLayout();
    void ConnectPage(const CallPage& page);
    void LoadEvents();
    void ReadCallPage(const RegistryRoutines& settings, const CallPage& page, const QStringList& names);
    void ReadAdvanced();
    void cmdOk_Click();
    void StoreCallPage(const CallPage& page, const QStringList& names);
    void StoreAdvanced();
    void Store(const QString& sName, const QString& sValue);

    // Enabling rules.
    void EnableView(const CallPage& page);
    void EnablePlay(const CallPage& page);
    void EnableSay(const CallPage& page);
    void EnableAnimate();
    void EnableClosePersonal();
    void EnableStyleColours();
    void EnableAll();

    // Previews.
    void lblTry_Click(const CallPage& page);
    void cndTest_Click();
    void ShowCard(frmMessenger& card);
    void cmdSay_Click(const CallPage& page);
    void picColour_Click(QPushButton* box);

    // A colour box's colour as the settings keep it: red in the low byte.
    static void SetBoxColour(QPushButton* box, qint32 colour);
    static qint32 BoxColour(const QPushButton* box);

    std::unique_ptr<Ui::frmEvents> m_ui;
    Links m_links;
    RegistryRoutines m_settings;
    cTextBoxXP m_textBox;
    GreetingPicker* m_soundsIC = nullptr;
    GreetingPicker* m_soundsDC = nullptr;
    CallPage m_incoming{};
    CallPage m_ended{};
};

} // namespace gui
