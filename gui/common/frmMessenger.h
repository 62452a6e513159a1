#pragma once

#include <memory>

#include <QTimer>
#include <QWidget>

#include "Twips.h"

class QLabel;

namespace Ui {
class frmMessenger;
}

namespace gui {

// The call card: a small borderless window in the screen's top-left corner that shows an incoming or
// ended call. It stays above other windows without taking the keyboard focus, can slide in from above
// the screen and back out, can close itself after some seconds, and asks for the call controller when
// the user clicks it. Its look is the standard one or the user's colours (Events\Advanced).
class frmMessenger final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMessenger)

public:
    // Card geometry in twips.
    static constexpr int WidthTwips = 2640;
    static constexpr int HeightTwips = 2805;
    static constexpr int DesignTopTwips = -2850;

    // The card's load: placed above the screen's top-left corner, topmost, shown without being
    // activated, in the look the settings give. It deletes itself when it unloads.
    explicit frmMessenger(QWidget* parent = nullptr);
    ~frmMessenger() override;

    // Shows the card as the members below say: slides it in, or puts it in the corner at once.
    void Display();
    // Takes the card away: slides it out and unloads it, or unloads it at once.
    void UnDisplay();

    // The contact's picture from a file; false, and the picture as it was, when it cannot be read.
    bool SetContactPicture(const QString& sPath);

    // The top of the card in twips from the screen's top.
    int TopTwips() const { return m_top; }

    // Set by the caller before Display.
    qint32 lCloseAfter = 0;    // one-second ticks to let pass before closing, with bClose
    bool bClose = false;       // close by itself
    bool bAnimate = false;     // slide in and out
    qint32 lAnimateFaster = 0; // each slide step moves lAnimateFaster + 50 twips
    bool bTest = false;        // preview: sample texts instead of a caller
    // "ON" while sliding in, "OFF" while sliding out.
    QString sStat;

    // The texts the caller fills; they show as plain text.
    QLabel* lblTitle = nullptr;
    QLabel* lblContact = nullptr;
    QLabel* lblCallerName = nullptr;
    QLabel* lblCallerNumber = nullptr;
    QLabel* imgContact = nullptr;

signals:
    // The user clicked the card to open the call controller (after the card went away).
    void CallControlRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyLook();
    void PlaceAt(int topTwips);
    void tmrAnimate_Timer();
    void tmrCloseAfter_Timer();
    void Unload();

    std::unique_ptr<Ui::frmMessenger> m_ui;
    QTimer tmrAnimate;
    QTimer tmrCloseAfter;
    int m_ticks = 0;
    int m_top = DesignTopTwips;
};

} // namespace gui
