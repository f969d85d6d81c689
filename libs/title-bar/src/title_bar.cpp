/*
 * Turns a TitleBar builder into nested elements. into_any_element() moves the builder into a
 * component whose closure calls render(), which lays out the drag area and, unless the decorations
 * are Server, adds WindowControls, which in turn holds the WindowIcon buttons. The buttons carry
 * no click handler and only mark their control area. The press flag lives in element state under
 * the bar's id, so it outlasts the bar object, which is used up by one render.
 */
#include "title-bar/title_bar.hpp"

#include <utility>

#include <xlog/log.hpp>

#include <lucide-icons/lucide_icon_element.hpp>
#include <rizu/div.hpp>
#include <rizu/text_system/text_system.hpp>

#include "headless/component_element.hpp"

namespace title_bar {

namespace title_bar_impl {

rizu::Hsla rgba8(int r, int g, int b, int a)
{
    // Bytes become fractions of one: an alpha of 16 gives about 0.06, and 255 gives exactly 1.
    return rizu::rgba_to_hsla({r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f});
}

// Answers false when the app has no text system, so WindowIcon then draws its own icon.
bool family_available(rizu::App& app, std::string_view family)
{
    const auto& text = app.text_system();
    return text && text->font_id(rizu::font(rizu::SharedString(std::string(family)))).has_value();
}

// Our own drawing of a glyph, for systems without the icon font.
lucide_icons::LucideIcon embedded_icon(WindowIconKind kind)
{
    switch (kind) {
    case WindowIconKind::Minimize: return lucide_icons::LucideIcon::Minus;
    case WindowIconKind::Restore: return lucide_icons::LucideIcon::Copy;
    case WindowIconKind::Maximize: return lucide_icons::LucideIcon::Square;
    case WindowIconKind::Close: return lucide_icons::LucideIcon::X;
    }
    return lucide_icons::LucideIcon::X;
}

bool is_maximized(rizu::Window& window)
{
    return window.platform_window().window_bounds().kind == rizu::WindowBounds::Kind::Maximized;
}

bool is_fullscreen(rizu::Window& window)
{
    return window.platform_window().window_bounds().kind == rizu::WindowBounds::Kind::Fullscreen;
}

} // namespace title_bar_impl

// WindowIcon hands the data() of this view to SharedString::from_static, so every result must stay
// a NUL-terminated string literal; the same holds for window_icon_glyph().
std::string_view window_icon_name(WindowIconKind kind)
{
    switch (kind) {
    case WindowIconKind::Minimize: return "Minimize";
    case WindowIconKind::Restore: return "Restore";
    case WindowIconKind::Maximize: return "Maximize";
    case WindowIconKind::Close: return "Close";
    }
    return "Close";
}

std::string_view window_icon_glyph(WindowIconKind kind)
{
    switch (kind) {
    case WindowIconKind::Minimize: return "\xEE\xA4\xA1"; // U+E921
    case WindowIconKind::Restore: return "\xEE\xA4\xA3";  // U+E923
    case WindowIconKind::Maximize: return "\xEE\xA4\xA2"; // U+E922
    case WindowIconKind::Close: return "\xEE\xA2\xBB";    // U+E8BB
    }
    return "";
}

// Restore and Maximize share one area, so the middle button keeps reporting Max whichever of the
// two it shows.
rizu::WindowControlArea window_icon_area(WindowIconKind kind)
{
    switch (kind) {
    case WindowIconKind::Minimize: return rizu::WindowControlArea::Min;
    case WindowIconKind::Restore:
    case WindowIconKind::Maximize: return rizu::WindowControlArea::Max;
    case WindowIconKind::Close: return rizu::WindowControlArea::Close;
    }
    return rizu::WindowControlArea::Close;
}

std::string_view caption_font_family(std::optional<std::uint32_t> build_number)
{
    // An unknown build is tested first, so the number is read only when there is one. 21999 still
    // gives the older font and 22000 the newer.
    return build_number && *build_number > 21999 ? "Segoe Fluent Icons" : "Segoe MDL2 Assets";
}

std::optional<std::uint32_t> os_build_number(rizu::App& app)
{
    // The second test keeps an empty std::function from being called, which would throw; a missing
    // global and an empty function both count as an unknown build.
    if (const OsVersion* version = app.try_global<OsVersion>(); version && version->build_number)
        return version->build_number();
    return std::nullopt;
}

// style() dereferences m_interactivity without a check, so it is filled here and may be used only
// until render() resets it.
TitleBar::TitleBar(rizu::ElementId id) : m_interactivity(rizu::Interactivity{})
{
    m_interactivity->element_id = std::move(id);
}

// Unset is not the same as Client: such a bar still gets its buttons and the small left padding,
// but no double-click handler.
TitleBar&& TitleBar::decorations(std::optional<rizu::WindowDecorations> decorations) &&
{
    m_decorations = decorations;
    return std::move(*this);
}

// Children keep the order of the calls; render() puts them inside the drag area, not beside it.
TitleBar&& TitleBar::child(rizu::AnyElement child) &&
{
    m_children.push_back(std::move(child));
    return std::move(*this);
}

rizu::AnyElement TitleBar::into_any_element() &&
{
    // The closure owns the bar and is mutable because render() moves the interactivity and the
    // children out of it. A second run would find both gone.
    return rizu::AnyElement::from(headless::ComponentElement(
        "title_bar::title_bar::title_bar::TitleBar",
        [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable { return self.render(window, app); }));
}

rizu::AnyElement TitleBar::render(rizu::Window& window, rizu::App& app)
{
    using namespace rizu;
    rizu::Interactivity interactivity = std::move(headless::default_option(m_interactivity));
    m_interactivity.reset();
    // Needs the element id, so it has to come before the interactivity is moved into the Div. A
    // new state starts with should_move off.
    auto renderer = headless::element_state_renderer<TitleBarRenderer>(
        interactivity.element_id, window, app, [] { return TitleBarRenderer{}; }, "renderer_entity");

    // The caller's style is set aside so that the defaults go onto an empty one and the caller's
    // values are then laid on top. Left in place, a caller's height of 50 would be overwritten by
    // 34.
    StyleRefinement own = std::move(interactivity.base_style);
    interactivity.base_style = StyleRefinement{};
    Div bar = Div::with_interactivity(std::move(interactivity));
    std::move(bar).flex().flex_row().items_center().justify_between().h(Pixels(title_bar_height));
    bar.style().text.white_space = WhiteSpace::Nowrap;
    bar.style().refine(own);
    const bool server = m_decorations == WindowDecorations::Server;
    // Room for the window manager's own buttons on the left.
    bar.style().padding.left = server && !title_bar_impl::is_fullscreen(window) ? DefiniteLength(Pixels(71))
                                                                                : DefiniteLength(Rems(0.5f));

    // The handlers run after render() has returned, so each holds its own copy of the state handle
    // and nothing of the bar. A left press on the bar turns the flag on, a left release turns it
    // off.
    std::move(bar)
        .on_mouse_down(MouseButton::left(),
                       [renderer](const MouseDownEvent&, Window&, App& cx) {
                           XLOG_DEBUG(log_target, "on_mouse_down");
                           cx.update(renderer, [](TitleBarRenderer& r, Context<TitleBarRenderer>&) { r.should_move = true; });
                       })
        .listen_mouse_down([renderer](const MouseDownEvent&, DispatchPhase phase, const Hitbox& hitbox, Window& w,
                                      App& cx) {
            // Clears the flag for a press of any button off the bar. A press on the bar returns
            // here, so a right press there leaves a flag that is already on.
            if (phase != DispatchPhase::Capture || hitbox.id.is_hovered(w))
                return;
            XLOG_DEBUG(log_target, "on_mouse_down_out");
            cx.update(renderer, [](TitleBarRenderer& r, Context<TitleBarRenderer>&) { r.should_move = false; });
        })
        .on_mouse_up(MouseButton::left(),
                     [renderer](const MouseUpEvent&, Window&, App& cx) {
                         XLOG_DEBUG(log_target, "on_mouse_up");
                         cx.update(renderer, [](TitleBarRenderer& r, Context<TitleBarRenderer>&) { r.should_move = false; });
                     })
        .on_mouse_move([renderer](const MouseMoveEvent&, Window&, App& cx) {
            // The platform moves the window itself once an unhandled press in
            // the drag area travels; nothing more to ask of it here.
            if (cx.read(renderer).should_move)
                XLOG_DEBUG(log_target, "on_mouse_move");
        });

    if (m_decorations == WindowDecorations::Client) {
        // The area is asked for when the click arrives: at x = 4, in the left padding, there is
        // none and a double click zooms, while at x = 300 it is Drag and the click is left alone.
        std::move(bar).on_click([](const ClickEvent& event, Window& w, App&) {
            // The platform already toggles on a double click in the drag area.
            if (!event.is_keyboard() && event.click_count() == 2 &&
                w.hit_test_window_control() != WindowControlArea::Drag)
                w.platform_window().zoom();
        });
    }
    // Server decorations: the window manager's own double-click action has
    // no call on this platform, so those bars take no double click.

    Div drag;
    // Growing from a zero basis, the drag area takes whatever the padding and buttons leave,
    // whatever its children measure. In a 600 px window with 8 px of padding and three 35 px
    // buttons that is 487 px, from x = 8 to 495.
    std::move(drag)
        .window_control_area(WindowControlArea::Drag)
        .flex()
        .flex_row()
        .items_center()
        .justify_between()
        .h_full()
        .flex_grow(1)
        .flex_shrink(1)
        .flex_basis(Length(DefiniteLength::fraction(0)));
    for (AnyElement& c : m_children)
        std::move(drag).child(std::move(c));
    // Drops the moved-from elements.
    m_children.clear();
    std::move(bar).child(std::move(drag));
    if (!server)
        std::move(bar).child(WindowControls().into_any_element());
    return std::move(bar).into_any_element();
}

rizu::AnyElement WindowControls::into_any_element() &&
{
    using namespace rizu;
    return AnyElement::from(headless::ComponentElement(
        "title_bar::window_controls::WindowControls", [](Window& window, App&) {
            // Read inside the closure, so each build of the element follows the window's present
            // state. Only Maximized picks Restore; a fullscreen window shows Maximize.
            const WindowIconKind middle =
                title_bar_impl::is_maximized(window) ? WindowIconKind::Restore : WindowIconKind::Maximize;
            Div inner;
            std::move(inner)
                .flex()
                .flex_row()
                .items_center()
                .justify_center()
                .h_full()
                .child(WindowIcon(WindowIconKind::Minimize).into_any_element())
                .child(WindowIcon(middle).into_any_element());
            inner.style().align_content = AlignContent::Stretch;
            // Without shrinking, the buttons keep their 105 px in a narrow window and the drag
            // area gives way instead.
            return div()
                .id(ElementId("WindowControls"))
                .flex()
                .flex_row()
                .items_center()
                .justify_center()
                .flex_shrink(0)
                .h_full()
                .child(std::move(inner))
                .child(WindowIcon(WindowIconKind::Close).into_any_element())
                .into_any_element();
        }));
}

rizu::AnyElement WindowIcon::into_any_element() &&
{
    using namespace rizu;
    // Copied out so that the closure does not refer to this object, which is a temporary in
    // WindowControls.
    const WindowIconKind kind = m_kind;
    return AnyElement::from(headless::ComponentElement(
        "title_bar::window_controls::WindowIcon", [kind](Window&, App& app) {
            // Close turns an opaque red under the pointer; the others get a tint of about 6
            // percent. The pressed tint, 25 of 255 or about 10 percent, is the same for all four.
            const Hsla hover = kind == WindowIconKind::Close ? title_bar_impl::rgba8(232, 17, 32, 255)
                                                             : title_bar_impl::rgba8(32, 16, 0, 16);
            const Hsla pressed = title_bar_impl::rgba8(31, 21, 0, 25);
            const std::string_view family = caption_font_family(os_build_number(app));
            Div button;
            std::move(button)
                .flex()
                .items_center()
                .justify_center()
                .w(Pixels(35))
                .h_full()
                .cursor_pointer()
                .text_size(Pixels(10))
                .window_control_area(window_icon_area(kind))
                .hover([hover](StyleBuilder s) { return std::move(s).bg(hover); })
                .active([pressed](StyleBuilder s) { return std::move(s).bg(pressed); });
            button.style().align_content = AlignContent::Center;
            // The font is looked up before it is named, since the glyphs are private-use
            // characters that a substitute text font would not be expected to draw.
            if (title_bar_impl::family_available(app, family)) {
                button.style().text.font_family = SharedString(std::string(family));
                std::move(button).child(SharedString::from_static(window_icon_glyph(kind).data()));
            } else {
                // No system icon font here: our own icons, the size of the glyphs.
                std::move(button).child(
                    lucide_icons::lucide_icon(title_bar_impl::embedded_icon(kind)).size(Pixels(10)));
            }
            // The id comes from the kind, so the middle button's id changes when the window is
            // maximised or restored.
            return std::move(button).id(ElementId(SharedString::from_static(window_icon_name(kind).data())))
                .into_any_element();
        }));
}

} // namespace title_bar
