#pragma once

// What a text input's component hands its renderer every frame. Builders
// (`TextField`, `TextArea`) set these fields; the renderer keeps the last
// frame's value whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>

#include "headless/components/scrollbar/scrollbar_settings.hpp"

namespace rizu {
class App;
}

namespace headless {

class TextInputRenderer;

// Folded from the last entry to the first over an empty refinement, so an
// earlier entry's setting wins.
using StyleFns = std::vector<rizu::StyleFn>;
// Called after every accepted edit, while the renderer is being updated: it
// must not update the same renderer.
using InputCallback = std::shared_ptr<std::function<void(TextInputRenderer&, rizu::App&)>>;
// The text shown while masked, from the whole text.
using MaskFn = std::shared_ptr<std::function<std::string(std::string_view)>>;
// Accepts or rejects the whole text an edit would leave.
using ValidateFn = std::shared_ptr<std::function<bool(std::string_view)>>;

struct TextInputProps {
    std::optional<std::uint64_t> rows;
    std::optional<std::uint64_t> max_rows;
    std::optional<std::uint64_t> min_rows;
    rizu::Interactivity interactivity;
    std::optional<rizu::SharedString> placeholder;
    std::optional<rizu::SharedString> default_value;
    std::optional<StyleFns> text_style;
    std::optional<StyleFns> masked_style;
    std::optional<StyleFns> placeholder_style;
    std::optional<StyleFns> focus_style;
    std::optional<std::vector<InputCallback>> on_input;
    // Handed to the scroll area of a multi-line input.
    std::optional<ScrollbarSettings> vertical_scrollbar;
    std::optional<ScrollbarSettings> horizontal_scrollbar;
    // The selection's fill; none keeps the selection state's own colour.
    std::optional<rizu::Hsla> highlight_color;
    std::optional<rizu::FocusHandle> focus_handle;
    std::optional<rizu::Entity<TextInputRenderer>> renderer;
    MaskFn mask;
    ValidateFn validate;
    bool is_read_only = false;
    bool is_masked = false;
    bool is_multi_line = false;
    // 0 start, 1 centre, 2 end.
    std::uint8_t text_align = 0;
};

} // namespace headless
