#pragma once

#include <QString>
#include <QStringList>

// A language file of the folder \Trans\: line N holds text N, each line ended by CR LF, in the ANSI code
// page. Both programs read it through here: the desktop program all of it, the line service its first
// lines (its call texts).
namespace common {

inline constexpr int LanguageLineCount = 1000;

// The run-time error numbers the language load reports.
inline constexpr qint32 ErrFileNotFound = 53;
inline constexpr qint32 ErrInputPastEnd = 62;

struct LanguageLines {
    QStringList lines; // the lines read, from line 1; fewer than asked when error is set
    qint32 error = 0;  // 0, ErrFileNotFound, or ErrInputPastEnd when the file ends too early
};

// Reads lines 1 to count of the file (a Windows-spelled path, matched without regard to case). A line
// ends at CR LF or at a lone CR; a lone LF belongs to the text. In a file without any CR, a line ends
// at LF.
LanguageLines readLanguageFile(const QString& path, int count);

// The text of the mails whose recording could not be attached (the file was gone when the mail was
// made), for the programs that make them.
inline constexpr int NoRecordingAttachedLine = 885;

// Line `line` of the language file the owner chose (Language\Select, in the program folder's \Trans\),
// read now; empty when there is no such line.
QString chosenLanguageLine(int line);

// Writes the texts as the whole file, each followed by CR LF, through a temporary file renamed over the
// old one, so a failed write leaves the old file as it was. False when it could not be written.
bool writeLanguageFile(const QString& path, const QStringList& texts);

// Writes the texts as a new file, as writeLanguageFile does, only when no file has that name (in any
// letter case). False, with nothing changed, otherwise or when it could not be written.
bool createLanguageFile(const QString& path, const QStringList& texts);

} // namespace common
