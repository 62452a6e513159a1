#pragma once

#include <optional>

#include <QString>

namespace gui {

// The call controller window (frmLineDisplay) and the dialer (frmDialer) as the service manager
// drives them while a call runs. Their windows implement it; without them the service manager only
// skips these steps.
class CallControls {
public:
    virtual ~CallControls() = default;

    // The call controller: each of these makes its window, hidden, when it does not exist yet.
    virtual void SetLineDisplayStatus(const QString& text) = 0;
    virtual void SetLineDisplayCaller(const QString& sName, const QString& sNumber,
                                      const QString& sContact) = 0;
    virtual void SetLineDisplayPicture(const QString& sPath) = 0;
    virtual void MakeLineDisplay() = 0;
    // Shows it, modeless (made first when it does not exist).
    virtual void ShowLineDisplay() = 0;
    // Unloads it when it exists.
    virtual void UnloadLineDisplay() = 0;
    // Its buttons follow the call state; nothing while the window does not exist.
    virtual void RangButtons() = 0;

    // The dialer, while its window exists.
    virtual bool DialerLoaded() const = 0;
    // Tells the user that the dialled call is connected.
    virtual void CallReady() = 0;
    virtual void SetDialerStatus(const QString& text) = 0;
    // The two call buttons ("Make Standard Call", "Make Record Call").
    virtual void SetDialerCallButtons(bool bEnabled) = 0;
    // The dialer's one-second call timer.
    virtual void SetDialerTimer(bool bEnabled) = 0;
    virtual QString DialerNumber() const = 0;
    // Opens the dialer, modal, with that number in its number field; without one the field keeps its
    // text.
    virtual void ShowDialer(const std::optional<QString>& sNumber) = 0;
};

} // namespace gui
