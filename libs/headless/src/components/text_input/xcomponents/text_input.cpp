#include "headless/components/text_input/text_input.hpp"

#include <xlog/log.hpp>

#include <rizu/components/bounded/bounded.hpp>
#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/view.hpp>

#include "headless/component_element.hpp"
#include "headless/components/scroll_area/scroll_area.hpp"
#include "headless/components/text_input/text_input_element.hpp"

namespace headless {

namespace component_impl {

constexpr const char* style_target = "headless::components::text_input::xhelper::compute_text_style";

// Renders a component's props into its view; the switches are the text
// area's, none for a text field.
rizu::AnyElement render_component(TextInputProps props, std::optional<TextAreaSwitches> switches,
                                  rizu::Window& window, rizu::App& app)
{
    compute_text_style(props, window);
    if (!props.interactivity.element_id)
        xstd::panic("a text input needs an element id");
    rizu::Entity<TextInputRenderer> renderer =
        props.renderer ? *props.renderer : create_renderer(*props.interactivity.element_id, window, app);
    props.renderer = renderer;
    if (switches)
        props.is_multi_line = true;
    app.update(renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx&) {
        r.update_props(std::move(props), app);
        if (switches) {
            r.decorate_div = std::make_shared<std::function<rizu::Div(rizu::Div, rizu::Window&, rizu::App&)>>(
                [renderer, s = *switches](rizu::Div box, rizu::Window&, rizu::App&) {
                    return register_text_area_actions(std::move(box), renderer, s);
                });
        } else {
            r.decorate_div = std::make_shared<std::function<rizu::Div(rizu::Div, rizu::Window&, rizu::App&)>>(
                [renderer](rizu::Div box, rizu::Window&, rizu::App&) {
                    return register_text_field_actions(std::move(box), renderer);
                });
        }
    });
    return rizu::AnyView(renderer.any(), [](const rizu::AnyView& view, rizu::Window& w, rizu::App& a) {
               auto typed = view.entity().downcast<TextInputRenderer>();
               if (!typed)
                   xstd::panic("a text input view must render a TextInputRenderer");
               return render_text_input(*typed, w, a);
           })
        .into_any_element();
}

} // namespace component_impl

void compute_text_style(TextInputProps& props, rizu::Window& window)
{
    const rizu::TextStyle current = window.paint_context().text_style();
    XLOG_DEBUG(component_impl::style_target, "font_family={}, text_color={}", current.font_family.view(),
               current.color);
    rizu::StyleFn inherit = [family = current.font_family, color = current.color](rizu::StyleRefinement style) {
        style.text.font_family = family;
        style.text.color = color;
        return style;
    };
    // Lists fold from the last entry, so this one applies first.
    if (!props.text_style)
        props.text_style.emplace();
    props.text_style->push_back(std::move(inherit));
}

rizu::Entity<TextInputRenderer> create_renderer(const rizu::ElementId& id, rizu::Window& window, rizu::App& app)
{
    return window.with_element_id(id, [&] {
        return window.use_state_entity<TextInputRenderer>(rizu::ElementId("renderer"), app,
                                                          [&] { return TextInputRenderer(window, app); });
    });
}

rizu::AnyElement render_text_input(const rizu::Entity<TextInputRenderer>& renderer, rizu::Window& window,
                                   rizu::App& app)
{
    return app.update(renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx&) {
        TextInputProps& props = r.props();
        rizu::Div box = rizu::Div::with_interactivity(std::exchange(props.interactivity, rizu::Interactivity{}));
        box.track_focus(r.focus_handle());
        if (props.highlight_color)
            r.selection.borrow_mut()->color = *props.highlight_color;
        rizu::StyleRefinement base = r.text_style_refinement();
        base.refine(box.style());
        box.style() = std::move(base);
        box.style().overflow.x = rizu::Overflow::Hidden;
        box.style().overflow.y = rizu::Overflow::Hidden;
        if (auto focus = rizu::fold_style_fns(props.focus_style))
            box.interactivity().focus_style = std::move(*focus);

        rizu::Bounded probe;
        probe.on_prepaint([renderer](rizu::Bounds<Pixels> bounds, rizu::Window&, rizu::App& a) {
            a.update(renderer, [&](TextInputRenderer& t, TextInputRenderer::Cx&) { t.size = bounds.size; });
        });
        box.child(std::move(probe).into_any_element());

        if (props.is_multi_line) {
            rizu::Div content;
            content.style().size.width = rizu::Length(r.scroll_size.width);
            content.style().size.height = rizu::Length(r.scroll_size.height);
            ScrollArea area;
            area.style().position = rizu::Position::Absolute;
            area.style().inset.top = rizu::Length(Pixels(0));
            area.style().inset.right = rizu::Length(Pixels(0));
            area.style().inset.bottom = rizu::Length(Pixels(0));
            area.style().inset.left = rizu::Length(Pixels(0));
            box.child(std::move(area)
                          .scroll_handle(r.scroll_handle)
                          .scrollbar_settings(props.vertical_scrollbar, props.horizontal_scrollbar)
                          .child(std::move(content).into_any_element())
                          .into_any_element());
        }

        if (!props.is_read_only) {
            box.key_context(rizu::KeyContext::parse("TextInput"));
            box.style().mouse_cursor = rizu::CursorStyle::IBeam;
            box = register_text_input_actions(std::move(box), renderer);
            box.on_mouse_down(rizu::MouseButton::left(),
                              [renderer](const rizu::MouseDownEvent& event, rizu::Window& w, rizu::App& a) {
                                  on_mouse_down(renderer, event, w, a);
                              });
            box.on_mouse_up(rizu::MouseButton::left(), [renderer](const rizu::MouseUpEvent&, rizu::Window&,
                                                                  rizu::App& a) { on_mouse_up(renderer, a); });
        }
        if (r.decorate_div) {
            auto decorate = r.decorate_div;
            box = (*decorate)(std::move(box), window, app);
        }
        box.child(TextInputElement(renderer));
        return box.into_any_element();
    });
}

rizu::AnyElement TextField::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::text_field::text_field::TextField",
        [props = std::move(m_props)](rizu::Window& window, rizu::App& app) mutable {
            return component_impl::render_component(std::move(props), std::nullopt, window, app);
        }));
}

rizu::AnyElement TextArea::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::text_area::text_area::TextArea",
        [props = std::move(m_props), switches = m_switches](rizu::Window& window, rizu::App& app) mutable {
            return component_impl::render_component(std::move(props), switches, window, app);
        }));
}

} // namespace headless
