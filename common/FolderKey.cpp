/*
 * Builds, compares and checks the backslash-delimited keys of store folders, and turns them into
 * real paths or folders on disk. Key functions work on text alone, while the path functions go
 * through programPath and mapPath. isSafeFolderKey is the base check: isStoreFolderKey narrows it
 * to the calls store, and openFolderWithoutLinks applies it before touching the disk.
 */
#include "FolderKey.h"

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"

namespace common {

// An invalid date adds no text, which leaves two backslashes at the end; isSafeFolderKey refuses
// such a key for its empty segment.
QString dayFolderKey(QDate day) {
    return LogFolderKey + day.toString(u"yyyy\\MM\\dd") + u'\\';
}

bool sameFolderKey(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QList<QList<qsizetype>> groupByFolder(const QStringList& keys) {
    QList<QList<qsizetype>> groups;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const QList<qsizetype>& g) {
            return sameFolderKey(keys.at(g.first()), keys.at(i));
        });
        if (group == groups.end())
            groups.append(QList<qsizetype>{i});
        else
            group->append(i);
    }
    return groups;
}

std::optional<QString> movedFolderKey(QStringView key, QStringView oldKey, QStringView newKey) {
    if (oldKey.isEmpty() || !key.startsWith(oldKey, Qt::CaseInsensitive))
        return std::nullopt;
    return newKey + key.sliced(oldKey.size());
}

QString folderPath(QStringView folderKey) {
    return programPath(folderKey.toString());
}

QString dataFilePath(QStringView folderKey) {
    return programPath(folderKey + DataFileName);
}

bool isSafeFolderKey(QStringView folderKey) {
    // A lone backslash both begins and ends with one, so the length test is needed to keep the
    // slice below from getting a negative length.
    if (folderKey.size() < 2 || !folderKey.startsWith(u'\\') || !folderKey.endsWith(u'\\'))
        return false;
    for (const QChar c : folderKey) {
        if (c == u'/' || c.unicode() < 0x20 || c == u':')
            return false;
    }
    const QStringView inner = folderKey.sliced(1, folderKey.size() - 2);
    for (const QStringView segment : inner.tokenize(u'\\')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

bool isStoreFolderKey(QStringView folderKey) {
    if (!isSafeFolderKey(folderKey))
        return false;
    const auto below = [folderKey](QStringView top) {
        return folderKey.size() > top.size() && folderKey.startsWith(top, Qt::CaseInsensitive);
    };
    const auto is = [folderKey](QStringView key) { return folderKey.compare(key, Qt::CaseInsensitive) == 0; };
    return below(LogFolderKey) || is(SavedFolderKey) || below(SavedFolderKey) || is(RecycleFolderKey);
}

int openFolderWithoutLinks(QStringView folderKey) {
    if (!isSafeFolderKey(folderKey))
        return -1;
    const QString home = appPath();
    const QString real = folderPath(folderKey);
    if (!real.startsWith(home + u'/'))
        return -1;
    int fd = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QStringView level : QStringView(real).sliced(home.size()).tokenize(u'/', Qt::SkipEmptyParts)) {
        if (fd < 0)
            break;
        // Each level is opened relative to its parent's descriptor, so renaming or swapping a
        // folder higher up meanwhile cannot lead the walk elsewhere.
        const int below = ::openat(fd, QFile::encodeName(level.toString()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno; // why it failed, for the caller
        ::close(fd);
        fd = below;
        errno = error;
    }
    return fd;
}

bool makeDayFolder(const QString& base, QDate day, const FolderFailure& onFailure) {
    if (!day.isValid())
        return false;
    QString path = base;
    if (!path.endsWith(u'\\'))
        path += u'\\';
    const QString levels[] = {day.toString(u"yyyy"), day.toString(u"MM"), day.toString(u"dd")};
    // After the day's first call the folder is there, spelled as written: one look instead of one per level.
    const QString dayPath = path + levels[0] + u'\\' + levels[1] + u'\\' + levels[2];
    if (QFileInfo(spelledPath(dayPath)).isDir())
        return true;
    for (const QString& level : levels) {
        path += level;
        const QString real = mapPath(path);
        // Without base (or a level) the next mkdir fails: no parent is ever made here.
        if (!QFileInfo::exists(real) && ::mkdir(QFile::encodeName(real).constData(), 0777) != 0 && onFailure)
            onFailure(real, errno);
        path += u'\\';
    }
    // The folder's presence decides, so a level that another process made first does not fail the
    // call, even if onFailure was told of it.
    return QFileInfo(mapPath(path)).isDir();
}

bool makeDayFolder(QDate day) {
    return makeDayFolder(appPath() + LogFolderKey, day);
}

} // namespace common
