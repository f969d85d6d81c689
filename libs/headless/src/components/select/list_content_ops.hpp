#pragma once

// What the select and menu contents do alike: creation with the dismiss
// subscription, the keyboard moves, cancelling, and the frame around the
// rows (closing, the box with its key context and actions, the header,
// custom rows and separators). `Kind` names a content's log targets, key
// context and actions; the item rows stay each content's own.

#include <algorithm>
#include <tuple>
#include <utility>

#include <xlog/log.hpp>

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/components/select/list_content.hpp"

namespace headless::list_content_impl {

template <typename Content>
struct Kind;

template <typename Content>
struct Ops {
    using K = Kind<Content>;
    using State = typename K::State;
    using Look = typename K::Look;

    static rizu::Entity<Content> create(rizu::App& app, std::shared_ptr<State> state,
                                        SharedPopperContentState popper, Look look)
    {
        return app.new_entity<Content>([&](rizu::Context<Content>& cx) {
            Content made;
            made.m_state = state ? std::move(state) : std::make_shared<State>();
            made.m_popper = popper ? std::move(popper) : PopperContentState::create(app);
            made.m_look = std::move(look);
            made.m_subscription = cx.template subscribe<DismissEvent>(
                made.m_popper->renderer(),
                [](Content&, const rizu::Entity<PopperContentRenderer>& renderer, const DismissEvent&,
                   rizu::Context<Content>& cx) {
                    XLOG_DEBUG(K::target, "on dismiss event");
                    set_dismissing(renderer, cx.app);
                });
            return made;
        });
    }

    static void set_highlight(Content& self, std::optional<std::size_t> ix, bool always_notify,
                              rizu::Context<Content>& cx)
    {
        if (ix == self.m_state->focused_ix && !always_notify)
            return;
        self.m_state->focused_ix = ix;
        cx.notify();
    }

    static void move_highlight(Content& self, ListMove move, rizu::Context<Content>& cx)
    {
        const auto before = self.m_state->focused_ix;
        XLOG_DEBUG(K::like_target, "focused_ix={}", before ? std::int64_t(*before) : -1);
        if (move == ListMove::First)
            XLOG_DEBUG(K::like_target, "select_first");
        const auto next = list_move(self.m_state->items, before, move);
        if (move != ListMove::First)
            XLOG_DEBUG(K::like_target, "next_focused_ix={}", next ? std::int64_t(*next) : -1);
        self.m_state->reveal_ix = next;
        // Clearing the highlight on a list with nothing choosable still redraws.
        set_highlight(self, next, move == ListMove::First, cx);
    }

    static void settle(const std::shared_ptr<State>& state, rizu::App& app)
    {
        if constexpr (requires { state->settle; })
            if (const auto hook = state->settle)
                (*hook)(app);
    }

    // Enter (and space, when `space_too`) with no modifier picks the
    // highlighted row as a click on it would.
    static void pick_on_keys(const std::shared_ptr<State>& state, const SharedPopperContentState& popper,
                             SectionedScrollArea& box, bool space_too)
    {
        std::move(box).on_key_down([state, renderer = popper->renderer(), space_too](
                                       const rizu::KeyDownEvent& e, rizu::Window& w, rizu::App& app) {
            const std::string_view key = e.keystroke.key;
            if ((key != "enter" && !(space_too && key == "space")) || e.keystroke.modifiers.number_of_modifiers() != 0)
                return;
            settle(state, app);
            const std::optional<std::size_t> ix = state->focused_ix;
            if (!ix || *ix >= state->items.size() || !state->items[*ix].is_choosable())
                return;
            w.stop_propagation();
            // A held key repeats before the closing frame: one pick only.
            if (is_dismissing(renderer, app))
                return;
            const ClickCallback on_click = state->items[*ix].item->on_click;
            if (on_click)
                (*on_click)(w, app);
            emit_dismiss_event(renderer, app);
        });
    }

    static void cancel(Content& self, rizu::Context<Content>& cx)
    {
        XLOG_DEBUG(K::like_target, "cancel");
        emit_dismiss_event(self.m_popper->renderer(), cx.app);
        cx.notify();
    }

    template <typename A>
    static void bind(SectionedScrollArea& box, const rizu::WeakEntity<Content>& weak, ListMove move,
                     const std::shared_ptr<State>& state)
    {
        std::move(box).on_action<A>([weak, move, state](const A&, rizu::Window& window, rizu::App& app) {
            settle(state, app);
            if (std::optional<rizu::Entity<Content>> self = weak.upgrade())
                app.update(*self, [&](Content& c, rizu::Context<Content>& cx) {
                    c.move_highlight(move, cx);
                    K::moved(c, window, cx.app);
                });
        });
    }

