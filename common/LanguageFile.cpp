#include "LanguageFile.h"

#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "CodePage.h"
#include "FileLock.h"

namespace common {

LanguageLines readLanguageFile(const QString& path, int count) {
    LanguageLines result;
    QFile file(mapPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = ErrFileNotFound;
        return result;
    }
    const QByteArray bytes = file.readAll();
    qsizetype position = 0;
    for (int line = 1; line <= count; ++line) {
        if (position >= bytes.size()) {
            result.error = ErrInputPastEnd;
            return result;
        }
        const qsizetype cr = bytes.indexOf('\r', position);
        const qsizetype end = cr < 0 ? bytes.size() : cr;
        result.lines << fromAnsi(QByteArrayView(bytes).sliced(position, end - position));
        position = end + 1;
        if (cr >= 0 && position < bytes.size() && bytes.at(position) == '\n')
            ++position;
    }
    return result;
}

bool writeLanguageFile(const QString& path, const QStringList& texts) {
    QByteArray bytes;
    for (const QString& text : texts)
        bytes += toAnsi(text) + "\r\n";
    return atomicRewrite(mapPath(path), bytes);
}

} // namespace common
