#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "ContactBook.h"
#include "FakeDialogs.h"
#include "FakeWavePlayer.h"
#include "GreetingPicker.h"
#include "ProgramFolder.h"
#include "RegistryRoutines.h"
#include "SpeechSender.h"
#include "WaveFixtures.h"
#include "frmGreetCreator.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using mdlTrans::sTrans;
using Member = GreetingPicker::Member;

// Makes the enum a metatype, so that addColumn<Member> and QFETCH can carry it through the data
// tables.
Q_DECLARE_METATYPE(GreetingPicker::Member)

namespace {

// Where a member's files lie, and how its list names them.
QString folderOf(Member member) {
    switch (member) {
    case GreetingPicker::AnsweringLegalGreeting:
        return u"LegalGreets"_s;
    case GreetingPicker::ContactSound:
        return u"Sound"_s;
    // AnsweringGreeting and ContactGreeting both land here, so a file that one of them deletes is
    // gone for the other as well.
    default:
        return u"Greets"_s;
    }
}
bool isSound(Member member) {
    return member == GreetingPicker::ContactSound;
}
// The sound's list shows whole file names, the greetings' lists bare ones: "a" becomes "a.wav" for
// ContactSound and stays "a" for the others. The name carried by the Deleted signal has the same
// form.
QString listName(Member member, const QString& file) {
    return isSound(member) ? file + u".wav"_s : file;
}
// The setting the Answering Mode's pickers keep up with; "" for the contact editor's.
QString followedSetting(Member member) {
    switch (member) {
    case GreetingPicker::AnsweringGreeting:
        return u"CmbGreetsMessages"_s;
    case GreetingPicker::AnsweringLegalGreeting:
        return u"cmbLegalRecMSG"_s;
    default:
        return {};
    }
}
// Expects a name that followedSetting() returned. Anything but cmbLegalRecMSG gives the answering
// machine's key, an empty name too, so the caller has to sort out the empty one first.
QString keyOf(const QString& setting) {
    return setting == u"cmbLegalRecMSG" ? u"Answer\\TabCallsRecord"_s : u"Answer\\TabAnsweringMachine"_s;
}

// Fills in one value per row, so the calling data function must have declared exactly one column,
// of type Member, before this runs.
void addMembers() {
    QTest::newRow("answering greeting") << GreetingPicker::AnsweringGreeting;
    QTest::newRow("legal greeting") << GreetingPicker::AnsweringLegalGreeting;
    QTest::newRow("contact greeting") << GreetingPicker::ContactGreeting;
    QTest::newRow("contact sound") << GreetingPicker::ContactSound;
}

} // namespace

// The four greeting and sound pickers, one table: their toolbars, playing on the window's wave
// control, deleting with its refusals, and making or adding a file. Files a, b and c lie in each
// folder; the contact Ann uses greeting b and sound b.wav.
class tst_GreetingPicker final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toolbar_data();
    void toolbar();
    void playAndStop_data();
    void playAndStop();
    void deleteRefusedOrAsked_data();
    void deleteRefusedOrAsked();
    void deleteAnswered_data();
    void deleteAnswered();
    void newOrAdd_data();
    void newOrAdd();

private:
    void make(Member member);
    // Takes the name without its extension, for sounds too. A text taken from the sound's list
    // would end up as "b.wav.wav".
    QString file(Member member, const QString& name) const {
        return m_folder->path(folderOf(member) + u'/' + name + u".wav"_s);
    }
    // make() never shows the window, so the buttons are reached through their actions and not by
    // mouse clicks.
    void trigger(int button) { m_picker->ButtonAt(button)->trigger(); }
    QStringList items() const {
        QStringList texts;
        for (int i = 0; i < m_list->count(); ++i)
            texts << m_list->itemText(i);
        return texts;
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so it is valid from make() until cleanup() deletes that
    // window.
    QComboBox* m_list = nullptr;
    GreetingPicker* m_picker = nullptr;
    // Shared by all rows and outliving each row's window, which is deleted in cleanup(). Its state
    // therefore has to be reset in init().
    FakeWavePlayer m_wave;
    SpeechSender m_speech;
};

