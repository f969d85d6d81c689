/*
 * Decodes an audio file to 16-bit samples with mpg123 and plays them through SDL's default output
 * device on a thread of its own. The thread decodes the whole file, queues all samples, then polls
 * a stop flag until the sound has run out. Its outcome goes through a oneshot channel to
 * finished(), and stopping early counts as success. Opening and closing devices is done under one
 * mutex shared by all playbacks.
 */
#include "ai/speech/audio_playback.hpp"

#include <SDL.h>
#include <mpg123.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

namespace ai::speech {

namespace {

// SDL's subsystem counts and device table are not safe to change from two
// threads at once.
std::mutex& sdl_mutex()
{
    static std::mutex m;
    return m;
}

// Owns the decoder handle, so each early return in decode_audio_file releases it.
struct Mpg123 {
    mpg123_handle* handle = nullptr;
    ~Mpg123()
    {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }
};

// Reads through a buffer of 8 KiB, whatever the decoder asks for.
struct BufferedFile {
    std::FILE* file = nullptr;
    char buffer[8192];
    ~BufferedFile()
    {
        if (file)
            std::fclose(file);
    }
};

// Reader callback for mpg123: 0 means end of file and -1 an error. Bytes that arrived before an
// error are still delivered.
mpg123_ssize_t read_file(void* handle, void* out, size_t count)
{
    auto* f = static_cast<BufferedFile*>(handle);
    size_t n = std::fread(out, 1, count, f->file);
    return n == 0 && std::ferror(f->file) ? -1 : static_cast<mpg123_ssize_t>(n);
}

// Seek callback for mpg123; returns the new position, or -1 on failure.
off_t seek_file(void* handle, off_t offset, int whence)
{
    auto* f = static_cast<BufferedFile*>(handle);
    if (std::fseek(f->file, offset, whence) != 0)
        return -1;
    return std::ftell(f->file);
}

// Blocks until the sound ends or stop is set. The flag is first looked at once the samples are
// queued, so decoding runs to its end regardless.
xstd::Result<void> play(const std::filesystem::path& path, const std::atomic<bool>& stop)
{
    auto audio = decode_audio_file(path);
    if (!audio)
        return std::unexpected(std::move(audio.error()));

    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    {
        std::lock_guard lock(sdl_mutex());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return xstd::errf("no default audio output device: {}", SDL_GetError());
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(audio->rate);
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(audio->channels);
        want.samples = 2048;
        // With 0 for the allowed changes, SDL converts to the hardware's format itself, and the
        // queued samples can stay as decoded.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            std::string reason = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return xstd::errf("the default audio output device did not open: {}", reason);
        }
    }
    auto close = [&] {
        std::lock_guard lock(sdl_mutex());
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    };
    if (SDL_QueueAudio(device, audio->samples.data(),
                       static_cast<Uint32>(audio->samples.size() * sizeof(std::int16_t))) != 0) {
        // The text is copied before close(), as further SDL calls may overwrite it.
        std::string reason = SDL_GetError();
        close();
        return xstd::errf("audio could not be queued: {}", reason);
    }
    // SDL opens devices paused, so nothing sounds until this call.
    SDL_PauseAudioDevice(device, 0);
    while (SDL_GetQueuedAudioSize(device) > 0 && !stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The device still holds its last buffer when the queue runs dry.
    auto tail = std::chrono::milliseconds(1000L * have.samples / std::max(1, have.freq) + 20);
    // For a buffer of 2048 samples at 44100 Hz the tail is 46 + 20 = 66 ms, waited in steps of 10
    // ms so that a stop still cuts it short.
    for (auto waited = std::chrono::milliseconds(0); waited < tail && !stop.load(); waited += std::chrono::milliseconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close();
    return {};
}

} // namespace

xstd::Result<DecodedAudio> decode_audio_file(const std::filesystem::path& path)
{
    static std::once_flag init;
    std::call_once(init, [] { mpg123_init(); });

    // Declared before the decoder so that it is destroyed after it: the decoder holds a pointer to
    // this object.
    BufferedFile file;
    file.file = std::fopen(path.c_str(), "rb");
    if (!file.file)
        return xstd::errf("the audio file {} could not be opened", path.string());
    std::setvbuf(file.file, file.buffer, _IOFBF, sizeof file.buffer);

    Mpg123 decoder;
    int status = MPG123_OK;
    decoder.handle = mpg123_new(nullptr, &status);
    if (!decoder.handle)
        return xstd::errf("the audio decoder could not start: {}", mpg123_plain_strerror(status));
    mpg123_param(decoder.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_replace_reader_handle(decoder.handle, read_file, seek_file, nullptr);
    if (mpg123_open_handle(decoder.handle, &file) != MPG123_OK)
        return xstd::errf("the audio file could not be read: {}", mpg123_strerror(decoder.handle));

    DecodedAudio out;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(decoder.handle, &out.rate, &channels, &encoding) != MPG123_OK)
        return xstd::err("unrecognised audio format: no supported audio track");
    out.channels = channels;
    // Clears the accepted output formats and then allows just one, the stream's own rate and
    // channels in signed 16-bit, which the cast to int16_t below depends on.
    mpg123_format_none(decoder.handle);
    mpg123_format(decoder.handle, out.rate, channels, MPG123_ENC_SIGNED_16);

    std::vector<unsigned char> chunk(mpg123_outblock(decoder.handle));
    for (;;) {
        size_t done = 0;
        int rc = mpg123_read(decoder.handle, chunk.data(), chunk.size(), &done);
        auto* samples = reinterpret_cast<const std::int16_t*>(chunk.data());
        // Samples are kept before the status is examined, because a call may deliver data together
        // with DONE or NEW_FORMAT.
        out.samples.insert(out.samples.end(), samples, samples + done / sizeof(std::int16_t));
        if (rc == MPG123_DONE)
            break;
        if (rc == MPG123_NEW_FORMAT) {
            // One stream, one format: a change mid-way would garble the output.
            long rate = 0;
            mpg123_getformat(decoder.handle, &rate, &channels, &encoding);
            if (rate != out.rate || channels != out.channels)
                return xstd::err("the audio changes its format mid-way");
            continue;
        }
        if (rc != MPG123_OK)
            return xstd::errf("the audio could not be decoded: {}", mpg123_strerror(decoder.handle));
    }
    if (out.samples.empty())
        return xstd::err("unrecognised audio format: no supported audio track");
    return out;
}

// Returns without waiting for the file to be opened; even a missing file is reported through
// finished().
AudioPlayback::AudioPlayback(std::filesystem::path path)
{
    auto [sender, receiver] = rizu::oneshot::channel<xstd::Result<void>>();
    m_done.emplace(std::move(receiver));
    m_thread = std::thread([path = std::move(path), stop = m_stop, sender = std::move(sender)]() mutable {
        sender.send(play(path, *stop));
        // SDL keeps its error text per thread and frees it only for threads
        // it started itself.
        SDL_TLSCleanup();
    });
}

// The join must follow stop(), or destruction would last as long as the sound does.
AudioPlayback::~AudioPlayback()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void AudioPlayback::stop()
{
    m_stop->store(true);
}

rizu::Task<xstd::Result<void>> AudioPlayback::finished()
{
    if (!m_done)
        co_return xstd::err("the playback was already awaited");
    // The receiver is moved out before the wait, so a second call gets an error instead of sharing
    // it.
    auto receiver = std::move(*m_done);
    m_done.reset();
    auto result = co_await receiver;
    if (!result)
        co_return xstd::err("the playback thread ended without a result");
    co_return std::move(*result);
}

} // namespace ai::speech
