#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace common {

namespace {

bool isSeparator(QChar c) {
    return c == u'\\' || c == u'/';
}

// The program folder when the path starts with it, else empty: its own name is no Windows path (it may
// hold a "\").
QString homeOf(const QString& windowsPath) {
    const QString home = appPath();
    const bool below =
        windowsPath.startsWith(home) && (windowsPath.size() == home.size() || home.endsWith(u'/') ||
                                         isSeparator(windowsPath.at(home.size())));
    return below ? home : QString();
}

// Maps `windowsPath` below `base`, a real folder taken as it stands (empty: the path is taken from the
// file system's root or the working folder).
QString mapBelow(const QString& base, const QString& windowsPath) {
    const QString path = QString(windowsPath).replace(u'\\', u'/');
    const bool trailing = path.endsWith(u'/');
    if (QFileInfo::exists(base + path))
        return base + path;

    QString resolved = base;
    if (base.isEmpty() ? path.startsWith(u'/') : !base.endsWith(u'/'))
        resolved += u'/';
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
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

} // namespace

QString appPath() {
    QString path = qEnvironmentVariable("VELLUMOR_HOME");
    // Before the application object exists the program's folder is that of its executable all the same.
    if (path.isEmpty())
        path = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString mapPath(const QString& windowsPath) {
    const QString home = homeOf(windowsPath);
    return mapBelow(home, windowsPath.mid(home.size()));
}

QString spelledPath(const QString& windowsPath) {
    const QString home = homeOf(windowsPath);
    return home + QString(windowsPath.mid(home.size())).replace(u'\\', u'/');
}

QString programPath(const QString& relative) {
    return mapBelow(appPath(), relative);
}

} // namespace common
