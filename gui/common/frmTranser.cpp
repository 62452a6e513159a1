#include "frmTranser.h"

#include <algorithm>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

#include "AppPaths.h"
#include "LanguageFile.h"
#include "frmTrans.h"
#include "frmTransFile.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmTranser.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// The values are grid column numbers, in the order of the header labels and of the cells FillTable
// builds.
enum Column { CodeColumn, CategoryColumn, SourceColumn, TransColumn };

// Each text reads in its own direction, a right-to-left translation's as well as the English source.
class OwnDirection final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call comes first because it puts the cell's text into option; an empty cell
        // reads left to right.
        QStyledItemDelegate::initStyleOption(option, index);
        option->direction = option->text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    }
};

// The lines of a file of \Trans\; fewer than 1000 when it ends early, none when it is missing.
QStringList linesOf(const QString& sName) {
    // An empty list gives an empty name, which ends here without a look at the disk.
    if (!mdlFunctions::IsValidFileName(sName))
        return {};
    return common::readLanguageFile(frmTranser::TransPath(sName), common::LanguageLineCount).lines;
}

// One line of a file of \Trans\; "" when the file is missing or shorter.
QString lineOf(const QString& sName, int line) {
    if (!mdlFunctions::IsValidFileName(sName))
        return {};
    // Reading stops at the wanted line, which is the last one asked for; value() gives "" when the
    // file has fewer.
    return common::readLanguageFile(frmTranser::TransPath(sName), line).lines.value(line - 1);
}

} // namespace

frmTranser::frmTranser(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmTranser>()), m_settings(u"Language"_s) {
    m_ui->setupUi(this);
    // The Translator is English in every language.
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(u"Translator"_s);
    m_ui->lblSource->setText(u"&Source"_s);
    m_ui->Label1->setText(u"&Trans"_s);
    m_ui->cmdLoad->setText(u"&Load"_s);
    m_ui->cmdNew->setText(u"&New"_s);
    m_ui->cmdEdit->setText(u"&Edit"_s);
    m_ui->cmdDelete->setText(u"&Delete"_s);
    m_ui->cmdEditValue->setText(u"Edit &Value"_s);

    SetCmbs({}, {});
    QTableWidget* grid = m_ui->vbalGrid1;
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels({u"Code"_s, u"Category"_s, u"Source"_s, u"Trans"_s});
    grid->setColumnWidth(CodeColumn, 70);
    grid->setColumnWidth(CategoryColumn, 120);
    grid->setColumnWidth(SourceColumn, 200);
    grid->setAccessibleName(u"Texts"_s);
    // The view does not own its delegate, so the grid is made its parent to delete it.
    grid->setItemDelegate(new OwnDirection(grid));
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    m_rowCount = new QLabel(u"0"_s, m_ui->vbalStatusBar1);
    m_rowCount->setObjectName(u"lblRowCount"_s);
    m_rowCount->setAccessibleName(u"Rows"_s);
    m_ui->vbalStatusBar1->addWidget(m_rowCount);

    // The match takes the whole text, letter case aside. A stored language that is not listed
    // gives -1 and leaves the first entry chosen.
    const int language =
        m_ui->cmbSource->findText(m_settings.GetRegistryValue(u"Select"_s).toString(), Qt::MatchFixedString);
    if (language >= 0)
        m_ui->cmbSource->setCurrentIndex(language);

    connect(m_ui->cmdLoad, &QPushButton::clicked, this, &frmTranser::cmdLoad_Click);
    connect(m_ui->cmdNew, &QPushButton::clicked, this, &frmTranser::cmdNew_Click);
    connect(m_ui->cmdEdit, &QPushButton::clicked, this, &frmTranser::cmdEdit_Click);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &frmTranser::cmdDelete_Click);
    connect(m_ui->cmdEditValue, &QPushButton::clicked, this,
            [this] { EditRow(m_ui->vbalGrid1->currentRow()); });
    // A double-click on a row, or Enter on it, edits its text.
    connect(grid, &QTableWidget::cellActivated, this, [this](int row) { EditRow(row); });
    // Connected after the lists are filled and the stored language is chosen, so that opening the
    // window loads once, by the call at the end.
    for (QComboBox* list : {m_ui->cmbSource, m_ui->cmbTrans})
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_listing)
                cmdLoad_Click();
        });
    cmdLoad_Click();
}

frmTranser::~frmTranser() = default;

// QFile needs this path put through common::mapPath first; the language file routines are given it
// as it is.
QString frmTranser::TransPath(const QString& sName) {
    return common::appPath() + u"\\Trans\\"_s + sName;
}

bool frmTranser::IsRTL(const QString& sName) {
    return lineOf(sName, 10) == u"RTL";
}

// A missing file or an empty name gives "" here and so counts as not editable, which also stops
// Edit and Delete when nothing is listed.
bool frmTranser::TransEditable(const QString& sName) {
    return lineOf(sName, 1) == u"1";
}

QString frmTranser::TransName() const {
    return m_ui->cmbTrans->currentText();
}

bool frmTranser::IsListed(const QString& sName) const {
    // Both lists hold the same names, so asking one is enough.
    return m_ui->cmbSource->findText(sName, Qt::MatchFixedString) >= 0;
}

