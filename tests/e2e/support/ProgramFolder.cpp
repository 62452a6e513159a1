/*
 * Builds a temporary program folder, points VELLUMOR_HOME at it and gives tests access to its
 * settings, files and logs. The variable is set before the layout starts, because the layout ends
 * by writing settings through helpers that are given no folder. The first failure is kept in
 * m_error. The destructor puts the variable back, so when two of these objects overlap, the later
 * one must go first.
 */
#include "ProgramFolder.h"

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "ProgramLogs.h"
#include "SettingValues.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

// Copies what is in `from` into `to`, making `to` when needed. QFile::copy() does not overwrite,
// so a file already at the target ends the copy with false, and what was copied before it stays.
// Empty folders are carried over; hidden entries are not, as the filter does not ask for them.
bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below `from` is kept: with `from` /a/WWW and `to` /t/WWW, /a/WWW/css/x.css goes
        // to /t/WWW/css/x.css.
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace

ProgramFolder::ProgramFolder(const QString& name)
    : m_dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + name + u" XXXXXX"_s)),
      m_previousHome(qgetenv("VELLUMOR_HOME")), m_hadHome(qEnvironmentVariableIsSet("VELLUMOR_HOME")) {
    if (!m_dir->isValid()) {
        m_error = u"no temporary folder: "_s + m_dir->errorString();
        return;
    }
    qputenv("VELLUMOR_HOME", QFile::encodeName(root()));
    // A registry path or service marker from the caller's shell would point the programs elsewhere.
    qunsetenv("VELLUMOR_REGISTRY");
    qunsetenv("VELLUMOR_SERVICE");
    // Some steps of layOut() set their own message; this one covers those that only return false.
    if (!layOut() && m_error.isEmpty())
        m_error = u"could not lay out "_s + root();
}

ProgramFolder::~ProgramFolder() {
    // qgetenv() gives an empty array both for an unset variable and for an empty one, so m_hadHome
    // decides between restoring and unsetting.
    if (m_hadHome)
        qputenv("VELLUMOR_HOME", m_previousHome);
    else
        qunsetenv("VELLUMOR_HOME");
}

QString ProgramFolder::programDir() {
    return QStringLiteral(VELLUMOR_PROGRAM_DIR);
}

bool ProgramFolder::layOut() {
    const QString program = programDir();
    if (!copyTree(program + u"/Trans"_s, path(u"Trans"_s))) {
        m_error = u"cannot copy the language files from "_s + program + u"/Trans"_s;
        return false;
    }
    if (!copyTree(program + u"/WWW"_s, path(u"WWW"_s))) {
        m_error = u"cannot copy the web server's files from "_s + program + u"/WWW"_s;
        return false;
    }
    if (!QFile::copy(program + u"/Beep.wav"_s, path(u"Beep.wav"_s))) {
        m_error = u"cannot copy "_s + program + u"/Beep.wav"_s;
        return false;
    }
    // The folders the installed program folder has (the build lays out the same).
    for (const QString& folder : {u"Data/Log"_s, u"Data/Saved"_s, u"Data/Recycle"_s, u"Greets"_s,
                                  u"LegalGreets"_s, u"Sound"_s, u"Pics"_s, u"Journal"_s})
        if (!QDir(root()).mkpath(folder))
            return false;
    return setting(u"Properties\\TabLog"_s, u"chkLogSys"_s, u"1"_s) &&
           setting(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s) &&
           setting(u"Properties\\TabDevices\\CallerID"_s, u"Tapi"_s, u"1"_s);
}

QString ProgramFolder::root() const {
    return m_dir->path();
}

QString ProgramFolder::path(const QString& rel) const {
    return root() + u'/' + rel;
}

bool ProgramFolder::copyIn(const QString& fixture) const {
    return copyTree(fixture, root());
}

bool ProgramFolder::installData(const QString& folder) const {
    return copyTree(programDir() + u'/' + folder, path(folder));
}

QString ProgramFolder::dayFolder(QDate day) const {
    // The single quotes keep the letters of Data/Log/ from being read as date fields. Month and
    // day have two digits, which callDays() relies on when it parses the path back.
    return path(day.toString(u"'Data/Log/'yyyy/MM/dd"_s));
}

