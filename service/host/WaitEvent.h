#pragma once

#include <condition_variable>
#include <mutex>

namespace svc {

// A manual-reset event shared by the main thread and the service dispatcher's thread. Setting it
// also wakes the main thread's event loop, so a wait that runs events there sees it at once.
class WaitEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // Blocks the calling thread until the event is set (the dispatcher's side).
    void Wait() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set = false;
};

} // namespace svc
