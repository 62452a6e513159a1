#pragma once

#include <memory>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// What a new user runs, run from the repository's root as the README says: the scripts and the
// README's commands name the build's programs as build/program. Every folder they make goes into a
// temporary folder of the test's.
class ScriptRun {
public:
    static QString sourceDir();
    static QString programDir();
    // False when this build is not the one in build/, which the scripts and the README run.
    static bool isTheReadmesBuild();

    ScriptRun();
    ~ScriptRun();

    bool isValid() const { return m_tmp.isValid(); }
    QString tmpPath() const { return m_tmp.path(); }
    // $XDG_DATA_HOME of the processes prepared here, and the owner's program folder the scripts make in it.
    QString dataHome() const;
    QString ownersFolder() const;

    // A process as a user starts it from the repository's root: no program folder named, the null sound
    // device, the offscreen platform, temporary files, data and configuration in the test's folder.
    void prepare(QProcess& process) const;
    // The same in the program folder `folder`, named by VELLUMOR_HOME.
    void prepareIn(QProcess& process, const QString& folder) const;
    // Waits for the process to end by itself; true when it ended well (else what it wrote goes to the
    // test's log).
    static bool endsWell(QProcess& process, int deadlineMs = 120000);
    // The only folder the scripts made in the temporary folder; empty when there is not exactly one.
    QString madeFolder() const;

    // Unloads, as the desktop program would, each line service a run left running on a folder made
    // here; false when one did not end.
    bool unloadLineServices() const;

    // True while a process of the program runs on the folder (it holds the program's one-copy lock).
    static bool programRuns(const QString& folder, const QString& program);

private:
    QTemporaryDir m_tmp;
};