QList<QDate> ProgramFolder::callDays() const {
    QList<QDate> days;
    const QDir log(path(u"Data/Log"_s));
    QDirIterator it(log.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The iterator also gives the year and month folders above each day; their paths do not
        // fit the format, so they yield an invalid date and are dropped.
        const QDate day = QDate::fromString(log.relativeFilePath(it.next()), u"yyyy/MM/dd"_s);
        if (day.isValid())
            days.append(day);
    }
    // QDirIterator promises no order, so oldest first has to be made here.
    std::sort(days.begin(), days.end());
    return days;
}

bool ProgramFolder::setting(const QString& subkey, const QString& name, const QString& value) const {
    return setSetting(subkey, name, value);
}

bool ProgramFolder::removeSetting(const QString& subkey, const QString& name) const {
    // The namespace is needed: inside the class the bare name finds this method, which would call
    // itself without end. The same holds for settingValue(), journalText() and soundLog() below.
    return e2e::removeSetting(subkey, name);
}

bool ProgramFolder::setProtected(const QString& subkey, const QString& name, const QString& value) const {
    return setProtectedSetting(subkey, name, value);
}

QString ProgramFolder::settingValue(const QString& subkey, const QString& name) const {
    return e2e::settingValue(subkey, name);
}

bool ProgramFolder::installProgram(const QString& program) const {
    // A link: the program finds this folder through VELLUMOR_HOME, which it inherits.
    return QFile::link(programDir() + u'/' + program, path(program));
}

// Looks for the holder of the lock, not just for the lock file: a file left behind by a program
// that has ended has no entry in the kernel's list and gives 0. The file is matched by device
// numbers in hexadecimal, at least two digits each, and inode in decimal, so major 8, minor 17 and
// inode 1234 make "08:11:1234".
qint64 ProgramFolder::runningProgram(const QString& program) const {
    struct stat lock {};
    if (::stat(QFile::encodeName(path(u'.' + program + u".lock"_s)).constData(), &lock) != 0)
        return 0;
    // The kernel's list of locks names each one's holder:
    // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF".
    const QString file = u"%1:%2:%3"_s.arg(major(lock.st_dev), 2, 16, QChar(u'0'))
                             .arg(minor(lock.st_dev), 2, 16, QChar(u'0'))
                             .arg(lock.st_ino);
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    for (const QString& line : QString::fromLatin1(locks.readAll()).split(u'\n')) {
        // simplified() folds the column padding into single blanks, so the type is at index 1, the
        // process at 4 and the file at 5. An entry for a process still waiting has "->" before its
        // type, which shifts the fields and keeps it from being taken for the holder.
        const QStringList parts = line.simplified().split(u' ');
        if (parts.size() > 5 && parts[1] == u"FLOCK" && parts[5] == file)
            return parts[4].toLongLong();
    }
    return 0;
}

QString ProgramFolder::journalText(const QString& kind) const {
    return e2e::journalText(kind);
}

QStringList ProgramFolder::soundLog() const {
    return e2e::soundLog();
}

bool ProgramFolder::prepareMessageTaking() const {
    const QString answer = QStringLiteral("Answer\\TabAnsweringMachine");
    // The chain stops at the first step that fails and leaves the earlier ones done. The link to
    // Dunlivo cannot be made over an existing one, so this works once per folder, and not after
    // installProgram() for the same program.
    return setting({}, QStringLiteral("First"), QStringLiteral("0")) &&
           installProgram(QStringLiteral("Dunlivo")) &&
           setting(answer, QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("1")) &&
           setting(answer, QStringLiteral("txtNumOfRing"), QStringLiteral("2")) &&
           setting(answer, QStringLiteral("cmdRecordMessage"), QStringLiteral("1")) &&
           setting(answer, QStringLiteral("CmbGreetsMessages"), QStringLiteral("Greeting")) &&
           writeTone(path(QStringLiteral("Greets/Greeting.wav")), 1.0, 0.3) &&
           writeTone(path(QStringLiteral("message.wav")), 2.0, 0.5);
}

} // namespace e2e
