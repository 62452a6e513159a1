#pragma once

#include <QString>

namespace common {

// One running copy of a program per program folder: an exclusive lock on "<program folder>/.<program>.lock",
// taken on the first call and held until the process ends. True when another live process holds it.
// When no lock can be taken at all (read-only folder), the program runs rather than refuse.
bool otherInstanceRunning(const QString& program);

} // namespace common
