#include "SysTray.h"

#include <QSystemTrayIcon>

#include "ProgramIcon.h"

namespace gui {

namespace {

// The platform's limits: a longer text is cut, never refused.
constexpr qsizetype TipLimit = 127;
constexpr qsizetype BalloonTextLimit = 255;
constexpr qsizetype BalloonTitleLimit = 63;

class QtSysTray final : public frmSysTray {
public:
    QtSysTray() : m_icon(programIcon()) {
        m_icon.setToolTip(QStringLiteral("Vellumor Voice Mail Center."));
        m_icon.show();
    }

    void setToolTip(const QString& sTip) override { m_icon.setToolTip(sTip.left(TipLimit)); }

    void ShowBalloonTip(const QString& sMessage, const QString& sTitle, int eIcon, int lTimeOutMs) override {
        if (!QSystemTrayIcon::supportsMessages())
            return;
        const QSystemTrayIcon::MessageIcon icon =
            eIcon == IconWarning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information;
        m_icon.showMessage(sTitle.left(BalloonTitleLimit), sMessage.left(BalloonTextLimit), icon, lTimeOutMs);
    }

private:
    QSystemTrayIcon m_icon;
};

} // namespace

std::unique_ptr<frmSysTray> makeQtSysTray() {
    return std::make_unique<QtSysTray>();
}

} // namespace gui
