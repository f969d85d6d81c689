#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vovud_ai_chat::xerod::conversation {

// A generated title lands in the sidebar and the title bar: a model that
// ignores the title instruction must not fill them, nor hold the title
// request open by never ending its answer.
inline constexpr std::size_t max_title_chars = 100;

// Appends a piece of the model's answer to `title`, leaving out line feeds,
// and cuts the title to its first `max_title_chars` characters (a malformed
// byte counts as one). True once the title is full: the rest of the answer
// would be cut away.
bool append_to_title(std::string& title, std::string_view piece);

} // namespace vovud_ai_chat::xerod::conversation
