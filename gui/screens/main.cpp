// Draws every window built so far, on a fixture program folder, into one PNG each.
//   screens --program build/program --out build/screens
#include <functional>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeView>

#include "AnsweringScreens.h"
#include "CallScreens.h"
#include "CallSettingsScreens.h"
#include "ContactScreens.h"
#include "DetailsScreens.h"
#include "EventsScreens.h"
#include "Fixture.h"
#include "MenuScreens.h"
#include "PropertiesScreens.h"
#include "SearchScreens.h"
#include "FolderTreeModel.h"
#include "Forms.h"
#include "RegistryRoutines.h"
#include "frmAbout.h"
#include "frmDater.h"
#include "frmDirProperties.h"
#include "frmInfo.h"
#include "frmLog.h"
#include "frmMailDetails.h"
#include "frmMain.h"
#include "frmMessenger.h"
#include "frmProc.h"
#include "frmSaveTo.h"
#include "frmSmtp.h"
#include "frmTrans.h"
#include "frmTransFile.h"
#include "frmTranser.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "mdlTree.h"

using namespace Qt::StringLiterals;

namespace {

// Shows the widget and runs the pending events first, so that the layout and painting the show
// causes are done before the grab. The result is false when the image cannot be written. The
// widget is left visible; its owner takes it down by destroying it.
bool save(QWidget& widget, const QString& file) {
    widget.show();
    widget.activateWindow();
    QApplication::processEvents();
    return widget.grab().save(file);
}

// The main window as its owner loads it, showing a day of the calls store with the diary's folders
// open; the owner's exit afterwards saves its layout in the fixture.
bool saveMainWindow(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = forms.Main();
    main.resize(960, 520);
    // The cast is unchecked, so the tree's model must be a FolderTreeModel. When no node has the
    // key of the shown day, the block is skipped and the window is drawn as it opened, which still
    // counts as a success.
    if (QStandardItem* day =
            static_cast<gui::FolderTreeModel*>(main.findChild<QTreeView*>(u"vbalTreeView1"_s)->model())
                ->NodeOfKey(Fixture::ShownDay)) {
        main.findChild<QTreeView*>(u"vbalTreeView1"_s)->expandAll();
        main.vbalTreeView1_NodeClick(day);
    }
    return save(main, file);
}

// The copy or move dialog over the main window, on two calls of the shown day; with no folder picked,
// as it opens, OK waits for one.
bool saveCopyOrMove(const QString& file, int choice, bool pick = true) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = forms.Main();
    bool saved = false;
    // Armed before the toolbar click at the end, because the dialog is modal and that click
    // returns only after the dialog has closed. Until then this lambda is the one place here that
    // can reach it, and the locals it captures by reference are still alive.
    QTimer::singleShot(300, [&] {
        // The cast gives null both when no modal widget is up and when it is of another type;
        // saved then stays false and the screen is reported as failed.
        if (auto* dialog = qobject_cast<gui::frmSaveTo*>(QApplication::activeModalWidget())) {
            // The index decides the kind of dialog: screens() passes 0 for the move image and 1
            // for the copy image.
            dialog->findChild<QComboBox*>(u"cmbCopyOrMove"_s)->setCurrentIndex(choice);
            auto* tree = dialog->findChild<QTreeView*>(u"vbalTreeView1"_s);
            if (pick)
                tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
            // The new choice and selection are painted before the grab.
            QApplication::processEvents();
            saved = dialog->grab().save(file);
            // Closes the dialog without accepting it, which ends its loop and lets the toolbar
            // click return.
            dialog->reject();
        }
    });
    main.show();
    main.tlbrCallsList_ButtonClick(4);
    return saved;
}

