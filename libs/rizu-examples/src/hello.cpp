#include "rizu-examples/hello.hpp"

#include <fmt/format.h>

#include <rizu/line/scene_glyph_painter.hpp>
#include <rizu/text_system/text_shaper.hpp>

namespace rizu_examples {

namespace {

std::string modifier_prefix(const rizu_linux::Modifiers& m)
{
    std::string out;
    if (m.control)
        out += "ctrl-";
    if (m.alt)
        out += "alt-";
    if (m.shift)
        out += "shift-";
    if (m.platform)
        out += "super-";
    return out;
}

const char* button_name(const rizu_linux::MouseButton& b)
{
    switch (b.kind) {
    case rizu_linux::MouseButton::Kind::Left: return "left";
    case rizu_linux::MouseButton::Kind::Right: return "right";
    case rizu_linux::MouseButton::Kind::Middle: return "middle";
    case rizu_linux::MouseButton::Kind::Navigate:
        return b.direction == rizu_linux::NavigationDirection::Back ? "back" : "forward";
    }
    return "?";
}

} // namespace

rizu::Bounds<rizu::Pixels> hello_box_bounds(int index, rizu::Size<rizu::Pixels> size)
{
    const float gap = 20;
    const float width = (size.width.value - 4 * gap) / 3;
    return {{rizu::px(gap + index * (width + gap)), rizu::px(gap)},
            {rizu::px(width), rizu::px(std::max(size.height.value * 0.5f - gap, 10.0f))}};
}

rizu::Bounds<rizu::Pixels> hello_text_bounds(rizu::Size<rizu::Pixels> size)
{
    return {{rizu::px(20), rizu::px(size.height.value * 0.5f + 20)}, {rizu::px(size.width.value - 40), rizu::px(40)}};
}

xstd::Result<void> paint_hello(rizu::PaintContext& cx, rizu::WindowTextSystem& text, rizu_linux::GlAtlas& atlas,
                               rizu::Size<rizu::Pixels> size)
{
    cx.paint_quad(rizu::fill_quad({{}, size}, rizu::Fill::solid(rizu::hsla_from_u32(hello_background))));
    for (int i = 0; i < 3; ++i) {
        auto box = rizu::fill_quad(hello_box_bounds(i, size), rizu::Fill::solid(rizu::hsla_from_u32(hello_box_colors[i])),
                                   rizu::Corners<rizu::Pixels>::all(rizu::px(12)));
        cx.paint_quad(box);
    }

    rizu::Font font = rizu::font(rizu::SharedString("IBM Plex Sans"));
    auto font_id = XSTD_TRY(text.text_system().font_id(font));
    const rizu::SharedString line(hello_text);
    const std::vector<rizu::LineRun> runs{{line.size(), font_id, rizu::px(28), rizu::px(40), rizu::hsla(0, 0, 0.1f, 1),
                                           std::nullopt, std::nullopt, std::nullopt}};
    auto boxes = rizu::TextShaper::shape_paragraphs(text, line, runs, {.line_height = rizu::px(40)});
    rizu::SceneGlyphPainter painter(
        text.text_system(), cx,
        [&](const rizu::RenderGlyphParams& params, const std::function<xstd::Result<rizu::RasterizedGlyph>()>& build)
            -> xstd::Result<std::optional<rizu::AtlasTile>> {
            return atlas.get_or_insert_with(params, [&]() -> xstd::Result<std::optional<rizu_linux::AtlasPixels>> {
                auto glyph = XSTD_TRY(build());
                if (glyph.bytes.empty())
                    return std::nullopt;
                return rizu_linux::AtlasPixels{glyph.size, std::move(glyph.bytes)};
            });
        });
    const auto where = hello_text_bounds(size);
    for (const auto& box : boxes) {
        auto painted =
            rizu::paint_line_box(box, {.origin = where.origin, .available_width = where.size.width}, text, cx, painter);
        if (!painted)
            return painted;
    }
    return {};
}

std::string describe_input(const rizu_linux::PlatformInput& input)
{
    using namespace rizu_linux;
    return std::visit(
        [](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, KeyDownEvent>)
                return fmt::format("key_down {}{}", modifier_prefix(e.keystroke.modifiers), e.keystroke.key);
            else if constexpr (std::is_same_v<T, KeyUpEvent>)
                return fmt::format("key_up {}{}", modifier_prefix(e.keystroke.modifiers), e.keystroke.key);
            else if constexpr (std::is_same_v<T, ModifiersChangedEvent>)
                return fmt::format("modifiers {}", modifier_prefix(e.modifiers));
            else if constexpr (std::is_same_v<T, MouseDownEvent>)
                return fmt::format("mouse_down {} {} {} {}", button_name(e.button), e.click_count,
                                   e.position.x.value, e.position.y.value);
            else if constexpr (std::is_same_v<T, MouseUpEvent>)
                return fmt::format("mouse_up {} {} {} {}", button_name(e.button), e.click_count, e.position.x.value,
                                   e.position.y.value);
            else if constexpr (std::is_same_v<T, MouseMoveEvent>)
                return "mouse_move";
            else if constexpr (std::is_same_v<T, MouseExitEvent>)
                return "mouse_exit";
            else if constexpr (std::is_same_v<T, ScrollWheelEvent>)
                return fmt::format("scroll {} {}", e.delta.delta.x, e.delta.delta.y);
            else
                return "file_drop";
        },
        input);
}

} // namespace rizu_examples
