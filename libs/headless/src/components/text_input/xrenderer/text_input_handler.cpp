/*
 * Carries text input requests to the renderer entity and its answers back, in UTF-16 offsets. The
 * handler holds only a window handle and a weak reference to the app, so most requests go through
 * with_renderer, which enters the app, the window and the entity in turn and gives nullopt if that
 * fails. accepts_text_input and insert_text are handed the app and update the entity directly.
 * Geometry requests use the renderer's stored lines, text_origin and scroll offset, so they
 * describe its last layout.
 */
#include <xlog/log.hpp>
#include <xstd/text.hpp>

#include <rizu/window.hpp>

#include "headless/components/text_input/text_input_element.hpp"

namespace headless {

namespace handler_impl {
constexpr const char* target = "headless::components::text_input::xrenderer::input_handler";
}

// The weak app reference means that a handler still held elsewhere does not keep the app alive.
TextInputHandler::TextInputHandler(rizu::Entity<TextInputRenderer> renderer, rizu::WindowHandle window,
                                   std::weak_ptr<rizu::App> app, rizu::Bounds<Pixels> element_bounds)
    : m_renderer(std::move(renderer)), m_window(window), m_app(std::move(app)), m_element_bounds(element_bounds)
{
}

// Runs f with the renderer, its context and the window. f must return a value, because the result
// is wrapped in an optional; callers with nothing to report return true. If f itself returns an
// optional, the result is nested: the outer level says whether the call ran, the inner one is the
// answer.
template <typename F>
auto TextInputHandler::with_renderer(F&& f)
    -> std::optional<decltype(f(std::declval<TextInputRenderer&>(), std::declval<TextInputRenderer::Cx&>(),
                                std::declval<rizu::Window&>()))>
{
    using R = decltype(f(std::declval<TextInputRenderer&>(), std::declval<TextInputRenderer::Cx&>(),
                         std::declval<rizu::Window&>()));
    // The locked pointer keeps the app alive until the update has finished.
    std::shared_ptr<rizu::App> app = m_app.lock();
    if (!app)
        return std::nullopt;
    auto result = app->update([&](rizu::App& cx) {
        return cx.update_window(m_window, [&](rizu::Window& window, rizu::App& a) {
            return a.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& rcx) { return f(r, rcx, window); });
        });
    });
    // A failed update is logged and reported as nullopt, so callers cannot tell it from an app
    // that is gone.
    if (!result) {
        XLOG_DEBUG(handler_impl::target, "{}", result.error().to_string());
        return std::optional<R>();
    }
    return std::optional<R>(std::move(*result));
}

std::optional<Utf16Range> TextInputHandler::selected_text_range()
{
    auto answer = with_renderer([](TextInputRenderer& r, TextInputRenderer::Cx&, rizu::Window&) {
        return r.selected_range_utf16();
    });
    // Flattens the nested optional: a failed call and an input without a selection both read as
    // nullopt.
    return answer ? *answer : std::nullopt;
}

std::optional<Utf16Range> TextInputHandler::marked_text_range()
{
    auto answer = with_renderer([](TextInputRenderer& r, TextInputRenderer::Cx&, rizu::Window&) {
        return r.marked_range_utf16();
    });
    return answer ? *answer : std::nullopt;
}

std::optional<std::string> TextInputHandler::text_for_range(Utf16Range range, Utf16Range* adjusted)
{
    return with_renderer([&](TextInputRenderer& r, TextInputRenderer::Cx&, rizu::Window&) {
        return r.text_in_range_utf16(range, adjusted);
    });
}

void TextInputHandler::replace_text_in_range(std::optional<Utf16Range> range, std::string_view text)
{
    with_renderer([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, rizu::Window& window) {
        // The window is told of the input before the edit, whose callbacks may run arbitrary code.
        window.note_input();
        r.replace_text_in_range(range, text, window, cx);
        return true;
    });
}

void TextInputHandler::replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                                      std::optional<Utf16Range> selected)
{
    with_renderer([&](TextInputRenderer& r, TextInputRenderer::Cx& cx, rizu::Window& window) {
        window.note_input();
        r.replace_and_mark_text_in_range(range, text, selected, window, cx);
        return true;
    });
}

void TextInputHandler::unmark_text()
{
    with_renderer([](TextInputRenderer& r, TextInputRenderer::Cx&, rizu::Window& window) {
        window.note_input();
        r.clear_marked_range();
        return true;
    });
}

// Bounds of a caret at the start of the range, 2 pixels wide; the end is ignored. The origin and
// the scroll offset turn a text position into a window position.
std::optional<rizu::Bounds<Pixels>> TextInputRenderer::caret_bounds_for_range(Utf16Range range,
                                                                             Pixels element_width) const
{
    // Layout works in bytes: UTF-16 offset 1 in "éa" is byte 2.
    const std::size_t start = xstd::utf16_to_utf8_offset(text(), range.start);
    auto start_at = position_for_index(start, wrap_width.value_or(element_width), text::Bias::Left);
    if (!start_at)
        return std::nullopt;
    return rizu::Bounds<Pixels>{text_origin + scroll_handle.offset() + start_at->point, {Pixels(2), start_at->height}};
}

std::optional<rizu::Bounds<Pixels>> TextInputHandler::bounds_for_range(Utf16Range range)
{
    auto answer = with_renderer([&](TextInputRenderer& r, TextInputRenderer::Cx&, rizu::Window&) {
        return r.caret_bounds_for_range(range, m_element_bounds.size.width);
    });
    return answer ? *answer : std::nullopt;
}

// Reverse of the mapping in caret_bounds_for_range: it subtracts the origin and the scroll offset,
// looks up the byte index, then converts it to UTF-16, so byte 2 in "éa" gives 1. The bias is
// dropped, as an offset alone cannot carry it.
std::optional<std::size_t> TextInputHandler::character_index_for_point(Point<Pixels> point)
{
    auto answer = with_renderer([&](TextInputRenderer& r, TextInputRenderer::Cx&, rizu::Window&) {
        XLOG_DEBUG(handler_impl::target, "character_index_for_point");
        const Point<Pixels> p = point - r.text_origin - r.scroll_handle.offset();
        const std::size_t ix = r.index_for_position(p, r.text_width).first;
        return xstd::utf8_to_utf16_offset(r.text(), ix);
    });
    return answer;
}

// Answers true for a read-only input too; its edits are refused later, in replace_text_in_range.
bool TextInputHandler::accepts_text_input(rizu::Window&, rizu::App& app)
{
    app.update(m_renderer, [](TextInputRenderer&, TextInputRenderer::Cx&) {});
    return true;
}

// Passing no range replaces the marked text, the selection or nothing at the caret, as
// resolve_edit_range decides.
void TextInputHandler::insert_text(std::string_view text, rizu::Window& window, rizu::App& app)
{
    app.update(m_renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& cx) {
        r.replace_text_in_range(std::nullopt, text, window, cx);
    });
}

} // namespace headless
