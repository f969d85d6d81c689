#pragma once

// The text input components: `TextField` (one line) and `TextArea` (many).
// Each is a builder of `TextInputProps` made anew every frame; its renderer
// entity lives in the window's element state under the child id "renderer"
// of its element id, so the text, caret, selection and history persist from
// frame to frame while the same id is rendered. The props are replaced whole
// every frame; `default_value` only seeds a new renderer.

#include <cstdint>
#include <optional>
#include <utility>

#include <rizu/element.hpp>
#include <rizu/style.hpp>

#include "headless/components/text_input/text_input_actions.hpp"
#include "headless/components/text_input/text_input_props.hpp"
#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

// The builder surface both components share.
template <typename Self>
class TextInputBuilder {
public:
    explicit TextInputBuilder(rizu::ElementId id) { m_props.interactivity.element_id = std::move(id); }

    TextInputProps& props() { return m_props; }
    rizu::StyleRefinement& style() { return m_props.interactivity.base_style; }

    Self&& placeholder(rizu::SharedString text) { return set([&](auto& p) { p.placeholder = std::move(text); }); }
    Self&& default_value(rizu::SharedString text) { return set([&](auto& p) { p.default_value = std::move(text); }); }
    Self&& rows(std::uint64_t n) { return set([&](auto& p) { p.rows = n; }); }
    Self&& min_rows(std::uint64_t n) { return set([&](auto& p) { p.min_rows = n; }); }
    Self&& max_rows(std::uint64_t n) { return set([&](auto& p) { p.max_rows = n; }); }
    Self&& read_only(bool on = true) { return set([&](auto& p) { p.is_read_only = on; }); }
    Self&& masked(MaskFn mask) { return set([&](auto& p) { p.is_masked = true, p.mask = std::move(mask); }); }
    Self&& validate(ValidateFn validate) { return set([&](auto& p) { p.validate = std::move(validate); }); }
    Self&& on_input(InputCallback callback)
    {
        return set([&](auto& p) { append(p.on_input, std::move(callback)); });
    }
    Self&& text_style(rizu::StyleFn fn) { return set([&](auto& p) { append(p.text_style, std::move(fn)); }); }
    Self&& placeholder_style(rizu::StyleFn fn)
    {
        return set([&](auto& p) { append(p.placeholder_style, std::move(fn)); });
    }
    Self&& highlight_color(rizu::Hsla color) { return set([&](auto& p) { p.highlight_color = color; }); }
    Self&& masked_style(rizu::StyleFn fn) { return set([&](auto& p) { append(p.masked_style, std::move(fn)); }); }
    Self&& focus_style(rizu::StyleFn fn) { return set([&](auto& p) { append(p.focus_style, std::move(fn)); }); }
    Self&& scrollbar_settings(std::optional<ScrollbarSettings> vertical, std::optional<ScrollbarSettings> horizontal)
    {
        return set([&](auto& p) {
            p.vertical_scrollbar = std::move(vertical);
            p.horizontal_scrollbar = std::move(horizontal);
        });
    }
    Self&& focus_handle(rizu::FocusHandle handle) { return set([&](auto& p) { p.focus_handle = std::move(handle); }); }
    Self&& renderer(rizu::Entity<TextInputRenderer> entity)
    {
        return set([&](auto& p) { p.renderer = std::move(entity); });
    }
    Self&& text_align(std::uint8_t align) { return set([&](auto& p) { p.text_align = align; }); }
    Self&& tab_index(std::int64_t index)
    {
        return set([&](auto& p) {
            p.interactivity.tab_index = index;
            p.interactivity.tab_stop = true;
        });
    }

protected:
    template <typename T>
    static void append(std::optional<std::vector<T>>& list, T value)
    {
        if (!list)
            list.emplace();
        list->push_back(std::move(value));
    }
    template <typename F>
    Self&& set(F&& f)
    {
        f(m_props);
        return std::move(static_cast<Self&>(*this));
    }
    TextInputProps m_props;
};

class TextField : public TextInputBuilder<TextField> {
public:
    using TextInputBuilder::TextInputBuilder;
    rizu::AnyElement into_any_element() &&;
};

class TextArea : public TextInputBuilder<TextArea> {
public:
    using TextInputBuilder::TextInputBuilder;
    TextArea&& enter_enabled(bool on) { return set_switch(&TextAreaSwitches::is_enter_enabled, on); }
    TextArea&& secondary_enter_enabled(bool on) { return set_switch(&TextAreaSwitches::is_secondary_enter_enabled, on); }
    TextArea&& shift_enter_enabled(bool on) { return set_switch(&TextAreaSwitches::is_shift_enter_enabled, on); }
    rizu::AnyElement into_any_element() &&;

private:
    TextArea&& set_switch(bool TextAreaSwitches::*field, bool on)
    {
        m_switches.*field = on;
        return std::move(*this);
    }
    TextAreaSwitches m_switches;
};

// Gives the props the window's current font family and text colour, first
// in the list so every style the caller gave overrides them.
void compute_text_style(TextInputProps& props, rizu::Window& window);

// The renderer of a component's element id, created on first use.
rizu::Entity<TextInputRenderer> create_renderer(const rizu::ElementId& id, rizu::Window& window, rizu::App& app);

// The element tree of a text input: the focusable box with the "TextInput"
// key context and its listeners, the size probe, the scroll area of a
// multi-line input and the text element.
rizu::AnyElement render_text_input(const rizu::Entity<TextInputRenderer>& renderer, rizu::Window& window,
                                   rizu::App& app);

} // namespace headless
