#include "CallsInBackground.h"

#include <utility>

#include <QCoreApplication>
#include <QThread>

#include "CallsWindow.h"
#include "mdlCallsList.h"

namespace gui {

struct CallsInBackground::Operation {
    QList<CallRow> calls;
    QString sourceKey;
    QString destinationKey; // empty: the calls are deleted for good
    bool copy = false;
};

CallsInBackground::CallsInBackground(CallsGridModel& grid, CallsWindow& window, QObject* parent)
    : QObject(parent), m_grid(grid), m_window(window) {}

CallsInBackground::~CallsInBackground() {
    // The window may be going too: only the store is finished.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool CallsInBackground::DeleteSelectedForGood(QList<int> selectedRows) {
    if (running())
        return false;
    return start(std::make_shared<Operation>(
        Operation{mdlCallsList::SelectedCalls(m_grid, std::move(selectedRows)), {}, {}, false}));
}

bool CallsInBackground::CopyOrMoveSelected(QList<int> selectedRows, const QString& sourceKey,
                                           const QString& destinationKey, bool copy) {
    if (running())
        return false;
    return CopyOrMoveCalls(mdlCallsList::SelectedCalls(m_grid, std::move(selectedRows)), sourceKey,
                           destinationKey, copy);
}

bool CallsInBackground::CopyOrMoveCalls(QList<CallRow> calls, const QString& sourceKey,
                                        const QString& destinationKey, bool copy) {
    if (running() || destinationKey.isEmpty())
        return false;
    return start(std::make_shared<Operation>(Operation{std::move(calls), sourceKey, destinationKey, copy}));
}

bool CallsInBackground::start(std::shared_ptr<Operation> operation) {
    m_operation = std::move(operation);
    m_window.showProgress(int(m_operation->calls.size()));
    // The steps come back to this thread in the order they were taken, the end last.
    mdlCallsList::Steps steps{
        [this](int call) {
            QMetaObject::invokeMethod(this, [this, call] { m_window.setProgress(call); }, Qt::QueuedConnection);
        },
        [this](const QList<CallRow>& calls) {
            QMetaObject::invokeMethod(
                this, [this, calls] { m_grid.RemoveCallRows(RemovedRecords(calls)); }, Qt::QueuedConnection);
        }};
    m_thread = QThread::create([this, operation = m_operation, steps = std::move(steps)] {
        const int failed =
            operation->destinationKey.isEmpty()
                ? mdlCallsList::DeleteForGood(operation->calls, steps)
                : mdlCallsList::CopyOrMoveCalls(operation->calls, operation->destinationKey, operation->copy, steps);
        QMetaObject::invokeMethod(this, [this, failed] { done(failed); }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void CallsInBackground::done(int failed) {
    if (!m_thread)
        return;
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    const std::shared_ptr<Operation> operation = std::exchange(m_operation, nullptr);
    if (operation->destinationKey.isEmpty())
        mdlCallsList::DeleteDone(m_grid, m_window);
    else
        mdlCallsList::CopyOrMoveDone(m_grid, operation->sourceKey, operation->destinationKey, operation->copy,
                                     failed, m_window);
    emit finished(failed == 0);
}

void CallsInBackground::waitForDone() {
    if (!m_thread)
        return;
    m_thread->wait();
    // The steps and the end the thread posted, in their order.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace gui