// Qt runs this before the data functions, which matters because deleteRefusedOrAsked_data()
// already builds its expected texts with sTrans().
void tst_GreetingPicker::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_GreetingPicker::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // Nine short tones, three to a folder. The same names everywhere let one test body serve the
    // four members, and they let a sound share its name with the greeting that a setting names.
    for (const QString& folder : {u"Greets"_s, u"LegalGreets"_s, u"Sound"_s})
        for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
            QVERIFY(e2e::writeTone(m_folder->path(folder + u'/' + name + u".wav"_s), 0.1));
    // The contact names its greeting without an extension and its sound with one, just as the
    // lists show them. Using only b leaves a for the rows about settings and c for the deletions
    // that must succeed.
    common::ContactRecord ann;
    ann.ContactName = u"Ann"_s;
    ann.CallerNumber = u"5551234"_s;
    ann.AnswerMode = u"4"_s;
    ann.Greeting = u"b"_s;
    ann.EventsMode = u"3"_s;
    ann.SoundFile = u"b.wav"_s;
    QVERIFY(common::ContactBook::AppendContact(ann) > 0);
    m_dialogs = std::make_unique<FakeDialogs>();
    // playAndStop() compares the whole log, so an entry left over from an earlier row would make
    // it fail.
    m_wave.log.clear();
    m_wave.Terminate();
}

void tst_GreetingPicker::cleanup() {
    // The window goes first, so that no control in it outlives the dialogs and the folder it
    // worked with. The rest follows in the reverse order of init().
    m_window.reset();
    m_dialogs.reset();
    m_folder.reset();
}

// Fills the list with no name to prefer, which leaves the first file chosen. The Play steps in
// deleteAnswered() and newOrAdd() rely on that: they start a sound without choosing one.
void tst_GreetingPicker::make(Member member) {
    m_window = std::make_unique<QWidget>();
    m_list = new QComboBox(m_window.get());
    auto* host = new QWidget(m_window.get());
    m_picker = new GreetingPicker(member, *m_list, *host, m_wave, m_speech, *m_window);
    m_picker->Fill(QString());
}

void tst_GreetingPicker::toolbar_data() {
    QTest::addColumn<Member>("member");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("tips");
    QTest::newRow("answering greeting")
        << GreetingPicker::AnsweringGreeting << u"tlbrCmbPlayerGRTN"_s << QList<int>{870, 183, 179, 640};
    QTest::newRow("legal greeting") << GreetingPicker::AnsweringLegalGreeting << u"tlbrCmbPlayerLGL"_s
                                    << QList<int>{870, 183, 179, 640};
    QTest::newRow("contact greeting")
        << GreetingPicker::ContactGreeting << u"tlbrCmbPlayerGRTN"_s << QList<int>{870, 183, 179, 640};
    QTest::newRow("contact sound") << GreetingPicker::ContactSound << u"tlbrCmbPlayerINC"_s
                                   << QList<int>{184, 183, 210, 640};
}

void tst_GreetingPicker::toolbar() {
    QFETCH(Member, member);
    QFETCH(QString, name);
    QFETCH(QList<int>, tips);
    make(member);
    QCOMPARE(m_picker->toolbar()->objectName(), name);
    QCOMPARE(m_picker->toolbar()->actions().size(), 5);
    QVERIFY(m_picker->ButtonAt(GreetingPicker::Separator)->isSeparator());
    // The places of the four buttons, paired by index with tips; place 2, the separator, is left
    // out. At i = 2 the button at place 3 is compared with tips[2], which is text 179 for a
    // greeting and 210 for the sound.
    const QList<int> places = {0, 1, 3, 4};
    for (int i = 0; i < places.size(); ++i) {
        QCOMPARE(m_picker->ButtonAt(places[i])->toolTip(), sTrans(tips[i]));
        // Named for those who cannot see the picture.
        QCOMPARE(m_picker->ButtonAt(places[i])->text(), sTrans(tips[i]));
    }
    // Checks the order as well as the names. The other tests choose b and c by the indexes 1 and 2
    // and depend on it.
    QCOMPARE(items(),
             (QStringList{listName(member, u"a"_s), listName(member, u"b"_s), listName(member, u"c"_s)}));
}

void tst_GreetingPicker::playAndStop_data() {
    QTest::addColumn<Member>("member");
    addMembers();
}

