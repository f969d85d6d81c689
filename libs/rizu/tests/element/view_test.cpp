#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "../window/window_fixture.hpp"

namespace {

using namespace rizu_test;

struct Tile {
    int* renders;
    AnyElement render(Window&, Context<Tile>&)
    {
        ++*renders;
        return AnyElement::from(QuadElement("tile", sized(20, 10)));
    }
};

// Draws its child with a text colour pushed, as a styled container does.
struct TextColor : PlainElement {
    AnyElement child;
    std::shared_ptr<float> hue;

    template <typename F>
    auto with_color(Window& window, F&& f)
    {
        TextStyleRefinement text;
        text.color = Hsla{*hue, 0.5f, 0.5f, 1};
        window.paint_context().push_text_style(std::move(text));
        auto result = f();
        window.paint_context().pop_text_style();
        return result;
    }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& w, App& cx)
    {
        LayoutId child_id = with_color(w, [&] { return child.request_layout(w, cx); });
        return {w.request_layout(Style{}, std::span(&child_id, 1)), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& w, App& cx)
    {
        return with_color(w, [&] {
            (void)child.prepaint(w, cx);
            return std::monostate{};
        });
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& w,
               App& cx)
    {
        with_color(w, [&] {
            child.paint(w, cx);
            return 0;
        });
    }
};

// Lays its child out as a root and prepaints it at a fixed origin.
struct PlaceAt : PlainElement {
    AnyElement child;
    Point<Pixels> origin;
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& w, App&)
    {
        return {w.request_layout(sized(50, 50), {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& w, App& cx)
    {
        (void)child.prepaint_as_root(origin, {AvailableSpace::definite(Pixels(50)), AvailableSpace::definite(Pixels(50))},
                                     w, cx);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& w,
               App& cx)
    {
        child.paint(w, cx);
    }
};

bool same_quads(const std::vector<Quad>& a, const std::vector<Quad>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Quad)) == 0;
}

std::size_t view_states(const Frame& frame)
{
    std::size_t count = 0;
    for (const auto& [key, box] : frame.element_states)
        count += key.type.name == "rizu::components::any_view::element_state::ElementState";
    return count;
}

struct ViewFixture {
    int renders = 0;
    std::optional<Entity<Tile>> tile;
    std::function<AnyElement(AnyView)> place;
    bool cached = true;
    std::unique_ptr<WindowFixture> window;

    explicit ViewFixture(std::function<AnyElement(AnyView)> placement) : place(std::move(placement))
    {
        window = std::make_unique<WindowFixture>([this](Window&, App& app) {
            if (!tile)
                tile = app.new_entity<Tile>([this] { return Tile{&renders}; });
            AnyView view = AnyView::from(*tile);
            return place(cached ? view.cached(fixed_size(20, 10)) : view);
        });
    }
    // Redraws without notifying anything.
    void redraw()
    {
        window->with_window([](Window& w, App& cx) { w.draw(cx); });
    }
    const Frame& frame() { return window->window().rendered_frame(); }
};

AnyElement as_is(AnyView view)
{
    return view.into_any_element();
}

TEST(ViewTest, AnUncachedViewRendersEveryFrameAndKeepsNoState)
{
    ViewFixture f(as_is);
    f.cached = false;
    f.window->with_window([](Window& w, App&) { w.refresh(); });
    int before = f.renders;
    f.redraw();
    EXPECT_EQ(f.renders, before + 1);
    EXPECT_EQ(view_states(f.frame()), 0u);
    EXPECT_EQ(f.frame().scene.quads().size(), 1u);
}

TEST(ViewTest, AnUnchangedCachedViewIsReplayedNotRendered)
{
    ViewFixture f(as_is);
    ASSERT_EQ(f.renders, 1);
    auto first = f.frame().scene.quads();
    f.redraw();
    EXPECT_EQ(f.renders, 1);
    EXPECT_EQ(view_states(f.frame()), 1u);
    EXPECT_EQ(f.frame().hitboxes.size(), 1u) << "prepaint output replayed";
    EXPECT_TRUE(same_quads(first, f.frame().scene.quads()));

    f.window->app->update([&](App& app) { app.notify(f.tile->entity_id()); });
    EXPECT_EQ(f.renders, 2) << "notified";
    f.window->with_window([](Window& w, App&) { w.refresh(); });
    EXPECT_EQ(f.renders, 3) << "refreshed";
}

TEST(ViewTest, AChangedInheritedTextColourRendersTheViewAgain)
{
    auto hue = std::make_shared<float>(0.1f);
    ViewFixture f([hue](AnyView view) { return AnyElement::from(TextColor{{}, view.into_any_element(), hue}); });
    f.redraw();
    EXPECT_EQ(f.renders, 1);
    *hue = 0.7f;
    f.redraw();
    EXPECT_EQ(f.renders, 2);
}

TEST(ViewTest, AViewAtNaNBoundsNeverReusesItsOutput)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    ViewFixture f([nan](AnyView view) {
        return AnyElement::from(PlaceAt{{}, view.into_any_element(), {Pixels(nan), Pixels(0)}});
    });
    f.redraw();
    f.redraw();
    EXPECT_EQ(f.renders, 3);
}

TEST(ViewTest, CachedViewsInsideAFreshRenderRenderAfreshToo)
{
    struct Outer {
        Entity<Tile> inner;
        int* renders;
        AnyElement render(Window&, Context<Outer>&)
        {
            ++*renders;
            return AnyView::from(inner).cached(fixed_size(20, 10)).into_any_element();
        }
    };
    int inner_renders = 0, outer_renders = 0;
    std::optional<Entity<Outer>> outer;
    WindowFixture f([&](Window&, App& app) {
        if (!outer) {
            auto inner = app.new_entity<Tile>([&] { return Tile{&inner_renders}; });
            outer = app.new_entity<Outer>([&] { return Outer{inner, &outer_renders}; });
        }
        return AnyView::from(*outer).cached(fixed_size(40, 20)).into_any_element();
    });
    f.app->update([&](App& app) { app.notify(outer->entity_id()); });
    EXPECT_EQ(outer_renders, 2);
    EXPECT_EQ(inner_renders, 2) << "the outer view's render refreshes what it holds";
    f.app->update([&](App& app) { app.notify(outer->read(app).inner.entity_id()); });
    EXPECT_EQ(inner_renders, 3);
    EXPECT_EQ(outer_renders, 3) << "a notified view dirties the views around it";
}

TEST(ViewTest, DebugFormNamesEntityRenderAndCachedStyle)
{
    WindowFixture f([](Window&, App&) { return AnyElement::from(QuadElement("q", sized(1, 1))); });
    int renders = 0;
    Entity<Tile> tile = f.app->new_entity<Tile>([&] { return Tile{&renders}; });
    AnyView view = AnyView::from(tile);
    std::string plain = debug_form(view);
    std::string id = std::to_string(tile.entity_id().as_u64());
    EXPECT_TRUE(plain.starts_with("AnyView { entity: AnyEntity { entity_id: " + id + " }, render: 0x")) << plain;
    EXPECT_TRUE(plain.ends_with(", cached_style: None }")) << plain;
    StyleRefinement style;
    style.aspect_ratio = 2.0f;
    std::string cached = debug_form(view.cached(style));
    EXPECT_NE(cached.find(", cached_style: Some(" + debug_form(style) + ") }"), std::string::npos) << cached;
}

} // namespace
