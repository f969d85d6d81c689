/*
 * Speaks a text aloud: it asks the provider for the speech audio, then handles the returned bodies
 * one after another. Each body is read to its end, written to a temporary file through
 * spawn_blocking, and played until the playback finishes, before the next body is touched. The
 * first failure ends the task with its error, so later bodies are then neither read nor played.
 */
#include "xstd/uuid.hpp"
#include "ai/speech/speak_message.hpp"

#include <fstream>
#include <system_error>

#include "ai/provider/speech_request.hpp"
#include "ai/speech/audio_playback.hpp"
#include "http-client/multipart.hpp"

namespace ai::speech {

namespace {

// Removes the file when the playback ends, fails or is dropped.
struct TemporaryFile {
    std::filesystem::path path;
    ~TemporaryFile()
    {
        // The error_code overload does not throw, which matters inside a destructor. A file that
        // was never created is no problem either.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

xstd::Result<void> write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return xstd::errf("the temporary audio file {} could not be created", path.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk shows up in the test below and not
    // silently in the destructor of the stream.
    out.close();
    if (!out)
        return xstd::errf("the temporary audio file {} could not be written", path.string());
    return {};
}

} // namespace

rizu::Task<xstd::Result<void>> speak_message(std::shared_ptr<const xruntime::Runtime> runtime, rizu::SharedString text,
                                             provider::Provider provider)
{
    // Every task is built outside its await: g++ 12 destroys temporaries of
    // an await expression twice.
    auto requesting = provider::speech_request(std::move(provider),
                                               provider::SpeechRequest{rizu::SharedString(speech_model), text});
    auto bodies = co_await std::move(requesting);
    if (!bodies)
        co_return std::unexpected(std::move(bodies.error()));
    for (auto& body : *bodies) {
        std::error_code ec;
        auto folder = std::filesystem::temp_directory_path(ec);
        if (ec)
            co_return xstd::errf("no temporary folder: {}", ec.message());
        // The guard exists before the file does, so a write that fails halfway is cleaned up as
        // well.
        TemporaryFile file{folder / xstd::random_uuid_v4()};
        auto reading = http_client::read_to_end(std::move(body));
        auto bytes = co_await std::move(reading);
        if (!bytes)
            co_return std::unexpected(std::move(bytes.error()));
        // The closure owns its own path and the bytes, so it holds no reference into this
        // coroutine while it runs elsewhere.
        auto write = [path = file.path, data = std::move(*bytes)] { return write_file(path, data); };
        auto writing = runtime->spawn_blocking(std::move(write));
        auto written = co_await std::move(writing);
        if (!written)
            co_return std::unexpected(std::move(written.error()));
        // Declared after the file guard and so destroyed before it: the playback is gone by the
        // time the file is removed.
        AudioPlayback playback(file.path);
        auto played = co_await playback.finished();
        if (!played)
            co_return std::unexpected(std::move(played.error()));
    }
    co_return xstd::Result<void>{};
}

} // namespace ai::speech
