#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "ProgramFolder.h"

// The settings as the owner's own tool shows and writes them: regtool on the program folder
// VELLUMOR_HOME names, with keys below the product key.
namespace regtool {

inline QString keyPath(const QString& subkey) {
    return QStringLiteral("HKLM\\SOFTWARE\\Brivane\\Vellumor 1.1\\") + subkey;
}

// The key's values in their stored order, as name and text; empty when regtool failed.
inline QList<QPair<QString, QString>> query(const QString& subkey) {
    QProcess tool;
    tool.start(e2e::ProgramFolder::programDir() + u"/regtool", {QStringLiteral("query"), keyPath(subkey)});
    QList<QPair<QString, QString>> values;
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return values;
    static const QString Separator = QStringLiteral("    REG_SZ    ");
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        const qsizetype at = line.indexOf(Separator);
        if (line.startsWith(u"    ") && at > 0)
            values.append({line.mid(4, at - 4), line.mid(at + Separator.size())});
    }
    return values;
}

// Writes a REG_SZ value as another program would; true when regtool did.
inline bool add(const QString& subkey, const QString& name, const QString& value) {
    QProcess tool;
    tool.start(e2e::ProgramFolder::programDir() + u"/regtool",
               {QStringLiteral("add"), keyPath(subkey), name, value});
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

} // namespace regtool