// The properties of a user folder, opened from the folder toolbar.
bool saveFolderProperties(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = forms.Main();
    auto* tree = main.findChild<QTreeView*>(u"vbalTreeView1"_s);
    QStandardItem* work =
        static_cast<gui::FolderTreeModel*>(tree->model())->NodeOfKey(u"\\Data\\Saved\\Work\\"_s);
    // The screen depends on a folder with this key in the fixture; without it there is nothing to
    // open, and the result is false.
    if (!work)
        return false;
    // The folder is selected before the toolbar button is pressed, as the button gets only its own
    // number and no folder.
    main.vbalTreeView1_NodeClick(work);
    main.cToolbarTreeView_ButtonClick(1);
    // The toolbar call returns with the dialog alive as a child of the main window, so no timer is
    // needed here; it is looked up by its object name, and a null result counts as a failure.
    auto* dialog = main.findChild<gui::frmDirProperties*>(u"frmDirProperties"_s);
    return dialog && save(*dialog, file);
}

// The calendar the diary opens, beside the main window.
bool saveCalendar(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = forms.Main();
    main.vbalTreeView1_NodeClick(gui::mdlTree::nodDiary);
    gui::frmDater* calendar = main.Dater();
    // The calendar is taken from the main window after the click on the diary node; with none
    // there, the test stops before the dereference and the screen fails.
    return calendar && save(*calendar, file);
}

// A contact's picture as a user might pick one: a head and shoulders on a soft background.
QPixmap samplePicture() {
    QPixmap picture(89, 89);
    picture.fill(QColor(0xdd, 0xe8, 0xf3));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the ellipses get no outline and keep exactly the sizes given.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x6b, 0x8c, 0xb0));
    // Both ellipses are centred on x = 44.5, the middle of the 89 pixels: 29 + 31 / 2 for the head
    // and 14 + 61 / 2 for the body. The body runs from y = 50 to 110, so the lower edge of the
    // picture cuts it off at 89 and leaves only the shoulders.
    painter.drawEllipse(QRectF(29, 14, 31, 31));
    painter.drawEllipse(QRectF(14, 50, 61, 60));
    return picture;
}

// The call card as an ended call fills it, in the look the settings give.
bool saveCallCard(const QString& file, const QString& style) {
    // The look is stored before the card is constructed. These values stay in the settings after
    // the card is gone, so the style is written on every call; otherwise the next card would take
    // over the last one's.
    RegistryRoutines look(u"Events\\Advanced"_s);
    look.SetRegistryValue(u"Style"_s, style);
    // Colours as the platform stores them, red in the lowest byte: dark green, pale yellow, dark grey.
    look.SetRegistryValue(u"picTitle"_s, u"25600"_s);
    // 14745599 is 0xE0FFFF: red 0xFF in the lowest byte, green 0xFF, blue 0xE0. Read the same way,
    // 25600 is 0x006400, green 0x64 alone, and 4210752 is 0x404040, three equal parts that make a
    // grey.
    look.SetRegistryValue(u"picBG"_s, u"14745599"_s);
    look.SetRegistryValue(u"picFont"_s, u"4210752"_s);
    QPointer<gui::frmMessenger> card = new gui::frmMessenger;
    // Text 790 is taken from the loaded language, so the right-to-left card gets its title from
    // that language, while the names and the number stay the same.
    card->lblTitle->setText(u"2 "_s + gui::mdlTrans::sTrans(790));
    card->lblContact->setText(u"Ann Example"_s);
    card->lblCallerName->setText(u"Ann"_s);
    card->lblCallerNumber->setText(u"5551234"_s);
    card->Display();
    card->imgContact->setPixmap(samplePicture());
    QApplication::processEvents();
    const bool saved = card->grab().save(file);
    // The card has no parent, so this function has to delete it.
    delete card;
    return saved;
}

// The sample texts the Events window's preview shows.
bool saveCardPreview(const QString& file) {
    // Puts the style back, because the personal card drawn just before this one in screens()
    // leaves "Personal" in the settings.
    RegistryRoutines(u"Events\\Advanced"_s).SetRegistryValue(u"Style"_s, u"Default"_s);
    QPointer<gui::frmMessenger> card = new gui::frmMessenger;
    card->lblTitle->setText(gui::mdlTrans::sTrans(802));
    // Set before Display so that it is in force when the card is laid out. Only the title is
    // filled in here; the contact, the name and the number are not.
    card->bTest = true;
    card->Display();
    QApplication::processEvents();
    const bool saved = card->grab().save(file);
    delete card;
    return saved;
}

