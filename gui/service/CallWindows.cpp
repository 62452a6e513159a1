/*
 * Makes the call controller window and the dialer on demand and passes calls on to them.
 * LineDisplayWindow and Dialer create their window at first use and keep a pointer to it. Methods
 * that must not create one test that pointer and, when it is null, do nothing or return false or
 * an empty text.
 */
#include "CallWindows.h"

#include <QComboBox>

#include "frmDialer.h"
#include "frmLineDisplay.h"

namespace gui {

CallWindows::CallWindows(frmProc& proc, QWidget* owner) : m_proc(proc), m_owner(owner) {}

CallWindows::~CallWindows() {
    // The local copy keeps the window reachable for the delete: the handler of Unloaded sets
    // m_lineDisplay to null, should Form_Unload emit that signal.
    if (frmLineDisplay* lineDisplay = m_lineDisplay) {
        lineDisplay->Form_Unload();
        delete lineDisplay;
    }
    // A dialer still open ends its modal loop as it goes.
    delete m_dialer;
}

frmLineDisplay* CallWindows::LineDisplay() const {
    return m_lineDisplay;
}

frmLineDisplay& CallWindows::LineDisplayWindow() {
    if (!m_lineDisplay) {
        m_lineDisplay = new frmLineDisplay(m_proc);
        // The window is gone for its owner from the moment the user closes it.
        QObject::connect(m_lineDisplay, &frmLineDisplay::Unloaded, m_lineDisplay,
                         [this] { m_lineDisplay = nullptr; });
    }
    return *m_lineDisplay;
}

frmDialer& CallWindows::Dialer() {
    if (!m_dialer)
        m_dialer = new frmDialer(m_proc, m_owner);
    return *m_dialer;
}

void CallWindows::SetLineDisplayStatus(const QString& text) {
    LineDisplayWindow().SetStatusText(text);
}

void CallWindows::SetLineDisplayCaller(const QString& sName, const QString& sNumber,
                                       const QString& sContact) {
    LineDisplayWindow().SetCaller(sName, sNumber, sContact);
}

void CallWindows::SetLineDisplayPicture(const QString& sPath) {
    LineDisplayWindow().SetContactPicture(sPath);
}

void CallWindows::MakeLineDisplay() {
    LineDisplayWindow();
}

void CallWindows::ShowLineDisplay() {
    frmLineDisplay& window = LineDisplayWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void CallWindows::UnloadLineDisplay() {
    if (m_lineDisplay)
        m_lineDisplay->close();
}

void CallWindows::RangButtons() {
    if (m_lineDisplay)
        m_lineDisplay->RangButtons();
}

bool CallWindows::DialerLoaded() const {
    return m_dialer;
}

void CallWindows::CallReady() {
    if (m_dialer)
        m_dialer->CallReady();
}

void CallWindows::SetDialerStatus(const QString& text) {
    if (m_dialer)
        m_dialer->SetStatusText(text);
}

void CallWindows::SetDialerCallButtons(bool bEnabled) {
    if (m_dialer)
        m_dialer->SetCallButtons(bEnabled);
}

void CallWindows::SetDialerTimer(bool bEnabled) {
    if (!m_dialer)
        return;
    if (bEnabled)
        m_dialer->Timer1.start();
    else
        m_dialer->Timer1.stop();
}

QString CallWindows::DialerNumber() const {
    return m_dialer ? m_dialer->cmbCallNumber->currentText() : QString();
}

void CallWindows::ShowDialer(const std::optional<QString>& sNumber) {
    // exec runs a nested event loop in which the dialer can be destroyed, as the destructor above
    // does. The QPointer is then null, and the delete after exec does nothing.
    QPointer<frmDialer> dialer = &Dialer();
    if (sNumber)
        dialer->cmbCallNumber->setEditText(*sNumber);
    // The first ShowDialer call is still inside exec here. Going on would start a second loop on
    // the same dialog and delete it while the first is still using it.
    if (dialer->isVisible()) {
        // Already open: it comes forward with the number.
        dialer->raise();
        dialer->activateWindow();
        return;
    }
    dialer->exec();
    // Closed by the user: it is unloaded, and loads the dialled numbers afresh next time.
    delete dialer;
}

} // namespace gui
