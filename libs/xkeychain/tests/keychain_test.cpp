/*
 * Exercises a Keychain over an in-memory store, the Secret Service, the debug JSON file and no
 * store at all. Harness runs each task to its end, and round_trip puts one sequence of calls to
 * the first two forms. The file tests compare the exact text on disk, which pins both the format
 * and the refusal to overwrite what cannot be parsed. Tests that need a D-Bus session skip without
 * one.
 */
#include <gtest/gtest.h>

#include <rizu-linux/credentials.hpp>
#include <rizu-test/memory_credentials.hpp>
#include <rizu-test/test_dispatcher.hpp>
#include <scheduler/executor.hpp>
#include <scheduler/platform_scheduler.hpp>

#include "xkeychain/app_keychain.hpp"
#include "xkeychain/keychain.hpp"
#include "xlog/capture.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using xkeychain::Credential;
using xkeychain::Keychain;

namespace {

struct Harness {
    std::shared_ptr<rizu_test::TestDispatcher> dispatcher = std::make_shared<rizu_test::TestDispatcher>();
    std::shared_ptr<rizu::PlatformScheduler> scheduler = std::make_shared<rizu::PlatformScheduler>(dispatcher);

    template <typename T>
    T run(rizu::Task<T> task)
    {
        // The result of block is dereferenced without a check, so the task has to finish within
        // it.
        return std::move(*scheduler->block(std::move(task)));
    }
};

std::vector<std::uint8_t> bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "xkeychain-test-XXXXXX").string();
        // mkdtemp rewrites the X characters in pattern and returns a pointer into it, so m_path
        // takes its copy while pattern is alive.
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::filesystem::path operator/(const char* name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Write, read, overwrite, delete, and the errors around them, for any form
// that reports a missing delete as an error.
void round_trip(Harness& h, const Keychain& keychain, const std::string& key)
{
    (void)h.run(keychain.delete_(key));
    // The delete above clears what an earlier run may have left in a lasting store, so its result
    // is dropped. The read then gives two answers: the Result says that the call worked, the
    // optional that nothing is stored.
    auto none = h.run(keychain.read(key));
    ASSERT_TRUE(none) << none.error().to_string();
    EXPECT_FALSE(*none);

    ASSERT_TRUE(h.run(keychain.create_or_update(key, "Bearer", bytes("sk-first"))));
    auto first = h.run(keychain.read(key));
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, (Credential{"Bearer", bytes("sk-first")}));

    ASSERT_TRUE(h.run(keychain.create_or_update(key, "Bearer", bytes("sk-second"))));
    auto second = h.run(keychain.read(key));
    ASSERT_TRUE(second && *second);
    EXPECT_EQ((*second)->secret, bytes("sk-second"));

    ASSERT_TRUE(h.run(keychain.delete_(key)));
    auto gone = h.run(keychain.read(key));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(*gone);
    EXPECT_FALSE(h.run(keychain.delete_(key))) << "the OS store reports a missing credential";
}

} // namespace

TEST(Keychain, OsFormStoresUnderTheServiceUrl)
{
    Harness h;
    auto store = std::make_shared<rizu_test::MemoryCredentials>();
    Keychain keychain(xkeychain::OsKeychain{std::string(Keychain::default_service), store});
    EXPECT_EQ(keychain.url("openai"), "openai#Vovud-ai-chat");
    ASSERT_TRUE(h.run(keychain.create_or_update("openai", "Bearer", bytes("sk-1"))));
    auto entries = store->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, "revazi:url=openai#Vovud-ai-chat");
    EXPECT_EQ(entries.begin()->second.user_name, "Bearer");
    round_trip(h, keychain, "anthropic");
    // This is the name the missing-global message prints; it differs from the C++ name
    // xkeychain::Keychain.
    EXPECT_EQ(xstd::type_name<Keychain>(), "xkeychain::keychain::Keychain");
}

TEST(Keychain, CredentialsPrintAsTextInFailureMessages)
{
    // Three bytes that need escaping: 0x01 prints as \x01, the quote gets a backslash, and 0xff,
    // which is not valid UTF-8, prints as \xFF.
    EXPECT_EQ(testing::PrintToString(Credential{"Bearer", bytes("sk-\x01\"\xff")}),
              R"(Credential { user_name: "Bearer", secret: "sk-\x01\"\xFF" })");
}

TEST(Keychain, OsFormRoundTripsThroughTheSecretService)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session; run inside scripts/with-services";
    Harness h;
    auto store = std::make_shared<rizu_linux::SecretServiceCredentials>(rizu::BackgroundExecutor(h.scheduler));
    // A service name other than default_service keeps these entries apart from ones stored under
    // the default.
    Keychain keychain(xkeychain::OsKeychain{"Vovud-ai-chat-test", store});
    round_trip(h, keychain, "openai");
}

