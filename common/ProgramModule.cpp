#include "ProgramModule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace common {

QFunctionPointer moduleEntry(const QString& name, const char* entry) {
    const QStringList folders{QCoreApplication::applicationDirPath(), QStringLiteral(VELLUMOR_MODULE_DIR)};
    for (const QString& folder : folders) {
        QLibrary module(folder + u'/' + name);
        // Kept mapped to the end: Qt unloads libraries left loaded at exit, while threads the
        // module started (the sound server's) may still run its code.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (const QFunctionPointer function = module.resolve(entry))
            return function;
    }
    return nullptr;
}

} // namespace common
