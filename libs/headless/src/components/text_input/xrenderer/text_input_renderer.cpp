/*
 * Sets up the state behind a text input and applies changes that come from its owner instead of
 * from typing. The constructor fetches the caret and selection cells from the window's element
 * state. update_props then has to run before anything that reads m_props, and it fills in the text
 * and focus handle on its first pass. set_text swaps the whole text and clears is_layout_valid,
 * which makes the next layout_text shape it again.
 */
#include "headless/components/text_input/text_input_renderer.hpp"

#include <xlog/log.hpp>

#include <rizu/window.hpp>

namespace headless {

namespace renderer_impl {

constexpr const char* target = "headless::components::text_input::xrenderer";

// Returns the state stored under this key for the current element, or stores fresh if there is
// none. The pair holds the value to keep and the value to return.
template <typename S>
S element_state(rizu::Window& window, std::string_view key, S fresh)
{
    rizu::UniqueElementId id = window.with_element_id(rizu::ElementId(key), [&] { return window.unique_element_id(); });
    return window.with_element_state<S>(id, [&](std::optional<S> previous, rizu::Window&) {
        S state = previous ? std::move(*previous) : std::move(fresh);
        return std::pair(state, state);
    });
}

} // namespace renderer_impl

TextInputRenderer::TextInputRenderer(rizu::Window& window, rizu::App& app)
    : history(app.background_executor().now())
{
    XLOG_DEBUG(renderer_impl::target, "unique_element_id={}", window.unique_element_id().to_string());
    text::TextCursorState caret;
    caret.color = rizu::rgba_to_hsla(rizu::Rgba{0x21 / 255.0f, 0x96 / 255.0f, 0xF3 / 255.0f, 1.0f});
    cursor = renderer_impl::element_state(window, "text_cursor", text::TextCursorCell(std::move(caret)));
    // An input that is not focused starts with its caret hidden.
    const std::uint64_t epoch = cursor.borrow()->epoch;
    text::blink_step(cursor, rizu::EntityId{}, epoch, app);
    text::TextSelectionState selected;
    selected.color = rizu::rgba_to_hsla(rizu::Rgba{0.0f, 0x44 / 255.0f, 1.0f, 0x2D / 255.0f});
    selection = renderer_impl::element_state(window, "text_selection", text::TextSelectionCell(std::move(selected)));
}

// default_value counts only while no text is set, so later updates do not overwrite what was
// typed. The focus handle is likewise fixed by the first call. Both are read before next is moved
// from.
void TextInputRenderer::update_props(TextInputProps next, rizu::App& app)
{
    if (!m_text.has_value())
        m_text.set(text::Rope(next.default_value ? next.default_value->view() : std::string_view()));
    if (!m_focus_handle.has_value())
        m_focus_handle.set(next.focus_handle ? *next.focus_handle : rizu::FocusHandle(app.focus_table()));
    m_props.set(std::move(next));
}

// Replaces everything as one history entry. Unlike replace_text_in_range, it checks neither
// is_read_only nor validate and runs no input callbacks.
void TextInputRenderer::set_text(std::string_view new_text, rizu::App& app)
{
    // Lets this run before the first update_props; the history entry below needs a text to slice.
    if (!m_text.has_value())
        m_text.set(text::Rope());
    push_history({0, m_text->len()}, new_text, app);
    m_text.set(text::Rope(new_text));
    marked_range.reset();
    text::clear_selection(selection);
    text::set_caret_index(cursor, 0);
    is_layout_valid = false;
    is_mounted = false;
}

bool TextInputRenderer::is_placeholder_shown() const
{
    const auto& placeholder = m_props->placeholder;
    return m_text->len() == 0 && placeholder && !placeholder->view().empty();
}

bool TextInputRenderer::is_focused(const rizu::Window& window) const
{
    return m_focus_handle.has_value() && window.focused() && *window.focused() == m_focus_handle->id();
}

// The left bias puts the caret at the end of the upper row when the index falls on a soft wrap.
// The index is stored as given, so callers pass one within the text.
void TextInputRenderer::move_to(std::size_t utf8_ix, Cx& cx)
{
    text::set_caret_index(cursor, utf8_ix);
    text::set_caret_bias(cursor, text::Bias::Left);
    text::restart_caret_blink(cursor, cx.entity().entity_id(), cx.app);
    text::clear_selection(selection);
}

} // namespace headless