    template <typename Row>
    static bool all_items(const std::vector<Row>& rows)
    {
        return std::ranges::all_of(rows, [](const auto& row) { return row.kind == ListRowKind::Item; });
    }

    // The rows to build this frame: every row of a list with rows other
    // than items or of several heights; of a list of items, the first ones
    // until a frame has shown their geometry, then those in view, with
    // padding standing in for the rows above and below. A row to reveal is
    // scrolled to first.
    static std::pair<std::size_t, std::size_t> rows_to_build(Content& self, State& frame, rizu::Window& window)
    {
        const std::size_t count = frame.items.size();
        if constexpr (requires { self.m_state->row_geometry; }) {
            State& state = *self.m_state;
            if (state.uneven_rows || !all_items(frame.items))
                return {0, count};
            const rizu::ScrollHandle& scroll = frame.scroll_handle;
            if (!state.row_geometry || !(scroll.bounds().size.height.value > 0))
                return {0, std::min(count, rows_before_geometry)};
            const RowGeometry geometry = *state.row_geometry;
            if (const auto ix = std::exchange(state.reveal_ix, std::nullopt); ix && *ix < count)
                scroll_row_into_view(scroll, geometry, *ix);
            const auto [first, end] = rows_in_view(geometry, count, scroll);
            if (!frame.list_styles)
                frame.list_styles.emplace();
            // First in the list, so applied last, over the look's padding.
            frame.list_styles->insert(
                frame.list_styles->begin(),
                [above = geometry.pitch * static_cast<float>(first),
                 below = geometry.pitch * static_cast<float>(count - end), rem = window.rem_size()](rizu::StyleRefinement s) {
                    auto side = [&](const std::optional<rizu::DefiniteLength>& p) {
                        return p && !p->is_fraction() ? p->absolute().to_pixels(rem).value : 0.0f;
                    };
                    s.padding.top = rizu::DefiniteLength(rizu::Pixels(side(s.padding.top) + above));
                    s.padding.bottom = rizu::DefiniteLength(rizu::Pixels(side(s.padding.bottom) + below));
                    return s;
                });
            return {first, end};
        } else {
            (void)self;
            (void)window;
            return {0, count};
        }
    }

