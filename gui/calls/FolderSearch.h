#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "CallsGridModel.h"

namespace gui {

// The search over a folder tree: the folder first, then each subfolder in name order, each before
// its own subfolders. Rows of matching records are added to the grid as they are found. The walk
// runs in short slices on the event loop, so the window stays live and Stop takes effect at once.
// A found call moved or deleted from the grid meanwhile leaves it, and the calls found after it in
// its folder still get their right record numbers.
class FolderSearch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderSearch)

public:
    struct Filters {
        QString name;
        QString number;
        QString notes;
        bool withFlag = false;
        bool withVoice = false;
    };

    // How much of the walk one slice takes before the event loop runs. Each turn of the loop draws the
    // results so far (about 3 ms): 25 ms keeps that to a tenth of the search while the window still
    // answers within a frame or two. With records above 0 a slice also ends after that many records:
    // a pace that does not hang on the machine's speed.
    struct Slice {
        qint64 ms = 25;
        int records = 0;
    };

    explicit FolderSearch(CallsGridModel& grid, QObject* parent = nullptr);
    void setSlice(Slice slice) { m_slice = slice; }

    // A record matches when at least one filter text occurs (case-sensitive) in its caller name,
    // caller number or note, and it is flagged and has a voice file where the switches ask for it.
    static bool matches(const common::CallRecord& record, const Filters& filters);

    // Starts the walk at folderKey ("\" is added when missing); returns at once. The grid keeps its
    // rows; the count goes on from count.
    void SearchFolderTree(const QString& folderKey, const Filters& filters, int count = 0);
    // Stop: no further record or folder is looked at; finished() follows.
    void stop();
    // While held the walk waits between slices: calls of the grid are being deleted or moved on
    // another thread, and a record file read meanwhile could have lost records the grid has not yet
    // heard of.
    void hold(bool held);

    bool bSearching() const { return m_searching; }
    // The rows found that the grid still holds.
    int count() const { return m_count; }

signals:
    // The count so far, after each folder's records (the status bar shows it in language text 161).
    void countChanged(int count);
    void finished(int count);

private:
    struct Folder {
        explicit Folder(QString folderKey) : key(std::move(folderKey)) {}
        QString key;
        bool filled = false;
        QByteArray records;  // the record file's whole records while they are looked at
        int nextRecord = -1; // -1: the record file is not read yet
        QStringList subfolders;
        int nextSubfolder = -1; // -1: not listed yet
    };

    void runSlice();
    bool sliceOver(const QElapsedTimer& clock) const;
    // Looks at records of the folder until the slice ends; true when the folder's records are done.
    bool FillGridFromFolder(Folder& folder, const QElapsedTimer& clock);
    void finish();
    // A record of a folder whose records are being looked at went: they are numbered anew.
    void recordRemoved(const QString& folderKey, int n);

    CallsGridModel& m_grid;
    Slice m_slice;
    int m_sliceRecords = 0; // records looked at in the slice under way
    Filters m_filters;
    QList<Folder> m_stack;
    bool m_searching = false;
    bool m_sliceQueued = false;
    bool m_held = false;
    bool m_waiting = false; // a slice came while held
    int m_count = 0;
};

} // namespace gui
