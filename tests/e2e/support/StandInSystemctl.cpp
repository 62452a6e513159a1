/*
 * Redirects PATH and XDG_CONFIG_HOME for the life of one object, so that code run meanwhile meets
 * a shell script in place of systemctl. Each run of the script appends its arguments to a file in
 * the tools folder, which calls() reads back; the unit methods look into the redirected
 * configuration folder. execStart() works on a text alone and needs no object. The environment
 * belongs to the whole process, so objects that overlap must end in reverse order of their making.
 */
#include "StandInSystemctl.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace e2e {

// The old values are read before the body overwrites them, so the destructor can restore them
// after an early return too; m_valid then stays false.
StandInSystemctl::StandInSystemctl(bool installed, const QByteArray& failure)
    : m_path(qgetenv("PATH")), m_configHome(qgetenv("XDG_CONFIG_HOME")),
      m_hadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    if (!m_tools.isValid() || !m_config.isValid())
        return;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // Not installed: nowhere to be found, the machine's own included.
    qputenv("PATH",
            installed ? QFile::encodeName(m_tools.path()) + ':' + m_path : QFile::encodeName(m_tools.path()));
    if (installed) {
        QFile script(m_tools.filePath(u"systemctl"_s));
        if (!script.open(QIODevice::WriteOnly))
            return;
        // "$*" joins the arguments with blanks, so "systemctl --user daemon-reload" is noted as
        // "--user daemon-reload". dirname itself is found on the old PATH behind the tools folder.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/calls\"\n");
        // The call is noted before the script fails, so calls() lists failed calls too. The text
        // stands between single quotes in the script and must hold none itself.
        if (!failure.isEmpty())
            script.write("echo '" + failure + "' >&2\nexit 1\n");
        script.close();
        if (!script.setPermissions(script.permissions() | QFile::ExeOwner))
            return;
    }
    m_valid = true;
}

StandInSystemctl::~StandInSystemctl() {
    qputenv("PATH", m_path);
    // qgetenv gives an empty array for an unset variable as for an empty one; the flag keeps the
    // two apart.
    if (m_hadConfigHome)
        qputenv("XDG_CONFIG_HOME", m_configHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

bool StandInSystemctl::isValid() const {
    return m_valid;
}

QStringList StandInSystemctl::calls() const {
    QFile calls(m_tools.filePath(u"calls"_s));
    if (!calls.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString StandInSystemctl::unitFolder() const {
    return m_config.filePath(u"systemd/user"_s);
}

QStringList StandInSystemctl::units() const {
    return QDir(unitFolder()).entryList(QDir::Files | QDir::Hidden);
}

QByteArray StandInSystemctl::unitText(const QString& unit) const {
    QFile file(unitFolder() + u'/' + unit);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList StandInSystemctl::execStart(const QByteArray& unitText) {
    QByteArray line;
    for (const QByteArray& each : unitText.split('\n')) {
        // The last ExecStart line wins; with none, the list comes out empty.
        if (each.startsWith("ExecStart="))
            line = each.mid(int(qstrlen("ExecStart=")));
    }
    QStringList words;
    qsizetype at = 0;
    while (at < line.size()) {
        if (line.at(at) == ' ') {
            ++at;
            continue;
        }
        QByteArray word;
        // An unquoted word is taken as it stands, up to the next blank: no escapes, no "%%".
        if (line.at(at) != '"') {
            const qsizetype end = line.indexOf(' ', at);
            word = line.mid(at, end < 0 ? -1 : end - at);
            at = end < 0 ? line.size() : end;
            words << QFile::decodeName(word);
            continue;
        }
        for (++at; at < line.size() && line.at(at) != '"'; ++at) {
            char c = line.at(at);
            // A backslash keeps the next character from ending the word, so \" gives a quote. For
            // \x41 the result is 'A', and at stays on the last digit for the loop to step past.
            if (c == '\\' && at + 1 < line.size()) {
                c = line.at(++at);
                if (c == 'x' && at + 2 < line.size()) {
                    c = char(line.mid(at + 1, 2).toInt(nullptr, 16));
                    at += 2;
                } else if (c == 'n') {
                    c = '\n';
                }
            } else if ((c == '%' || c == '$') && at + 1 < line.size() && line.at(at + 1) == c) {
                ++at;
            }
            word += c;
        }
        ++at;
        words << QFile::decodeName(word);
    }
    return words;
}

} // namespace e2e
