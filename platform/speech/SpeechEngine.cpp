#include "SpeechEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <QFile>
#include <QObject>
#include <QThread>

#include "EngineModule.h"
#include "KeptVoices.h"
#include "AppPaths.h"
#include "ProgramModule.h"
#include "Spawn.h"

namespace speech {

namespace {

// The program that lists the voices, and the file that keeps its last answer, found by the thread that
// asked for them (the worker may start while the application object is being made); empty: the engine
// starts in this process.
QByteArray voiceLister;
QString keptVoices;

} // namespace

SpeechEngine& SpeechEngine::instance() {
    static SpeechEngine engine;
    return engine;
}

void SpeechEngine::listVoicesApart() {
    voiceLister = QFile::encodeName(common::helperProgram(QStringLiteral("speechvoices")));
    keptVoices = KeptVoices::fileIn(common::appPath());
    // The listing starts now, so that it has told whether the engine is there by the time a voice is made.
    instance();
}

bool SpeechEngine::isInstalled() {
    return instance().isPresent();
}

int SpeechEngine::wordsPerMinute(int rate) {
    const double wpm = rate < 0 ? 175.0 + 9.5 * rate : 175.0 + 27.5 * rate;
    return int(std::lround(wpm));
}

SpeechEngine::SpeechEngine() {
    // Qt takes the first thread that needs its thread data for the program's main thread. The worker
    // loads its module through Qt, maybe before the caller has made its application object: the
    // caller's thread comes first.
    QThread::currentThread();
    m_thread = std::thread([this] { run(); });
}

SpeechEngine::~SpeechEngine() {
    {
        std::lock_guard locker(m_lock);
        m_stopping = true;
        for (const Pending& pending : m_queue)
            pending.job->cancelled = true;
        if (m_current)
            m_current->cancelled = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_lock<std::mutex> SpeechEngine::lockInitialised() {
    std::unique_lock locker(m_lock);
    m_ready.wait(locker, [this] { return m_initialised; });
    return locker;
}

bool SpeechEngine::isPresent() {
    const auto locker = lockInitialised();
    return m_sampleRate > 0 && !m_voices.isEmpty();
}

bool SpeechEngine::hasData() {
    std::unique_lock locker(m_lock);
    m_ready.wait(locker, [this] { return m_located; });
    return m_dataFound;
}

bool SpeechEngine::isInitialised() {
    std::lock_guard locker(m_lock);
    return m_initialised;
}

int SpeechEngine::sampleRate() {
    const auto locker = lockInitialised();
    return m_sampleRate;
}

QList<SpObjectToken> SpeechEngine::voices() {
    const auto locker = lockInitialised();
    return m_voices;
}

void SpeechEngine::whenInitialised(QObject* context, std::function<void()> ready) {
    std::unique_lock locker(m_lock);
    if (m_initialised) {
        locker.unlock();
        ready();
        return;
    }
    auto waiter = std::make_shared<Waiter>(Waiter{context, std::move(ready)});
    // A context that goes first takes its waiter along; the lock keeps the worker from queueing to
    // it meanwhile, and what was queued before goes with the object.
    QObject::connect(context, &QObject::destroyed, [this, gone = std::weak_ptr<Waiter>(waiter)] {
        std::lock_guard guard(m_lock);
        m_waiters.remove(gone.lock());
    });
    m_waiters.push_back(std::move(waiter));
}

void SpeechEngine::submit(std::shared_ptr<RenderJob> job, std::function<void()> onDone) {
    {
        std::lock_guard locker(m_lock);
        m_queue.push_back({std::move(job), std::move(onDone)});
    }
    m_wake.notify_all();
}

void SpeechEngine::renderNow(const std::shared_ptr<RenderJob>& job) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    submit(job, [done] { done->set_value(); });
    finished.wait();
}

void SpeechEngine::run() {
    if (voiceLister.isEmpty() || !listApart())
        startHere(false);
    for (;;) {
        Pending pending;
        {
            std::unique_lock locker(m_lock);
            m_wake.wait(locker, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            pending = std::move(m_queue.front());
            m_queue.pop_front();
            if (!pending.job->cancelled && m_sampleRate > 0 && !m_stopping)
                m_current = pending.job.get();
        }
        if (m_current) {
            if (!m_started)
                startHere(true);
            render(*pending.job);
        }
        {
            std::lock_guard locker(m_lock);
            m_current = nullptr;
        }
        if (pending.onDone)
            pending.onDone();
    }
}

const EngineFunctions* SpeechEngine::engine() {
    static const EngineFunctions* const loaded = [] {
        using Entry = const EngineFunctions* (*)();
        const auto entry = reinterpret_cast<Entry>(
            common::moduleEntry(QStringLiteral("speechengine"), "vellumorSpeechEngine"));
        return entry ? entry() : nullptr;
    }();
    return loaded;
}

void SpeechEngine::startHere(bool known) {
    m_started = true;
    const EngineFunctions* functions = engine();
    if (!known)
        located(functions && functions->locateData());
    const espeak::Start start = functions ? functions->start() : espeak::Start{};
    if (known)
        return;
    QList<SpObjectToken> voices;
    for (const espeak::Voice& voice : start.voices)
        voices.append({QString::fromStdString(voice.id), QString::fromStdString(voice.name)});
    initialised(start.sampleRate, voices);
}

// The lister's answer as it comes, a line at a time.
struct SpeechEngine::Listing {
    int dataFound = -1;
    int rate = -1;
    QList<SpObjectToken> voices;
    QList<QByteArray> lines;
};

bool SpeechEngine::takeLine(Listing& listing, const QByteArray& text) {
    if (listing.dataFound < 0) {
        if (!text.startsWith("data "))
            return false;
        listing.dataFound = text.mid(5).toInt();
        // What needs no voice goes on: the data is there or not.
        located(listing.dataFound == 1);
    } else if (text.startsWith("rate ")) {
        listing.rate = text.mid(5).toInt();
    } else if (text.startsWith("voice ")) {
        const qsizetype tab = text.indexOf('\t');
        listing.voices.append(
            {QString::fromUtf8(text.mid(6, tab - 6)), QString::fromUtf8(text.mid(tab + 1))});
    }
    listing.lines.append(text);
    return true;
}

bool SpeechEngine::listApart() {
    // The voices as they were listed last, while nothing they came from has changed.
    if (const std::optional<QList<QByteArray>> kept = KeptVoices::read(keptVoices, voiceLister)) {
        Listing listing;
        for (const QByteArray& line : *kept)
            if (!takeLine(listing, line))
                break;
        if (listing.rate >= 0) {
            initialised(listing.rate, listing.voices);
            return true;
        }
    }
    Listing listing;
    if (!runLister(listing))
        return false;
    KeptVoices::keep(keptVoices, voiceLister, listing.lines);
    initialised(listing.rate, listing.voices);
    return true;
}

bool SpeechEngine::runLister(Listing& listing) {
    const QByteArray& program = voiceLister;
    int out[2];
    if (program.isEmpty() || ::pipe2(out, O_CLOEXEC) != 0)
        return false;
    // The program's answer on a pipe, nothing else of ours; the default signal handling and an empty
    // mask whatever this process set for its own threads.
    char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = -1;
    const int spawned = common::spawnQuietly(program.constData(), arguments, out[1], &pid);
    ::close(out[1]);
    FILE* answer = spawned == 0 ? ::fdopen(out[0], "r") : nullptr;
    if (!answer) {
        ::close(out[0]);
        if (spawned == 0)
            ::waitpid(pid, nullptr, 0);
        return false;
    }

    char line[1024];
    while (std::fgets(line, sizeof line, answer)) {
        if (!takeLine(listing, QByteArray(line).chopped(std::strchr(line, '\n') ? 1 : 0)))
            break;
    }
    std::fclose(answer);
    int status = 0;
    const bool ended = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ended && listing.rate >= 0;
}

void SpeechEngine::located(bool dataFound) {
    std::lock_guard locker(m_lock);
    m_dataFound = dataFound;
    m_located = true;
    m_ready.notify_all();
}

void SpeechEngine::initialised(int sampleRate, const QList<SpObjectToken>& voices) {
    std::lock_guard locker(m_lock);
    m_sampleRate = sampleRate > 0 ? sampleRate : 0;
    m_voices = m_sampleRate > 0 ? voices : QList<SpObjectToken>();
    m_initialised = true;
    m_ready.notify_all();
    for (const std::shared_ptr<Waiter>& waiter : m_waiters)
        QMetaObject::invokeMethod(waiter->context, std::move(waiter->ready), Qt::QueuedConnection);
    m_waiters.clear();
}

namespace {

bool jobCancelled(void* job) {
    return static_cast<RenderJob*>(job)->cancelled.load();
}

// Room for a text's samples, taken once so that they are not copied again and again as they grow: its
// words (a word and its blank take some six characters) at the rate, half as long again for pauses and
// slow words; at most ten minutes, beyond which the samples grow as they come.
size_t expectedSamples(qsizetype characters, int wordsEachMinute, int sampleRate) {
    const double seconds = double(characters) / 6 / std::max(1, wordsEachMinute) * 60 * 1.5;
    return size_t(std::min(seconds, 600.0) * std::max(0, sampleRate));
}

} // namespace

void SpeechEngine::render(RenderJob& job) {
    const EngineFunctions* functions = engine();
    if (!functions) {
        job.ok = false;
        return;
    }
    const int wordsEachMinute = wordsPerMinute(qBound(-10, job.rate, 10));
    espeak::Utterance utterance{job.text.toStdString(), job.voiceId.toStdString(), wordsEachMinute,
                                qBound(0, job.volume, 100), job.ssml};
    const int rate = sampleRate();
    job.samples.reserve(expectedSamples(job.text.size(), wordsEachMinute, rate));
    job.ok = functions->render(utterance, job.samples, &jobCancelled, &job);
}

} // namespace speech
