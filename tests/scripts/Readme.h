#pragma once

#include <QList>
#include <QString>

// The README's commands, as a reader copies them: every block of code (indented, or fenced), with the
// heading it stands under.
namespace readme {

struct Snippet {
    QString section; // the heading's text, without its "#"s
    QString text;    // the block's lines, without the block's indentation, each ended by "\n"
};

QList<Snippet> snippets();

// The one snippet of the section whose first line begins so; an empty text when there is none.
Snippet find(const QString& section, const QString& firstLine);

// Everything written under the heading, up to the next heading.
QString section(const QString& heading);

// The snippet's text with "<folder>" standing for that program folder.
QString inFolder(const Snippet& snippet, const QString& folder);

} // namespace readme
