#include "headless/components/select/list_content.hpp"

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/components/popper/popper_backdrop.hpp"

namespace headless {

rizu::AnyElement list_content_element(const PopperAnchor& anchor, rizu::Entity<PopperContentRenderer> renderer,
                                      SectionedScrollArea box, std::optional<rizu::AnyElement> header,
                                      std::vector<rizu::AnyElement> rows, const rizu::StyleFns& list_styles,
                                      std::optional<rizu::ScrollHandle> scroll, rizu::Window& window)
{
    box.style().max_size.height = rizu::Length(rizu::Pixels(0.75f * window.viewport_size().height.value));
    box.interactivity().hitbox_behavior = rizu::HitboxBehavior::BlockMouse;
    box.header = std::move(header);
    rizu::Div list;
    list.style().refine_opt(rizu::fold_style_fns(list_styles));
    for (rizu::AnyElement& row : rows)
        std::move(list).child(std::move(row));
    (void)std::move(box.scroll_area).axis(ScrollAxis::Both).fill(true);
    if (scroll)
        (void)std::move(box.scroll_area).scroll_handle(*scroll);
    (void)std::move(box).child(std::move(list).into_any_element());
    return render_popper_anchor(anchor, PopperBackdrop(renderer).into_any_element(), std::move(box).into_any_element(),
                                window);
}

void add_row_listeners(rizu::Div& row, std::size_t ix, ClickCallback on_click,
                       std::function<void(std::size_t, rizu::App&)> hover,
                       rizu::Entity<PopperContentRenderer> renderer)
{
    std::move(row).on_mouse_move([ix, hover = std::move(hover)](const rizu::MouseMoveEvent&, rizu::Window&,
                                                                rizu::App& app) { hover(ix, app); });
    std::move(row).on_click([on_click = std::move(on_click), renderer](const rizu::ClickEvent&, rizu::Window& w,
                                                                       rizu::App& app) {
        if (on_click)
            (*on_click)(w, app);
        emit_dismiss_event(renderer, app);
    });
}

} // namespace headless