TEST(Keychain, DebugFileRoundTrip)
{
    Harness h;
    TempDir dir;
    auto path = dir / "keychain.json";
    Keychain keychain(xkeychain::DebugKeychain{path, "svc"});

    xlog::LogCapture capture;
    auto none = h.run(keychain.read("k"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(h.run(keychain.create_or_update("k", "Bearer", {1, 2, 255})));
    EXPECT_EQ(file_text(path), R"({"k#svc":["Bearer",[1,2,255]]})");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds secrets";

    auto read = h.run(keychain.read("k"));
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, (Credential{"Bearer", {1, 2, 255}}));

    auto missing = h.run(keychain.delete_("never-stored"));
    ASSERT_FALSE(missing) << "removing what is not there is an error, as in the OS store";
    EXPECT_EQ(missing.error().message(), "no credential for never-stored#svc");
    ASSERT_TRUE(h.run(keychain.delete_("k")));
    // Deleting the last entry leaves an empty object, not a missing file.
    EXPECT_EQ(file_text(path), "{}");

    std::vector<std::string> messages;
    for (const auto& r : capture.records(xlog::Level::Debug, "xkeychain::debug_keychain"))
        messages.push_back(r.message);
    // The delete that failed is listed too, because the line is logged before the file is loaded.
    EXPECT_EQ(messages, (std::vector<std::string>{"read, url=k#svc", "create_or_update, url=k#svc", "read, url=k#svc",
                                                  "delete, url=never-stored#svc", "delete, url=k#svc"}));
}

TEST(Keychain, DebugFileWrittenElsewhereReadsBackAndSavesTheSameText)
{
    Harness h;
    TempDir dir;
    auto path = dir / "keychain.json";
    // The keys are sorted and there are no spaces, the form that serialize gives; b#svc has an
    // empty secret, which is a valid entry.
    const std::string text = R"({"a#svc":["u",[1,2]],"b#svc":["Bearer",[]]})";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the read.
    std::ofstream(path) << text;
    Keychain keychain(xkeychain::DebugKeychain{path, "svc"});
    auto read = h.run(keychain.read("a"));
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, (Credential{"u", {1, 2}}));
    // Storing the same credential rewrites the whole file, so b#svc has to survive the load and
    // the save.
    ASSERT_TRUE(h.run(keychain.create_or_update("a", "u", {1, 2})));
    EXPECT_EQ(file_text(path), text);
}

TEST(Keychain, CorruptDebugFileIsAnErrorAndIsNotOverwritten)
{
    Harness h;
    TempDir dir;
    auto path = dir / "keychain.json";
    // In turn: a byte above 255, an entry with one element, a top level that is not an object,
    // JSON that is cut off, and a url given twice.
    for (const char* corrupt : {R"({"a#svc":["u",[1,256]]})", R"({"a#svc":["u"]})", R"([1])", "{", R"({"a#svc":["u",[1]],"a#svc":["u",[2]]})"}) {
        std::ofstream(path) << corrupt;
        Keychain keychain(xkeychain::DebugKeychain{path, "svc"});
        EXPECT_FALSE(h.run(keychain.read("a"))) << corrupt;
        EXPECT_FALSE(h.run(keychain.create_or_update("b", "Bearer", {7}))) << corrupt;
        EXPECT_FALSE(h.run(keychain.delete_("a"))) << corrupt;
        EXPECT_EQ(file_text(path), corrupt) << "the file is kept for the user to mend";
    }
}

TEST(Keychain, WithoutAReachableStoreNoKeyIsSavedAnywhere)
{
    Harness h;
    xlog::LogCapture capture;
    auto reachable = std::make_shared<rizu_test::MemoryCredentials>();
    auto os = xkeychain::app_keychain(reachable, "svc");
    ASSERT_TRUE(h.run(os.create_or_update("k", "Bearer", bytes("sk-1"))));
    EXPECT_EQ(reachable->entries().size(), 1u);
    EXPECT_TRUE(capture.records(xlog::Level::Warn, "xkeychain::keychain").empty());

    auto unreachable = std::make_shared<rizu_test::MemoryCredentials>();
    unreachable->reachable = false;
    // app_keychain asks is_reachable here, so the flag has to be cleared before. The Keychain it
    // returns does not hold this store, which is why its entries stay empty.
    auto none = xkeychain::app_keychain(unreachable, "svc");
    auto saved = h.run(none.create_or_update("k", "Bearer", bytes("sk-1")));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message(), "No keyring is available: the key was not saved");
    EXPECT_TRUE(unreachable->entries().empty());
    auto read = h.run(none.read("k"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(*read);
    EXPECT_FALSE(h.run(none.delete_("k")));
    auto warnings = capture.records(xlog::Level::Warn, "xkeychain::keychain");
    // It comes from app_keychain itself; the three calls on the keychain add none.
    ASSERT_EQ(warnings.size(), 1u);
    for (const auto& r : capture.records())
        EXPECT_EQ(r.message.find("sk-1"), std::string::npos) << r.message;

    // No session bus at all: nothing to reach, and nothing is started.
    std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(rizu_linux::secret_service_reachable());
    // The variable belongs to the whole process, and the next test skips when it is unset. bus is
    // a copy because the pointer from getenv need not outlast unsetenv.
    if (!bus.empty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
}

TEST(Keychain, TheSecretServiceOfTheTestSessionIsReachable)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session; run inside scripts/with-services";
    EXPECT_TRUE(rizu_linux::secret_service_reachable());
}
