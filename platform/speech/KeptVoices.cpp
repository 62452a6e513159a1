/*
 * Stores the lister's lines in a file under a hash of what they were derived from, and gives them
 * back only while that hash still comes out the same. keep() writes the "stamp" line and then the
 * lines; read() takes the stamp off, computes it again and compares. Both get the data folder from
 * the "path" line of the answer itself, so espeak-ng need not be asked. The hash covers names,
 * inodes, sizes and times but no contents, so checking it opens no voice file.
 */
#include "KeptVoices.h"

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <QCryptographicHash>

#include "FileLock.h"
#include "Journal.h"

namespace speech::KeptVoices {

namespace {

constexpr QByteArrayView StampLine = "stamp ";
// The blank belongs to the prefix, so that mid() leaves the bare value: "path /data" gives
// "/data".
constexpr QByteArrayView PathLine = "path ";
// A list of espeak-ng's voices is a few kilobytes: a file far larger is none of this program's.
constexpr qint64 MaxBytes = 1 << 20;
// Voice folders nest a level or two; a link that loops ends here.
constexpr int DeepestFolder = 8;

// One file or folder as the file system has it now: its name, identity, size and time.
void addEntry(QCryptographicHash& hash, const std::string& path) {
    struct stat st {};
    // The + 1 takes in the terminating zero, which marks where the name ends: "ab" followed by "c"
    // cannot hash like "a" followed by "bc".
    hash.addData(QByteArrayView(path.c_str(), qsizetype(path.size()) + 1));
    if (::stat(path.c_str(), &st) != 0) {
        // A missing path leaves a mark too, so the stamp changes when something appears there
        // later.
        hash.addData("-\n");
        return;
    }
    // The inode tells a file that was replaced by another of the same size and time.
    const QByteArray identity = QByteArray::number(quint64(st.st_ino)) + ':' +
                                QByteArray::number(qint64(st.st_size)) + ':' +
                                QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                                QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '\n';
    hash.addData(identity);
}

// Every entry below a folder, in name order.
void addTree(QCryptographicHash& hash, const std::string& folder, int depth) {
    addEntry(hash, folder);
    // At the depth limit the folder's own entry is still hashed, but not what lies in it. The
    // tree's root is depth 0, so folders are opened down to depth 7.
    DIR* dir = depth < DeepestFolder ? ::opendir(folder.c_str()) : nullptr;
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; unsorted, an unchanged folder could give another hash.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + '/' + name;
        struct stat st {};
        // stat follows links, so a linked folder is walked like a real one.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            addTree(hash, path, depth + 1);
        else
            addEntry(hash, path);
    }
}

void addEnvironment(QCryptographicHash& hash, const char* name) {
    const QByteArray value = qgetenv(name);
    // Hashed even when the variable is unset, which counts the same as empty; setting it later
    // changes the stamp.
    const QByteArray setting = QByteArray(name) + '=' + value + '\n';
    hash.addData(setting);
    // Where espeak-ng looks for its data before its own folder: one that appears there is taken.
    if (!value.isEmpty()) {
        addEntry(hash, value.toStdString());
        addEntry(hash, value.toStdString() + "/espeak-ng-data");
    }
}

} // namespace

QString fileIn(const QString& programFolder) {
    return programFolder + QStringLiteral("/.voices");
}

// The entries and their order make up the hash: adding, dropping or moving one puts every list
// kept so far out of date, and the voices are then listed once more.
QByteArray stamp(const QByteArray& lister, const QByteArray& dataFolder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addEntry(hash, lister.toStdString());
    addEnvironment(hash, "ESPEAK_DATA_PATH");
    addEnvironment(hash, "HOME");
    const std::string data = dataFolder.toStdString();
    addEntry(hash, data);
    addEntry(hash, data + "/phontab");
    addTree(hash, data + "/voices", 0);
    addTree(hash, data + "/lang", 0);
    return hash.result().toHex();
}

std::optional<QList<QByteArray>> read(const QString& file, const QByteArray& lister) {
    const common::OwnFile kept = common::readOwnFile(file, MaxBytes);
    if (kept.outcome == common::OwnFile::Outcome::TooLarge)
        common::writeSystemJournal(QStringLiteral("KeptVoices"),
                                   file +
                                       QStringLiteral(" is larger than %1 bytes, far more than a voice list "
                                                      "holds: the voices are listed anew")
                                           .arg(MaxBytes));
    if (kept.outcome != common::OwnFile::Outcome::Read)
        return std::nullopt;
    QList<QByteArray> lines = kept.bytes.split('\n');
    // The final newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || !lines.first().startsWith(StampLine))
        return std::nullopt;
    // takeFirst() also removes the stamp, so the lines returned are those that were given to
    // keep().
    const QByteArray stored = lines.takeFirst().mid(StampLine.size());
    const auto path = std::find_if(lines.cbegin(), lines.cend(),
                                   [](const QByteArray& line) { return line.startsWith(PathLine); });
    if (path == lines.cend() || stored != stamp(lister, path->mid(PathLine.size())))
        return std::nullopt;
    return lines;
}

void keep(const QString& file, const QByteArray& lister, const QList<QByteArray>& lines) {
    const auto path = std::find_if(lines.cbegin(), lines.cend(),
                                   [](const QByteArray& line) { return line.startsWith(PathLine); });
    if (path == lines.cend())
        return;
    QByteArray text = StampLine.toByteArray() + stamp(lister, path->mid(PathLine.size())) + '\n';
    for (const QByteArray& line : lines)
        text += line + '\n';
    // Put in place of whatever has the name, never written through a link there.
    common::atomicRewrite(file, text);
}

} // namespace speech::KeptVoices
