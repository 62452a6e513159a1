/*
 * Sends mails in the background and reports their progress as signals on the control's own thread.
 * Mail::Send builds and checks a job on the caller's thread, then queues it with the worker, whose
 * thread starts with the first job and takes them in order. Each job goes to a transport function
 * loaded from a separate module, and its hooks and result come back as queued calls. Destroying
 * the control aborts the transfer, discards waiting jobs and joins the thread.
 */
#include "Mail.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "MailTransfer.h"
#include "ProgramModule.h"

namespace EzMailSender {

namespace detail {

namespace {

// The transport module, loaded on the first mail's thread; null when it cannot be loaded.
TransferFunction transport() {
    // The static is initialised once, so a failed load is remembered too: later mails fail at once
    // without another attempt. The module's entry is itself called to obtain the transfer
    // function.
    static const TransferFunction loaded = [] {
        using Entry = TransferFunction (*)();
        const auto entry = reinterpret_cast<Entry>(
            common::moduleEntry(QStringLiteral("mailtransport"), "vellumorMailTransfer"));
        return entry ? entry() : nullptr;
    }();
    return loaded;
}

TransferResult send(const MailJob& job, const TransferHooks& hooks) {
    if (const TransferFunction transfer = transport())
        return transfer(job, hooks);
    // A missing transport becomes an ordinary failed result, which run() reports through Error.
    TransferResult result;
    result.error = QStringLiteral("The mail transport could not be loaded");
    return result;
}

// The events carry 32-bit sizes; a larger one shows as the largest.
qint32 clamped(qint64 value) {
    return static_cast<qint32>(std::min<qint64>(value, INT32_MAX));
}

} // namespace

// Sends the queued mails one after the other on a thread of its own; the events go to the owner's
// thread as queued calls, which Qt drops when the owner is gone.
class MailWorker {
public:
    explicit MailWorker(MailControl* owner) : m_owner(owner) {}

    ~MailWorker() {
        {
            // The flags change under the mutex, so the thread cannot check them, miss the wake and
            // then sleep for good. m_stop ends the loop and m_abort reaches a transfer in
            // progress.
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_abort = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        // Joined with the mutex released, since run() needs it to see m_stop. Nothing is joinable
        // when no mail was ever queued.
        if (m_thread.joinable())
            m_thread.join();
    }

    void enqueue(MailJob job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            // Started by the first mail and reused afterwards. The new thread waits at the mutex
            // until this block ends.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_all();
    }

private:
    template <typename F> void post(F&& call) {
        QMetaObject::invokeMethod(m_owner, std::forward<F>(call), Qt::QueuedConnection);
    }

    void run() {
        for (;;) {
            MailJob job;
            {
                std::unique_lock lock(m_mutex);
                // The condition is checked before sleeping and after each wake, which covers a job
                // queued earlier and a spurious wake.
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_stop)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // The queued calls capture the owner and copied values, so they need nothing of the
            // job when they run later.
            MailControl* owner = m_owner;
            TransferHooks hooks;
            hooks.abort = &m_abort;
            hooks.status = [this, owner](const QString& text) {
                post([owner, text] { emit owner->Status(text); });
            };
            hooks.progress = [this, owner](qint64 total, qint64 sent) {
                post([owner, total = clamped(total), sent = clamped(sent)] {
                    emit owner->Progress(total, sent);
                });
            };
            // A file deleted while the mail waited its turn: the mail still goes, and says so.
            const QString attachment = job.attachment;
            // Posted before the transfer starts, so it reaches the owner ahead of the status and
            // progress events.
            if (leaveOutGoneAttachment(job))
                post([owner, attachment] { emit owner->AttachmentLeftOut(attachment); });
            const TransferResult result = send(job, hooks);
            job.password.fill(u'\0');
            // The worker is being destroyed, so the result is dropped and no further event is
            // posted.
            if (m_abort)
                return;
            if (result.ok) {
                // One queued call raises all the success signals, which fixes their order and lets
                // no other posted event in between.
                post([owner, size = clamped(result.size), reply = result.reply] {
                    if (!reply.isEmpty())
                        emit owner->Status(reply);
                    emit owner->Sent();
                    emit owner->Closed();
                    emit owner->Finished(size);
                });
            } else {
                const QString error = result.error;
                post([owner, error] { emit owner->Error(error); });
            }
        }
    }

    MailControl* m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<MailJob> m_jobs;
    bool m_stop = false;
    // Atomic because it is read without the mutex, here and through the hooks, while m_stop is
    // guarded by it.
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
};

} // namespace detail

// The worker just stores the pointer here; no thread uses it before the first enqueue.
Mail::Mail(QObject* parent) : MailControl(parent), m_worker(std::make_unique<detail::MailWorker>(this)) {}

// Defined here, where MailWorker is a complete type. The worker member goes before the QObject
// base, so its thread has ended while the object it posts to still exists.
Mail::~Mail() = default;

QString senderAddress(const QString& from, const QString& to) {
    // Blanks alone count as no sender; an address that is set is returned untrimmed.
    return from.trimmed().isEmpty() ? to : from;
}

bool Mail::Send(const QString& server, const QString& from, const QString& fromName, const QString& to,
                const QString& subject, const QString& body, const QString& attachment, const QString& user,
                const QString& password, const QString& mailer, const QString& extra) {
    Q_UNUSED(extra)
    detail::MailJob job{server, from,     fromName, to, subject, body, attachment, missingAttachmentNote(),
                        user,   password, mailer};
    // The job already holds the note as it stands now, so changing it later leaves queued mails
    // alone.
    const QString refused = detail::checkJob(job);
    if (!refused.isEmpty()) {
        // Reported as any failure, after the caller's handler has returned.
        const QString error = detail::withoutSecret(refused, password);
        QMetaObject::invokeMethod(
            this, [this, error] { emit Error(error); }, Qt::QueuedConnection);
        return false;
    }
    // True means queued, not delivered; the outcome comes through the signals.
    m_worker->enqueue(std::move(job));
    return true;
}

} // namespace EzMailSender
