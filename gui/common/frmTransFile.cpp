/*
 * Makes a translation file, or renames one and sets its reading direction. The opener sets
 * sNewOrEdit, and for an edit the old name and both controls, before it runs the window. OK checks
 * the name, creates or rewrites the file, then has the Translator list its files again and load
 * the new name. A refused name or a failed write leaves the window open.
 */
#include "frmTransFile.h"

#include <QFile>

#include "AppPaths.h"
#include "LanguageFile.h"
#include "frmTranser.h"
#include "mdlFunctions.h"
#include "ui_frmTransFile.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

const QString AlreadyExists = u"Translation name already exist"_s;
const QString NotAFileName =
    u"Translation name is not a valid file name (it can't begin with \".\" or hold \\ / : * ? \" < > |)"_s;
const QString NotWritten = u"Translation file could not be written"_s;

// A name the Translator can list and address as a file of \Trans\.
bool isTransName(const QString& sName) {
    // SetCmbs lists no name with a leading dot, so such a translation could not be chosen again.
    return mdlFunctions::IsValidFileName(sName) && !sName.startsWith(u'.');
}

QString directionLine(bool rightToLeft) {
    return rightToLeft ? u"RTL"_s : u"LTR"_s;
}

} // namespace

frmTransFile::frmTransFile(frmTranser& translator)
    : QDialog(&translator), m_ui(std::make_unique<Ui::frmTransFile>()), m_translator(translator) {
    m_ui->setupUi(this);
    txtTransFileName = m_ui->txtTransFileName;
    chkRTL = m_ui->chkRTL;
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(u"Translation File"_s);
    txtTransFileName->setAccessibleName(u"Translation name"_s);
    chkRTL->setText(u"&RTL"_s);
    m_ui->cmdOK->setText(u"OK"_s);
    m_ui->cmdCancel->setText(u"Cancel"_s);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmTransFile::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmTransFile::~frmTransFile() = default;

bool frmTransFile::CreateTransFile(const QString& sName) {
    QStringList lines(common::LanguageLineCount);
    lines[0] = u"1"_s;
    lines[9] = directionLine(chkRTL->isChecked());
    return isTransName(sName) && common::createLanguageFile(frmTranser::TransPath(sName), lines);
}

bool frmTransFile::RewriteTransFile(const QString& sOldName, const QString& sNewName) {
    if (!isTransName(sNewName) || !mdlFunctions::IsValidFileName(sOldName))
        return false;
    const QString oldPath = frmTranser::TransPath(sOldName);
    QStringList lines = common::readLanguageFile(oldPath, common::LanguageLineCount).lines;
    // A file that ends early gives fewer lines, and index 9 must exist before it is set.
    lines.resize(common::LanguageLineCount);
    lines[9] = directionLine(chkRTL->isChecked());
    // A name that differs in letter case alone is written back to the old path; the steps below
    // could take the file itself for another one in the way.
    if (sNewName.compare(sOldName, Qt::CaseInsensitive) == 0)
        return common::writeLanguageFile(oldPath, lines);
    if (!common::createLanguageFile(frmTranser::TransPath(sNewName), lines))
        return false;
    QFile::remove(common::mapPath(oldPath));
    return true;
}

void frmTransFile::cmdOK_Click() {
    const QString name = txtTransFileName->text();
    const bool isNew = sNewOrEdit == u"NEW";
    // A new translation takes a name nothing has; a renamed one may keep its own in any letter case.
    const bool ownName = !isNew && name.compare(sOriginalTransName, Qt::CaseInsensitive) == 0;
    // The disk is asked as well, since a file may be there that the list does not show.
    const bool taken = !ownName && (m_translator.IsListed(name) ||
                                    QFile::exists(common::mapPath(frmTranser::TransPath(name))));
    // An empty new name counts as taken, as it always has.
    QString refusal;
    // Only a new name gets this answer when empty; a rename to nothing falls to the next test.
    if (isNew && name.isEmpty())
        refusal = AlreadyExists;
    else if (!isTransName(name))
        refusal = NotAFileName;
    else if (taken)
        refusal = AlreadyExists;
    if (!refusal.isEmpty()) {
        mdlFunctions::ShowMessage(refusal, false);
        return;
    }
    if (!(isNew ? CreateTransFile(name) : RewriteTransFile(sOriginalTransName, name))) {
        mdlFunctions::ShowMessage(NotWritten, false);
        return;
    }
    // SetCmbs refills no grid, so the load must follow it.
    m_translator.SetCmbs({}, name);
    m_translator.cmdLoad_Click();
    accept();
}

} // namespace gui
