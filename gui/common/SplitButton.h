#pragma once

class QToolButton;

namespace gui {

// A tool button whose face acts and whose arrow drops its menu (QToolButton::MenuButtonPopup), as screen
// readers should see it: Qt offers them two actions that both drop the menu. A button made accessible
// here offers Press, which clicks the face, and ShowMenu, which drops the menu.
void makeSplitButtonAccessible(QToolButton& button);

} // namespace gui