void tst_GreetingPicker::playAndStop() {
    QFETCH(Member, member);
    make(member);
    // Stop with nothing playing asks the control all the same.
    trigger(GreetingPicker::Stop);
    QCOMPARE(m_wave.log, QStringList{u"stop"_s});
    m_list->setCurrentIndex(1);
    trigger(GreetingPicker::Play);
    const QString played = u"play %1 0 0"_s.arg(file(member, u"b"_s));
    QCOMPARE(m_wave.plays(), QStringList{played});
    QVERIFY(m_wave.IsPlaying());
    // Play while the window plays: greetings wait, a sound plays at once.
    m_list->setCurrentIndex(2);
    trigger(GreetingPicker::Play);
    // With c chosen, only the sound adds a second play to the log. A greeting's log still holds
    // the single play of b, so the second Play neither starts c nor starts b again.
    const QStringList expected = isSound(member)
                                     ? QStringList{played, u"play %1 0 0"_s.arg(file(member, u"c"_s))}
                                     : QStringList{played};
    QCOMPARE(m_wave.plays(), expected);
    trigger(GreetingPicker::Stop);
    QCOMPARE(m_wave.log.last(), u"stop"_s);
    QVERIFY(!m_wave.IsPlaying());
}

void tst_GreetingPicker::deleteRefusedOrAsked_data() {
    QTest::addColumn<Member>("member");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("refusal"); // "" when the question comes instead
    // This runs before init() has made a folder for the row, so it may use the loaded texts but no
    // files or settings.
    const QString ann842 = mdlFunctions::FillPlaceholder(sTrans(842), u"Ann"_s);
    const QString ann832 = mdlFunctions::FillPlaceholder(sTrans(832), u"Ann"_s);
    struct Row {
        const char* name;
        Member member;
        // Steers the test body: "last" leaves only a in the folder, "empty" removes that too,
        // "contact" chooses b, which Ann uses, and "setting" chooses a, which both settings name.
        const char* situation;
        QString refusal;
    };
    // In the "last" rows the remaining a is also named by the settings. For the contact greeting
    // both 831 and 949 would fit, and 831 is expected, so being the last file is what counts
    // first. Ann's greeting b does not protect the b in the legal folder, and a setting that names
    // greeting a does not protect the sound a.wav; those rows expect the question.
    const QList<Row> rows = {
        {"answering greeting, last", GreetingPicker::AnsweringGreeting, "last", sTrans(831)},
        {"legal greeting, last", GreetingPicker::AnsweringLegalGreeting, "last", sTrans(831)},
        {"contact greeting, last", GreetingPicker::ContactGreeting, "last", sTrans(831)},
        {"contact sound, last", GreetingPicker::ContactSound, "last", sTrans(840)},
        {"answering greeting, used by a contact", GreetingPicker::AnsweringGreeting, "contact", ann832},
        {"legal greeting, not looked up", GreetingPicker::AnsweringLegalGreeting, "contact", {}},
        {"contact greeting, used by a contact", GreetingPicker::ContactGreeting, "contact", ann832},
        {"contact sound, used by a contact", GreetingPicker::ContactSound, "contact", ann842},
        {"answering greeting, its own setting", GreetingPicker::AnsweringGreeting, "setting", {}},
        {"legal greeting, its own setting", GreetingPicker::AnsweringLegalGreeting, "setting", {}},
        {"contact greeting, the answering machine's", GreetingPicker::ContactGreeting, "setting",
         sTrans(949)},
        {"contact sound, a greeting's name", GreetingPicker::ContactSound, "setting", {}},
        {"contact greeting, empty list", GreetingPicker::ContactGreeting, "empty", u"<nothing>"_s},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.member << QString::fromLatin1(row.situation) << row.refusal;
}

void tst_GreetingPicker::deleteRefusedOrAsked() {
    QFETCH(Member, member);
    QFETCH(QString, situation);
    QFETCH(QString, refusal);
    if (situation == u"last" || situation == u"empty") {
        for (const QString& name : {u"b"_s, u"c"_s})
            QVERIFY(QFile::remove(file(member, name)));
        if (situation == u"empty")
            QVERIFY(QFile::remove(file(member, u"a"_s)));
    }
    // The settings name "a" in another case: file names match without regard to case.
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, u"A"_s));
    QVERIFY(m_folder->setting(u"Answer\\TabCallsRecord"_s, u"cmbLegalRecMSG"_s, u"A"_s));
    make(member);
    // In an empty list there is nothing to choose, and chosen is then an empty text that must stay
    // so.
    m_list->setCurrentIndex(situation == u"contact" ? 1 : 0);
    const QString chosen = m_list->currentText();
    const QStringList before = items();
    // Answering No leaves everything as it was, so the checks at the end hold for a refusal and
    // for a declined question alike.
    m_dialogs->answer = mdlFunctions::AnswerNo;
    trigger(GreetingPicker::Delete);

    if (refusal == u"<nothing>") {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        const FakeDialogs::Message& message = m_dialogs->messages.first();
        const QString question = mdlFunctions::FillPlaceholder(sTrans(isSound(member) ? 843 : 833), chosen);
        QCOMPARE(message.prompt, refusal.isEmpty() ? question : refusal);
        // A refusal is a plain message and the question a yes/no one, so this tells them apart
        // even where the texts are similar.
        QCOMPARE(message.yesNo, refusal.isEmpty());
        // chosen comes from the list: a sound brings its extension along, a greeting needs it
        // added.
        QVERIFY(QFile::exists(
            m_folder->path(folderOf(member) + u'/' + chosen + (isSound(member) ? QString() : u".wav"_s))));
    }
    QCOMPARE(items(), before);
    QCOMPARE(m_list->currentText(), chosen);
    // Compared with the capital A, so a setting rewritten in the file's own case would be noticed
    // too.
    QCOMPARE(m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s), u"A"_s);
    QCOMPARE(m_folder->settingValue(u"Answer\\TabCallsRecord"_s, u"cmbLegalRecMSG"_s), u"A"_s);
}

