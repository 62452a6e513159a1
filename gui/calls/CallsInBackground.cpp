/*
 * Runs the file half of a call operation on a worker thread and its grid and window half on this
 * object's own thread. The starts gather the calls, capture them in a work and an end function and
 * hand both to Run, which starts the thread. Progress and removed rows come back as queued calls
 * on this object; done() is queued last, joins the thread, runs the end and emits finished(). A
 * non-null m_thread marks an operation under way.
 */
#include "CallsInBackground.h"

#include <utility>

#include <QCoreApplication>
#include <QThread>

#include "CallsWindow.h"
#include "LastEntry.h"
#include "RecentIndex.h"

namespace gui {

// The grid and window are held by reference, so both must outlive the operation.
struct CallsInBackground::Operation {
    CallsGridModel& grid;
    CallsWindow& window;
    Work work;
    End end;
};

CallsInBackground::CallsInBackground(CallsGridModel& grid, CallsWindow& window, QObject* parent)
    : QObject(parent), m_grid(grid), m_window(window) {}

// Steps and the end still queued for this object are dropped with it by QObject, so neither the
// end nor finished() runs for an operation finished here.
CallsInBackground::~CallsInBackground() {
    // The window may be going too: only the store is finished.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool CallsInBackground::DeleteSelectedForGood(QList<int> selectedRows, Shown shown) {
    if (running())
        return false;
    // Rows become calls before the thread starts, since row numbers shift as batches leave the
    // grid. Repeated and out-of-range rows drop out: {5, 2, 2} in a four-row grid gives just row
    // 2.
    const QList<CallRow> calls =
        mdlCallsList::SelectedCalls(shown.grid ? *shown.grid : m_grid, std::move(selectedRows));
    return Run(
        int(calls.size()),
        [calls](const mdlCallsList::Steps& steps) { return mdlCallsList::DeleteForGood(calls, steps); },
        [](CallsGridModel& grid, CallsWindow& window, int) { mdlCallsList::DeleteDone(grid, window); },
        shown);
}

bool CallsInBackground::CopyOrMoveSelected(QList<int> selectedRows, const QString& sourceKey,
                                           const QString& destinationKey, bool copy) {
    if (running())
        return false;
    return CopyOrMoveCalls(mdlCallsList::SelectedCalls(m_grid, std::move(selectedRows)), sourceKey,
                           destinationKey, copy);
}

bool CallsInBackground::CopyOrMoveCalls(QList<CallRow> calls, const QString& sourceKey,
                                        const QString& destinationKey, bool copy, Shown shown) {
    if (running() || destinationKey.isEmpty())
        return false;
    // Counted before the move below: arguments are evaluated in no fixed order, so a size taken
    // there could be that of an emptied list.
    const int count = int(calls.size());
    return Run(
        count,
        [calls = std::move(calls), destinationKey, copy](const mdlCallsList::Steps& steps) {
            return mdlCallsList::CopyOrMoveCalls(calls, destinationKey, copy, steps);
        },
        [sourceKey, destinationKey, copy](CallsGridModel& grid, CallsWindow& window, int failed) {
            mdlCallsList::CopyOrMoveDone(grid, sourceKey, destinationKey, copy, failed, window);
        },
        shown);
}

bool CallsInBackground::RemoveCallsFromLast(QList<CallRow> calls, Shown shown) {
    if (running())
        return false;
    const int count = int(calls.size());
    QList<common::LastEntry> entries = mdlCallsList::LastEntries(calls);
    return Run(
        count,
        [entries = std::move(entries)](const mdlCallsList::Steps&) {
            common::RecentIndex::removeEntries(entries);
            return 0;
        },
        [calls = std::move(calls)](CallsGridModel& grid, CallsWindow& window, int) {
            window.hideProgress();
            mdlCallsList::RemovedFromLast(grid, calls, window);
        },
        shown);
}

bool CallsInBackground::CopyOutOfLast(const QList<CallRow>& rows, const QString& destinationKey,
                                      Shown shown) {
    if (running() || destinationKey.isEmpty())
        return false;
    QList<CallRow> calls = mdlCallsList::CallsToFile(rows, destinationKey);
    // True though nothing started, so finished() does not follow.
    if (calls.isEmpty())
        return true;
    const QString sourceKey = calls.first().folderKey;
    // The rows of the calls copied, found on the thread and taken out of the grid at the end.
    auto copied = std::make_shared<QList<CallRow>>();
    const int count = int(calls.size());
    return Run(
        count,
        [rows, calls = std::move(calls), destinationKey, copied](const mdlCallsList::Steps& steps) {
            QList<bool> stayed(calls.size(), false);
            mdlCallsList::Steps counted = steps;
            // Called on the worker thread with the call's place in calls: of three calls with the
            // second refused, stayed ends as {false, true, false}.
            counted.stayed = [&stayed](qsizetype at) { stayed[at] = true; };
            const int failed = mdlCallsList::CopyOrMoveCalls(calls, destinationKey, true, counted);
            for (qsizetype i = 0; i < calls.size(); ++i) {
                for (const CallRow& row : rows) {
                    if (!stayed.at(i) && mdlCallsList::SameCall(row, calls.at(i)))
                        copied->append(row);
                }
            }
            common::RecentIndex::removeEntries(mdlCallsList::LastEntries(*copied));
            return failed;
        },
        [sourceKey, destinationKey, copied](CallsGridModel& grid, CallsWindow& window, int failed) {
            // CopyOrMoveDone leaves the selection and item count alone for a copy, so they are
            // brought up to date here.
            mdlCallsList::RemovedFromLast(grid, *copied, window);
            mdlCallsList::CopyOrMoveDone(grid, sourceKey, destinationKey, true, failed, window);
        },
        shown);
}

bool CallsInBackground::Run(int calls, Work work, End end, Shown shown) {
    if (running())
        return false;
    m_operation = std::make_shared<Operation>(Operation{shown.grid ? *shown.grid : m_grid,
                                                        shown.window ? *shown.window : m_window,
                                                        std::move(work), std::move(end)});
    m_operation->window.showProgress(calls);
    // The steps come back to this thread in the order they were taken, the end last.
    mdlCallsList::Steps steps{
        [this](int call) {
            QMetaObject::invokeMethod(
                this, [this, call] { m_operation->window.setProgress(call); }, Qt::QueuedConnection);
        },
        [this](const QList<CallRow>& left) {
            // The list is captured by value because the worker's own may be gone when the queued
            // call runs.
            QMetaObject::invokeMethod(
                this, [this, left] { m_operation->grid.RemoveCallRows(RemovedRecords(left)); },
                Qt::QueuedConnection);
        }};
    m_thread = QThread::create([this, operation = m_operation, steps = std::move(steps)] {
        const int failed = operation->work(steps);
        QMetaObject::invokeMethod(
            this, [this, failed] { done(failed); }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void CallsInBackground::done(int failed) {
    if (!m_thread)
        return;
    // done() is queued by the thread's last statement, so the thread may still be winding down,
    // and a running QThread must not be deleted.
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    // Both members are cleared before the end and the signal, so a slot on finished() can start
    // the next operation.
    const std::shared_ptr<Operation> operation = std::exchange(m_operation, nullptr);
    operation->end(operation->grid, operation->window, failed);
    emit finished(failed == 0);
}

void CallsInBackground::waitForDone() {
    if (!m_thread)
        return;
    // This thread handles no events while it blocks, so the queued calls wait until they are sent
    // below; done() is among them and clears m_thread.
    m_thread->wait();
    // The steps and the end the thread posted, in their order.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace gui
