/*
 * Prepares everything a contact editor needs and lets a test drive it by the object names of its
 * controls. The constructor does the whole setup in order: folder, files, texts and settings
 * first, the editor last. A test then acts through set and clickOK and looks at the outcome
 * through setting and book. VELLUMOR_HOME and the flags in `gui` belong to the whole process, so
 * two fixtures should not be alive at once.
 */
#pragma once

#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "ContactBook.h"
#include "FakeDialogs.h"
#include "FakeWavePlayer.h"
#include "RegistryRoutines.h"
#include "SpeechSender.h"
#include "frmContact.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

// A program folder of its own with the general settings a new contact shows, a few greetings and
// sounds, the English texts, message boxes answered by a fake and a contact editor on a fake player.
class ContactFixture {
public:
    ContactFixture() {
        using namespace Qt::StringLiterals;
        // Without a temporary folder the editor is never made and `editor` and `wave` stay null,
        // so a test should check home.isValid() before it uses a control.
        if (!home.isValid())
            return;
        qputenv("VELLUMOR_HOME", QFile::encodeName(home.path()));
        for (const QString& folder : {u"Data"_s, u"Greets"_s, u"Sound"_s, u"Pics"_s})
            QDir(home.path()).mkpath(folder);
        // Opening for writing creates each file, and the temporary QFile closes it again. The
        // files stay empty.
        for (const QString& file :
             {u"Greets/Hello.wav"_s, u"Greets/Welcome.wav"_s, u"Sound/bell.wav"_s, u"Sound/chime.wav"_s})
            QFile(path(file)).open(QIODevice::WriteOnly);
        // These flags outlive a fixture, so they are set anew in case an earlier test in the same
        // process changed them.
        gui::mdlTrans::bRTL = false;
        gui::mdlFunctions::bAppExiting = false;
        gui::mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT));
        setting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"1"_s);
        setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"4"_s);
        // The greeting is stored without its extension, as "Welcome" for Greets/Welcome.wav, while
        // the sound below keeps it, as "bell.wav".
        setting(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, u"Welcome"_s);
        setting(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s);
        setting(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, u"0"_s);
        setting(u"Events\\TabInCommingCall"_s, u"chkViewLineControl_IC"_s, u"1"_s);
        setting(u"Events\\TabInCommingCall"_s, u"chkICViewCD"_s, u"1"_s);
        setting(u"Events\\TabInCommingCall"_s, u"cmbCallDisplayStyleIncomming"_s, u"1"_s);
        setting(u"Events\\TabInCommingCall"_s, u"chkPlayInCall"_s, u"1"_s);
        setting(u"Events\\TabInCommingCall"_s, u"CmbPlayWhenCall"_s, u"bell.wav"_s);
        setting(u"Events\\TabInCommingCall"_s, u"chkSayInCommingCall"_s, u"1"_s);
        setting(u"Events\\TabInCommingCall"_s, u"IC_txtTTS"_s, u"Call from <CALLER_NAME>"_s);
        setting(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s);
        setting(u"Forward\\Mail"_s, u"cmbActMail"_s, u"2"_s);
        setting(u"Forward\\Mail"_s, u"txtMailTo"_s, u"owner@example.org"_s);
        setting(u"Forward\\App"_s, u"chkApp"_s, u"0"_s);
        setting(u"Forward\\App"_s, u"txtAppTo"_s, u"notify <CALLER_NUMBER>"_s);
        // The next line hands ownership to the editor. This pointer just watches the player and
        // must not be deleted or used after the editor is gone.
        wave = new FakeWavePlayer;
        editor = std::make_unique<gui::frmContact>(std::unique_ptr<EzWave::WavePlayer>(wave), speech);
    }

    QString path(const QString& relative) const { return home.path() + u'/' + relative; }
    static bool setting(const QString& key, const QString& name, const QString& value) {
        return RegistryRoutines(key).SetRegistryValue(name, value);
    }
    static QString setting(const QString& key, const QString& name) {
        // The default makes a value that was never stored differ from one stored as empty.
        return RegistryRoutines(key).GetRegistryValue(name, QStringLiteral("<missing>")).toString();
    }
    // A book that is missing and one that is empty both give an empty array.
    QByteArray book() const {
        QFile file(path(QStringLiteral("Data/Contactes")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static int addContact(const QString& name, const QString& number) {
        common::ContactRecord record;
        record.ContactName = name;
        record.CallerNumber = number;
        record.AnswerMode = record.EventsMode = record.ActionsMode = QStringLiteral("1");
        return common::ContactBook::AppendContact(record);
    }

    // A wrong name or type ends the test program with the name in the message, instead of failing
    // later on a null pointer.
    template <typename T> T* control(const QString& name) const {
        T* found = editor->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QWidget* widget(const QString& name) const { return control<QWidget>(name); }
    // Puts a value into a control as the user would: a check or option "1" checked, "0" cleared; a
    // list's item of that text; a box's text.
    void set(const QString& name, const QString& value) const {
        // A widget of another kind is left unchanged without a message. A text the list does not
        // have gives index -1, which clears the selection. These setters do not emit `clicked` or
        // `textEdited`, so handlers tied to those signals do not run.
        QWidget* w = widget(name);
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setChecked(value == u"1");
        else if (auto* list = qobject_cast<QComboBox*>(w))
            list->setCurrentIndex(list->findText(value));
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            line->setText(value);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            text->setPlainText(value);
    }
    void clickOK() const {
        QTest::mouseClick(control<QAbstractButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
    }

    // Members are destroyed in reverse order: the editor goes first, while the speech sender, the
    // dialogs and the folder still exist. Keep `editor` last.
    QTemporaryDir home;
    FakeDialogs dialogs;
    FakeWavePlayer* wave = nullptr;
    // Never bound: the Greeting Creator of these tests makes no spoken greeting.
    gui::SpeechSender speech;
    std::unique_ptr<gui::frmContact> editor;
};
