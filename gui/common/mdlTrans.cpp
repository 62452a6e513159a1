/*
 * Keeps the loaded language's texts in a table that LoadTrans fills and sTrans reads, and saves
 * the separate working copy sTransEdit as a language file.
 */
#include "mdlTrans.h"

#include <QStringList>

#include "AppPaths.h"
#include "mdlFunctions.h"

namespace gui::mdlTrans {

bool bRTL = false;
std::array<QString, common::LanguageLineCount + 1> sTransEdit;

namespace {
std::array<QString, common::LanguageLineCount + 1>& table() {
    // A static inside the function is built on first use, so even a call made while other static
    // objects are being set up finds a finished table.
    static std::array<QString, common::LanguageLineCount + 1> texts;
    return texts;
}
} // namespace

QString sTrans(int index) {
    if (index < 1 || index > common::LanguageLineCount)
        return {};
    return table()[static_cast<size_t>(index)];
}

QString sCount(qint64 count, const QString& sPlural, const QString& sSingular) {
    return QString::number(count) + u' ' + (count == 1 && !sSingular.isEmpty() ? sSingular : sPlural);
}

qint32 LoadTrans(const QString& sPath) {
    const common::LanguageLines read = common::readLanguageFile(sPath, common::LanguageLineCount);
    // The list counts from 0 and the table from 1: lines[9] lands in entry 10, the one tested for
    // "RTL" below.
    for (qsizetype i = 0; i < read.lines.size(); ++i)
        table()[static_cast<size_t>(i + 1)] = read.lines.at(i);
    if (read.error == 0 && table()[10] == u"RTL")
        bRTL = true;
    return read.error;
}

bool SaveTrans(const QString& sName) {
    if (!mdlFunctions::IsValidFileName(sName))
        return false;
    const QStringList texts(sTransEdit.begin() + 1, sTransEdit.end());
    return common::writeLanguageFile(common::appPath() + u"\\Trans\\" + sName, texts);
}

} // namespace gui::mdlTrans
