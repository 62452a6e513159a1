/*
 * Implements the event as a flag under a mutex with a condition variable; it stays set until
 * Reset.
 */
#include "WaitEvent.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace svc {

void WaitEvent::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
    // Waiters on the condition are already notified; an event loop sleeping in the application's
    // thread needs this separate wake-up.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher* dispatcher = app->thread()->eventDispatcher())
            dispatcher->wakeUp();
    }
}

void WaitEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool WaitEvent::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

void WaitEvent::Wait() const {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_set; });
}

} // namespace svc
