#include "Forms.h"

#include <QTabWidget>

#include "CallWindows.h"
#include "frmAbout.h"
#include "frmAnsweringMode.h"
#include "frmContact.h"
#include "frmEvents.h"
#include "frmLog.h"
#include "frmMAPI.h"
#include "frmMain.h"
#include "frmProc.h"
#include "frmProperties.h"
#include "frmTranser.h"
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
    m_windows.answeringMode = [this] {
        if (!m_answeringMode)
            return;
        m_answeringMode->TabControl1()->setCurrentIndex(0);
        m_answeringMode->exec();
    };
}

Forms::~Forms() {
    if (IsMainLoaded() && !m_main->IsUnloaded())
        m_main->ExitApp();
    UnloadWorkerWindows();
    m_proc.reset();
}

void Forms::PrepareMain() {
    if (!m_main)
        m_main = std::make_unique<frmMain>(*this);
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

void Forms::LoadWorkerWindows(MainWindowLink& main) {
    m_properties = std::make_unique<frmProperties>(m_main.get());
    m_answeringMode = std::make_unique<frmAnsweringMode>(m_parts.makeWave(), m_speech, m_main.get());
    m_contact = std::make_unique<frmContact>(m_main.get());
    m_events = std::make_unique<frmEvents>(m_main.get());
    m_mapi = std::make_unique<frmMAPI>(m_parts.launcher);
    m_mapi->Load();
    m_proc = std::make_unique<frmProc>(&main, m_parts.launcher);
    m_speech.Bind(&m_proc->udiProc, &m_proc->uDiTTS);
    QObject::connect(m_proc.get(), &frmProc::MailRequested, m_mapi.get(), &frmMAPI::SendByQ);
    m_callWindows = std::make_unique<CallWindows>(*m_proc, m_main.get());
    m_proc->SetCallControls(m_callWindows.get());
    m_proc->Load();
}

void Forms::UnloadWorkerWindows() {
    m_speech.Bind(nullptr, nullptr);
    if (m_proc) {
        m_proc->Unload();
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
