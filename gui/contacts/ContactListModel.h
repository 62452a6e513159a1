#pragma once

#include <array>
#include <functional>

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>

#include "ContactBook.h"

namespace gui {

// The contact list's grid: one row per record of the contact book, in file order after every fill.
// Each row keeps its record number, so a sorted grid still names the right record. Every header
// click sorts by that column's text and flips the column's own direction marker.
class ContactListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactListModel)

public:
    enum Column {
        EmergencyColumn,
        PictureColumn,
        NameColumn,
        CallerNameColumn,
        CallerNumberColumn,
        AnswerModeColumn,
        EventsModeColumn,
        ActionsModeColumn,
        RecordColumn, // hidden: the record number
        ColumnCount
    };

    enum Role {
        // The cell's (or header's) image in the grid's image list, -1 for none.
        ImageRole = Qt::UserRole + 1,
        // The row's record number, on every cell.
        RecordRole,
    };

    // The grid's image list.
    enum Image {
        NoImage = -1,
        EmergencyImage = 0,
        PictureImage = 1,
        SortedDescendingImage = 2,
        SortedAscendingImage = 3,
        EmergencyHeaderImage = 4,
        PictureHeaderImage = 5,
    };

    // texts: the language text of a number (the mode names and the headers).
    explicit ContactListModel(std::function<QString(int)> texts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A stable sort by the column's text; nothing is read again.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Reads the contact book again: row r holds record r. Sort markers and header images stay.
    void Fill();
    void setRecords(const QList<common::ContactRecord>& records);

    // A click on the column's header: ascending when its marker is empty (the marker becomes "DESC"),
    // descending when it is "DESC" (the marker empties). The order sorted by.
    Qt::SortOrder HeaderClick(int column);
    // The column's marker: "DESC" or empty.
    QString ColumnTag(int column) const;

    int RecordNumber(int row) const;
    // Shown texts and images; the hidden column's text is the record number.
    QString CellText(int row, int column) const;
    int CellImage(int row, int column) const;
    int HeaderImage(int column) const;

    // The icons the decoration role shows; the image role works without them.
    void setImageList(QList<QIcon> images);

private:
    struct Row {
        common::ContactRecord record;
        int number = 0;
    };

    QString CellTextOf(const Row& row, int column) const;
    QString ModeText(int column, const QString& mode) const;

    std::function<QString(int)> m_texts;
    QList<Row> m_rows;
    std::array<QString, ColumnCount> m_tags;
    std::array<int, ColumnCount> m_headerImages;
    QList<QIcon> m_images;
};

} // namespace gui
