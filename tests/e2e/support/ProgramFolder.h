#pragma once

#include <memory>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

// A throw-away program folder laid out as the build lays out build/program (language files, the beep,
// the web server's files, the empty folders the line service writes into) with its own settings
// database. While it lives, VELLUMOR_HOME names it, for this process and every program it starts.
//
// The constructor also seeds what a line service needs to come up with its line open: the system
// journal on, the line on at start, caller identification from the telephony line.
class ProgramFolder {
    Q_DISABLE_COPY_MOVE(ProgramFolder)

public:
    // The folder's name is `name`, a blank and six random letters, in the temporary folder.
    explicit ProgramFolder(const QString& name = QStringLiteral("vellumor e2e"));
    ~ProgramFolder();

    // False when the folder could not be made or laid out; errorString() says why.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // The built program folder the executables and data are taken from.
    static QString programDir();

    // Absolute folder path, no trailing slash.
    QString root() const;
    // root() + "/" + rel ("Data/Last", "Greets/Hello.wav"); nothing is made.
    QString path(const QString& rel) const;
    // Copies a fixture's tree (tests/data/store: a calls store) into the program folder. True when
    // every file was copied (none was there yet).
    bool copyIn(const QString& fixture) const;
    // Copies a folder of the built program folder in ("Help", "Sound"), as an installed program folder
    // holds it; the folder is laid out without them. True when every file was copied.
    bool installData(const QString& folder) const;

    // Data/Log/yyyy/MM/dd, where the line service keeps that day's calls.
    QString dayFolder(QDate day = QDate::currentDate()) const;
    // The days that have a day folder, oldest first. The line service makes the folder of a call's day
    // when the call comes in, so a test takes the day from here rather than from the clock.
    QList<QDate> callDays() const;

    // REG_SZ value under the product key's subkey ("Answer\\TabAnsweringMachine"); the key must exist
    // (every key the programs use is seeded). True when written.
    bool setting(const QString& subkey, const QString& name, const QString& value) const;
    // Removes a value, as if it had never been written (the store seeds some). True when it is gone.
    bool removeSetting(const QString& subkey, const QString& name) const;
    // A secret setting, sealed as the programs store them.
    bool setProtected(const QString& subkey, const QString& name, const QString& value) const;
    // A stored value as text; empty when missing.
    QString settingValue(const QString& subkey, const QString& name) const;

    // Puts the built program into the folder, as an installed program folder holds it, so a program
    // that starts another from its folder (the desktop program starts the line service) finds it there.
    bool installProgram(const QString& program) const;
    // A desktop program past its first run with the line service installed beside it, which answers
    // after two rings, plays Greets/Greeting.wav and records a message; message.wav in the folder is
    // a caller's two-second message. True when all of it was written.
    bool prepareMessageTaking() const;
    // The process that runs `program` on this folder now (it holds the program's one-instance lock);
    // 0 when none does.
    qint64 runningProgram(const QString& program) const;

    // The journal of that kind (Journal/<M-d-yyyy>_Sys.txt by default), every day of it, as text; empty
    // when there is none.
    QString journalText(const QString& kind = QStringLiteral("_Sys.txt")) const;
    // The null sound device's log (.sound.log), one operation a line.
    QStringList soundLog() const;

private:
    bool layOut();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_error;
    QByteArray m_previousHome;
    bool m_hadHome = false;
};

} // namespace e2e