void frmTranser::SetCmbs(const QString& sSource, const QString& sTrans) {
    // Clearing, filling and choosing each can move the current index; without the flag those moves
    // would load files while the lists are half built.
    m_listing = true;
    // Only names the program can address as a file of \Trans\; files whose names begin with a dot are
    // hidden, as the platform's listing leaves hidden files out.
    QStringList names;
    const QDir folder(common::programPath(u"\\Trans"_s));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (mdlFunctions::IsValidFileName(name))
            names << name;
    }
    for (QComboBox* list : {m_ui->cmbSource, m_ui->cmbTrans}) {
        list->clear();
        list->addItems(names);
    }
    const auto choose = [](QComboBox* list, const QString& name) {
        if (const int index = list->findText(name, Qt::MatchFixedString); !name.isEmpty() && index >= 0)
            list->setCurrentIndex(index);
    };
    choose(m_ui->cmbSource, sSource);
    choose(m_ui->cmbTrans, sTrans);
    m_listing = false;
}

void frmTranser::cmdLoad_Click() {
    FillTable(1);
}

void frmTranser::FillTable(qint32 lRow) {
    const QStringList source = linesOf(m_ui->cmbSource->currentText());
    const QStringList translation = linesOf(TransName());
    QTableWidget* grid = m_ui->vbalGrid1;
    // Painting stays off until the rows, the selection and the column width are all set.
    grid->setUpdatesEnabled(false);
    grid->clearContents();
    grid->setRowCount(0);
    // Rows are counted for every text but line 10; a heading or a direction line keeps its row blank.
    struct Row {
        // The text's line in both files, or 0 for a row that stays blank.
        int line;
        QString category;
    };
    QList<Row> rows;
    QString category;
    // The number of rows up to the last one with a text; blank rows after it are cut off.
    int lastFilled = 0;
    for (int line = 1; line <= common::LanguageLineCount; ++line) {
        const QString text = source.value(line - 1);
        mdlTrans::sTransEdit[static_cast<size_t>(line)] = translation.value(line - 1);
        if (text.isEmpty() || line == 10)
            continue;
        // A heading holds for the texts after it until the next one, and keeps its two quote
        // marks.
        if (text.startsWith(u"''"))
            category = text;
        const bool blank = text.startsWith(u"''") || text == u"RTL" || text == u"LTR";
        rows.append({blank ? 0 : line, category});
        if (!blank)
            lastFilled = int(rows.size());
    }
    grid->setRowCount(lastFilled);
    for (int r = 0; r < lastFilled; ++r) {
        const Row& row = rows.at(r);
        if (row.line == 0)
            continue;
        // A row with a number had a source text, so at() is in range; the translation may end
        // earlier and needs value().
        const QStringList cells = {QString::number(row.line), row.category, source.at(row.line - 1),
                                   translation.value(row.line - 1)};
        for (int column = CodeColumn; column <= TransColumn; ++column)
            grid->setItem(r, column, new QTableWidgetItem(cells.at(column)));
    }
    // A row past the end, or any row of an empty grid, selects nothing.
    if (lRow >= 1 && lRow <= lastFilled) {
        grid->setCurrentCell(lRow - 1, CodeColumn);
        grid->scrollToItem(grid->item(lRow - 1, CodeColumn));
    }
    // Every heading shows whole: the column widens to the longest, and never narrows.
    const int categoryWidth = grid->columnWidth(CategoryColumn);
    // This can also narrow the column, so the width from before is kept and wins when larger: 120
    // before and 90 measured gives 120.
    grid->resizeColumnToContents(CategoryColumn);
    grid->setColumnWidth(CategoryColumn, std::max(categoryWidth, grid->columnWidth(CategoryColumn)));
    grid->setUpdatesEnabled(true);
    // Blank rows above the last text are counted too.
    m_rowCount->setText(QString::number(grid->rowCount()));
}

void frmTranser::EditRow(int row) {
    // No current row gives -1, and a blank row has no item here; both leave without a window.
    const QTableWidgetItem* code = row >= 0 ? m_ui->vbalGrid1->item(row, CodeColumn) : nullptr;
    if (!code || code->text().isEmpty())
        return;
    frmTrans edit(*this);
    // FillTable sets all four cells of a row or none, so a row with a code has the others.
    const auto cell = [&](int column) { return m_ui->vbalGrid1->item(row, column)->text(); };
    edit.lblCode->setText(cell(CodeColumn));
    edit.lblCat->setText(cell(CategoryColumn));
    edit.txtSrc->setPlainText(cell(SourceColumn));
    edit.txtTrn->setPlainText(cell(TransColumn));
    // The grid counts rows from 0, lSelectedRowNum and FillTable from 1.
    edit.lSelectedRowNum = row + 1;
    // OK refills the grid and deletes its old items, so code must not be used after this call.
    edit.exec();
}

void frmTranser::cmdNew_Click() {
    frmTransFile naming(*this);
    naming.sNewOrEdit = u"NEW"_s;
    naming.exec();
}

void frmTranser::cmdEdit_Click() {
    const QString name = TransName();
    if (!TransEditable(name)) {
        mdlFunctions::ShowMessage(u"Can't edit/delete basic translations"_s, false);
        return;
    }
    frmTransFile naming(*this);
    naming.sNewOrEdit = u"EDIT"_s;
    naming.sOriginalTransName = name;
    naming.txtTransFileName->setText(name);
    naming.chkRTL->setChecked(IsRTL(name));
    naming.exec();
}

void frmTranser::cmdDelete_Click() {
    const QString name = TransName();
    if (!TransEditable(name)) {
        mdlFunctions::ShowMessage(u"Can't edit/delete basic translations"_s, false);
        return;
    }
    QFile::remove(common::mapPath(TransPath(name)));
    // The source keeps its choice unless it was the deleted file; the translation list goes to its
    // first entry.
    SetCmbs(m_ui->cmbSource->currentText(), {});
    cmdLoad_Click();
}

} // namespace gui
