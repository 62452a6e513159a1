#pragma once

#include <array>

#include <QString>

#include "LanguageFile.h"

// The desktop program's language texts: line N of the chosen language file is text N.
namespace gui::mdlTrans {

// Text N of the loaded language; empty outside 1 to 1000 and for lines the file did not fill.
// Ask for a text by its literal number, sTrans(631): the check of the English file reads the numbers
// in use from these calls.
QString sTrans(int index);

// A count and what it counts, "1 item", "3 items": the singular text for one, unless the language
// file leaves it empty (a translation made before it had one), when the plural serves for every count.
QString sCount(qint64 count, const QString& sPlural, const QString& sSingular);

// The loaded language reads right to left (its line 10 is "RTL"). Never set back to false.
extern bool bRTL;

// The Translator's working copy of the translation being edited: entry N is line N, entry 0 unused.
extern std::array<QString, common::LanguageLineCount + 1> sTransEdit;

// Loads lines 1 to 1000 of the file (a Windows-spelled path) into the table. 0, or 53 when the file
// is missing, 62 when it ends early; the lines read until then stay, and bRTL is left alone.
qint32 LoadTrans(const QString& sPath);

// Writes sTransEdit's entries 1 to 1000 as the file sName of \Trans\, replacing it whole. False when
// the name is not a plain file name or the file could not be written (the old one then stays).
bool SaveTrans(const QString& sName);

} // namespace gui::mdlTrans
