/*
 * Builds a clipboard item from a string and reads an item back as plain text, joining its entries
 * in order.
 */
#include "rizu/clipboard.hpp"

namespace rizu {

ClipboardItem ClipboardItem::new_string(std::string text)
{
    ClipboardItem item;
    item.entries.emplace_back(ClipboardString{std::move(text), std::nullopt});
    return item;
}

std::optional<std::string> ClipboardItem::text() const
{
    std::string out;
    for (const auto& entry : entries) {
        if (const auto* s = std::get_if<ClipboardString>(&entry))
            out += s->text;
    }
    // Paths are only a fallback for strings that add up to nothing; if they are empty too, the
    // result is nullopt.
    if (out.empty()) {
        for (const auto& entry : entries) {
            if (const auto* p = std::get_if<ExternalPaths>(&entry)) {
                for (const auto& path : p->paths)
                    out += path.string();
            }
        }
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace rizu
