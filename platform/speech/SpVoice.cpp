/*
 * Turns each text into a render job for the shared SpeechEngine and sends the result to a
 * SpeechPlayer on its own thread, or into a wave file when a stream is set. A played utterance is
 * queued at the player first and submitted to the engine second; the engine's callback only marks
 * it rendered and wakes the player. Outcomes come back as EndStream or streamDropped under the
 * number Speak returned. Engine callbacks can outlive the voice, so they reach voice and player
 * through shared handles whose pointer is read under a lock.
 */
#include "SpVoice.h"

#include <chrono>
#include <utility>

#include <QMetaObject>
#include <QThread>

#include "LineAudio.h"
#include "SoundCard.h"
#include "SoundDevices.h"
#include "SpeechEngine.h"
#include "SpeechPlayer.h"

using speech::OutputTarget;
using speech::SpeechEngine;
using speech::SpeechPlayer;

namespace {

const QString SoundPrefix = QStringLiteral("Sound:");
const QString LinePrefix = QStringLiteral("Line:");

bool isLineOutput(const SpObjectToken& output) {
    return output.Id.startsWith(LinePrefix);
}

// "Line:3" gives 3; a rest that is no number gives 0.
int lineWaveId(const SpObjectToken& output) {
    return output.Id.mid(LinePrefix.size()).toInt();
}

} // namespace

std::unique_ptr<SpVoice> SpVoice::create() {
    if (!SpeechEngine::isInstalled())
        return nullptr;
    return std::unique_ptr<SpVoice>(new SpVoice);
}

std::unique_ptr<SpVoice> SpVoice::createNoWait() {
    if (!SpeechEngine::instance().hasData())
        return nullptr;
    return std::unique_ptr<SpVoice>(new SpVoice);
}

SpVoice::SpVoice() : m_self(std::make_shared<Handle>()) {
    m_self->voice = this;
    if (const auto first = GetAudioOutputs().Item(0))
        m_output = *first;

    // Playing runs on a thread of its own so a blocked main thread never stalls the audio.
    m_audioThread = new QThread(this);
    m_audioThread->setObjectName(QStringLiteral("SpVoice audio"));
    m_player = new SpeechPlayer;
    m_handle = m_player->handle();
    // An object with a parent cannot change threads, so the player has none and the destructor has
    // to delete it.
    m_player->moveToThread(m_audioThread);
    connect(m_player, &SpeechPlayer::streamEnded, this, &SpVoice::EndStream);
    connect(m_player, &SpeechPlayer::streamDropped, this, &SpVoice::streamDropped);
    m_audioThread->start();
}

SpVoice::~SpVoice() {
    {
        // Once the pointer is cleared, a file callback posts nothing more to this voice, and
        // events posted earlier go with the object. The lock must be free again before the waits
        // below: each callback takes it before it fulfils its promise, so waiting with it held
        // would never end.
        std::lock_guard locker(m_self->lock);
        m_self->voice = nullptr;
    }
    // A file still being written is given up; its stream is let go once the engine has.
    for (FileJob& file : m_fileJobs) {
        file.job->cancelled = true;
        file.written.wait();
    }
    SpeechPlayer* player = m_player;
    // The player is deleted on the thread it lives on, which needs that thread's event loop, so
    // this comes before quit(). The call blocks until it is done and would deadlock if the voice
    // were destroyed on the audio thread.
    QMetaObject::invokeMethod(
        player, [player] { delete player; }, Qt::BlockingQueuedConnection);
    m_audioThread->quit();
    m_audioThread->wait();
}

SpObjectTokens SpVoice::GetVoices(const QString& requiredAttributes,
                                  const QString& optionalAttributes) const {
    Q_UNUSED(requiredAttributes);
    Q_UNUSED(optionalAttributes);
    return SpObjectTokens(SpeechEngine::instance().voices());
}

SpObjectTokens SpVoice::GetAudioOutputs(const QString& requiredAttributes,
                                        const QString& optionalAttributes) const {
    Q_UNUSED(requiredAttributes);
    Q_UNUSED(optionalAttributes);
    QList<SpObjectToken> outputs;
    for (const QString& name : SoundDevices::names())
        outputs.append({SoundPrefix + name, name});
    return SpObjectTokens(outputs, true);
}

