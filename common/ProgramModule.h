#pragma once

#include <QFunctionPointer>
#include <QString>

namespace common {

// An entry point of one of the program's own modules (lib<name>.so), loaded on first need so that a
// program that never needs it does not map its libraries. The module is looked for beside the
// program, as a program folder holds it, then in the build's program folder, for the tests. Null
// when it is in neither or has no such entry; a loaded module stays loaded.
QFunctionPointer moduleEntry(const QString& name, const char* entry);

// One of the program's own helper programs, looked for where the modules are; empty when in neither.
QString helperProgram(const QString& name);

} // namespace common
