#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "AppPaths.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace gui::Autostart {

namespace {

// An argument quoted as the desktop entry format asks: within double quotes a backslash escapes the
// quote, the backquote, the dollar sign and the backslash; the value's own escaping then doubles
// every backslash, and "%" stands for itself only doubled.
QString quoted(const QString& argument) {
    QString escaped;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'"' + escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"%%"_s) + u'"';
}

} // namespace

QString EntryPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/autostart/Vellumor.desktop"_s;
}

QString ExecLine() {
    // The folder is named, not left to the program: started through the link a laid-out folder holds, the
    // program would take the link target's folder for its own.
    const QString folder = common::appPath();
    return u"env "_s + quoted(u"VELLUMOR_HOME="_s + folder) + u' ' + quoted(folder + u"/Vellumor"_s) +
           u" -st"_s;
}

bool IsSet() {
    QFile entry(EntryPath());
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inEntryGroup = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(u'['))
            inEntryGroup = line == u"[Desktop Entry]";
        else if (inEntryGroup && line.startsWith(u"Exec="))
            return line.mid(5) == ExecLine();
    }
    return false;
}

QString Write() {
    // The entry is read line by line: a line break would end the Exec line inside the path.
    const QString exec = ExecLine();
    if (exec.contains(u'\n') || exec.contains(u'\r'))
        return mdlTrans::sTrans(887);
    // env takes every word with "=" in it before the program for a setting, the program's path too.
    if (common::appPath().contains(u'='))
        return mdlTrans::sTrans(958);
    const QString path = EntryPath();
    // A file in the folder's place is found by the save below, which says so.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        return entry.errorString();
    const QString text = u"[Desktop Entry]\nType=Application\nName=Vellumor\nExec="_s + exec +
                         u"\nX-GNOME-Autostart-enabled=true\n"_s;
    entry.write(text.toUtf8());
    return entry.commit() ? QString() : entry.errorString();
}

QString Remove() {
    QFile entry(EntryPath());
    return !entry.exists() || entry.remove() ? QString() : entry.errorString();
}

} // namespace gui::Autostart
