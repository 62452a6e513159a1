/*
 * Runs the small player toolbar of a greeting or sound list, with one table row per place deciding
 * folder, texts and behaviour. A click arrives as the position of its action and is passed on to
 * play, stop, add or delete. The file acted on is always worked out from the list's current text,
 * so the list must be filled before the buttons are of use. Deleting passes a chain of refusals
 * and a question first, then refills this list and its partner's before it tells the window.
 */
#include "GreetingPicker.h"

#include <array>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QToolBar>

#include "AppPaths.h"
#include "ContactBook.h"
#include "ImageLists.h"
#include "RegistryRoutines.h"
#include "WavePlayer.h"
#include "frmGreetCreator.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

// How the four members differ; everything else they do alike.
struct GreetingPicker::Row {
    // Object name given to the toolbar.
    QStringView toolbarName;
    std::array<int, 4> tips; // language texts of buttons 0, 1, 3 and 4
    QStringView folder;      // in the program folder
    bool greeting;           // greetings are listed without ".wav"; sounds by their file name
    QStringView creatorTarget;
    bool playWhilePlaying; // a new play starts while the window's wave control still plays
    bool stopFirst;        // New and Delete stop what the window plays first
    // Text shown when the only file left in the list is to be deleted.
    int lastItem;
    enum class Lookup { None, Greeting, Sound } contactLookup;
    // Text with a placeholder for the contact's name; 0 in the row without a lookup, where it is
    // not read.
    int usedByContact;
    // Text of the question before a delete, with a placeholder for the file's name.
    int confirm;
    // A setting naming a greeting that this picker may not delete: the line service drops a call whose
    // greeting is missing.
    QStringView guardKey;
    // The value under guardKey that holds the name. An empty guardKey switches this check off.
    QStringView guardName;
};

namespace {

constexpr QStringView AnsweringKey = u"Answer\\TabAnsweringMachine";
constexpr QStringView Greets = u"\\Greets\\";

using Row = GreetingPicker::Row;
using Lookup = Row::Lookup;

} // namespace

// Member by member, in the order of GreetingPicker::Member.
static const std::array<GreetingPicker::Row, 6> Rows = {{
    {u"tlbrCmbPlayerGRTN",
     {870, 183, 179, 640},
     Greets,
     true,
     u"GREET",
     false,
     true,
     831,
     Lookup::Greeting,
     832,
     833,
     {},
     {}},
    {u"tlbrCmbPlayerLGL",
     {870, 183, 179, 640},
     u"\\LegalGreets\\",
     true,
     u"LEGAL",
     false,
     true,
     831,
     Lookup::None,
     0,
     833,
     {},
     {}},
    {u"tlbrCmbPlayerGRTN",
     {870, 183, 179, 640},
     Greets,
     true,
     u"GREET",
     false,
     true,
     831,
     Lookup::Greeting,
     832,
     833,
     AnsweringKey,
     u"CmbGreetsMessages"},
    {u"tlbrCmbPlayerINC",
     {184, 183, 210, 640},
     u"\\Sound\\",
     false,
     {},
     true,
     false,
     840,
     Lookup::Sound,
     842,
     843,
     {},
     {}},
    {u"tlbrCmbPlayerINC",
     {184, 183, 210, 640},
     u"\\Sound\\",
     false,
     {},
     false,
     true,
     840,
     Lookup::Sound,
     842,
     843,
     {},
     {}},
    {u"tlbrCmbPlayerDIS",
     {184, 183, 210, 640},
     u"\\Sound\\",
     false,
     {},
     false,
     true,
     840,
     Lookup::Sound,
     842,
     843,
     {},
     {}},
}};

