#pragma once

// The clipboard's rules apart from X11: which target wins when reading, what
// is offered when writing, the text hash that ties metadata to its text, the
// file-list form, and the PNG copy of images.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rizu/clipboard.hpp>
#include <xstd/error.hpp>

namespace rizu_linux::clipboard {

inline constexpr std::string_view text_hash_target = "DOZIDU internal text hash";
inline constexpr std::string_view metadata_target = "DOZIDU internal metadata";
inline constexpr std::string_view uri_list_target = "text/uri-list";
inline constexpr std::string_view utf8_targets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING",
                                                    "TEXT", "text/plain"};

using Bytes = std::vector<std::uint8_t>;
// Target name to content, in the order the targets are offered.
using Offer = std::vector<std::pair<std::string, Bytes>>;

std::uint64_t seahash(std::span<const std::uint8_t> bytes);
// SeaHash of the text's bytes followed by 0xFF.
std::uint64_t text_hash(std::string_view text);

// What writing the item's first entry offers; empty for file lists. Images
// another program might not read carry a PNG copy.
Offer offer_for(const rizu::ClipboardItem& item);

// The one entry read from a clipboard offering `targets`, fetched by name:
// an image first, then a file list, then text. A target whose fetch fails
// leaves its kind to the next target.
std::optional<rizu::ClipboardItem> read_item(const std::vector<std::string>& targets,
                                             const std::function<std::optional<Bytes>(std::string_view)>& fetch);

// The local paths of a text/uri-list; other addresses are skipped.
std::vector<std::filesystem::path> parse_uri_list(std::string_view list);

// The image decoded as its own format and encoded as PNG.
xstd::Result<Bytes> convert_to_png(const rizu::Image& image);

} // namespace rizu_linux::clipboard
