#include "Journal.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "AppPaths.h"
#include "CodePage.h"
#include "LocalClock.h"
#include "RegionalFormat.h"

namespace common {

namespace {

SystemJournal& systemJournal() {
    static SystemJournal writer;
    return writer;
}

thread_local quint64 systemJournalLines = 0;

// A day file kept open for its day, so that a line costs a look at the open file (it may have been
// removed or replaced meanwhile) and one write.
struct DayFile {
    QString suffix;
    QString name; // the file's name as the programs spell it, before the mapping to a real path
    int fd = -1;

    // Still the file the path names: a file removed or replaced meanwhile has no name left.
    bool current(const QString& wanted) const {
        struct stat st {};
        return fd >= 0 && name == wanted && ::fstat(fd, &st) == 0 && st.st_nlink > 0;
    }

    bool open(const QString& wanted) {
        close();
        fd = ::open(QFile::encodeName(mapPath(wanted)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                    0666);
        if (fd < 0)
            return false;
        name = wanted;
        return true;
    }

    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        name.clear();
    }

    bool write(const QByteArray& bytes) const {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
};

std::mutex dayFilesMutex;
std::vector<DayFile> dayFiles; // one per kind; guarded by dayFilesMutex, left open at exit

QString journalName(QDate day, const QString& suffix) {
    return appPath() + u"\\Journal\\" + dateToFileText(day) + suffix;
}

} // namespace

QString journalFile(QDate day, const QString& suffix) {
    return mapPath(journalName(day, suffix));
}

bool appendJournalLine(const QString& suffix, const QString& message) {
    const LocalNow now = localNow();
    const QString name = journalName(now.date, suffix);
    const QByteArray line = toAnsi(QString(longTime(now.time) + u" : " + message)) + "\r\n";

    const std::lock_guard lock(dayFilesMutex);
    auto file = std::find_if(dayFiles.begin(), dayFiles.end(),
                             [&suffix](const DayFile& open) { return open.suffix == suffix; });
    if (file == dayFiles.end()) {
        DayFile added;
        added.suffix = suffix;
        dayFiles.push_back(added);
        file = std::prev(dayFiles.end());
    }
    if (!file->current(name) && !file->open(name))
        return false;
    return file->write(line);
}

void setSystemJournal(SystemJournal writer) {
    systemJournal() = std::move(writer);
}

void writeSystemJournal(const QString& sSource, const QString& sText, qint32 lNumber) {
    ++systemJournalLines;
    if (const SystemJournal& writer = systemJournal())
        writer(sSource, sText, lNumber);
}

quint64 systemJournalCount() {
    return systemJournalLines;
}

} // namespace common
