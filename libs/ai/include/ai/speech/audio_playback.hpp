#pragma once

// Plays one audio file on the system's default output device, at full volume
// and normal speed, on a thread of its own (never a runtime worker, which a
// long message would otherwise hold for its whole length). The format is
// found from the content; MP3 is what the speech endpoint sends.

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "scheduler/oneshot.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace ai::speech {

class AudioPlayback {
public:
    // Starts decoding and playing at once.
    explicit AudioPlayback(std::filesystem::path path);
    // Stops the audio and waits for the thread.
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    // Ends when the audio has played to its end or was stopped; an error when
    // the file is not audio or no output device opens. Await it once.
    rizu::Task<xstd::Result<void>> finished();
    // Any thread; the device falls silent within a few milliseconds.
    void stop();

private:
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::optional<rizu::oneshot::Receiver<xstd::Result<void>>> m_done;
    std::thread m_thread;
};

// The whole file decoded to interleaved signed 16-bit samples.
struct DecodedAudio {
    long rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};
xstd::Result<DecodedAudio> decode_audio_file(const std::filesystem::path& path);

} // namespace ai::speech
