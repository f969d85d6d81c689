#pragma once

// The prompt library's changes from the settings: create, update and delete.
// Each runs its statement on the store (every value bound) and only then
// brings the in-memory prompt list in line; a failed statement leaves the
// list as it was and is the task's error. Main thread.

#include <cstdint>

#include "rizu/app_core.hpp"
#include "rizu/task.hpp"
#include "vovud-ai-chat/model/vec_entity.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "xstd/error.hpp"

namespace vovud_ai_chat::xsettings::prompt {

using PromptList = xmodels::VecEntity<xdb::prompt::Prompt>;

// The new prompt goes first in the list.
[[nodiscard]] rizu::Task<xstd::Result<void>> create_prompt(rizu::SharedString name, rizu::SharedString content,
                                                           PromptList prompts, rizu::App& app);
// The first prompt with the id takes the new texts in place; none: nothing
// changes in memory.
[[nodiscard]] rizu::Task<xstd::Result<void>> update_prompt(std::int64_t id, rizu::SharedString name,
                                                           rizu::SharedString content, PromptList prompts,
                                                           rizu::App& app);
// Every prompt with the id leaves the list; the others keep their order.
[[nodiscard]] rizu::Task<xstd::Result<void>> delete_prompt(std::int64_t id, PromptList prompts, rizu::App& app);

} // namespace vovud_ai_chat::xsettings::prompt
