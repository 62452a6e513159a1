/*
 * Puts a contact book and its companion files into the program folder, then draws the contact
 * editor and the contact list over them. prepareContacts has to succeed before the other two
 * functions are called, since the editor looks up a contact in that book.
 */
#include "ContactScreens.h"

#include <QDir>
#include <QFile>

#include "AppPaths.h"
#include "Fixture.h"
#include "ContactBook.h"
#include "RegistryRoutines.h"
#include "SpeechSender.h"
#include "Wave.h"
#include "frmContact.h"
#include "frmContactList.h"

using namespace Qt::StringLiterals;

bool prepareContacts(const QString& book, const QPixmap& picture) {
    const QDir home(common::appPath());
    for (const QString& folder : {u"Pics"_s, u"Greets"_s, u"Sound"_s})
        if (!home.mkpath(folder))
            return false;
    // The lists show the files' names; what they hold does not matter here.
    for (const QString& name :
         {u"Greets/Hello.wav"_s, u"Greets/Welcome.wav"_s, u"Sound/ring.wav"_s, u"Sound/chime.wav"_s})
        if (!QFile(home.filePath(name)).open(QIODevice::WriteOnly))
            return false;
    // QFile::copy does not overwrite, so a book left from before has to go first. The Data folder
    // itself must exist, as it is not among the folders made above.
    QFile::remove(home.filePath(u"Data/Contactes"_s));
    // A copy takes over the permissions of its source. Setting them lets the owner write to the
    // copy even when the source book is read-only.
    if (!QFile::copy(book, home.filePath(u"Data/Contactes"_s)) ||
        !QFile::setPermissions(home.filePath(u"Data/Contactes"_s), QFile::ReadOwner | QFile::WriteOwner))
        return false;
    // The general settings a new contact's groups show.
    RegistryRoutines(u"Answer\\TabAnsweringMachine"_s).SetRegistryValue(u"txtNumOfRing"_s, u"4"_s);
    RegistryRoutines(u"Events\\TabInCommingCall"_s)
        .SetRegistryValue(u"IC_txtTTS"_s, u"A call from <CALLER_NAME>"_s);
    return picture.save(home.filePath(u"Pics/ann.png"_s));
}

bool saveContactEditor(const QString& file, const QString& tab) {
    gui::SpeechSender speech;
    gui::frmContact editor(std::make_unique<EzWave::Wave>(), speech);
    common::ContactRecord first;
    const int number = common::ContactBook::FindContactByNumber(QString(), u"5551234"_s, first);
    // A negative number means that no contact has this telephone number; the editor is then not
    // opened and nothing is saved.
    if (number < 0 || !editor.PrepareEdit(first.ContactName, number))
        return false;
    editor.SelectTab(tab);
    const bool saved = drawWindow(editor, file);
    // The editor is dismissed by its cancel path, after the picture is taken.
    editor.reject();
    return saved;
}

bool saveContactList(const QString& file) {
    gui::SpeechSender speech;
    gui::frmContact editor(std::make_unique<EzWave::Wave>(), speech);
    gui::frmContactList list(editor, {});
    return drawWindow(list, file);
}