// Decides the voice as late as possible. The first listed voice is the default, taken only the
// first time; an index set meanwhile then replaces it. With 5 voices, index 2 picks the third,
// while -1 or 5 is dropped and the voice stays as it was.
void SpVoice::settleVoice() const {
    if (m_voiceSettled && !m_voiceIndex)
        return;
    const QList<SpObjectToken> voices = SpeechEngine::instance().voices();
    if (!m_voiceSettled && !voices.isEmpty())
        m_voice = voices.first();
    if (m_voiceIndex && *m_voiceIndex >= 0 && *m_voiceIndex < voices.size())
        m_voice = voices.at(*m_voiceIndex);
    m_voiceSettled = true;
    m_voiceIndex.reset();
}

SpObjectToken SpVoice::Voice() const {
    settleVoice();
    return m_voice;
}

bool SpVoice::setVoice(const SpObjectToken& voice) {
    // Uses up a waiting index first; otherwise it would later overwrite the voice chosen here.
    settleVoice();
    if (!SpeechEngine::instance().voices().contains(voice))
        return false;
    m_voice = voice;
    return true;
}

void SpVoice::setVoiceIndex(int index) {
    // Only remembered, without a range check, while the engine is not initialised; Voice, setVoice
    // or Speak settles it later. A second index set before then replaces the first.
    m_voiceIndex = index;
    if (SpeechEngine::instance().isInitialised())
        settleVoice();
}

bool SpVoice::setRate(int rate) {
    if (rate < -10 || rate > 10)
        return false;
    m_rate = rate;
    return true;
}

bool SpVoice::setVolume(int volume) {
    if (volume < 0 || volume > 100)
        return false;
    m_volume = volume;
    return true;
}

bool SpVoice::setAudioOutput(const SpObjectToken& output) {
    const bool line = isLineOutput(output);
    // A line needs an existing port, anything else the "Sound:" prefix and a name the sound
    // devices list now. A refused output changes nothing.
    if (line ? !LineAudioPort::forWaveId(lineWaveId(output))
             : !output.Id.startsWith(SoundPrefix) ||
                   !SoundDevices::names().contains(output.Id.mid(SoundPrefix.size())))
        return false;
    m_output = output;
    // Choosing an output ends speaking into a file. Texts still being written keep the stream
    // alive through their own shared pointer.
    m_fileStream.reset();
    if (m_allowFormatChanges)
        m_format = line ? SAFT8kHz16BitMono : SAFT22kHz16BitMono;
    return true;
}

int SpVoice::audioOutputStreamFormat() const {
    return m_fileStream ? m_fileStream->Format.Type : m_format;
}

bool SpVoice::setAudioOutputStreamFormat(int type) {
    // While a file stream is set its format rules: asking for that same format succeeds, any other
    // is refused.
    if (m_fileStream)
        return type == m_fileStream->Format.Type;
    if (SpAudioFormat::sampleRate(type) == 0)
        return false;
    m_format = type;
    return true;
}

void SpVoice::setAudioOutputStream(std::shared_ptr<SpFileStream> stream) {
    m_fileStream = std::move(stream);
}

void SpVoice::purge() {
    // The player holds nothing of this voice that an earlier purge has not dropped: nothing to wake it for.
    if (!std::exchange(m_playerHolds, false))
        return;
    // Queued calls from one thread run in the order they were made, so a purge drops what was
    // enqueued before it and spares the text Speak enqueues after it. Texts going into a file are
    // not touched.
    SpeechPlayer* player = m_player;
    QMetaObject::invokeMethod(
        player, [player] { player->purge(); }, Qt::QueuedConnection);
}