// The service manager's window, as Shift and a right click on "Run as a service" open it.
bool saveServiceManager(const QString& file) {
    gui::frmProc window;
    window.Load();
    return save(window, file);
}

// The mail details as an owner fills them in, starting from the defaults.
bool saveMailDetails(const QString& file) {
    // Nothing is set on the window itself: the values go into the settings, and the window is
    // constructed only after the last of them is stored. A value written later would come too late
    // for its constructor.
    RegistryRoutines details(u"MailForward\\Details"_s);
    details.SetRegistryValue(u"txtFromMail"_s, u"answering@example.org"_s);
    details.SetRegistryValue(u"txtSubject"_s, gui::frmMailDetails::DefaultSubject());
    details.SetRegistryValue(u"txtMessage"_s, gui::frmMailDetails::DefaultMessage());
    gui::frmMailDetails window;
    return save(window, file);
}

// The mail transport with the line service's own sender and its server filled in.
bool saveSmtp(const QString& file) {
    // As with the mail details, the settings are complete before the window is constructed. The
    // server and its port share one value, with a colon between them, and the password goes
    // through a setter of its own, unlike the plain values.
    RegistryRoutines smtp(u"MailForward\\SMTP"_s);
    smtp.SetRegistryValue(u"MAPI"_s, u"0"_s);
    smtp.SetRegistryValue(u"txtSMTP"_s, u"mail.example.org:587"_s);
    smtp.SetRegistryValue(u"txtSMTPUserName"_s, u"ann"_s);
    smtp.SetProtectedRegistryValue(u"txtSMTPPass"_s, u"example password"_s);
    gui::frmSmtp window;
    return save(window, file);
}

// The Translator on the sample French translation, at the row of text 21.
void chooseFrench(gui::frmTranser& translator) {
    auto* list = translator.findChild<QComboBox*>(u"cmbTrans"_s);
    // findText gives -1 for a name that is not in the list, and setCurrentIndex(-1) leaves the box
    // with nothing chosen. No error comes back from here, so the screen would still be written,
    // only without the French translation.
    list->setCurrentIndex(list->findText(u"Français.txt"_s));
    auto* grid = translator.findChild<QTableWidget*>(u"vbalGrid1"_s);
    for (int row = 0; row < grid->rowCount(); ++row) {
        // item() is null for a cell that was never given one, so it is tested before its text is
        // read.
        if (grid->item(row, 0) && grid->item(row, 0)->text() == u"21")
            translator.FillTable(row + 1);
    }
}

bool saveTranslator(const QString& file) {
    gui::frmTranser translator;
    // A fixed size keeps the image the same from run to run, whatever size the window would open
    // with.
    translator.resize(760, 520);
    chooseFrench(translator);
    return save(translator, file);
}

// The window for one text, as a double-click on "File" opens it.
bool saveTranslation(const QString& file) {
    gui::frmTranser translator;
    chooseFrench(translator);
    // Constructed on the Translator, which is never shown here but must be declared first so that
    // it outlives this window.
    gui::frmTrans edit(translator);
    // No double-click is simulated: the four fields are filled by hand. The code is that of the
    // row chooseFrench picks, so the two must be changed together.
    edit.lblCode->setText(u"21"_s);
    edit.lblCat->setText(u"''Menus, toolbars and folders"_s);
    edit.txtSrc->setPlainText(u"File"_s);
    edit.txtTrn->setPlainText(u"Fichier"_s);
    return save(edit, file);
}

bool saveTranslationName(const QString& file) {
    gui::frmTranser translator;
    gui::frmTransFile naming(translator);
    // Assigned before the window is shown, like the name below it. No translation is chosen in the
    // Translator first, unlike in the two functions above.
    naming.sNewOrEdit = u"NEW"_s;
    naming.txtTransFileName->setText(u"Deutsch.txt"_s);
    return save(naming, file);
}

