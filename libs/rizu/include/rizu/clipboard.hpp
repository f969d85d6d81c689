#pragma once

// What the application exchanges with the system clipboard: text with the
// application's optional metadata, an encoded image, or a list of file paths.
// Writing places the item's first entry; reading yields an item of one entry.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <rizu/image.hpp>

namespace rizu {

struct ClipboardString {
    std::string text;
    // Travels with the text; dropped when another program changed the text.
    std::optional<std::string> metadata;

    bool operator==(const ClipboardString&) const = default;
};

struct ExternalPaths {
    std::vector<std::filesystem::path> paths;

    bool operator==(const ExternalPaths&) const = default;
};

using ClipboardEntry = std::variant<ClipboardString, std::shared_ptr<const Image>, ExternalPaths>;

struct ClipboardItem {
    std::vector<ClipboardEntry> entries;

    static ClipboardItem new_string(std::string text);
    // The texts of all string entries run together; when that is empty, the
    // paths of all path entries run together; none when still empty.
    std::optional<std::string> text() const;
};

} // namespace rizu