int SpVoice::speakIntoFile(const std::shared_ptr<speech::RenderJob>& job, bool async) {
    // A stream that is not open gives 0, and no stream number is used up.
    if (!m_fileStream->isOpen())
        return 0;
    SpeechEngine& engine = SpeechEngine::instance();
    if (!async) {
        // The file is written before Speak returns, so its end event always finds it complete.
        engine.renderNow(job);
        if (!job->ok || !m_fileStream->write(job->samples, engine.sampleRate()))
            return 0;
        // Numbered only after the write succeeded. An asynchronous text gets its number at once
        // instead, and its failure is told by streamDropped.
        const int stream = ++m_lastStream;
        const qint64 position = m_fileStream->position();
        // Queued, so that the caller has the stream number from Speak before the event that
        // carries it.
        QMetaObject::invokeMethod(
            this, [this, stream, position] { emit EndStream(stream, position); }, Qt::QueuedConnection);
        return stream;
    }

    // Drops the entries of files already written; the wait of zero seconds only asks and does not
    // block.
    std::erase_if(m_fileJobs, [](const FileJob& file) {
        return file.written.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    const int stream = ++m_lastStream;
    auto written = std::make_shared<std::promise<void>>();
    // Recorded before the job is submitted, so the destructor can cancel it and wait for it from
    // the start.
    m_fileJobs.push_back({job, written->get_future()});
    // Resampled and written on the engine's thread too: the caller's thread goes on meanwhile.
    engine.submit(job, [job, file = m_fileStream, self = m_self, stream, written] {
        const bool ok = job->ok && file->write(job->samples, SpeechEngine::instance().sampleRate());
        const qint64 position = file->position();
        {
            // Held over both the check and the post: the destructor needs the same lock to clear
            // the pointer, so the voice cannot go away between the two.
            std::lock_guard locker(self->lock);
            if (SpVoice* voice = self->voice) {
                QMetaObject::invokeMethod(
                    voice,
                    [voice, ok, stream, position] {
                        if (ok)
                            emit voice->EndStream(stream, position);
                        else
                            emit voice->streamDropped(stream);
                    },
                    Qt::QueuedConnection);
            }
        }
        // Comes last, since the destructor may go on as soon as this is set.
        written->set_value();
    });
    return stream;
}

int SpVoice::Speak(const QString& text, int flags) {
    if (flags & SVSFPurgeBeforeSpeak)
        purge();
    // An empty text with SVSFPurgeBeforeSpeak therefore just silences what is playing, and returns
    // 0.
    if (text.isEmpty())
        return 0;

    // Has to come before m_voice.Id is read. The job holds copies of voice, rate and volume, so
    // later changes affect only later texts.
    settleVoice();
    auto job = std::make_shared<speech::RenderJob>();
    job->text = text;
    job->voiceId = m_voice.Id;
    job->rate = m_rate;
    job->volume = m_volume;
    // With both flags given, SVSFIsNotXML wins and the text is read as plain.
    job->ssml = (flags & SVSFIsXML) && !(flags & SVSFIsNotXML);

    if (m_fileStream)
        return speakIntoFile(job, flags & SVSFlagsAsync);

    auto utterance = std::make_shared<speech::Utterance>();
    utterance->streamNumber = ++m_lastStream;
    utterance->text = text;
    utterance->job = job;
    if (isLineOutput(m_output)) {
        utterance->target.kind = OutputTarget::Kind::Line;
        utterance->target.waveId = lineWaveId(m_output);
    } else {
        utterance->target.nullDevice = SoundDevices::isNull();
        if (!utterance->target.nullDevice)
            utterance->target.device = soundcard::outputNamed(m_output.Description);
        utterance->target.rate = SpAudioFormat::sampleRate(m_format);
    }
    std::future<void> finished = utterance->finished.get_future();

    SpeechPlayer* player = m_player;
    m_playerHolds = true;
    // Posted before the job is submitted, so the player has the utterance by the time onRendered
    // reaches it, however fast the engine is.
    QMetaObject::invokeMethod(
        player, [player, utterance] { player->enqueue(utterance); }, Qt::QueuedConnection);
    // Captures the handle and not this, because the voice may be gone when rendering ends; the
    // player is woken only if the handle still names one.
    SpeechEngine::instance().submit(job, [handle = m_handle, utterance] {
        utterance->rendered = true;
        std::lock_guard locker(handle->lock);
        if (handle->player)
            QMetaObject::invokeMethod(handle->player, &SpeechPlayer::onRendered, Qt::QueuedConnection);
    });

    // A synchronous call blocks here until the utterance's promise is fulfilled; the playing goes
    // on regardless, on the audio thread.
    if (!(flags & SVSFlagsAsync))
        finished.wait();
    return utterance->streamNumber;
}
