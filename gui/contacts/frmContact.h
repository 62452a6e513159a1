#pragma once

#include <memory>
#include <optional>

#include <QDialog>

#include "ContactBook.h"
#include "RegistryRoutines.h"
#include "WavePlayer.h"
#include "cTextBoxXP.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QToolBar;

namespace Ui {
class frmContact;
}

namespace gui {

class GreetingPicker;
class SpeechSender;

// The contact editor: one contact's name, caller, picture and emergency mark, and the caller's own
// answering, events and actions, each as the general settings say, nothing, or the contact's own
// (shown pre-filled with the general settings). Made once by the main window's load and kept,
// hidden, until the exit: every closing hides it and puts it back to its empty state.
class frmContact final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmContact)

public:
    // The window's load. wave: the player of its greeting and sound pickers; speech: what the Greeting
    // Creator makes a spoken greeting with.
    frmContact(std::unique_ptr<EzWave::WavePlayer> wave, SpeechSender& speech, QWidget* parent = nullptr);
    ~frmContact() override;

    // Fill each group's controls from the general settings (answering and call recording, the
    // incoming-call events, forwarding). The settings windows call them after they saved.
    void SetDefaultAnswering();
    void SetDefaultEvents();
    void SetDefaultNotice();

    // The two openings, before the window is shown: a new contact, with each non-empty argument in its
    // box; or the stored contact of that name (the record number names which one when several
    // share the name). False when the book holds no such contact: nothing is to be shown.
    void PrepareNew(const QString& sCallerName, const QString& sCallerNumber, const QString& sContactName);
    bool PrepareEdit(const QString& sContactName, qint32 lRecordNumber);

    // What the opening set: "NEW" or "EDIT", the record OK overwrites (0 for a new contact), and
    // what the contact was opened with.
    QString NewOrEdit;
    qint32 ContactListIndex = 0;
    QString OriginalContact;
    QString OriginalCallerNumber;
    QString OriginalPic;
    // The picture file (no folder) that OK stores; "" for none.
    QString PicFileName;

    // The pickers, their player and toolbars (0 play, 1 stop, 2 a separator, 3 new or add, 4 delete).
    EzWave::WavePlayer& Wave1() const { return *m_wave; }
    GreetingPicker& GreetingPlayer() const { return *m_greetingPicker; }
    GreetingPicker& SoundPlayer() const { return *m_soundPicker; }
    QToolBar* tlbrCmbPlayerGRTN = nullptr;
    QToolBar* tlbrCmbPlayerINC = nullptr;
    QComboBox* CmbGreetsMessages() const;
    QComboBox* CmbPlayWhen() const;

    // The tab with that key ("General", "AnsweringMode", "Events", "Actions", "Notes") to the front.
    void SelectTab(const QString& sKey);

signals:
    // OK has written the contact: the record number it overwrote, 0 for a new one. The contact list
    // and the Call Details window show the book again.
    void Saved(qint32 lContactListIndex);

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void ApplyTexts();
    void MirrorForRightToLeft();
    void ResetForm();
    void FillPictureLists();
    // The greetings and sounds as their folders hold them now, and the general settings in the three
    // groups: the line service's web page may have changed some while the window was hidden.
    void ShowDefaults();

    // The enabling rules of the three groups.
    void EnableSpecificAnswer();
    void EnableSpecificEvents();
    void EnableSpecificActions();

    // A box whose text OK stores in a field of the record, in the order OK checks them: the field's
    // width is the limit in the text code page's bytes. The four boxes the typing filter guards first.
    struct FieldLimit {
        QWidget* box;
        common::ContactRecord::Field field;
        int message;
        QStringView tab;
        bool filtered;
    };
    QList<FieldLimit> FieldLimits() const;
    // The box's text as the record stores it.
    static QString StoredText(const QWidget* box);
    // A typed key that would take the box past its field's width is refused, with a balloon.
    bool RefuseKey(const FieldLimit& limit, const QString& typed);

    // OK, Cancel and the picture (in the record part).
    void cmdOK_Click();
    void cmdCancel_Click();
    void Image1_Click();
    void cmdRemove_Click();
    // What was typed or pasted loses its control characters, in the boxes themselves, before the checks.
    void CleanTypedTexts();
    // The first check that fails: its tab to the front, the focus in its box, its message. False then.
    bool CheckFields();
    common::ContactRecord BuildRecord() const;
    void FillFromRecord(const common::ContactRecord& record);
    void ShowPicture(const QString& sPath);

    std::unique_ptr<Ui::frmContact> m_ui;
    std::unique_ptr<EzWave::WavePlayer> m_wave;
    GreetingPicker* m_greetingPicker = nullptr;
    GreetingPicker* m_soundPicker = nullptr;
    RegistryRoutines m_settings;
    cTextBoxXP m_textBoxXP;
};

} // namespace gui
