#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

// systemd's systemctl stood in for while this lives: a script first on PATH that notes each call's
// arguments (a line each) and fails, saying `failure`, when that is set; without `installed`, no
// systemctl at all is on PATH. The user units go into a configuration folder of its own
// (XDG_CONFIG_HOME). PATH and XDG_CONFIG_HOME are as they were afterwards.
class StandInSystemctl {
public:
    explicit StandInSystemctl(bool installed = true, const QByteArray& failure = {});
    ~StandInSystemctl();
    StandInSystemctl(const StandInSystemctl&) = delete;
    StandInSystemctl& operator=(const StandInSystemctl&) = delete;

    bool isValid() const;
    QStringList calls() const;
    // The user manager's folder of units, and the files in it.
    QString unitFolder() const;
    QStringList units() const;
    QByteArray unitText(const QString& unit) const;

    // The command of a unit's ExecStart line, word by word, as systemd reads it: blanks part the words,
    // a word in double quotes keeps its blanks and reads C escapes, and "%%" and "$$" stand for "%" and
    // "$" in a quoted word.
    static QStringList execStart(const QByteArray& unitText);

private:
    QTemporaryDir m_tools;
    QTemporaryDir m_config;
    QByteArray m_path;
    QByteArray m_configHome;
    bool m_hadConfigHome = false;
    bool m_valid = false;
};

} // namespace e2e
