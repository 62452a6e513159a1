#pragma once

#include <memory>

#include <QAbstractTableModel>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include "CallRecord.h"
#include "RecordFile.h"

namespace gui {

// One row of a calls grid: one record of one store folder.
struct CallRow {
    common::CallRecord record;
    QString folderKey; // "MSGPATH": the folder whose record file holds it
    int index = 0;     // "INDEX": its record number there
    bool bold = false; // the unread look

    // Bold unless the read mark is "1" (so "0", a blank and NUL show unread).
    static CallRow of(common::CallRecord record, QString folderKey, int index);
    common::CallIdentity identity() const { return common::CallIdentity::of(record); }
};

} // namespace gui

// Rows move in lists as their strings do: a grid of many rows removes some cheaply.
Q_DECLARE_TYPEINFO(gui::CallRow, Q_RELOCATABLE_TYPE);

namespace gui {

// Every whole record of a folder's record file, in file order; empty when the file is missing.
QList<CallRow> folderRows(const QString& folderKey);

// Records that left their folders in one step, as calls numbered from before it (a call given twice
// counts once).
class RemovedRecords {
public:
    explicit RemovedRecords(const QList<CallRow>& calls);
    // How many of them were numbered below the row's record in its folder.
    int below(const CallRow& row) const;
    // Each folder's calls, by number.
    const QList<QList<CallRow>>& folders() const { return m_folders; }

private:
    QList<QList<CallRow>> m_folders;
};

// The calls grid: the main window's 13 columns, or the search window's 12 (no "SORTDATE"). The two
// differ in column 5 (the main grid shows the date as stored, the search grid as the long date) and
// column 7 (the main grid names a wave file only for calls that have one).
class CallsGridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallsGridModel)

public:
    enum class Layout { Main, Search };

    enum Column {
        EmergencyColumn,
        FlagColumn,
        TypeColumn,
        CallerColumn,
        DateColumn,
        ResponseColumn,
        MsgFileColumn,
        MsgPathColumn,
        IndexColumn,
        BodyColumn,
        CallerNameColumn,
        CallerNumberColumn,
        SortDateColumn
    };

    enum Role {
        // The cell's (or the header's) image in the call-type image list, -1 for none.
        ImageRole = Qt::UserRole + 1,
        // A header's column key: the name of a hidden column ("MSGFILE", "MSGPATH", ...), empty for the
        // shown ones.
        ColumnKeyRole,
    };

    // Images of the call-type image list the rows use.
    enum Image {
        NoImage = -1,
        TypeHeaderImage = 0,
        FlagHeaderImage = 1,
        EmergencyHeaderImage = 2,
        FlagImage = 3,
        EmergencyImage = 4,
        UnheardMessageImage = 7,
        HeardMessageImage = 8,
        RecordedIncomingImage = 9,
        RecordedOutgoingImage = 10
    };

    explicit CallsGridModel(Layout layout, QObject* parent = nullptr);

    Layout layout() const { return m_layout; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The window sets the shown headers from its language texts. The hidden columns are named by their
    // keys ("MSGFILE", "MSGPATH", ...) in ColumnKeyRole and have no header text: nothing is shown or
    // read out for them. The accessible text of the icon columns' headers is what their icons stand
    // for (setImageTexts).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    // Keeps the column and order for sortAgain(); the date column sorts by date and time.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Sorts again by the last sort() settings, if any.
    void sortAgain();

    const CallRow& row(int r) const { return *m_rows.at(r); }
    void setRows(QList<CallRow> rows);
    void appendRows(QList<CallRow> rows);
    void clear() { setRows({}); }

    // The read or unread look of a row: its fonts and, for a voice message, its image.
    void SetRowBold(int r, bool bold);
    // The flag mark a row shows, as its record now holds it.
    void SetRowFlag(int r, bool flagged);
    // Reads the row's record again and shows what it holds now: note, marks, height. False, the row
    // left as it was, when the record is no longer the row's call.
    bool RefreshRow(int r);

    // A column's header image: the emergency, flag and type columns are headed by theirs, a sorted
    // column by its arrow (5, 6). Only the first three are drawn by the model.
    int headerImage(int section) const;
    void setHeaderImage(int section, int image);

    // Whether the row has a wave file by its image: a voice message, a recorded call.
    bool SelectedRowHasVoice(int currentRow) const;

    // Lowers by one the record number of every row of that folder whose number is above n, as a
    // record removed from the folder moves the later ones down; then recordRemoved.
    void RenumberRowsAfter(int n, const QString& folderKey);

    // The rows of the calls of the folder oldKey, and of the folders below it, name them at newKey.
    void RenameFolder(const QString& oldKey, const QString& newKey);

    // The row that shows the call (same folder, record number and identity), looking from hint on
    // first; -1 when none does.
    int rowOfCall(const CallRow& call, int hint = 0) const;

    // Records left their folders: a row that shows each goes, and the other rows of those folders are
    // numbered as the record files are now; then recordRemoved for each.
    void RemoveCallRows(const RemovedRecords& removed);

    // The call-type image list the decoration role shows; the image role works without it.
    void setImageList(QList<QIcon> images);
    // What each image of that list stands for, by its number: the accessible text of the cells that
    // show one (the type column's with the length after it) and the accessible name of the columns an
    // image heads.
    void setImageTexts(QStringList texts);

    // Row heights: the grid's default row height and the height of one line of its text.
    void setRowMetrics(int baseRowHeight, int textHeight);

    // The text of a cell, as the grid shows it (the display role sets the caller's name and number
    // apart as runs of their own writing direction where it differs from the program's).
    QString cellText(int r, int column) const;
    int cellImage(int r, int column) const;

signals:
    // Record n of that folder was removed and the rows after it renumbered: what reads the folder's
    // records by number (a search under way) keeps to the new numbers.
    void recordRemoved(const QString& folderKey, int n);

private:
    int noteRowHeight(const CallRow& row) const;
    QString imageText(int image) const;

    Layout m_layout;
    // Held one by one: a grid of many calls loses rows without moving the calls after them.
    QList<std::shared_ptr<CallRow>> m_rows;
    QStringList m_headers;
    QList<int> m_headerImages;
    QList<QIcon> m_images;
    QStringList m_imageTexts;
    QFont m_rowFont;
    QFont m_boldFont;
    int m_baseRowHeight = 22;
    int m_textHeight = 14;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace gui
