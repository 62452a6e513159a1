#include "mdlTrans.h"

#include <QFile>

#include "AppPaths.h"
#include "CodePage.h"

namespace svc::mdlTrans {

std::array<QString, CallTextCount + 1> sCallTexts;

namespace {

constexpr qint32 ErrFileNotFound = 53;
constexpr qint32 ErrInputPastEnd = 62;

} // namespace

qint32 LoadLanguage(const QString& path) {
    sCallTexts.fill(QString());
    QFile file(common::mapPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return ErrFileNotFound;
    // A line ends at CR LF or at a lone CR; a lone LF belongs to the text.
    const QByteArray bytes = file.read(1 << 20);
    qsizetype position = 0;
    for (int line = 1; line <= CallTextCount; ++line) {
        if (position >= bytes.size())
            return ErrInputPastEnd;
        const qsizetype cr = bytes.indexOf('\r', position);
        const qsizetype end = cr < 0 ? bytes.size() : cr;
        sCallTexts[static_cast<size_t>(line)] = common::fromAnsi(bytes.mid(position, end - position));
        position = end + 1;
        if (cr >= 0 && position < bytes.size() && bytes.at(position) == '\n')
            ++position;
    }
    return 0;
}

} // namespace svc::mdlTrans
