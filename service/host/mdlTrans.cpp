/*
 * Loads the call texts into one shared table and passes on the reader's error code.
 */
#include "mdlTrans.h"

#include "LanguageFile.h"

namespace svc::mdlTrans {

std::array<QString, CallTextCount + 1> sCallTexts;

qint32 LoadLanguage(const QString& path) {
    // A shorter file must not leave texts of an earlier load.
    sCallTexts.fill(QString());
    const common::LanguageLines read = common::readLanguageFile(path, CallTextCount);
    for (qsizetype i = 0; i < read.lines.size(); ++i)
        sCallTexts[static_cast<size_t>(i + 1)] = read.lines.at(i);
    return read.error;
}

} // namespace svc::mdlTrans