void tst_GreetingPicker::deleteAnswered_data() {
    QTest::addColumn<Member>("member");
    QTest::addColumn<bool>("yes");
    for (const bool yes : {false, true}) {
        const char* answer = yes ? "Yes" : "No";
        QTest::addRow("answering greeting, %s", answer) << GreetingPicker::AnsweringGreeting << yes;
        QTest::addRow("legal greeting, %s", answer) << GreetingPicker::AnsweringLegalGreeting << yes;
        QTest::addRow("contact greeting, %s", answer) << GreetingPicker::ContactGreeting << yes;
        QTest::addRow("contact sound, %s", answer) << GreetingPicker::ContactSound << yes;
    }
}

void tst_GreetingPicker::deleteAnswered() {
    QFETCH(Member, member);
    QFETCH(bool, yes);
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, u"c"_s));
    QVERIFY(m_folder->setting(u"Answer\\TabCallsRecord"_s, u"cmbLegalRecMSG"_s, u"c"_s));
    // The contact greeting's picker refuses a file that the answering machine's setting names, as
    // the row with text 949 shows. Moving the setting from c to b lets the question about c come
    // up.
    if (member == GreetingPicker::ContactGreeting)
        QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, u"b"_s));
    make(member);
    // The window plays something when Delete is clicked.
    trigger(GreetingPicker::Play);
    m_list->setCurrentIndex(2);
    m_dialogs->answer = yes ? mdlFunctions::AnswerYes : mdlFunctions::AnswerNo;
    // Has to exist before Delete is triggered, since a spy records only what is emitted after it
    // was attached.
    QSignalSpy deleted(m_picker, &GreetingPicker::Deleted);
    trigger(GreetingPicker::Delete);

    // The greetings' players stop first; the sound's leaves its sound playing.
    QCOMPARE(m_wave.log.contains(u"stop"_s), !isSound(member));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.first().yesNo);
    QCOMPARE(QFile::exists(file(member, u"c"_s)), !yes);
    // Empty for the contact editor's two members. For them the legal recordings' setting is
    // checked at the end instead. Either way the stored value must still be c, even when the file
    // c is gone.
    const QString setting = followedSetting(member);
    if (!yes) {
        QCOMPARE(items().size(), 3);
        QCOMPARE(m_list->currentIndex(), 2);
    } else {
        // The first item is chosen, not the neighbour of the deleted one.
        QCOMPARE(items(), (QStringList{listName(member, u"a"_s), listName(member, u"b"_s)}));
        // c stood at index 2, so choosing its neighbour would have given index 1.
        QCOMPARE(m_list->currentIndex(), 0);
    }
    // The picker stores nothing itself: it tells its window which file went.
    QCOMPARE(deleted.size(), yes ? 1 : 0);
    if (yes)
        QCOMPARE(deleted.first().first().toString(), listName(member, u"c"_s));
    if (!setting.isEmpty())
        QCOMPARE(m_folder->settingValue(keyOf(setting), setting), u"c"_s);
    else
        QCOMPARE(m_folder->settingValue(u"Answer\\TabCallsRecord"_s, u"cmbLegalRecMSG"_s), u"c"_s);
}

