#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QString>

#include "CallsGridModel.h"
#include "mdlCallsList.h"

class QThread;

namespace gui {

class CallsWindow;

// Deletes, copies or moves calls of a grid with the store's side on a thread of its own, so the
// window goes on answering while record files are written anew and flushed to the disk. The window's
// progress bar follows the calls; the rows of the calls that left go from the grid as each batch is
// done, and the window is brought up to date at the end, as the operations of mdlCallsList do.
// One operation at a time: a start while one runs is refused, and the window's owner keeps its
// commands on calls off while running() holds.
class CallsInBackground final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallsInBackground)

public:
    // The grid an operation takes its rows from and the window that shows it, when they are not the
    // runner's own (the search results of the Call Details window). They stay until finished().
    // Shown{} names the runner's own.
    struct Shown {
        CallsGridModel* grid;
        CallsWindow* window;
    };
    // The store's half of an operation, run on the thread: it changes only files, tells its steps, and
    // returns the number of calls it could not handle. Its end then runs here, with that number, once
    // every step has reached the grid.
    using Work = std::function<int(const mdlCallsList::Steps&)>;
    using End = std::function<void(CallsGridModel& grid, CallsWindow& window, int failed)>;

    CallsInBackground(CallsGridModel& grid, CallsWindow& window, QObject* parent = nullptr);
    // An operation under way is finished first, so the store is never left half done; the window,
    // which may be going too, is left as it is.
    ~CallsInBackground() override;

    bool running() const { return m_thread != nullptr; }

    // As mdlCallsList's operations of the same names; false when one is under way already (nothing
    // is then done). finished() tells how it went.
    bool DeleteSelectedForGood(QList<int> selectedRows, Shown shown = {});
    bool CopyOrMoveSelected(QList<int> selectedRows, const QString& sourceKey, const QString& destinationKey,
                            bool copy);
    bool CopyOrMoveCalls(QList<CallRow> calls, const QString& sourceKey, const QString& destinationKey,
                         bool copy, Shown shown = {});
    bool RemoveCallsFromLast(QList<CallRow> calls, Shown shown = {});
    // Files rows of the recent calls into the destination as copies: each call once, however many rows
    // show it, and a call in the destination already stays as it is. The rows of each call copied
    // leave the grid and the index; a call that could not be copied stays listed. Nothing to file
    // starts nothing.
    bool CopyOutOfLast(const QList<CallRow>& rows, const QString& destinationKey, Shown shown = {});
    // Any other operation on calls, by its two halves; progress counts to calls.
    bool Run(int calls, Work work, End end, Shown shown = {});

    // Blocks until the operation under way is done and the window brought up to date; finished() is
    // emitted before it returns.
    void waitForDone();

signals:
    // Every call was handled; false when some stayed where they were.
    void finished(bool ok);

private:
    struct Operation;
    void done(int failed);

    CallsGridModel& m_grid;
    CallsWindow& m_window;
    QThread* m_thread = nullptr;
    std::shared_ptr<Operation> m_operation;
};

} // namespace gui
