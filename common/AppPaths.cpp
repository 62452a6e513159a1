#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace common {

QString appPath() {
    const QString home = qEnvironmentVariable("VELLUMOR_HOME");
    QString path = home.isEmpty() ? QCoreApplication::applicationDirPath() : home;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString mapPath(const QString& windowsPath) {
    QString path = windowsPath;
    path.replace(u'\\', u'/');
    const bool trailing = path.endsWith(u'/');
    if (QFileInfo::exists(path))
        return path;

    const bool absolute = path.startsWith(u'/');
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    QString resolved = absolute ? QStringLiteral("/") : QString();
    bool searching = true; // once a segment is missing, nothing below it can exist
    for (const QString& segment : segments) {
        QString name = segment;
        if (searching && segment != u"." && segment != u"..") {
            const QString candidate = resolved + segment;
            if (!QFileInfo::exists(candidate)) {
                // The first name that matches, unsorted: a folder of a thousand recordings is read once
                // and nothing more is done with what does not match.
                QDirIterator entries(resolved.isEmpty() ? QStringLiteral(".") : resolved,
                                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                searching = false;
                while (!searching && entries.hasNext()) {
                    entries.next();
                    if (entries.fileName().compare(segment, Qt::CaseInsensitive) == 0) {
                        name = entries.fileName();
                        searching = true;
                    }
                }
            }
        }
        resolved += name + u'/';
    }
    if (!trailing && resolved.size() > 1)
        resolved.chop(1);
    return resolved;
}

QString programPath(const QString& relative) {
    return mapPath(appPath() + relative);
}

} // namespace common
