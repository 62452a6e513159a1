#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SpeechTypes.h"

class QObject;

namespace speech {

// The Debian package that brings the engine's data, for messages that ask the user to install it.
inline constexpr const char* EnginePackage = "espeak-ng-data";

// One utterance to render. The worker fills samples (mono 16-bit at SpeechEngine::sampleRate());
// setting cancelled stops its rendering at the next chunk.
struct RenderJob {
    QString text;
    QString voiceId; // empty: the engine's first voice
    int rate = 0;    // -10..10
    int volume = 100;
    bool ssml = false;

    std::atomic<bool> cancelled{false};
    std::vector<int16_t> samples;
    bool ok = false;
};

struct EngineFunctions;

// espeak-ng is one global synthesiser: one worker thread owns it and renders the jobs of every voice
// object in the order they come. Voice objects play their own buffers.
class SpeechEngine {
public:
    static SpeechEngine& instance();

    // For a program that may never speak: the voices are listed by the speechvoices program and espeak-ng
    // (the engine module, with the audio libraries it brings) is loaded by the first text to render.
    // The list is kept in the program folder and taken from there while espeak-ng's data is unchanged.
    // Without that program the engine starts here as usual. Call before the first instance(); the listing
    // starts at once.
    static void listVoicesApart();

    // espeak-ng and its data are there (the engine initialised and lists at least one voice).
    static bool isInstalled();

    static int wordsPerMinute(int rate);

    bool isPresent();
    // espeak-ng's data is where espeak-ng looks for it. Known long before the engine has started.
    bool hasData();
    // The engine has started (present or not); does not wait.
    bool isInitialised();
    int sampleRate();
    // espeak-ng's "en" first, then the order of espeak_ListVoices(NULL); description = name.
    QList<SpObjectToken> voices();

    // Runs ready on context's thread once the engine has initialised (present or not): at once when it
    // has, otherwise queued to context, and not at all when context is gone by then. Initialising
    // takes a while; what needs no voice goes on meanwhile.
    void whenInitialised(QObject* context, std::function<void()> ready);

    // onDone runs on the worker thread, also for a job cancelled before it started.
    void submit(std::shared_ptr<RenderJob> job, std::function<void()> onDone);
    // Renders on the worker and returns when the job is done.
    void renderNow(const std::shared_ptr<RenderJob>& job);

    ~SpeechEngine();

private:
    SpeechEngine();
    // The engine's lock, taken once the worker has initialised espeak-ng.
    std::unique_lock<std::mutex> lockInitialised();
    void run();
    // The engine module's functions; null when it cannot be loaded.
    const EngineFunctions* engine();
    // Starts espeak-ng here and takes its voices (known: what speechvoices listed stands).
    void startHere(bool known);
    struct Listing;
    // Takes the voices speechvoices lists, or listed last time while they hold; false when it could
    // not tell them.
    bool listApart();
    bool runLister(Listing& listing);
    // One line of the lister's answer; false when it is no answer.
    bool takeLine(Listing& listing, const QByteArray& text);
    void located(bool dataFound);
    void initialised(int sampleRate, const QList<SpObjectToken>& voices);
    void render(RenderJob& job);

    struct Pending {
        std::shared_ptr<RenderJob> job;
        std::function<void()> onDone;
    };
    struct Waiter {
        QObject* context = nullptr;
        std::function<void()> ready;
    };

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_ready;
    std::deque<Pending> m_queue;
    RenderJob* m_current = nullptr; // the job being rendered
    bool m_located = false;
    bool m_dataFound = false;
    bool m_initialised = false;
    bool m_stopping = false;
    bool m_started = false; // espeak-ng started in this process (worker thread only)
    int m_sampleRate = 0;
    QList<SpObjectToken> m_voices;
    std::list<std::shared_ptr<Waiter>> m_waiters;
    std::thread m_thread;
};

} // namespace speech