    // Draws nothing once closing; otherwise the box over this frame's copy
    // of the state, with `item_row(frame, ix, hover)` for every item row.
    template <typename ItemRow>
    static rizu::AnyElement render(Content& self, rizu::Window& window, rizu::Context<Content>& cx,
                                   ItemRow&& item_row)
    {
        const rizu::Entity<PopperContentRenderer> renderer = self.m_popper->renderer();
        if (is_dismissing(renderer, cx.app)) {
            XLOG_DEBUG(K::target, "notify dismiss completed event");
            emit_dismiss_completed_event(renderer, cx.app);
            return rizu::div().into_any_element();
        }
        // A list opens scrolled to its chosen row, highlighted, so that the
        // first Down from the keyboard goes to the row after it rather than
        // to the top (which may be the chosen row itself: Enter would then
        // choose again what was already chosen).
        if (!std::exchange(self.m_state->shown, true)) {
            if constexpr (requires { self.m_state->selected_ix; }) {
                self.m_state->reveal_ix = self.m_state->selected_ix;
                const auto chosen = self.m_state->selected_ix;
                if (!self.m_state->focused_ix && chosen && *chosen < self.m_state->items.size() &&
                    self.m_state->items[*chosen].is_choosable())
                    self.m_state->focused_ix = chosen;
            }
        }
        State frame = *self.m_state;
        if (self.m_look)
            self.m_look(frame, cx.app);
        if (const float widest = self.m_state->widest_row; widest > 0) {
            if (!frame.list_styles)
                frame.list_styles.emplace();
            // Applied last, over the look's padding, which the minimum includes.
            auto at_least_widest = [widest, rem = window.rem_size()](rizu::StyleRefinement s) {
                auto side = [&](const std::optional<rizu::DefiniteLength>& p) {
                    return p && !p->is_fraction() ? p->absolute().to_pixels(rem).value : 0.0f;
                };
                s.min_size.width = rizu::Length(rizu::Pixels(widest + side(s.padding.left) + side(s.padding.right)));
                return s;
            };
            frame.list_styles->insert(frame.list_styles->begin(), std::move(at_least_widest));
        }

        SectionedScrollArea box;
        box.style().refine_opt(rizu::fold_style_fns(frame.content_styles));
        if constexpr (K::as_wide_as_trigger)
            at_least_trigger_wide(box.style(), *self.m_popper->anchor, window);
        std::move(box).track_focus(self.m_popper->focus_handle).key_context(rizu::KeyContext::parse(K::key_context));
        const rizu::WeakEntity<Content> weak = cx.weak_entity();
        bind<typename K::Next>(box, weak, ListMove::Next, self.m_state);
        bind<typename K::Previous>(box, weak, ListMove::Previous, self.m_state);
        bind<typename K::First>(box, weak, ListMove::First, self.m_state);
        bind<typename K::Last>(box, weak, ListMove::Last, self.m_state);
        std::move(box).template on_action<typename K::Cancel>([weak](const auto&, rizu::Window&, rizu::App& app) {
            if (std::optional<rizu::Entity<Content>> self = weak.upgrade())
                app.update(*self, [&](Content& c, rizu::Context<Content>& cx) { c.cancel(cx); });
        });
        K::box_listeners(self.m_state, self.m_popper, box);

        // The header works on the shared state, so what it changes lasts.
        std::optional<rizu::AnyElement> header;
        if (frame.header)
            header = (*frame.header)(self.m_state, window, cx.app);

        auto hover = [weak](std::size_t ix, rizu::App& app) {
            if (std::optional<rizu::Entity<Content>> content = weak.upgrade())
                app.update(*content, [&](Content& c, rizu::Context<Content>& ccx) {
                    if (c.m_state->focused_ix != ix)
                        XLOG_DEBUG(K::like_target, "focused_ix={}", ix);
                    set_highlight(c, ix, false, ccx);
                });
        };
        const std::size_t count = frame.items.size();
        std::size_t first = 0;
        std::size_t end = 0;
        std::tie(first, end) = rows_to_build(self, frame, window);
        std::vector<rizu::AnyElement> rows;
        rows.reserve(end - first);
        for (std::size_t ix = first; ix < end; ++ix) {
            const auto& row = frame.items[ix];
            if (row.kind == ListRowKind::Custom) {
                rows.push_back((*row.custom)(ix, window, cx.app));
            } else if (row.kind == ListRowKind::Separator) {
                rizu::Div separator;
                separator.style().refine_opt(rizu::fold_style_fns(frame.separator_styles));
                rows.push_back(std::move(separator).into_any_element());
            } else {
                rows.push_back(item_row(frame, ix, hover, renderer));
            }
        }
        // Rows built are the list's children in order, so the one to reveal
        // is found by its index.
        rizu::Div::ChildrenPrepainted reveal = [state = self.m_state, scroll = frame.scroll_handle, first, end,
                                                count](const std::vector<rizu::Bounds<rizu::Pixels>>& bounds,
                                                       rizu::Window& w, rizu::App&) {
            for (const rizu::Bounds<rizu::Pixels>& row : bounds)
                state->widest_row = std::max(state->widest_row, row.size.width.value);
            std::optional<RowGeometry> geometry;
            bool uneven = false;
            if constexpr (requires { state->row_geometry; }) {
                if (bounds.size() >= 2 && bounds.size() == end - first && all_items(state->items)) {
                    state->row_geometry = row_geometry(bounds, first, scroll);
                    state->uneven_rows = !state->row_geometry;
                }
                geometry = state->row_geometry;
                uneven = state->uneven_rows;
            }
            const std::optional<std::size_t> ix = state->reveal_ix;
            if (ix && *ix >= first && *ix - first < bounds.size()) {
                state->reveal_ix.reset();
                scroll_row_into_view(scroll, bounds[*ix - first], w);
                return;
            }
            if (end - first == count) {
                state->reveal_ix.reset();
                return;
            }
            // Some rows were left out: the next frame builds the row to
            // reveal, or what the view moved to, or every row when they
            // turned out to differ in height.
            if (!geometry || uneven) {
                w.request_animation_frame();
                return;
            }
            const auto [from, to] = rows_in_view(*geometry, count, scroll);
            const bool reveal = ix && *ix < count && scroll.bounds().size.height.value > 0;
            if (reveal || from < first || to > end)
                w.request_animation_frame();
        };
        return list_content_element(*self.m_popper->anchor, renderer, std::move(box), std::move(header),
                                    std::move(rows), frame.list_styles, frame.scroll_handle, std::move(reveal),
                                    window);
    }
};

} // namespace headless::list_content_impl
