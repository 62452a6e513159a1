#include "TransferJournal.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "AppPaths.h"
#include "DeletionJournal.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "RecordFile.h"
#include "WaveFileName.h"

namespace gui::transfers {
namespace {

using common::CallIdentity;
using common::CallRecord;
namespace RecordFile = common::RecordFile;

constexpr QByteArrayView Heading = "Vellumor transfer 1";
constexpr QStringView JournalSuffix = u".transfer";

struct PlanName {
    WavePlan plan;
    QByteArrayView name;
};
constexpr PlanName PlanNames[] = {{WavePlan::None, "none"},
                                  {WavePlan::Rename, "rename"},
                                  {WavePlan::Copy, "copy"},
                                  {WavePlan::DropSource, "drop-source"}};

QString wavePath(const QString& folderKey, const QString& name) {
    return common::programPath(folderKey + name);
}

// Where a copy of a recording is written before it takes its name, so a cut copy is never taken for
// the recording.
QString partPath(const QString& folderKey, const QString& name) {
    return common::folderPath(folderKey) + u'.' + name + u".part";
}

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

// Flushes a file or folder to the disk, so what follows it (the source's removal) never reaches the
// disk before it.
void syncPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool copyInto(const QString& source, const QString& target, const QString& part) {
    QFile::remove(part);
    QFile in(source);
    QFile out(part);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool written = true;
    while (written && !in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        written = !block.isEmpty() && out.write(block) == block.size();
    }
    written = written && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (!written || !common::renameNoReplace(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

struct CallState {
    CallIdentity identity;
    QString wave; // the recording's file name
};

QList<CallState> statesOf(const Transfer& transfer) {
    QList<CallState> states;
    for (const Call& call : transfer.calls) {
        const CallRecord record = CallRecord::decode(call.bytes);
        states.append({CallIdentity::of(record), common::WaveFileName(record)});
    }
    return states;
}

// The source still holds the call as it did: its record file was neither replaced nor cut since.
bool sourceHolds(const Call& call, const CallIdentity& identity) {
    const std::optional<std::pair<quint64, quint64>> id = recordFileId(call.sourceKey);
    if (!id || id->first != call.sourceDevice || id->second != call.sourceInode)
        return false;
    const std::optional<common::StoredRecord> stored = RecordFile::read(call.sourceKey, call.record);
    return stored && identity.matches(stored->record);
}

// The number of call i's copy in the destination: the k-th record of its identity after the records
// the destination had (k counting the calls before it of the same identity), less the destination's
// records removed since; 0 when there is none.
int destinationCopy(const Transfer& transfer, const QList<CallState>& states, int i, int removedBelow) {
    int skip = 0;
    for (int j = 0; j < i; ++j)
        skip += states.at(j).identity == states.at(i).identity ? 1 : 0;
    // Only the records after the ones the destination had are read: as a rule the batch's copies.
    const int first = std::max(1, transfer.destinationRecords - removedBelow + 1);
    const std::optional<QByteArray> after = RecordFile::readFrom(transfer.destinationKey, first);
    const qsizetype count = after ? after->size() / CallRecord::RecordSize : 0;
    for (qsizetype k = 0; k < count; ++k) {
        const CallRecord record = CallRecord::decode(
            QByteArrayView(*after).sliced(k * CallRecord::RecordSize, CallRecord::RecordSize));
        if (states.at(i).identity.matches(record) && skip-- == 0)
            return first + int(k);
    }
    return 0;
}

bool placeWave(const Transfer& transfer, const Call& call, const QString& name) {
    const QString source = wavePath(call.sourceKey, name);
    const QString target = wavePath(transfer.destinationKey, name);
    // Found there: placed before the program was cut off. Found nowhere: there is nothing to place.
    if (exists(target) || !exists(source))
        return true;
    switch (call.wave) {
    case WavePlan::Rename:
        return common::renameNoReplace(source, target);
    case WavePlan::Copy:
        return copyInto(source, target, partPath(transfer.destinationKey, name));
    case WavePlan::None:
    case WavePlan::DropSource:
        break;
    }
    return true;
}

bool appendCopy(const Transfer& transfer, const QList<CallState>& states, int i) {
    if (destinationCopy(transfer, states, i, 0) > 0)
        return true;
    const QByteArray& bytes = transfer.calls.at(i).bytes;
    const int appended = RecordFile::append(bytes, transfer.destinationKey);
    if (appended == 0)
        return false;
    const std::optional<common::StoredRecord> check = RecordFile::read(transfer.destinationKey, appended);
    return check && check->bytes == bytes;
}

// Puts call i back as it was before the transfer: its copy leaves the destination, its recording
// returns. False when that could not be done.
bool undo(const Transfer& transfer, const QList<CallState>& states, int i, int removedBelow) {
    const Call& call = transfer.calls.at(i);
    const QString& name = states.at(i).wave;
    if (const int copy = destinationCopy(transfer, states, i, removedBelow);
        copy > 0 && !RecordFile::remove(transfer.destinationKey, copy, states.at(i).identity))
        return false;
    QFile::remove(partPath(transfer.destinationKey, name));
    const QString source = wavePath(call.sourceKey, name);
    const QString target = wavePath(transfer.destinationKey, name);
    switch (call.wave) {
    case WavePlan::Rename:
        return exists(source) || !exists(target) || common::renameNoReplace(target, source);
    case WavePlan::Copy:
        // The destination had no file of that name before; another call placed there since keeps it.
        return !exists(target) || waveNamedInFolder(transfer.destinationKey, name, 0) ||
               QFile::remove(target);
    case WavePlan::None:
    case WavePlan::DropSource:
        break;
    }
    return true;
}

// A rewrite of a record file or of the index that the end of the program cut off left its new content
// beside the file: it goes.
void dropCutRewrites(const Transfer& transfer) {
    QStringList paths{common::programPath(common::LastIndexFile.toString()),
                      common::dataFilePath(transfer.destinationKey)};
    for (const Call& call : transfer.calls)
        paths.append(common::dataFilePath(call.sourceKey));
    paths.removeDuplicates();
    for (const QString& path : std::as_const(paths)) {
        common::LockedFile file;
        if (file.open(path, common::LockedFile::Mode::OpenExisting))
            file.dropCutReplacements();
    }
}

QByteArray encode(const Transfer& transfer) {
    QByteArray text = Heading.toByteArray() + '\n';
    text += (transfer.copy ? "copy" : "move") + QByteArray("\n");
    text += transfer.destinationKey.toUtf8() + '\n' + QByteArray::number(transfer.destinationRecords) + '\n';
    for (const Call& call : transfer.calls) {
        const auto plan = std::find_if(std::begin(PlanNames), std::end(PlanNames),
                                       [&](const PlanName& p) { return p.plan == call.wave; });
        text += call.sourceKey.toUtf8() + '\t' + QByteArray::number(call.sourceDevice) + '\t' +
                QByteArray::number(call.sourceInode) + '\t' + QByteArray::number(call.record) + '\t' +
                plan->name.toByteArray() + '\t' + call.bytes.toBase64() + '\n';
    }
    return text;
}

} // namespace

QString journalFolder() {
    return common::appPath() + u"/.transfers";
}

std::optional<std::pair<quint64, quint64>> recordFileId(const QString& folderKey) {
    struct stat st {};
    if (!common::isSafeFolderKey(folderKey) ||
        ::stat(QFile::encodeName(common::dataFilePath(folderKey)).constData(), &st) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(st.st_dev, st.st_ino);
}

bool waveNamedInFolder(const QString& folderKey, const QString& name, int except) {
    common::WaveNameSearch search({name});
    RecordFile::scan(folderKey, [&](QByteArrayView records, int first) { search.look(records, first); });
    const QList<int>& naming = search.found().first();
    return std::any_of(naming.begin(), naming.end(), [except](int n) { return n != except; });
}

QList<bool> wavesNamedInFolder(const QString& folderKey, const QStringList& names) {
    QList<bool> named(names.size(), false);
    if (names.isEmpty())
        return named;
    common::WaveNameSearch search(names);
    RecordFile::scan(folderKey, [&](QByteArrayView records, int first) { search.look(records, first); });
    for (qsizetype i = 0; i < names.size(); ++i)
        named[i] = !search.found().at(i).isEmpty();
    return named;
}

std::optional<QString> writeJournalFile(const QByteArray& text, QStringView suffix) {
    const QString folder = journalFolder();
    if (!QDir().mkpath(folder))
        return std::nullopt;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString path = folder + u'/' + QString::number(::getpid()) + u'-' +
                         QString::number(QRandomGenerator::global()->generate64(), 36) + suffix;
    if (!common::atomicRewrite(path, text))
        return std::nullopt;
    return path;
}

std::optional<QString> write(const Transfer& transfer) {
    return writeJournalFile(encode(transfer), JournalSuffix);
}

std::optional<Transfer> read(const QString& journalPath) {
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 5 || lines.at(0) != Heading || (lines.at(1) != "copy" && lines.at(1) != "move"))
        return std::nullopt;
    Transfer transfer;
    transfer.copy = lines.at(1) == "copy";
    transfer.destinationKey = QString::fromUtf8(lines.at(2));
    bool ok = false;
    transfer.destinationRecords = lines.at(3).toInt(&ok);
    if (!ok || !common::isSafeFolderKey(transfer.destinationKey))
        return std::nullopt;
    for (qsizetype i = 4; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != 6)
            return std::nullopt;
        Call call;
        call.sourceKey = QString::fromUtf8(fields.at(0));
        bool device = false;
        bool inode = false;
        bool record = false;
        call.sourceDevice = fields.at(1).toULongLong(&device);
        call.sourceInode = fields.at(2).toULongLong(&inode);
        call.record = fields.at(3).toInt(&record);
        const auto plan = std::find_if(std::begin(PlanNames), std::end(PlanNames),
                                       [&](const PlanName& p) { return p.name == fields.at(4); });
        call.bytes = QByteArray::fromBase64(fields.at(5));
        if (!device || !inode || !record || plan == std::end(PlanNames) ||
            call.bytes.size() != CallRecord::RecordSize || !common::isSafeFolderKey(call.sourceKey))
            return std::nullopt;
        call.wave = plan->plan;
        transfer.calls.append(std::move(call));
    }
    return transfer;
}

Outcome carryOut(const Transfer& transfer, const std::function<void(int)>& placing) {
    Outcome outcome;
    const QList<CallState> states = statesOf(transfer);
    const int count = int(transfer.calls.size());
    // Found before anything changes: the calls whose move went through already.
    QList<bool> through(count, false);
    for (int i = 0; i < count; ++i)
        through[i] = !transfer.copy && !sourceHolds(transfer.calls.at(i), states.at(i).identity);

    QList<int> leaving;
    for (int i = 0; i < count; ++i) {
        if (through.at(i))
            continue;
        if (placing)
            placing(i);
        if (placeWave(transfer, transfer.calls.at(i), states.at(i).wave) && appendCopy(transfer, states, i)) {
            if (!transfer.copy)
                leaving.append(i);
            continue;
        }
        outcome.failed.append(i);
        outcome.unsettled = !undo(transfer, states, i, 0) || outcome.unsettled;
    }

    if (!leaving.isEmpty()) {
        // The copies are on the disk before any source lets its call go.
        syncPath(common::dataFilePath(transfer.destinationKey));
        syncPath(common::folderPath(transfer.destinationKey));
    }
    // Each source lets its calls go in one step, so a cut-off program's next start finds a source
    // holding all of them or none.
    QStringList sources;
    for (const int i : std::as_const(leaving))
        sources.append(transfer.calls.at(i).sourceKey);
    int removedBelow = 0; // records the destination lost, moving within one folder
    QList<int> stayed;
    for (const QList<qsizetype>& group : common::groupByFolder(sources)) {
        const QString& source = sources.at(group.first());
        QList<RecordFile::Removal> chosen;
        for (const qsizetype j : group)
            chosen.append({transfer.calls.at(leaving.at(j)).record, states.at(leaving.at(j)).identity});
        const std::optional<QList<int>> removed = RecordFile::removeMany(source, chosen);
        for (const qsizetype j : group) {
            const int i = leaving.at(j);
            if (removed && removed->contains(transfer.calls.at(i).record))
                through[i] = true;
            else
                stayed.append(i);
        }
        if (removed && common::sameFolderKey(source, transfer.destinationKey))
            removedBelow += int(removed->size());
    }
    // Undone from the last call: its copy is the destination's last record then, which goes without
    // needing room.
    std::sort(stayed.rbegin(), stayed.rend());
    for (const int i : std::as_const(stayed)) {
        outcome.failed.append(i);
        outcome.unsettled = !undo(transfer, states, i, removedBelow) || outcome.unsettled;
    }

    // The destination held the same recording already: the source's copy goes with its last call.
    QList<int> dropping;
    QStringList dropFrom;
    for (int i = 0; i < count; ++i) {
        if (through.at(i) && transfer.calls.at(i).wave == WavePlan::DropSource) {
            dropping.append(i);
            dropFrom.append(transfer.calls.at(i).sourceKey);
        }
    }
    for (const QList<qsizetype>& group : common::groupByFolder(dropFrom)) {
        QStringList names;
        for (const qsizetype j : group)
            names.append(states.at(dropping.at(j)).wave);
        const QList<bool> named = wavesNamedInFolder(dropFrom.at(group.first()), names);
        for (qsizetype k = 0; k < names.size(); ++k) {
            if (!named.at(k))
                QFile::remove(wavePath(dropFrom.at(group.first()), names.at(k)));
        }
    }
    std::sort(outcome.failed.begin(), outcome.failed.end());
    return outcome;
}

void renameFolder(QStringView oldKey, QStringView newKey) {
    const QDir folder(journalFolder());
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + JournalSuffix}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        std::optional<Transfer> transfer = read(path);
        if (!transfer)
            continue;
        bool moved = false;
        const auto follow = [&](QString& key) {
            if (const std::optional<QString> renamed = common::movedFolderKey(key, oldKey, newKey)) {
                key = *renamed;
                moved = true;
            }
        };
        follow(transfer->destinationKey);
        for (Call& call : transfer->calls)
            follow(call.sourceKey);
        if (moved)
            common::atomicRewrite(path, encode(*transfer));
    }
}

int finishCut() {
    const QDir folder(journalFolder());
    if (!folder.exists())
        return 0;
    // A journal whose writing was cut never got its name: nothing was changed after it.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(u'.'))
            QFile::remove(folder.filePath(name));
    }
    int found = 0;
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + JournalSuffix}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        const std::optional<Transfer> transfer = read(path);
        if (!transfer)
            continue;
        ++found;
        dropCutRewrites(*transfer);
        if (!carryOut(*transfer).unsettled)
            QFile::remove(path);
    }
    return found + finishCutDeletions();
}

} // namespace gui::transfers
