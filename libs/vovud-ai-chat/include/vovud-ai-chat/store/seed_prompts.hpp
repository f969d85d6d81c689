#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vovud_ai_chat::xdb {

struct SeedPrompt {
    std::string_view name;
    std::string_view content;
};

// The 218 prompts a new database starts with, in insertion order. They are
// compiled in from a data file, and the statement that inserts them is hashed
// into a migration checksum: their bytes must never change.
std::span<const SeedPrompt> seed_prompts();

// The INSERT of the seeded prompts, with every text written as a literal.
std::string insert_prompts_sql();

} // namespace vovud_ai_chat::xdb
