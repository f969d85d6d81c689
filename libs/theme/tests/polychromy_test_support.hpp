#pragma once

#include <string>
#include <string_view>

#include "theme/brisel_ui_polychromy.hpp"

namespace theme_test {

// The text of an embedded pack file.
inline std::string pack_text(std::string_view path)
{
    for (const auto& file : theme::polychromy_packs_dir())
        if (file.path == path)
            return std::string(reinterpret_cast<const char*>(file.contents.data()), file.contents.size());
    return {};
}

// "line L column C" of the last byte of the first `needle` in `text`.
inline std::string position_after(std::string_view text, std::string_view needle)
{
    std::size_t end = text.find(needle) + needle.size();
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    return "line " + std::to_string(line) + " column " + std::to_string(end - line_start);
}

inline std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    auto at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace theme_test