// The notice the main window's exit shows in service mode.
bool saveNotice(const QString& file) {
    gui::frmInfo info;
    info.lblTitle->setText(gui::mdlTrans::sTrans(14));
    // FillPlaceholder puts the program's name into text 430, so the sentence can keep its own word
    // order in each language.
    info.txtDetails->setPlainText(
        gui::mdlFunctions::FillPlaceholder(gui::mdlTrans::sTrans(430), gui::mdlFunctions::sAppName));
    // The window is still hidden here; the box is only marked to appear together with it when save
    // shows it.
    info.chkDontShowAgain->setVisible(true);
    return save(info, file);
}

bool saveAbout(const QString& file) {
    gui::frmAbout about(u"1.1.0.2"_s);
    return save(about, file);
}

// One row of the table that main works through. The name serves both as the file name, without its
// ending, and as the name in the report; rightToLeft asks main to switch the language before
// drawing; draw gets the full path and returns whether the image was written.
struct Screen {
    QString name;
    bool rightToLeft;
    std::function<bool(const QString& file)> draw;
};

// The windows, each drawn on its own; a later window adds a line here.
QList<Screen> screens() {
    const auto journal = [](const QString& file) {
        gui::frmLog window;
        return save(window, file);
    };
    // Turns a page into a drawing function: properties(u"2"_s) draws nothing yet, but returns a
    // function that calls saveProperties with page "2". The page is captured by copy, because that
    // function runs in main after the argument of this call has gone. The other lambdas that
    // return a lambda work the same way.
    const auto properties = [](const QString& page) {
        return [page](const QString& file) { return saveProperties(file, page); };
    };
    const auto card = [](const QString& file) { return saveCallCard(file, u"Default"_s); };
    const auto personalCard = [](const QString& file) { return saveCallCard(file, u"Personal"_s); };
    const auto move = [](const QString& file) { return saveCopyOrMove(file, 0); };
    const auto copy = [](const QString& file) { return saveCopyOrMove(file, 1); };
    const auto opened = [](const QString& file) { return saveCopyOrMove(file, 0, false); };
    const auto contact = [](const QString& tab) {
        return [tab](const QString& file) { return saveContactEditor(file, tab); };
    };
    const auto controller = [](const QString& state) {
        // The sample picture is painted when the screen is drawn, not when the table is built.
        return [state](const QString& file) { return saveLineDisplay(file, state, samplePicture()); };
    };
    const auto answering = [](int tab) {
        return [tab](const QString& file) { return saveAnsweringMode(file, tab); };
    };
    const auto details = [](const QString& caller) {
        return [caller](const QString& file) { return saveCallDetails(file, caller); };
    };
    const auto barMenu = [](int menu) {
        return [menu](const QString& file) { return saveMenuBarMenu(file, menu); };
    };
    // The order matters. Once main has switched to right to left it does not switch back, so the
    // rows with true must stay together at the end: a row with false placed below "frmMain-rtl"
    // would be drawn mirrored and in the wrong language. Names must differ too, since a second row
    // with the same name would overwrite the first one's image. The screens also share the
    // fixture's settings, so one that needs a certain value has to store it itself.
    return {
        {u"frmMain"_s, false, saveMainWindow},
        {u"frmMain-menu-File"_s, false, barMenu(0)},
        {u"frmMain-menu-Edit"_s, false, barMenu(1)},
        {u"frmMain-menu-View"_s, false, barMenu(2)},
        {u"frmMain-menu-Tools"_s, false, barMenu(3)},
        {u"frmMain-menu-Help"_s, false, barMenu(4)},
        {u"frmMain-menu-line"_s, false, saveLineMenu},
        {u"frmMain-menu-calls"_s, false, saveCallsListMenu},
        {u"frmMain-menu-folder"_s, false, saveFolderMenu},
        {u"frmDirProperties"_s, false, saveFolderProperties},
        {u"frmDater"_s, false, saveCalendar},
        {u"frmMain-menu-tray"_s, false, saveTrayMenu},
        {u"frmSaveTo-move"_s, false, move},
        {u"frmSaveTo-copy"_s, false, copy},
        {u"frmSaveTo-opened"_s, false, opened},
        {u"frmLog"_s, false, journal},
        {u"frmMessenger"_s, false, card},
        {u"frmMessenger-personal"_s, false, personalCard},
        {u"frmMessenger-preview"_s, false, saveCardPreview},
        {u"frmProc"_s, false, saveServiceManager},
        {u"frmMailDetails"_s, false, saveMailDetails},
        {u"frmSmtp"_s, false, saveSmtp},
        {u"frmTranser"_s, false, saveTranslator},
        {u"frmTrans"_s, false, saveTranslation},
        {u"frmTransFile"_s, false, saveTranslationName},
        {u"frmInfo"_s, false, saveNotice},
        {u"frmAbout"_s, false, saveAbout},
        {u"frmLineDisplay-ringing"_s, false, controller(u"INCOME"_s)},
        {u"frmLineDisplay-answered"_s, false, controller(u"ANSWERED"_s)},
        {u"frmLineDisplay-idle"_s, false, controller(u"NOTHING"_s)},
        {u"frmDialer"_s, false, saveDialer},
        {u"frmContact-general"_s, false, contact(u"General"_s)},
        {u"frmContact-answering"_s, false, contact(u"AnsweringMode"_s)},
        {u"frmContact-events"_s, false, contact(u"Events"_s)},
        {u"frmContact-actions"_s, false, contact(u"Actions"_s)},
        {u"frmContact-notes"_s, false, contact(u"Notes"_s)},
        {u"frmContactList"_s, false, saveContactList},
        {u"frmAnsweringMode-recording"_s, false, answering(0)},
        {u"frmAnsweringMode-answering"_s, false, answering(1)},
        {u"frmAnsweringMode-disconnect"_s, false, answering(2)},
        {u"frmRecNumOfCallToRec"_s, false, saveRecNumOfCallToRec},
        {u"frmGreetCreator"_s, false, saveGreetCreator},
        {u"frmGreetCreator-recording"_s, false, saveGreetCreatorRecording},
        {u"frmProperties-general"_s, false, properties(u"1"_s)},
        {u"frmProperties-devices"_s, false, properties(u"2"_s)},
        {u"frmProperties-line"_s, false, properties(u"3"_s)},
        {u"frmProperties-speech"_s, false, properties(u"4"_s)},
        {u"frmProperties-journal"_s, false, properties(u"5"_s)},
        {u"frmProperties-advanced"_s, false, properties(u"6"_s)},
        {u"frmProperties-notice"_s, false, saveCapabilityNotice},
        {u"frmProperties-autostart-failed"_s, false, saveAutostartFailure},
        {u"frmCallerID"_s, false, saveCallerID},
        {u"frmCallDetails"_s, false, details(u"Bob Lee"_s)},
        {u"frmCallDetails-noplayer"_s, false, details(u"UNKNOWN"_s)},
        {u"frmCallDetails-contact"_s, false, details(u"Ann Smith"_s)},
        {u"frmSearch"_s, false, saveSearch},
        {u"frmSearchTo"_s, false, saveSearchPicker},
        {u"frmAccess-phone"_s, false, [](const QString& file) { return saveRemoteAccess(file, 0); }},
        {u"frmAccess-web"_s, false, [](const QString& file) { return saveRemoteAccess(file, 1); }},
        {u"frmAccessPhoneProp"_s, false, saveVoiceMenu},
        {u"frmForward-mail"_s, false, [](const QString& file) { return saveForward(file, 0); }},
        {u"frmForward-app"_s, false, [](const QString& file) { return saveForward(file, 1); }},
        {u"frmEvents-incoming"_s, false, [](const QString& file) { return saveEvents(file, 0); }},
        {u"frmEvents-ended"_s, false, [](const QString& file) { return saveEvents(file, 1); }},
        {u"frmEvents-incoming-nocard"_s, false, saveEventsWithoutCard},
        {u"frmEvents-advanced"_s, false, [](const QString& file) { return saveEvents(file, 2); }},
        {u"frmEvents-try"_s, false, [](const QString& file) { return saveEventsPreview(file, false); }},
        {u"frmEvents-test"_s, false, [](const QString& file) { return saveEventsPreview(file, true); }},
        {u"frmMain-rtl"_s, true, saveMainWindow},
        {u"frmMain-menu-File-rtl"_s, true, barMenu(0)},
        {u"frmMain-menu-calls-rtl"_s, true, saveCallsListMenu},
        {u"frmSaveTo-rtl"_s, true, move},
        {u"frmMain-menu-folder-rtl"_s, true, saveFolderMenu},
        {u"frmDirProperties-rtl"_s, true, saveFolderProperties},
        {u"frmLog-rtl"_s, true, journal},
        {u"frmMessenger-rtl"_s, true, card},
        {u"frmProc-rtl"_s, true, saveServiceManager},
        {u"frmMailDetails-rtl"_s, true, saveMailDetails},
        {u"frmSmtp-rtl"_s, true, saveSmtp},
        {u"frmInfo-rtl"_s, true, saveNotice},
        {u"frmTranser-rtl"_s, true, saveTranslator},
        {u"frmLineDisplay-rtl"_s, true, controller(u"INCOME"_s)},
        {u"frmDialer-rtl"_s, true, saveDialer},
        {u"frmContact-answering-rtl"_s, true, contact(u"AnsweringMode"_s)},
        {u"frmContact-general-rtl"_s, true, contact(u"General"_s)},
        {u"frmContactList-rtl"_s, true, saveContactList},
        {u"frmAnsweringMode-answering-rtl"_s, true, answering(1)},
        {u"frmGreetCreator-rtl"_s, true, saveGreetCreator},
        {u"frmProperties-general-rtl"_s, true, properties(u"1"_s)},
        {u"frmProperties-line-rtl"_s, true, properties(u"3"_s)},
        {u"frmCallerID-rtl"_s, true, saveCallerID},
        {u"frmCallDetails-rtl"_s, true, details(u"Ann Smith"_s)},
        {u"frmSearch-rtl"_s, true, saveSearch},
        {u"frmSearchTo-rtl"_s, true, saveSearchPicker},
        {u"frmAccess-phone-rtl"_s, true, [](const QString& file) { return saveRemoteAccess(file, 0); }},
        {u"frmAccessPhoneProp-rtl"_s, true, saveVoiceMenu},
        {u"frmForward-app-rtl"_s, true, [](const QString& file) { return saveForward(file, 1); }},
        {u"frmEvents-incoming-rtl"_s, true, [](const QString& file) { return saveEvents(file, 0); }},
        {u"frmEvents-advanced-rtl"_s, true, [](const QString& file) { return saveEvents(file, 2); }},
    };
}

