#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A copy or move of calls is written down in a journal file before any file of the store changes and
// the file is removed once every call is where it belongs. A program cut off in the middle leaves the
// file behind, and the next start carries the transfer out from the state it finds (finishCut): no
// call is then doubled, lost or parted from its recording. A file holds a batch of calls; the next
// start takes a source's record file replaced or cut since as the sign that its calls left, which
// holds since each source folder's calls leave it in one step.
namespace gui::transfers {

// What becomes of a call's recording.
enum class WavePlan {
    None,       // the call has none, or the destination holds this very file
    Rename,     // it goes along
    Copy,       // a copy goes along (a copy of calls, or another call of the source still names it)
    DropSource, // the destination holds the same recording already: the source's goes with the call
};

struct Call {
    QString sourceKey;
    // The source's record file as it was (device and inode): a move that went through replaced or
    // cut it.
    quint64 sourceDevice = 0;
    quint64 sourceInode = 0;
    int record = 0;   // its number in the source's record file
    QByteArray bytes; // the record as read
    WavePlan wave = WavePlan::None;
};

struct Transfer {
    bool copy = false;
    QString destinationKey;
    // Whole records of the destination before: the copies are appended after them.
    int destinationRecords = 0;
    QList<Call> calls;
};

// What carrying a transfer out came to.
struct Outcome {
    // The calls of the transfer that are where they were (not copied or moved), by their place in it.
    QList<int> failed;
    // Neither done nor undone for some call (a file that could not be put back): the journal stays for
    // the next start.
    bool unsettled = false;
};

// The folder of the journals a copy, move or deletion of calls writes.
QString journalFolder();
// That folder is there as the program makes it: a folder, not a link to one elsewhere.
bool journalFolderIsOwn();
// Writes text as a new journal of that folder, named for this process with suffix; its path, or nullopt
// when it could not be written whole (or the folder is not the program's own).
std::optional<QString> writeJournalFile(const QByteArray& text, QStringView suffix);

// A journal holds a batch of at most a hundred calls, a few hundred kilobytes at the most: one larger
// than this is no journal of this program.
inline constexpr qint64 MaxJournalBytes = 4 << 20;
// A journal's bytes, read bounded and never through a link; nullopt, with why when asked, otherwise.
std::optional<QByteArray> readJournalFile(const QString& path, QString* why);
// A journal is carried out in the calls store's own folders only: true for a store folder that no link
// leads to (or one gone since).
bool folderWithoutLinks(const QString& folderKey);
// A journal the next start does not carry out: journalled with why, and renamed so that no later start
// takes it up again.
void setAside(const QString& journalPath, const QString& why);

// The device and inode of a folder's record file; nullopt when it is missing.
std::optional<std::pair<quint64, quint64>> recordFileId(const QString& folderKey);

// Whether a record of the folder other than record except (0: none) names that recording. File names
// match without regard to case, as the folder's files do.
bool waveNamedInFolder(const QString& folderKey, const QString& name, int except);
// The same for several recordings at once, any record counting: one read of the folder.
QList<bool> wavesNamedInFolder(const QString& folderKey, const QStringList& names);

// Writes the transfer down; the journal's path, or nullopt when it could not be written (then nothing
// may be changed).
std::optional<QString> write(const Transfer& transfer);
std::optional<Transfer> read(const QString& journalPath);

// Carries the transfer out from wherever it stands: each call's recording is placed, its record
// appended, and, for a move, the source records removed. A call that cannot get through is put back
// as it was. Steps already done are found done, so the same transfer can be carried out again.
// placing, when given, is told each call's place in the transfer before the call is placed.
Outcome carryOut(const Transfer& transfer, const std::function<void(int)>& placing = {});

// A store folder was renamed: the transfers left behind name its new place, and that of the folders
// below it.
void renameFolder(QStringView oldKey, QStringView newKey);

// Carries out every transfer a cut-off program left behind, finishes every deletion of calls it left
// (DeletionJournal.h) and removes their journals; sets aside those it refuses. The numbers of each
// found and taken up.
struct Finished {
    int transfers = 0;
    int deletions = 0;
};
Finished finishCut();

} // namespace gui::transfers
