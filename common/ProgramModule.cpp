#include "ProgramModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace common {

namespace {

QStringList moduleFolders() {
    // Before the application object exists the program's folder is that of its executable all the same.
    const QString programFolder = QCoreApplication::instance()
                                      ? QCoreApplication::applicationDirPath()
                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {programFolder, QStringLiteral(VELLUMOR_MODULE_DIR)};
}

} // namespace

QFunctionPointer moduleEntry(const QString& name, const char* entry) {
    for (const QString& folder : moduleFolders()) {
        QLibrary module(folder + u'/' + name);
        // Kept mapped to the end: Qt unloads libraries left loaded at exit, while threads the
        // module started (the sound server's) may still run its code.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (const QFunctionPointer function = module.resolve(entry))
            return function;
    }
    return nullptr;
}

QString helperProgram(const QString& name) {
    for (const QString& folder : moduleFolders()) {
        const QFileInfo program(folder + u'/' + name);
        if (program.isFile() && program.isExecutable())
            return program.filePath();
    }
    return {};
}

} // namespace common
