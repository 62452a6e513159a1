#include "TransferJournal.h"

#include <algorithm>

#include <cerrno>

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
#include "Journal.h"
#include "RecordFile.h"
#include "WaveFileName.h"

using namespace Qt::StringLiterals;

namespace gui::transfers {
namespace {

using common::CallIdentity;
using common::CallRecord;
namespace RecordFile = common::RecordFile;

constexpr QByteArrayView Heading = "Vellumor transfer 1";
constexpr QStringView JournalSuffix = u".transfer";
constexpr QStringView SetAsideSuffix = u".refused";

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

// The journal as written, or why it is not taken: too large, unreadable, not this program's, or naming
// a folder outside the calls store.
std::optional<Transfer> parse(const QString& journalPath, QString* why) {
    const std::optional<QByteArray> bytes = readJournalFile(journalPath, why);
    if (!bytes)
        return std::nullopt;
    const auto refuse = [why](const QString& reason) -> std::optional<Transfer> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.size() < 5 || lines.at(0) != Heading || (lines.at(1) != "copy" && lines.at(1) != "move"))
        return refuse(u"it is not a journal of a copy or move of calls"_s);
    Transfer transfer;
    transfer.copy = lines.at(1) == "copy";
    transfer.destinationKey = QString::fromUtf8(lines.at(2));
    bool ok = false;
    transfer.destinationRecords = lines.at(3).toInt(&ok);
    if (!ok || !common::isStoreFolderKey(transfer.destinationKey))
        return refuse(u"it names a folder outside the calls store"_s);
    for (qsizetype i = 4; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != 6)
            return refuse(u"a line of it is torn"_s);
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
            call.bytes.size() != CallRecord::RecordSize)
            return refuse(u"a line of it is torn"_s);
        if (!common::isStoreFolderKey(call.sourceKey))
            return refuse(u"it names a folder outside the calls store"_s);
        call.wave = plan->plan;
        transfer.calls.append(std::move(call));
    }
    return transfer;
}

// A journal is carried out only in the store's own folders: one reached through a link is not.
bool foldersWithoutLinks(const Transfer& transfer, QString* why) {
    QStringList keys{transfer.destinationKey};
    for (const Call& call : transfer.calls)
        keys.append(call.sourceKey);
    for (const QList<qsizetype>& group : common::groupByFolder(keys)) {
        const QString& key = keys.at(group.first());
        if (!folderWithoutLinks(key)) {
            *why = u"its folder "_s + key + u" is reached through a link"_s;
            return false;
        }
    }
    return true;
}

} // namespace

QString journalFolder() {
    return common::appPath() + u"/.transfers";
}

std::optional<QByteArray> readJournalFile(const QString& path, QString* why) {
    const common::OwnFile file = common::readOwnFile(path, MaxJournalBytes);
    QString reason;
    switch (file.outcome) {
    case common::OwnFile::Outcome::Read:
        return file.bytes;
    case common::OwnFile::Outcome::TooLarge:
        reason = u"it is larger than %1 bytes, far more than a journal of this program holds"_s.arg(
            MaxJournalBytes);
        break;
    case common::OwnFile::Outcome::NotAFile:
        reason = u"it is no plain file (a link, perhaps)"_s;
        break;
    case common::OwnFile::Outcome::Missing:
    case common::OwnFile::Outcome::Unreadable:
        reason = u"it cannot be read"_s;
        break;
    }
    if (why)
        *why = reason;
    return std::nullopt;
}

bool journalFolderIsOwn() {
    struct stat st {};
    return ::lstat(QFile::encodeName(journalFolder()).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool folderWithoutLinks(const QString& folderKey) {
    const int fd = common::openFolderWithoutLinks(folderKey);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // A folder gone since is no way out of the store.
    return errno == ENOENT;
}

void setAside(const QString& journalPath, const QString& why) {
    const QString aside = journalPath + SetAsideSuffix;
    const bool renamed = common::renameNoReplace(journalPath, aside);
    common::writeSystemJournal(
        u"FinishTransfers"_s,
        u"The journal "_s + QFileInfo(journalPath).fileName() + u" is not carried out: "_s + why +
            (renamed ? u"; it is kept as "_s + QFileInfo(aside).fileName() : QString()));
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
    // The program's own folder, never a link that would take the journal elsewhere.
    struct stat st {};
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    ::chmod(native.constData(), 0700);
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
    return parse(journalPath, nullptr);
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
    if (!journalFolderIsOwn())
        return;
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

Finished finishCut() {
    Finished finished;
    const QString path = journalFolder();
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return finished;
    // Made a link (or a file): what it leads to is not the program's; the program makes its folder anew.
    if (!S_ISDIR(st.st_mode)) {
        const QString aside = path + SetAsideSuffix;
        const bool renamed = common::renameNoReplace(path, aside);
        common::writeSystemJournal(u"FinishTransfers"_s,
                                   u"The journals' folder "_s + path +
                                       (S_ISLNK(st.st_mode) ? u" is a link"_s : u" is no folder"_s) +
                                       u": nothing it leads to is used or removed"_s +
                                       (renamed ? u"; it is kept as "_s + aside : QString()));
        return finished;
    }
    const QDir folder(path);
    // A journal whose writing was cut never got its name: nothing was changed after it.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(u'.'))
            QFile::remove(folder.filePath(name));
    }
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + JournalSuffix}, QDir::Files | QDir::System, QDir::Name)) {
        const QString journal = folder.filePath(name);
        QString why;
        std::optional<Transfer> transfer = parse(journal, &why);
        if (!transfer || !foldersWithoutLinks(*transfer, &why)) {
            setAside(journal, why);
            continue;
        }
        ++finished.transfers;
        dropCutRewrites(*transfer);
        if (!carryOut(*transfer).unsettled)
            QFile::remove(journal);
    }
    finished.deletions = finishCutDeletions();
    return finished;
}

} // namespace gui::transfers
