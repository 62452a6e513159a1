#include "SpeechEngine.h"

#include <cmath>
#include <cstring>
#include <future>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QFile>
#include <QObject>

namespace speech {

namespace {

// The job the worker renders now; espeak-ng calls back on the worker thread only.
RenderJob* currentJob = nullptr;

int collectSamples(short* wav, int count, espeak_EVENT*) {
    if (!currentJob)
        return 1;
    if (wav && count > 0)
        currentJob->samples.insert(currentJob->samples.end(), wav, wav + count);
    return currentJob->cancelled.load() ? 1 : 0;
}

const char* DefaultVoice = "en";

} // namespace

SpeechEngine& SpeechEngine::instance() {
    static SpeechEngine engine;
    return engine;
}

bool SpeechEngine::isInstalled() {
    return instance().isPresent();
}

int SpeechEngine::wordsPerMinute(int rate) {
    const double wpm = rate < 0 ? 175.0 + 9.5 * rate : 175.0 + 27.5 * rate;
    return int(std::lround(wpm));
}

SpeechEngine::SpeechEngine() : m_thread([this] { run(); }) {}

SpeechEngine::~SpeechEngine() {
    {
        std::lock_guard locker(m_lock);
        m_stopping = true;
        for (const Pending& pending : m_queue)
            pending.job->cancelled = true;
        if (currentJob)
            currentJob->cancelled = true;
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
    locateData();
    initialise();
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
                currentJob = pending.job.get();
        }
        if (currentJob)
            render(*pending.job);
        {
            std::lock_guard locker(m_lock);
            currentJob = nullptr;
        }
        if (pending.onDone)
            pending.onDone();
    }
}

void SpeechEngine::locateData() {
    espeak_ng_InitializePath(nullptr);
    const char* path = nullptr;
    espeak_Info(&path);
    const bool found = path && QFile::exists(QFile::decodeName(path) + QStringLiteral("/phontab"));
    std::lock_guard locker(m_lock);
    m_dataFound = found;
    m_located = true;
    m_ready.notify_all();
}

void SpeechEngine::initialise() {
    // DONT_EXIT: without its data espeak-ng would end the whole process.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    QList<SpObjectToken> voices;
    if (rate > 0) {
        espeak_SetSynthCallback(collectSamples);
        QString defaultId;
        if (espeak_SetVoiceByName(DefaultVoice) == EE_OK) {
            const espeak_VOICE* current = espeak_GetCurrentVoice();
            if (current && current->identifier)
                defaultId = QString::fromUtf8(current->identifier);
        }
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (int i = 0; list && list[i]; ++i) {
            SpObjectToken token{QString::fromUtf8(list[i]->identifier), QString::fromUtf8(list[i]->name)};
            if (token.Id == defaultId)
                voices.prepend(token);
            else
                voices.append(token);
        }
    }
    std::lock_guard locker(m_lock);
    m_sampleRate = rate > 0 ? rate : 0;
    m_voices = voices;
    m_initialised = true;
    m_ready.notify_all();
    for (const std::shared_ptr<Waiter>& waiter : m_waiters)
        QMetaObject::invokeMethod(waiter->context, std::move(waiter->ready), Qt::QueuedConnection);
    m_waiters.clear();
}

void SpeechEngine::render(RenderJob& job) {
    const QByteArray voice = job.voiceId.isEmpty() ? QByteArray(DefaultVoice) : job.voiceId.toUtf8();
    if (espeak_SetVoiceByName(voice.constData()) != EE_OK) {
        job.ok = false;
        return;
    }
    espeak_SetParameter(espeakRATE, wordsPerMinute(qBound(-10, job.rate, 10)), 0);
    espeak_SetParameter(espeakVOLUME, qBound(0, job.volume, 100), 0);
    const QByteArray text = job.text.toUtf8();
    unsigned int flags = espeakCHARS_UTF8;
    if (job.ssml)
        flags |= espeakSSML;
    const espeak_ERROR result =
        espeak_Synth(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    job.ok = result == EE_OK && !job.cancelled;
}

} // namespace speech