void tst_GreetingPicker::newOrAdd_data() {
    QTest::addColumn<Member>("member");
    QTest::addColumn<QString>("target"); // sGREET_OR_LEGAL, or the sound file offered
    QTest::newRow("answering greeting") << GreetingPicker::AnsweringGreeting << u"GREET"_s;
    QTest::newRow("legal greeting") << GreetingPicker::AnsweringLegalGreeting << u"LEGAL"_s;
    QTest::newRow("contact greeting") << GreetingPicker::ContactGreeting << u"GREET"_s;
    QTest::newRow("contact sound, added") << GreetingPicker::ContactSound << u"Doorbell.wav"_s;
    QTest::newRow("contact sound, cancelled") << GreetingPicker::ContactSound << QString();
    QTest::newRow("contact sound, hidden") << GreetingPicker::ContactSound << u".Doorbell.wav"_s;
}

void tst_GreetingPicker::newOrAdd() {
    QFETCH(Member, member);
    QFETCH(QString, target);
    make(member);
    trigger(GreetingPicker::Play);
    if (!isSound(member)) {
        QString given;
        QComboBox* list = nullptr;
        // Starts as true, just as list starts null and given empty, so the checks below fail if
        // the timer's code never gets to run.
        bool wasPlaying = true;
        // Queued before New is triggered, because the modal dialog keeps trigger() from returning
        // until it is closed. The timer fires in the dialog's own event loop, notes what it finds
        // and rejects the dialog. The comparisons wait until afterwards, since a failing one in
        // here would leave only the lambda and not the test.
        QTimer::singleShot(0, this, [&] {
            auto* creator = qobject_cast<frmGreetCreator*>(QApplication::activeModalWidget());
            QVERIFY(creator);
            given = creator->sGREET_OR_LEGAL;
            list = creator->CombList;
            wasPlaying = m_wave.IsPlaying();
            creator->reject();
        });
        trigger(GreetingPicker::New);
        QCOMPARE(given, target);
        QCOMPARE(list, m_list);
        QVERIFY(!wasPlaying);
        return;
    }
    // The offered file lies beside the Sound folder, not in it. Finding it in Sound afterwards
    // shows that the picker brought it there.
    const QString outside = m_folder->path(target.isEmpty() ? QString() : u"elsewhere/"_s + target);
    if (!target.isEmpty()) {
        QVERIFY(QDir().mkpath(m_folder->path(u"elsewhere"_s)));
        QVERIFY(e2e::writeTone(outside, 0.1));
    }
    // An empty path stands for a file dialog that the user cancelled.
    m_dialogs->openAnswer = target.isEmpty() ? QString() : outside;
    trigger(GreetingPicker::New);
    QCOMPARE(m_dialogs->opened.size(), 1);
    QCOMPARE(m_dialogs->opened.first().title, u"Add Sound"_s);
    QCOMPARE(m_dialogs->opened.first().filter, u"wav (*.wav)"_s);
    // The sound goes on playing while the user chooses.
    QVERIFY(m_wave.IsPlaying());
    if (target.startsWith(u'.')) {
        // No list would show it: refused, saying why.
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().prompt, sTrans(mdlFunctions::HiddenNameText));
        QVERIFY(!QFile::exists(m_folder->path(u"Sound/"_s + target)));
    }
    // Cancelled and refused choices end alike, with the three old files and the first still
    // chosen. An added file makes four and becomes the chosen one.
    if (target.isEmpty() || target.startsWith(u'.')) {
        QCOMPARE(items().size(), 3);
        QCOMPARE(m_list->currentText(), u"a.wav"_s);
    } else {
        QVERIFY(QFile::exists(m_folder->path(u"Sound/"_s + target)));
        QCOMPARE(m_list->currentText(), target);
        QCOMPARE(items().size(), 4);
    }
}

QTEST_MAIN(tst_GreetingPicker)
#include "tst_GreetingPicker.moc"
