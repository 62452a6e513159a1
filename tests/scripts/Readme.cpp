/*
 * Parses README.md afresh on each call, so nothing is cached between calls. snippets() makes one
 * pass over the lines, its state being the open fence, the current heading and the indentation,
 * and find() filters that result. section() reads the file by itself and follows only fences and
 * headings. A README that cannot be opened gives an empty result, not an error.
 */
#include "Readme.h"

#include <QFile>
#include <QStringList>

#include "ScriptRun.h"

using namespace Qt::StringLiterals;

namespace readme {

namespace {

qsizetype indentOf(const QString& line) {
    qsizetype spaces = 0;
    while (spaces < line.size() && line.at(spaces) == u' ')
        ++spaces;
    return spaces;
}

} // namespace

QList<Snippet> snippets() {
    QFile file(ScriptRun::sourceDir() + u"/README.md"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QList<Snippet> found;
    QString section;
    bool fenced = false;
    qsizetype indent = -1; // of the indented block being read, -1 outside one
    for (const QString& line : lines) {
        // Inside a fence each line is kept with its indentation, and a "#" there is text, not a
        // heading.
        if (fenced) {
            if (line.trimmed().startsWith(u"```"_s))
                fenced = false;
            else
                found.last().text += line + u'\n';
            continue;
        }
        // A paragraph's lines are indented by three blanks at most; code by four or more.
        const bool code = !line.trimmed().isEmpty() && indentOf(line) >= 4;
        // A blank line leaves the indent set but is not stored, so code indented after it joins
        // the same snippet.
        if (code && indent < 0) {
            indent = indentOf(line);
            found.append({section, {}});
        }
        if (code) {
            // With a first line indented by 6, a later one indented by 4 loses only its 4 blanks,
            // never text.
            found.last().text += line.mid(std::min(indent, indentOf(line))) + u'\n';
            continue;
        }
        if (!line.trimmed().isEmpty())
            indent = -1;
        if (line.startsWith(u'#'))
            section = line.section(u' ', 1).trimmed();
        else if (line.trimmed().startsWith(u"```"_s)) {
            fenced = true;
            found.append({section, {}});
        }
    }
    return found;
}

Snippet find(const QString& section, const QString& firstLine) {
    Snippet match;
    int matches = 0;
    for (const Snippet& snippet : snippets()) {
        if (snippet.section == section && snippet.text.startsWith(firstLine)) {
            match = snippet;
            ++matches;
        }
    }
    // Two matches count as none, so an ambiguous first line also gives an empty text.
    return matches == 1 ? match : Snippet{section, {}};
}

QString section(const QString& heading) {
    QFile file(ScriptRun::sourceDir() + u"/README.md"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text;
    QString current;
    bool fenced = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().startsWith(u"```"_s))
            fenced = !fenced;
        if (!fenced && line.startsWith(u'#'))
            current = line.section(u' ', 1).trimmed();
        else if (current == heading)
            text += line + u'\n';
    }
    return text;
}

QString inFolder(const Snippet& snippet, const QString& folder) {
    return QString(snippet.text).replace(u"<folder>"_s, folder);
}

} // namespace readme
