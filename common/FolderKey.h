#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Store folders are named by their path below the program folder, written the Windows way and
// beginning and ending with "\" (\Data\Log\2007\05\17\); the same text keys the folder tree.
namespace common {

inline constexpr QStringView LogFolderKey = u"\\Data\\Log\\";
inline constexpr QStringView SavedFolderKey = u"\\Data\\Saved\\";
inline constexpr QStringView RecycleFolderKey = u"\\Data\\Recycle\\";
// The folder tree's key of the virtual recent-calls folder.
inline constexpr QStringView LastFolderKey = u"Last";
// The recent-calls index file, relative to the program folder.
inline constexpr QStringView LastIndexFile = u"\\Data\\Last";
// The record file in every store folder.
inline constexpr QStringView DataFileName = u"Data";

// \Data\Log\yyyy\MM\dd\ of one day (month and day in two digits).
QString dayFolderKey(QDate day);

// Two keys name the same folder: file and folder names match without regard to case.
bool sameFolderKey(QStringView a, QStringView b);

// The places of keys that name the same folder, one list for each folder in the order of its first
// key, each in the keys' order.
QList<QList<qsizetype>> groupByFolder(const QStringList& keys);

// A key inside the folder oldKey (the folder itself included) as it reads once that folder is named
// newKey; nullopt for a key outside it. Matched without regard to case, as folder names are.
std::optional<QString> movedFolderKey(QStringView key, QStringView oldKey, QStringView newKey);

// The real path of a store folder (with a trailing "/") and of its record file.
QString folderPath(QStringView folderKey);
QString dataFilePath(QStringView folderKey);

// True for a key that names a folder inside the program folder: begins and ends with "\", holds no
// "/", no empty, "." or ".." segment and no control character. Keys from outside are checked first.
bool isSafeFolderKey(QStringView folderKey);
// True for a safe key of the calls store itself: a folder below \Data\Log\, \Data\Saved\ and the
// folders below it, or \Data\Recycle\ (names matched without regard to case). No other folder of the
// program holds calls.
bool isStoreFolderKey(QStringView folderKey);

// The store folder opened for reading its entries and removing them, no level of it below the program
// folder followed through a link: a descriptor the caller closes, or -1 when a level is a link, missing
// or no folder (errno ENOENT when missing, ENOTDIR when a link or no folder).
int openFolderWithoutLinks(QStringView folderKey);

// Told of each level of a day folder that could not be made: its real path and the system's error number.
using FolderFailure = std::function<void(const QString& path, int errorNumber)>;

// Makes base\yyyy, base\yyyy\MM and base\yyyy\MM\dd one after the other where nothing of that name
// exists (base is a Windows-spelled path ending with "\"). Makes nothing when base is missing; a
// level that cannot be made is passed over (and told to onFailure). True when the day folder is there
// afterwards.
bool makeDayFolder(const QString& base, QDate day, const FolderFailure& onFailure = {});

// makeDayFolder(<program folder>\Data\Log\, day).
bool makeDayFolder(QDate day);

} // namespace common
