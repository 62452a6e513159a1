#pragma once

#include <QString>

namespace common {

// The program folder: $VELLUMOR_HOME when set, else the folder holding the executable. No trailing slash.
QString appPath();

// Maps a path written the Windows way ("\" separators, any case) to the real file-system path.
// Each segment is matched case-insensitively against what exists; a missing segment keeps its spelling.
// A path that starts with the program folder keeps that folder as it is spelled (its name may hold a
// "\"): only the part below it is mapped. Creates nothing.
QString mapPath(const QString& windowsPath);

// The path as it is written, its separators turned and the program folder kept as it is spelled: what
// mapPath gives when every segment is there in that spelling. Looks at nothing.
QString spelledPath(const QString& windowsPath);

// The program folder as it is, followed by the mapping of `relative`, such as "\Data\Last".
QString programPath(const QString& relative);

} // namespace common
