/*
 * Runs the speech path end to end: a message goes to a local HTTP server, the audio it answers
 * with is played through SDL, and the tests inspect both ends. The fixture points SDL and the
 * temporary folder at a fresh directory through environment variables, so these must be set before
 * anything is played. The speak helper blocks until its task is done, which lets a test read the
 * recorded requests, the device file and the leftover temporary files straight afterwards.
 */
#include "xstd/uuid.hpp"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ai/provider/catalogue.hpp"
#include "ai/provider/speech_request.hpp"
#include "ai/speech/audio_playback.hpp"
#include "ai/speech/speak_message.hpp"
#include "http-client/multipart.hpp"
#include "provider/client_testing.hpp"
#include "provider/reply_testing.hpp"
#include "route_server.hpp"

namespace speech_test {

using namespace ai::provider;
using ai_test::block_on;
using ai_test::fixture;
using ai_test::RouteServer;
namespace fs = std::filesystem;

namespace {

// Passing nullopt as the key gives the keyless provider that the failure test needs. The base is
// the server's bare address, while the request is expected at /v1/audio/speech.
Provider make_provider(ProviderKind kind, const std::string& base, std::optional<std::string> key = "sk-tts")
{
    return ai_test::provider_at(kind, base, key);
}

// SDL's disk driver stands in for the sound card: it writes what the device
// would play into a file. Temporary files go to a folder of the test's own.
class Speech : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before TMPDIR is redirected below, because temp_directory_path reads that
        // variable. The random name keeps simultaneous runs apart.
        m_dir = fs::temp_directory_path() / ("speech-test-" + xstd::random_uuid_v4());
        fs::create_directories(m_dir / "tmp");
        m_device_file = m_dir / "device.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_device_file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        // Copied into a string at once: the pointer getenv returns may no longer hold the old
        // value after setenv.
        m_old_tmpdir = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
        setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
    }
    void TearDown() override
    {
        // Restored before the folder is deleted, so TMPDIR does not go on naming a directory that
        // is gone. A variable that was unset is unset again, not left empty.
        if (m_old_tmpdir)
            setenv("TMPDIR", m_old_tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(m_dir);
    }

    xstd::Result<void> speak(const Provider& provider, std::string text)
    {
        return block_on(m_runtime->spawn(ai::speech::speak_message(m_runtime, SharedString(text), provider)));
    }

    // Counts the direct entries of tmp only. The device file lies one level up and so does not
    // count.
    std::size_t temporary_files() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir / "tmp"), fs::directory_iterator()));
    }

    std::shared_ptr<xruntime::Runtime> m_runtime = std::make_shared<xruntime::Runtime>(2);
    // Declared after the runtime and therefore destroyed before it; its destructor stops and joins
    // the server thread.
    RouteServer m_server;
    fs::path m_dir;
    fs::path m_device_file;
    std::optional<std::string> m_old_tmpdir;
};

TEST_F(Speech, ASpokenMessageReachesTheAudioDeviceAndItsFileIsRemoved)
{
    m_server.route("/v1/audio/speech", {200, fixture("speech_tone.mp3"), "audio/mpeg"});
    auto spoken = speak(make_provider(ProviderKind::OpenAI, m_server.base()), "Hello \"there\"");
    ASSERT_TRUE(spoken) << spoken.error().to_string();

    auto got = m_server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].body, R"({"model":"gpt-4o-mini-tts","input":"Hello \"there\"","voice":"alloy"})");
    EXPECT_EQ(got[0].header("Authorization"), "Bearer sk-tts");
    EXPECT_EQ(got[0].header("Content-Type"), "application/json");

    auto decoded = ai::speech::decode_audio_file(fs::path(VOVUD_TEST_FIXTURES) / "speech_tone.mp3");
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    EXPECT_EQ(decoded->rate, 22050);
    EXPECT_EQ(decoded->channels, 1);
    std::ifstream device(m_device_file, std::ios::binary);
    std::string played((std::istreambuf_iterator<char>(device)), std::istreambuf_iterator<char>());
    // Two bytes per decoded sample is a lower bound, so extra output from the device does not fail
    // the test.
    EXPECT_GE(played.size(), decoded->samples.size() * 2);
    EXPECT_NE(played.find_first_not_of('\0'), std::string::npos) << "the device received only silence";
    EXPECT_EQ(temporary_files(), 0u);
}

TEST_F(Speech, FailuresEndTheTaskAndLeaveNoFileBehind)
{
    // A success status with a JSON body must still fail. The empty text is sent as it is, not
    // refused beforehand.
    m_server.route("/v1/audio/speech", {200, R"({"not":"audio"})"});
    auto not_audio = speak(make_provider(ProviderKind::OpenAI, m_server.base()), "");
    ASSERT_FALSE(not_audio);
    EXPECT_NE(not_audio.error().message().find("audio"), std::string::npos) << not_audio.error().to_string();
    EXPECT_EQ(m_server.received().back().body, R"({"model":"gpt-4o-mini-tts","input":"","voice":"alloy"})");
    EXPECT_EQ(temporary_files(), 0u);

    m_server.route("/v1/audio/speech", {401, R"({"error":{"message":"Incorrect API key provided"}})"});
    auto refused = speak(make_provider(ProviderKind::OpenAI, m_server.base()), "hi");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Incorrect API key provided");

    // Neither of the next two failures may reach the network, so the request count has to stay at
    // this value.
    auto before = m_server.received().size();
    auto claude = make_provider(ProviderKind::Anthropic, m_server.base());
    // The error text is built from this name, so it is set to a known one.
    std::get<AnthropicProvider>(claude).name = SharedString("Claude");
    auto unsupported = speak(claude, "hi");
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error().message(), "Claude does not support speech request");
    auto keyless = speak(make_provider(ProviderKind::OpenAI, m_server.base(), std::nullopt), "hi");
    ASSERT_FALSE(keyless);
    EXPECT_EQ(keyless.error().message(), "Provide your OpenAI API key in settings to continue");
    EXPECT_EQ(m_server.received().size(), before);
    EXPECT_EQ(temporary_files(), 0u);
}

TEST_F(Speech, PlaybackCanBeStopped)
{
    // Three seconds of audio played at the device's own pace, stopped at once.
    unsetenv("SDL_DISKAUDIODELAY");
    // Eight copies of the tone are joined into one longer file. The inner block closes the stream,
    // so everything is on disk before decoding starts.
    std::string tone = fixture("speech_tone.mp3");
    auto path = m_dir / "long.mp3";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 8; ++i)
            out << tone;
    }
    auto decoded = ai::speech::decode_audio_file(path);
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    ai::speech::AudioPlayback playback(path);
    playback.stop();
    auto result = block_on(playback.finished());
    // Stopping early counts as a normal end, not as an error.
    EXPECT_TRUE(result) << result.error().to_string();
    std::error_code ec;
    auto played = fs::file_size(m_device_file, ec);
    // If the stop came before the device file existed, file_size sets ec and the size counts as 0,
    // which passes too.
    EXPECT_LT(ec ? 0 : played, decoded->samples.size() * 2);
}

} // namespace

} // namespace speech_test
