#pragma once

#include <QString>

namespace common {

// The program folder: $VELLUMOR_HOME when set, else the folder holding the executable. No trailing slash.
QString appPath();

// Maps a path written the Windows way ("\" separators, any case) to the real file-system path.
// Each segment is matched case-insensitively against what exists; a missing segment keeps its spelling.
// Creates nothing.
QString mapPath(const QString& windowsPath);

// mapPath(appPath() + relative), for relative paths such as "\Data\Last".
QString programPath(const QString& relative);

} // namespace common