// The picker is a child of host and dies with it. The list, wave control, speech sender and window
// are kept as references, so they must outlive its use.
GreetingPicker::GreetingPicker(Member member, QComboBox& list, QWidget& host, EzWave::WavePlayer& wave,
                               SpeechSender& speech, QWidget& window)
    : QObject(&host), m_row(Rows[member]), m_list(list), m_wave(wave), m_speech(speech), m_window(window) {
    // A host the window's design laid out already keeps its layout.
    auto* layout = qobject_cast<QHBoxLayout*>(host.layout());
    if (!layout) {
        layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    m_toolbar = new QToolBar(&host);
    m_toolbar->setObjectName(m_row.toolbarName.toString());
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(m_toolbar);
    layout->addStretch();
    // The order of these calls sets the positions in the Button enum. The separator is an action
    // as well and takes position 2, so the third picture, image 2, belongs to button 3.
    const auto add = [this](int tip, int image) {
        // The tool tip is also the button's name for those who cannot see its picture.
        QAction* button = m_toolbar->addAction(ImageLists::imgCmbPlayer(image, !m_row.greeting), sTrans(tip));
        button->setToolTip(sTrans(tip));
    };
    add(m_row.tips[0], 0);
    add(m_row.tips[1], 1);
    m_toolbar->addSeparator();
    add(m_row.tips[2], 2);
    add(m_row.tips[3], 3);
    // The position is looked up at the click; an action not in the list would give -1, which
    // ButtonClick ignores.
    connect(m_toolbar, &QToolBar::actionTriggered, this,
            [this](QAction* button) { ButtonClick(static_cast<int>(m_toolbar->actions().indexOf(button))); });
}

GreetingPicker::~GreetingPicker() = default;

void GreetingPicker::Fill(const QString& sSelect) {
    const QString pattern = common::appPath() + m_row.folder + u"*.wav"_s;
    if (m_row.greeting)
        mdlFunctions::FillGreetingCombo(&m_list, pattern, sSelect);
    else
        mdlFunctions::FillFileCombo(&m_list, pattern, sSelect);
}

// Works in one direction: for both lists to protect each other's choice, each picker must be given
// the other. The pointer is not owned.
void GreetingPicker::SetPartner(GreetingPicker& partner, int refusal) {
    m_partner = &partner;
    m_partnerRefusal = refusal;
}

void GreetingPicker::FillPartner() {
    // Passing the partner's own current text keeps its choice across the refill.
    if (m_partner)
        m_partner->Fill(m_partner->m_list.currentText());
}

void GreetingPicker::EnableButtons(bool enabled) {
    for (int index : {Play, Stop, New, Delete})
        ButtonAt(index)->setEnabled(enabled);
}

QAction* GreetingPicker::ButtonAt(int index) const {
    // A position out of range gives null instead of failing.
    return m_toolbar->actions().value(index);
}

void GreetingPicker::ButtonClick(int lButton) {
    switch (lButton) {
    case Play:
        PlayChosen();
        break;
    case Stop:
        m_wave.Stop();
        break;
    case New:
        NewOrAdd();
        break;
    case Delete:
        DeleteChosen();
        break;
    default:
        break;
    }
}

// For a greeting "Hello" this ends in "\Greets\Hello.wav"; a sound's list text already carries its
// ending. Callers pass the result through mapPath before they use it on disk.
QString GreetingPicker::ChosenFile() const {
    return common::appPath() + m_row.folder + m_list.currentText() + (m_row.greeting ? u".wav"_s : QString());
}

void GreetingPicker::PlayChosen() {
    // Where the row forbids overlapping plays, a second click is dropped, not queued.
    if (!m_row.playWhilePlaying && m_wave.IsPlaying())
        return;
    m_wave.Play(common::mapPath(ChosenFile()), mdlFunctions::lSoundDev, 0);
}

void GreetingPicker::NewOrAdd() {
    if (m_row.stopFirst && m_wave.IsPlaying())
        m_wave.Stop();
    if (!m_row.greeting) {
        const QString added = mdlFunctions::ImportSoundFile(&m_window, common::appPath() + m_row.folder);
        // An empty name means nothing was added, so both lists stay as they are.
        if (!added.isEmpty()) {
            Fill(added);
            FillPartner();
        }
        return;
    }
    frmGreetCreator creator(m_speech, &m_window);
    // The target and the list have to be set before exec(), which returns only when the dialog is
    // closed.
    creator.sGREET_OR_LEGAL = m_row.creatorTarget.toString();
    creator.SetCombList(&m_list);
    creator.exec();
}

// The first reason found wins: last file, partner's choice, a contact, then the guarded setting.
QString GreetingPicker::Refusal(const QString& name) const {
    // Keeps one file in the folder's list, so that a choice remains after every delete.
    if (m_list.count() == 1)
        return sTrans(m_row.lastItem);
    if (m_partner && m_partner->m_list.currentText() == name)
        return sTrans(m_partnerRefusal);
    QString contact;
    if (m_row.contactLookup == Lookup::Greeting)
        contact = common::ContactBook::GetContactByGreeting(name);
    else if (m_row.contactLookup == Lookup::Sound)
        contact = common::ContactBook::GetContactBySound(name);
    if (!contact.isEmpty())
        return mdlFunctions::FillPlaceholder(sTrans(m_row.usedByContact), contact);
    if (!m_row.guardKey.isEmpty()) {
        // File names match without regard to case, so the setting names this file in any case.
        const QString named = RegistryRoutines(m_row.guardKey.toString())
                                  .GetRegistryValue(m_row.guardName.toString())
                                  .toString();
        if (named.compare(name, Qt::CaseInsensitive) == 0)
            return sTrans(949);
    }
    return {};
}

void GreetingPicker::DeleteChosen() {
    // Comes before any check, so playback stays stopped even when the delete is then refused or
    // declined.
    if (m_row.stopFirst && m_wave.IsPlaying())
        m_wave.Stop();
    // An empty list chooses nothing to delete.
    if (m_list.currentIndex() < 0)
        return;
    // Copied now because the refill changes the list's current text, while the signal must still
    // carry the deleted name.
    const QString name = m_list.currentText();
    if (const QString refusal = Refusal(name); !refusal.isEmpty()) {
        mdlFunctions::ShowMessage(refusal, false);
        return;
    }
    if (mdlFunctions::ShowMessage(mdlFunctions::FillPlaceholder(sTrans(m_row.confirm), name), true) !=
        mdlFunctions::AnswerYes)
        return;
    // ChosenFile reads the list, so the file goes before Fill chooses another entry.
    QFile::remove(common::mapPath(ChosenFile()));
    Fill(QString());
    FillPartner();
    // Sent last, so a receiver that reads the lists finds their new choices.
    emit Deleted(name);
}

} // namespace gui
