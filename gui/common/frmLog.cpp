/*
 * Links a choice of journal kind to a list of files and the current file to a list of its lines.
 * Choosing a kind refills List1, and a change of its current row loads that file into List2. The
 * chosen file is remembered only as List1's current item, which selectedFile() reads for loading,
 * saving and deleting alike.
 */
#include "frmLog.h"

#include <QGuiApplication>

#include "AppPaths.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"
#include "ui_frmLog.h"

namespace gui {

using mdlTrans::sTrans;

frmLog::frmLog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmLog>()),
      m_settings(QStringLiteral("Properties\\TabLog")) {
    m_ui->setupUi(this);
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        for (QLabel* label : {m_ui->lblDisplay, m_ui->lblCat, m_ui->lblDetails})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        // File names and journal lines read left to right in every language.
        m_ui->List1->setLayoutDirection(Qt::LeftToRight);
        m_ui->List2->setLayoutDirection(Qt::LeftToRight);
    }
    // The position of each entry is cast to mdlLog::JournalKind, so the order here must match that
    // enumeration.
    m_ui->cmbWhatToShow->addItems({sTrans(632), sTrans(633), sTrans(634), sTrans(635)});
    setWindowTitle(sTrans(631));
    m_ui->lblDisplay->setText(sTrans(636));
    m_ui->lblCat->setText(sTrans(637));
    m_ui->lblDetails->setText(sTrans(638));
    m_ui->cmdSaveAs->setText(sTrans(639));
    m_ui->cmdDelete->setText(sTrans(640));
    m_ui->List1->setAccessibleName(m_ui->lblCat->text());
    m_ui->List2->setAccessibleName(m_ui->lblDetails->text());

    connect(m_ui->cmbWhatToShow, &QComboBox::currentIndexChanged, this, &frmLog::cmbWhatToShow_Click);
    connect(m_ui->List1, &QListWidget::currentRowChanged, this, &frmLog::List1_Click);
    connect(m_ui->cmdSaveAs, &QPushButton::clicked, this, &frmLog::cmdSaveAs_Click);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &frmLog::cmdDelete_Click);

    // Purging comes before the first listing, so that the list does not offer files the purge
    // removes.
    RangeForLog();
    m_ui->cmbWhatToShow->setCurrentIndex(mdlLog::AllJournals);
    // The combo box signals only a change of index, so this call fills the list even when the
    // index set above was already current.
    cmbWhatToShow_Click();
}

frmLog::~frmLog() = default;

// Turns the stored choice into the limit passed on: "0" gives -1, "1" gives -2 and "2" gives -3.
// Any other value, a missing one included, purges nothing.
void frmLog::RangeForLog() {
    const QString keep = m_settings.GetRegistryValue(QStringLiteral("cmbLogFor")).toString();
    if (keep == u"0")
        mdlLog::PurgeJournal(-1);
    else if (keep == u"1")
        mdlLog::PurgeJournal(-2);
    else if (keep == u"2")
        mdlLog::PurgeJournal(-3);
}

void frmLog::cmbWhatToShow_Click() {
    // The index is -1 when nothing is selected, which is no journal kind.
    const int kind = m_ui->cmbWhatToShow->currentIndex();
    if (kind < 0)
        return;
    mdlLog::ListJournalFiles(m_ui->List1, static_cast<mdlLog::JournalKind>(kind));
    // An empty list has no row to load, so the lines of the file shown before are cleared here.
    if (m_ui->List1->count() == 0)
        m_ui->List2->clear();
}

void frmLog::List1_Click() {
    const QString name = selectedFile();
    if (name.isEmpty()) {
        m_ui->List2->clear();
        return;
    }
    // Override cursors stack up, so each one set needs its restore; an early return between the
    // two would leave the wait cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    mdlLog::LoadJournalFile(m_ui->List2, name);
    QGuiApplication::restoreOverrideCursor();
}

void frmLog::cmdSaveAs_Click() {
    const QString name = selectedFile();
    if (!name.isEmpty())
        mdlFunctions::ExportFileAs(common::appPath() + u"\\Journal\\" + name, this, QStringLiteral("txt"),
                                   false);
}

void frmLog::cmdDelete_Click() {
    const QString name = selectedFile();
    if (name.isEmpty())
        return;
    // The question appears only when the setting is "1"; then every answer except Yes keeps the
    // file.
    if (m_settings.GetRegistryValue(QStringLiteral("chkWornBeforeDelete")).toString() == u"1" &&
        mdlFunctions::ShowMessage(u"Delete " + name + u" ?", true) != mdlFunctions::AnswerYes)
        return;
    mdlLog::DeleteJournalFile(name);
    // The kind has not changed, so no signal would refill the list; the handler is called
    // directly.
    cmbWhatToShow_Click();
}

// Gives the item's text as the file name, or an empty string when no row is current; the callers
// take empty as nothing to do.
QString frmLog::selectedFile() const {
    const QListWidgetItem* item = m_ui->List1->currentItem();
    return item ? item->text() : QString();
}

} // namespace gui
