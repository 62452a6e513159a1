/*
 * Wires the main window's commands to the windows they open and builds, links and tears down the
 * windows that live as long as the program. The constructor fills the command table with lambdas
 * that look at the owned pointers only when they run, so the table can exist before any window
 * does. Loading the main window calls back into LoadWorkerWindows, and its shutdown into
 * UnloadWorkerWindows. Most windows opened by a command are locals that live for one exec, while
 * the properties, answering mode and events commands reuse the kept ones.
 */
#include "Forms.h"

#include <QTabWidget>

#include "CallWindows.h"
#include "CallsGrid.h"
#include "CallsGridModel.h"
#include "ContactBook.h"
#include "frmAbout.h"
#include "frmAccess.h"
#include "frmAnsweringMode.h"
#include "frmCallerID.h"
#include "frmCallDetails.h"
#include "frmContact.h"
#include "frmContactList.h"
#include "frmEvents.h"
#include "frmForward.h"
#include "frmLog.h"
#include "frmMAPI.h"
#include "frmMain.h"
#include "frmProc.h"
#include "frmProperties.h"
#include "frmSearch.h"
#include "frmTranser.h"
#include "mdlContactList.h"
#include "mdlMain.h"

namespace gui {

Forms::Forms(Parts parts) : m_parts(std::move(parts)) {
    ConnectWindows();
}

void Forms::ConnectWindows() {
    m_windows.journal = [this] {
        frmLog window(m_main.get());
        window.exec();
    };
    m_windows.about = [this] {
        frmAbout window(mdlMain::sVersion, m_main.get());
        window.exec();
    };
    m_windows.translator = [this] {
        frmTranser window(m_main.get());
        window.exec();
    };
    // Does nothing while the kept window is absent, which is the case before LoadWorkerWindows and
    // after UnloadWorkerWindows.
    m_windows.properties = [this](const QString& sPage) {
        if (m_properties)
            m_properties->Open(sPage);
    };
    m_windows.answeringMode = [this] {
        if (!m_answeringMode)
            return;
        // This window is reused between openings, so the tab left open last time has to be set
        // back to the first.
        m_answeringMode->TabControl1()->setCurrentIndex(0);
        m_answeringMode->exec();
    };
    m_windows.events = [this] {
        if (m_events)
            m_events->Open();
    };
    m_windows.contactList = [this] {
        if (!m_contact)
            return;
        frmContactList window(*m_contact,
                              {m_callWindows.get(),
                               [this](const QString& sCallerName, const QString& sCallerNumber) {
                                   ShowSearch({}, {}, sCallerName, sCallerNumber);
                               }},
                              m_main.get());
        window.exec();
    };
    // A caller who is a contact opens that contact; another becomes a new contact.
    m_windows.callerContact = [this](const QString& sCallerName, const QString& sCallerNumber) {
        if (!m_contact)
            return;
        common::ContactRecord contact;
        const int found = common::ContactBook::FindContactByNumber(sCallerName, sCallerNumber, contact);
        // Only a negative result means no match; 0 is a valid record number and goes to
        // EditContact like any other.
        if (found < 0)
            mdlContactList::NewContact(*m_contact, sCallerName, sCallerNumber, QString());
        else
            mdlContactList::EditContact(*m_contact, contact.ContactName, found, sCallerName, sCallerNumber);
    };
    m_windows.forward = [this] {
        frmForward window(m_parts.makeMail(), m_mapi.get(), *m_parts.launcher, m_main.get());
        // The connection's context is the local window, so it ends when that window goes out of
        // scope.
        QObject::connect(&window, &frmForward::NoticeStored, &window, [this] {
            if (m_contact)
                m_contact->SetDefaultNotice();
        });
        window.exec();
    };
    m_windows.access = [this] {
        frmAccess window(m_proc ? &m_proc->udiProc : nullptr, m_speech, m_parts.now, m_main.get());
        window.exec();
    };
    // The text passed along with the grid is not used here.
    m_windows.callDetails = [this](CallsGrid& grid, const QString&) { ShowCallDetails(grid, m_main.get()); };
    m_windows.search = [this](const QString& scopeEntry, const QString& scopeText) {
        ShowSearch(scopeEntry, scopeText, {}, {});
    };
}

void Forms::ShowSearch(const QString& scopeEntry, const QString& scopeText, const QString& sCallerName,
                       const QString& sCallerNumber) {
    if (!m_main)
        return;
    frmSearch::Parts parts;
    parts.main = &m_main->CallsList();
    parts.callDetails = [this](CallsGrid& grid, QWidget* owner) { ShowCallDetails(grid, owner); };
    // Checked again at each call, because the main window may have been unloaded while the search
    // window was open.
    parts.reloadMainList = [this] {
        if (m_main && !m_main->IsUnloaded())
            m_main->ReloadShownFolder();
    };
    parts.today = [this] { return m_parts.now().date(); };
    frmSearch window(std::move(parts), m_main.get());
    // The entry is added before any text is selected, so that SetScopeText can select the entry
    // just added.
    if (!scopeEntry.isEmpty())
        window.AddScopeEntry(scopeEntry);
    if (!scopeText.isEmpty())
        window.SetScopeText(scopeText);
    window.SetCaller(sCallerName, sCallerNumber);
    window.exec();
}

// Callbacks are set only for the parts that exist at this moment; without the call windows, for
// example, parts.dialer stays empty.
void Forms::ShowCallDetails(CallsGrid& grid, QWidget* owner) {
    frmCallDetails::Parts parts;
    parts.makeWave = m_parts.makeWave;
    if (m_main)
        parts.calls = &m_main->BackgroundCalls();
    if (m_callWindows)
        parts.dialer = [this](const QString& sNumber) { m_callWindows->ShowDialer(sNumber); };
    if (m_contact) {
        parts.editContact = [this](const QString& sContactName, int lRecNo, const QString& sCallerName,
                                   const QString& sCallerNumber) {
            mdlContactList::EditContact(*m_contact, sContactName, lRecNo, sCallerName, sCallerNumber);
        };
        parts.newContact = [this](const QString& sCallerName, const QString& sCallerNumber,
                                  const QString& sContactName) {
            mdlContactList::NewContact(*m_contact, sCallerName, sCallerNumber, sContactName);
        };
    }
    frmCallDetails window(std::move(parts), owner);
    window.SetGrid(grid);
    // A grid emptied meanwhile leaves nothing to show: the window has unloaded itself.
    if (grid.Rows().rowCount() > 0)
        window.exec();
}

// ExitApp can leave the main window open while background calls are still running, so the worker
// windows are unloaded here as well. After a completed shutdown this is a second pass, which finds
// only m_proc still there.
Forms::~Forms() {
    if (IsMainLoaded() && !m_main->IsUnloaded())
        m_main->ExitApp();
    UnloadWorkerWindows();
    m_proc.reset();
}

// Kept apart from loading because the load reaches back into this object and uses m_main, which
// must be assigned by then.
frmMain& Forms::PrepareMain() {
    if (!m_main)
        m_main = std::make_unique<frmMain>(*this);
    return *m_main;
}

frmMain& Forms::Main() {
    PrepareMain();
    if (!m_main->IsLoaded())
        m_main->Load();
    return *m_main;
}

bool Forms::IsMainLoaded() const {
    return m_main && m_main->IsLoaded();
}

// Requires m_main. The order matters: the contact window precedes the events window connected to
// it, and m_proc precedes the speech binding and the call windows that refer to it.
void Forms::LoadWorkerWindows(MainWindowLink& main) {
    frmProperties::Links links;
    links.tapi = &m_main->LineControl();
    links.main = &main;
    // A getter rather than a pointer, since m_proc is still null when the properties window is
    // made.
    links.proc = [this] { return m_proc.get(); };
    links.speech = &m_speech;
    // Must not run from the frmProperties constructor: m_properties is assigned only after that
    // returns, and it is used here unchecked.
    links.callerId = [this](const CallerIdProbe& probe) {
        frmCallerID::Links window;
        window.tapi = &m_main->LineControl();
        window.proc = [this] { return m_proc.get(); };
        window.ownerButtons = {m_properties->cmdOK(), m_properties->cmdCancel()};
        frmCallerID::Show(probe, std::move(window), m_properties.get());
    };
    m_properties = std::make_unique<frmProperties>(std::move(links), m_main.get());
    m_answeringMode = std::make_unique<frmAnsweringMode>(m_parts.makeWave(), m_speech, m_main.get());
    m_contact = std::make_unique<frmContact>(m_parts.makeWave(), m_speech, m_main.get());
    frmEvents::Links events;
    events.proc = [this] { return m_proc.get(); };
    events.main = &main;
    events.speech = &m_speech;
    events.wave = m_parts.makeWave();
    events.now = m_parts.now;
    m_events = std::make_unique<frmEvents>(std::move(events), m_main.get());
    QObject::connect(m_events.get(), &frmEvents::DefaultEventsStored, m_contact.get(),
                     &frmContact::SetDefaultEvents);
    m_mapi = std::make_unique<frmMAPI>(m_parts.launcher);
    m_mapi->Load();
    m_proc = std::make_unique<frmProc>(&main, m_parts.launcher);
    // Hands over addresses of m_proc's own members, so they must be unbound before m_proc goes.
    m_speech.Bind(&m_proc->udiProc, &m_proc->uDiTTS);
    QObject::connect(m_proc.get(), &frmProc::MailRequested, m_mapi.get(), &frmMAPI::SendByQ);
    QObject::connect(m_proc.get(), &frmProc::LineStateReported, m_properties.get(),
                     &frmProperties::ShowLineState);
    m_callWindows = std::make_unique<CallWindows>(*m_proc, m_main.get());
    m_proc->SetCallControls(m_callWindows.get());
    // Loaded last, once its signals are connected and its call controls are set.
    m_proc->Load();
}

// Releases the windows in the reverse of the order they were made, leaving out m_proc. It can be
// called repeatedly, since resetting an empty pointer does nothing.
void Forms::UnloadWorkerWindows() {
    m_speech.Bind(nullptr, nullptr);
    if (m_proc) {
        m_proc->Unload();
        // Cleared before m_callWindows is destroyed; m_proc outlives it and would otherwise keep a
        // dangling pointer.
        m_proc->SetCallControls(nullptr);
    }
    m_callWindows.reset();
    m_mapi.reset();
    m_events.reset();
    m_contact.reset();
    m_answeringMode.reset();
    m_properties.reset();
}

} // namespace gui
