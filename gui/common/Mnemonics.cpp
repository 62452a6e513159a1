/*
 * Serves the texts in order, so an earlier one wins a letter: "Save" and "Send" become "&Save" and
 * "S&end".
 */
#include "Mnemonics.h"

#include <QSet>

namespace gui {

QStringList withMnemonics(const QStringList& texts) {
    QSet<QChar> taken;
    QStringList result;
    result.reserve(texts.size());
    for (const QString& text : texts) {
        QString marked;
        bool placed = false;
        for (QChar c : text) {
            // Case is folded because "S" and "s" are the same key.
            const QChar key = c.toCaseFolded();
            if (!placed && c.isLetterOrNumber() && !taken.contains(key)) {
                taken.insert(key);
                marked += u'&';
                placed = true;
            }
            marked += c;
            if (c == u'&')
                marked += u'&';
        }
        result << marked;
    }
    return result;
}

} // namespace gui
