/*
 * Reads numbered texts from a language file and writes such files whole. The reader settles on one
 * line end for the entire file, cuts lines out in order and keeps those it got when it reports an
 * error. Both writers build the same bytes and differ in the file call they end with.
 */
#include "LanguageFile.h"

#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "CodePage.h"
#include "FileLock.h"
#include "RegistryRoutines.h"

namespace common {

LanguageLines readLanguageFile(const QString& path, int count) {
    LanguageLines result;
    QFile file(mapPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = ErrFileNotFound;
        return result;
    }
    const QByteArray bytes = file.readAll();
    // A file saved by a Linux editor holds no CR at all: its lines end in LF.
    const char lineEnd = bytes.contains('\r') ? '\r' : '\n';
    qsizetype position = 0;
    for (int line = 1; line <= count; ++line) {
        // A closing line end starts no further line: "a" CR LF asked for two lines gives "a" and
        // ErrInputPastEnd.
        if (position >= bytes.size()) {
            result.error = ErrInputPastEnd;
            return result;
        }
        const qsizetype found = bytes.indexOf(lineEnd, position);
        const qsizetype end = found < 0 ? bytes.size() : found;
        result.lines << fromAnsi(QByteArrayView(bytes).sliced(position, end - position));
        position = end + 1;
        // Skips the LF of a CR LF pair, which would otherwise open the next text.
        if (lineEnd == '\r' && found >= 0 && position < bytes.size() && bytes.at(position) == '\n')
            ++position;
    }
    return result;
}

QString chosenLanguageLine(int line) {
    const QString chosen =
        RegistryRoutines(QStringLiteral("Language")).GetRegistryValue(QStringLiteral("Select")).toString();
    // Reading stops at the wanted line; value() turns a short result, or a line number of 0, into
    // an empty text.
    return readLanguageFile(appPath() + u"\\Trans\\" + chosen, line).lines.value(line - 1);
}

namespace {
QByteArray fileBytes(const QStringList& texts) {
    QByteArray bytes;
    for (const QString& text : texts)
        bytes += toAnsi(text) + "\r\n";
    return bytes;
}
} // namespace

bool writeLanguageFile(const QString& path, const QStringList& texts) {
    return atomicRewrite(mapPath(path), fileBytes(texts));
}

bool createLanguageFile(const QString& path, const QStringList& texts) {
    return createNewFile(mapPath(path), fileBytes(texts));
}

} // namespace common
