#pragma once

#include <QString>
#include <QStringList>

namespace gui {

// A window's control texts, each given as its mnemonic the first letter or digit of it that no text
// before it took (none when every one is taken); an "&" in a text shows as itself. The language file's
// texts carry no mnemonics of their own.
QStringList withMnemonics(const QStringList& texts);

} // namespace gui
