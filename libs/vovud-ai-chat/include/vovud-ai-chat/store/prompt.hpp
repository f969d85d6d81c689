#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/store/iden.hpp"
#include "xdb/connection.hpp"
#include "xdb/pool.hpp"
#include "xstd/error.hpp"

// Statements on the user's prompt library, the table "prompts".
namespace vovud_ai_chat::xdb::prompt {

struct Prompt {
    std::int64_t id = 0;
    rizu::SharedString name;
    rizu::SharedString content;

    bool operator==(const Prompt&) const = default;
};

// At most 1,000 prompts in id order, so seeded prompts come first. A name or
// text that cannot be read as text reads as the empty text.
xstd::Result<std::vector<Prompt>> read_prompts(const ::xdb::Pool& pool);
xstd::Result<std::vector<Prompt>> read_prompts();

xstd::Result<std::int64_t> create_prompt(::xdb::Connection& connection, std::string_view name,
                                         std::string_view content);
xstd::Result<void> update_prompt(::xdb::Connection& connection, std::int64_t id, std::string_view name,
                                 std::string_view content);
xstd::Result<void> delete_prompt(::xdb::Connection& connection, std::int64_t id);

} // namespace vovud_ai_chat::xdb::prompt
