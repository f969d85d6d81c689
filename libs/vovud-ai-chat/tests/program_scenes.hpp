#pragma once

// What the whole-program scenarios share: provider streams in three wire
// formats, keys in the test session's keyring, a configuration and a
// conversation written before the program starts, and the stored messages
// read back after it ended. Everything here goes through the program's own
// code (the store, the keyring, the configuration writer).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace vovud_ai_chat::program_test {

// The three providers of the scenarios: two cloud providers with keys and a
// local server at an address of the configuration.
struct SceneProvider {
    std::string id;
    std::string model;
    // The POST path of its replies on the loopback server.
    std::string reply_path;
};
const SceneProvider& openai_scene();
const SceneProvider& anthropic_scene();
const SceneProvider& ollama_scene();

// A streamed reply of `words` in the provider's wire format: one chunk per
// word (each carrying the word and a space) between the opening and closing
// events. With `stall_after`, a stall ("" chunk) follows that many words and
// the closing events are left out.
std::vector<std::string> reply_chunks(const SceneProvider& provider, const std::vector<std::string>& words,
                                      std::optional<std::size_t> stall_after = std::nullopt);
// "w0 w1 … " as the reply shows it.
std::string joined_words(const std::vector<std::string>& words, std::size_t count);
// `count` words "alpha1 alpha2 …" with the prefix.
std::vector<std::string> numbered_words(const std::string& prefix, std::size_t count);

// The key of a cloud provider in the session's keyring, under the address the
// loopback server gives it.
void store_key(const ModelServer& server, const SceneProvider& provider, const std::string& key);

// A configuration file with the local server's address (and a dark mode when
// asked), written by the program's own writer.
void write_config(const fs::path& config_file, const ModelServer& server, bool dark = false);

// The three providers as a user would have set them up: the cloud keys in
// the keyring (`tag` makes them the test's own), the local server's address
// in the configuration, and its model list on the loopback server.
void set_up_scene_providers(ModelServer& server, const fs::path& config_file, const std::string& tag,
                            bool dark = false);

// A conversation with one thread per provider, made through the store.
std::int64_t seed_conversation(const fs::path& data_dir, const std::string& name,
                               const std::vector<const SceneProvider*>& threads);

struct StoredMessage {
    std::int64_t thread_id = 0;
    bool assistant = false;
    // The text parts joined; absent when the row has no content.
    std::optional<std::string> text;
    // Why the reply failed, when it did (or was cut).
    std::optional<std::string> failure;
};
// Every message of the conversation, thread by thread, oldest first; an error
// text when the store cannot read them.
xstd::Result<std::vector<StoredMessage>> stored_messages(const fs::path& data_dir, std::int64_t conversation_id);
// A conversation's row as the sidebar reads it at the next start.
struct StoredConversation {
    std::optional<std::string> name;
    bool starred = false;
};
// The conversation's row, or none when the store cannot read it or lacks it.
std::optional<StoredConversation> stored_conversation(const fs::path& data_dir, std::int64_t conversation_id);

// The message context limit of each thread of the conversation, oldest
// first; none when the store cannot read them.
std::optional<std::vector<std::optional<std::int64_t>>> stored_context_limits(const fs::path& data_dir,
                                                                              std::int64_t conversation_id);

// "ok" when SQLite finds the database sound.
std::string integrity_check(const fs::path& database_file);

// The composer's layout toggle in the 900 × 576 window of a conversation.
constexpr int layout_toggle_x = 337, layout_toggle_y = 456;

} // namespace vovud_ai_chat::program_test
