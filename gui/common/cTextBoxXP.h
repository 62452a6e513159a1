#pragma once

#include <QPointer>
#include <QString>

class QFrame;
class QWidget;

namespace gui {

// Adds a grey cue text and an information balloon to one text box of a window at a time. A window that
// refuses a key in one of its boxes binds the object to that box and shows the balloon there.
class cTextBoxXP final {
public:
    // Balloon icons, as the tooltip icons of the platform number them.
    enum Icon { NoIcon = 0, InformationIcon = 1, WarningIcon = 2, ErrorIcon = 3 };

    cTextBoxXP() = default;
    ~cTextBoxXP();
    cTextBoxXP(const cTextBoxXP&) = delete;
    cTextBoxXP& operator=(const cTextBoxXP&) = delete;

    // Binds the object to a line edit or a plain or rich text edit; nothing is shown yet.
    void setTextBox(QWidget* txtThis);
    QWidget* TextBox() const { return m_box; }

    // Stores the cue text and shows it at once in the bound box while it is empty.
    void setCueBanner(const QString& text);
    QString CueBanner() const { return m_cueBanner; }

    void setBalloonTipTitle(const QString& title) { m_title = title; }
    QString BalloonTipTitle() const { return m_title; }
    void setBalloonTipText(const QString& text) { m_text = text; }
    QString BalloonTipText() const { return m_text; }
    void setBalloonTipIcon(int icon) { m_icon = icon; }
    int BalloonTipIcon() const { return m_icon; }

    // Shows the balloon with the stored title, text and icon under the bound box; nothing when unbound.
    void ShowBalloonTip();
    void HideBalloonTip();
    // The balloon on screen, for tests and for the caller that wants to know; null when none.
    QWidget* balloon() const;

private:
    QPointer<QWidget> m_box;
    QPointer<QFrame> m_balloon;
    QString m_cueBanner;
    QString m_title;
    QString m_text;
    int m_icon = NoIcon;
};

} // namespace gui