// A message box is modal: it is drawn from inside its own loop, then answered.
bool saveMessageBox(const QString& file, const QString& prompt, bool yesNo = true) {
    bool saved = false;
    // The timer is started before ShowMessage, which returns only when the box is closed; saved is
    // therefore still in scope when the lambda runs.
    QTimer::singleShot(300, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            saved = box->grab().save(file);
            // Closing the box stands for the answer and ends its loop. The grab must come first,
            // since the box may be gone afterwards.
            box->close();
        }
    });
    gui::mdlFunctions::ShowMessage(prompt, yesNo);
    return saved;
}

} // namespace

// Draws the rows of screens() in order and then two message boxes. A failed image is counted and
// the run goes on, so one broken window does not hide the state of the others. The exit code is 0
// when every image was written, 1 when one failed or when the fixture or the contact book could
// not be laid out, and 2 for wrong usage.
int main(int argc, char* argv[]) {
    // Must exist before the first widget or pixmap, and samplePicture makes a pixmap even before
    // the first window.
    QApplication app(argc, argv);
    // Icons that the current theme lacks are looked up in this one, so that buttons do not lose
    // their pictures on a system with a sparse theme.
    QIcon::setFallbackThemeName(u"Adwaita"_s);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"program"_s, u"A laid-out program folder (build/program)."_s, u"dir"_s});
    parser.addOption({u"out"_s, u"Where the PNG files go."_s, u"dir"_s});
    parser.addOption({u"store"_s, u"A calls store whose Data folder the main window shows."_s, u"dir"_s});
    parser.addOption({u"contacts"_s, u"A contact book the contact windows show."_s, u"file"_s});
    // On --help or an unknown option this call prints its text and ends the program, so the code
    // below runs only with options that were understood.
    parser.process(app);
    QTextStream err(stderr);
    const QString out = parser.value(u"out"_s);
    // The order of the tests keeps mkpath from running on an empty name or without a program
    // folder. An output folder that already exists is fine, since mkpath returns true for it.
    if (out.isEmpty() || !parser.isSet(u"program"_s) || !QDir().mkpath(out)) {
        err << "usage: screens --program DIR --out DIR [--store DIR]\n";
        return 2;
    }

    // Kept until main returns, because its path and its right-to-left language are still needed
    // while the screens are drawn.
    const Fixture fixture(parser.value(u"program"_s), parser.value(u"store"_s));
    if (!fixture.isValid()) {
        err << "cannot lay out the fixture program folder\n";
        return 1;
    }
    int failed = 0;
    const auto report = [&](bool ok, const QString& name) {
        // The stream is a temporary, so it is flushed at the end of the statement and each line
        // appears as soon as its image is done.
        QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << name << ".png\n";
        failed += ok ? 0 : 1;
    };
    // Loaded before anything is drawn, as the windows and the functions above take their texts
    // from sTrans.
    gui::mdlTrans::LoadTrans(fixture.path() + u"/Trans/English.txt");
    // The contact book is optional: without the option the test stops before prepareContacts. When
    // it is given but cannot be laid out, the run ends before the first image.
    if (parser.isSet(u"contacts"_s) && !prepareContacts(parser.value(u"contacts"_s), samplePicture())) {
        err << "cannot lay out the contact book\n";
        return 1;
    }
    for (const Screen& screen : screens()) {
        // The second test keeps the language from being loaded again for each later row once a
        // right-to-left one is in force.
        if (screen.rightToLeft && !gui::mdlTrans::bRTL) {
            // Right to left stays on from here, as it does in the program.
            gui::mdlTrans::LoadTrans(fixture.rightToLeftLanguage());
            // Loading the language and mirroring the layout are separate steps: without this call
            // Qt would keep the windows laid out from left to right.
            QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        }
        // With --out build/screens the row "frmLog" is drawn into build/screens/frmLog.png. The
        // report gets the bare name, as it adds the ending itself.
        report(screen.draw(QDir(out).filePath(screen.name + u".png")), screen.name);
    }
    // Fetched only after the loop, when the last rows have left the right-to-left language loaded;
    // hence the "rtl" in both file names. The path is left-to-right text within such a sentence, a
    // mixture the image makes visible.
    const QString question =
        gui::mdlFunctions::FillPlaceholder(gui::mdlTrans::sTrans(641), u"/home/ann/calls.txt"_s);
    report(saveMessageBox(QDir(out).filePath(u"message-rtl.png"_s), question), u"message-rtl"_s);
    const QString portInUse = gui::mdlFunctions::FillPlaceholder(gui::mdlTrans::sTrans(913), u"8080"_s);
    // The third argument is passed on to ShowMessage as yesNo; this message is a notice and not a
    // question, so the default of true is overridden.
    report(saveMessageBox(QDir(out).filePath(u"message-web-port-rtl.png"_s), portInUse, false),
           u"message-web-port-rtl"_s);
    return failed == 0 ? 0 : 1;
}
