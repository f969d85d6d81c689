#include "renderer/render_fixture.hpp"
#include "renderer/scene_damage.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include <epoxy/gl.h>

#include "rizu/style.hpp"

namespace rizu_linux::testing {
namespace {

// A chat-like screen, 800 × 600: a page, a shadowed card, a path, an underline, a
// frosted bar over the top of the page, and a caret that blinks.
struct Screen {
    bool caret = true;
    float caret_x = 60;
    float caret_y = 212;
    rizu::Hsla path_color = rizu::hsla(0.3f, 0.6f, 0.5f, 0.8f);
    bool path_gradient = false;
    bool badge = false;
    bool under_glass = false;
    rizu::ScaledBounds glass_bounds = bounds(0, 0, 400, 24);
    // A speck of glass in the corner, drawn in the same batch as the bar;
    // bending light past any bound when unbounded (its batch then blurs the
    // whole frame).
    bool corner_glass = false;
    bool unbounded_corner_glass = false;

    rizu::Scene scene() const
    {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 800, 600), rizu::hsla(0.6f, 0.2f, 0.92f, 1)));
        rizu::Shadow shadow;
        shadow.bounds = bounds(20, 200, 80, 40);
        shadow.element_bounds = shadow.bounds;
        shadow.corner_radii = corners(6);
        shadow.element_corner_radii = corners(6);
        shadow.blur_radius = 4;
        shadow.color = rizu::hsla(0, 0, 0, 0.4f);
        shadow.content_mask = full_mask();
        scene.insert_primitive(shadow);
        rizu::Quad card = quad(bounds(20, 200, 80, 40), rizu::hsla(0, 0, 1, 1));
        card.corner_radii = corners(6);
        scene.insert_primitive(card);
        rizu::ScenePath<rizu::ScaledPixels> path;
        auto v = path_vertex;
        path.vertices = {v(110, 210), v(150, 220), v(120, 250)};
        path.bounds = bounds(110, 210, 40, 40);
        path.fill = rizu::Fill::solid(path_color);
        if (path_gradient) {
            path.fill.fill_type = rizu::Fill::Linear;
            path.fill.linear_gradient.angle = 60;
            path.fill.linear_gradient.stop_count = 2;
            path.fill.linear_gradient.color_stops[0] = {0, path_color};
            path.fill.linear_gradient.color_stops[1] = {1, rizu::hsla(0.95f, 0.7f, 0.4f, 1)};
        }
        path.content_mask = full_mask();
        scene.insert_primitive(path);
        rizu::Underline underline;
        underline.bounds = bounds(24, 250, 60, 3);
        underline.thickness = 1;
        underline.wavy = 1;
        underline.color = rizu::hsla(0, 0.8f, 0.5f, 1);
        underline.content_mask = full_mask();
        scene.insert_primitive(underline);
        if (under_glass)
            scene.insert_primitive(quad(
                bounds(glass_bounds.origin.x.value + 70, glass_bounds.origin.y.value + 4, 12, 12),
                rizu::hsla(0.1f, 0.9f, 0.5f, 1)));
        rizu::Glass glass;
        glass.bounds = glass_bounds;
        glass.content_mask = full_mask();
        glass.clip_bounds = glass.bounds;
        glass.blur_radius = 12;
        glass.saturation = 1.6f;
        glass.brightness = 1.1f;
        glass.tint_color = rizu::hsla(0, 0, 1, 1);
        glass.tint_opacity = 0.1f;
        glass.background_zoom = 1;
        scene.insert_primitive(glass);
        if (corner_glass) {
            glass.bounds = bounds(1, 1, 4, 4);
            glass.clip_bounds = glass.bounds;
            if (unbounded_corner_glass) {
                glass.thickness_px = 1;
                glass.refractive_index = 0.5f;
            }
            scene.insert_primitive(glass);
        }
        if (badge)
            scene.insert_primitive(quad(bounds(330, 270, 20, 10), rizu::hsla(0.0f, 0.9f, 0.5f, 1)));
        if (caret)
            scene.insert_primitive(quad(bounds(caret_x, caret_y, 2, 16), rizu::hsla(0, 0, 0.1f, 1)));
        scene.finish();
        return scene;
    }
};

constexpr std::uint32_t kWidth = 800, kHeight = 600;

std::vector<std::uint8_t> draw_on(GlRenderer& renderer, const rizu::Scene& scene)
{
    EXPECT_TRUE(renderer.make_current());
    renderer.set_background_appearance(rizu::WindowBackgroundAppearance::Opaque);
    renderer.mark_drawable();
    auto drawn = renderer.draw(scene);
    EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().to_string());
    return renderer.read_pixels();
}

// The same scene drawn from nothing: a resize loses the target's pixels.
std::vector<std::uint8_t> draw_whole(GlRenderer& renderer, const rizu::Scene& scene)
{
    EXPECT_TRUE(renderer.make_current());
    EXPECT_TRUE(renderer.resize(1, 1));
    EXPECT_TRUE(renderer.resize(kWidth, kHeight));
    return draw_on(renderer, scene);
}

// A frame drawn in part against the same frame drawn whole; the first few
// differing pixels are named.
void expect_same_pixels(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i] && differing++ < 5)
            ADD_FAILURE() << what << ": pixel " << (i / 4) % kWidth << "," << (i / 4) / kWidth << " channel " << i % 4
                          << ": " << int(got[i]) << " drawn in part, " << int(want[i]) << " whole";
    }
    EXPECT_EQ(differing, 0u) << what;
}

// Draws `model`'s scene, then each step's change on a renderer that keeps its
// frame, and checks every frame against the same scene drawn whole; `check`
// then sees the step, the scene and a SceneDamage fed the same scenes, with
// the rectangles it gave.
template <typename Model, typename Step, std::size_t N, typename Check>
void draw_steps(GlRenderer& partial, GlRenderer& whole, Model& model, const Step (&steps)[N], Check check)
{
    ASSERT_TRUE(partial.resize(kWidth, kHeight));
    SceneDamage damage;
    (void)damage.update(model.scene(), kWidth, kHeight);
    draw_on(partial, model.scene());
    for (const Step& step : steps) {
        step.change(model);
        const rizu::Scene scene = model.scene();
        const std::vector<DamageRect> rects = damage.update(scene, kWidth, kHeight);
        auto got = draw_on(partial, scene);
        auto want = draw_whole(whole, scene);
        expect_same_pixels(got, want, step.what);
        check(step, scene, rects, damage);
    }
}

// Counts what reaches the screen.
class PresentCountingSurface final : public RenderSurface {
public:
    explicit PresentCountingSurface(std::unique_ptr<RenderSurface> inner, int& presents)
        : m_inner(std::move(inner)), m_presents(presents)
    {
    }
    xstd::Result<void> make_current() override { return m_inner->make_current(); }
    xstd::Result<void> present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override
    {
        ++m_presents;
        return m_inner->present(framebuffer, width, height);
    }

private:
    std::unique_ptr<RenderSurface> m_inner;
    int& m_presents;
};

TEST(Damage, UnchangedSceneIsNeitherDrawnNorShownAgainUnlessThePixelsWereLost)
{
    int presents = 0;
    auto headless = HeadlessSurface::create();
    ASSERT_TRUE(headless) << headless.error().to_string();
    auto created = GlRenderer::create(std::make_unique<PresentCountingSurface>(std::move(*headless), presents));
    ASSERT_TRUE(created) << created.error().to_string();
    auto& renderer = **created;
    ASSERT_TRUE(renderer.resize(kWidth, kHeight));
    Screen screen;
    auto first = draw_on(renderer, screen.scene());
    EXPECT_EQ(renderer.frames_rasterised(), 1u);
    EXPECT_EQ(renderer.last_damaged_pixels(), std::int64_t{kWidth} * kHeight);
    EXPECT_EQ(presents, 1);
    auto second = draw_on(renderer, screen.scene());
    EXPECT_EQ(renderer.frames_drawn(), 2u);
    EXPECT_EQ(renderer.frames_rasterised(), 1u);
    EXPECT_EQ(renderer.last_damaged_pixels(), 0);
    EXPECT_EQ(presents, 1) << "an unchanged frame was swapped in again";
    EXPECT_EQ(first, second);
    // An exposure lost the window's pixels: the same frame is shown again.
    renderer.present_whole_next();
    draw_on(renderer, screen.scene());
    EXPECT_EQ(presents, 2);
    EXPECT_EQ(renderer.frames_rasterised(), 1u);
}

// Each step changes the screen the way a running program does; the frame
// drawn only where it changed must equal, pixel for pixel, the same scene
// drawn whole.
TEST(Damage, PartialRedrawEqualsAWholeRedraw)
{
    struct Step {
        const char* what;
        void (*change)(Screen&);
        // Whether the damage stays well under the whole frame.
        bool small;
    };
    const Step steps[] = {
        {"caret hides", [](Screen& s) { s.caret = false; }, true},
        {"caret shows", [](Screen& s) { s.caret = true; }, true},
        {"caret moves", [](Screen& s) { s.caret_x = 80; }, true},
        {"path recoloured", [](Screen& s) { s.path_color = rizu::hsla(0.8f, 0.6f, 0.5f, 0.8f); }, true},
        {"the path takes a gradient", [](Screen& s) { s.path_gradient = true; }, true},
        // Drawn again only where the caret was and is: the gradient stays
        // where the whole path puts it.
        {"the caret moves over the path", [](Screen& s) {
             s.caret_x = 128;
             s.caret_y = 224;
         },
         true},
        {"and back", [](Screen& s) {
             s.caret_x = 80;
             s.caret_y = 212;
         },
         true},
        {"badge appears", [](Screen& s) { s.badge = true; }, true},
        {"badge and caret go together", [](Screen& s) { s.badge = false; s.caret = false; }, true},
        {"something appears under the glass", [](Screen& s) { s.under_glass = true; }, false},
        {"and goes again", [](Screen& s) { s.under_glass = false; }, false},
        {"a glass bar at the edge", [](Screen& s) { s.glass_bounds = bounds(0, 0, 800, 24); }, false},
        {"something appears under it", [](Screen& s) { s.under_glass = true; }, false},
        {"the caret moves to the far side its blur reads", [](Screen& s) {
             s.caret = true;
             s.caret_x = 400;
             s.caret_y = 580;
         },
         false},
        {"it goes with what is under the glass",
         [](Screen& s) {
             s.under_glass = false;
             s.caret = false;
         },
         false},
        {"a glass bar at the right edge", [](Screen& s) { s.glass_bounds = bounds(600, 300, 200, 40); }, false},
        {"something appears under that one", [](Screen& s) { s.under_glass = true; }, false},
        {"the card's path changes at the far side",
         [](Screen& s) { s.path_color = rizu::hsla(0.5f, 0.6f, 0.5f, 0.8f); }, false},
        {"and under the glass again", [](Screen& s) { s.under_glass = false; }, false},
    };
    auto partial = headless_renderer();
    auto whole = headless_renderer();
    ASSERT_TRUE(partial->resize(kWidth, kHeight));
    Screen screen;
    // Away from the edges, so that the glass is drawn again in part too.
    screen.glass_bounds = bounds(300, 400, 300, 40);
    draw_on(*partial, screen.scene());
    for (const Step& step : steps) {
        step.change(screen);
        const rizu::Scene scene = screen.scene();
        auto got = draw_on(*partial, scene);
        const std::int64_t damaged = partial->last_damaged_pixels();
        auto want = draw_whole(*whole, scene);
        expect_same_pixels(got, want, step.what);
        EXPECT_GT(damaged, 0) << step.what;
        if (step.small) {
            EXPECT_LT(damaged, std::int64_t{kWidth} * kHeight / 4) << step.what;
        }
        if (std::string_view(step.what) == "something appears under the glass") {
            EXPECT_LT(damaged, std::int64_t{kWidth} * kHeight / 2) << "the glass and its reach only";
        }
    }
}

// Glass blurs only the neighbourhood it reads, in a piece on each side of
// an edge where its reads wrap; it looks the same as when a speck of glass
// whose reads have no known bound makes its batch blur the whole frame.
TEST(Damage, GlassBlursItsOwnNeighbourhoodAndLooksAsWithAWholeFrameBlur)
{
    struct Case {
        const char* what;
        rizu::ScaledBounds glass;
    };
    const Case cases[] = {
        {"away from the edges", bounds(300, 400, 300, 40)},
        {"at the right edge", bounds(560, 300, 240, 40)},
        {"at the bottom edge", bounds(200, 566, 300, 34)},
        {"in the top left corner", bounds(0, 0, 400, 24)},
        {"in the bottom right corner", bounds(640, 560, 160, 40)},
    };
    auto renderer = headless_renderer();
    ASSERT_TRUE(renderer->resize(kWidth, kHeight));
    for (const Case& c : cases) {
        Screen screen;
        screen.glass_bounds = c.glass;
        screen.under_glass = true;
        const auto own = draw_whole(*renderer, screen.scene());
        screen.corner_glass = true;
        screen.unbounded_corner_glass = true;
        const auto whole = draw_whole(*renderer, screen.scene());
        ASSERT_EQ(own.size(), whole.size());
        std::size_t differing = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                for (std::uint32_t channel = 0; channel < 4; ++channel) {
                    // The speck's own pixels.
                    if (x < 8 && y < 8)
                        continue;
                    const std::size_t i = (std::size_t{y} * kWidth + x) * 4 + channel;
                    if (own[i] != whole[i] && differing++ < 5)
                        ADD_FAILURE() << c.what << ": pixel " << x << "," << y << " channel " << channel << ": "
                                      << int(own[i]) << " with its own blur, " << int(whole[i])
                                      << " with the whole frame's";
                }
        EXPECT_EQ(differing, 0u) << c.what;
    }
}

// A redraw clipped to a rectangle leaves out the batches that cannot reach
// it; what can (a shadow's blur, a page behind everything) stays in.
TEST(Damage, ABatchIsLeftOutOfARectangleOnlyWhenNothingOfItReachesThere)
{
    using K = rizu::PrimitiveKind;
    SceneDamage damage;
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 800, 600), rizu::hsla(0, 0, 1, 1)));
    scene.insert_primitive(quad(bounds(600, 400, 2, 16), rizu::hsla(0, 0, 0, 1)));
    rizu::Shadow shadow;
    shadow.bounds = bounds(20, 20, 80, 40);
    shadow.element_bounds = shadow.bounds;
    shadow.blur_radius = 10;
    shadow.color = rizu::hsla(0, 0, 0, 0.4f);
    shadow.content_mask = full_mask();
    scene.insert_primitive(shadow);
    scene.finish();
    (void)damage.update(scene, 800, 600);
    const DamageRect near_caret{590, 390, 610, 420}, below_card{20, 70, 60, 80}, far{300, 300, 320, 320};
    EXPECT_TRUE(damage.may_draw_in(K::Quad, 0, 1, far)) << "the page";
    EXPECT_TRUE(damage.may_draw_in(K::Quad, 1, 2, near_caret));
    EXPECT_FALSE(damage.may_draw_in(K::Quad, 1, 2, far));
    EXPECT_TRUE(damage.may_draw_in(K::Shadow, 0, 1, below_card)) << "the blur reaches past the card";
    EXPECT_FALSE(damage.may_draw_in(K::Shadow, 0, 1, near_caret));
    EXPECT_FALSE(damage.may_draw_in(K::Underline, 0, 0, far)) << "an empty batch";
    // The same, one primitive at a time: what a rectangle's redraw uploads.
    struct Case {
        K kind;
        DamageRect rect;
        std::vector<std::uint32_t> drawn;
    };
    const DamageRect caret_edge{601, 410, 640, 440};
    const Case cases[] = {
        {K::Quad, far, {0}},
        {K::Quad, near_caret, {0, 1}},
        {K::Quad, caret_edge, {0, 1}},
        {K::Shadow, below_card, {0}},
        {K::Shadow, near_caret, {}},
        {K::Underline, far, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> drawn;
        damage.primitives_in(c.kind, c.rect, drawn);
        EXPECT_EQ(drawn, c.drawn) << "kind " << static_cast<int>(c.kind) << " in " << c.rect.x0 << "," << c.rect.y0;
    }
}

// A rectangle drawn again starts at the last quad that paints all of it
// opaque; a quad covers it only where its own fill shows at full coverage.
// What draws nothing in it is left out.
TEST(Damage, ARectangleIsDrawnFromTheOpaqueQuadCoveringItAndWithoutWhatLeavesItAsItWas)
{
    const rizu::Quad card = quad(bounds(100, 100, 200, 100), rizu::hsla(0, 0, 1, 1));
    const DamageRect middle{150, 130, 170, 160};
    auto with = [&](auto change) {
        rizu::Quad q = card;
        change(q);
        return q;
    };
    rizu::ScaledMask rounded_mask = full_mask();
    rounded_mask.bounds = card.bounds;
    rounded_mask.sdf_bounds = card.bounds;
    rounded_mask.corner_radii = corners(12);
    rizu::LinearGradient gradient;
    struct Case {
        const char* what;
        rizu::Quad quad;
        DamageRect rect;
        bool covers;
    };
    const Case cases[] = {
        {"an opaque fill", card, middle, true},
        {"inside but for its antialiased edge", card, {100, 130, 120, 160}, false},
        {"a pixel within its edge", card, {101, 101, 299, 199}, true},
        {"reaching past it", card, {290, 130, 310, 160}, false},
        {"nothing to cover", card, {150, 130, 150, 160}, false},
        {"translucent", with([](rizu::Quad& q) { q.fill.color.a = 0.99f; }), middle, false},
        {"a gradient", with([&](rizu::Quad& q) { q.fill = rizu::Fill::from_linear_gradient(gradient); }), middle, false},
        {"transformed", with([](rizu::Quad& q) { q.transformation.rotation_scale[0][0] = 2; }), middle, false},
        {"moved by a transform", with([](rizu::Quad& q) { q.transformation.translation[0] = 1; }), middle, false},
        {"rounded, in the middle", with([](rizu::Quad& q) { q.corner_radii = corners(12); }), middle, true},
        {"rounded, in a corner", with([](rizu::Quad& q) { q.corner_radii = corners(12); }), {102, 102, 110, 110},
         false},
        {"bordered, on the border", with([](rizu::Quad& q) { q.border_widths = edges(4); }), {102, 130, 120, 160},
         false},
        {"bordered, inside it", with([](rizu::Quad& q) { q.border_widths = edges(4); }), {106, 130, 120, 160}, true},
        {"clipped by its mask", with([](rizu::Quad& q) { q.content_mask = full_mask(160, 1000); }), middle, false},
        {"in a rounded mask's middle", with([&](rizu::Quad& q) { q.content_mask = rounded_mask; }), middle, true},
        {"in a rounded mask's corner", with([&](rizu::Quad& q) { q.content_mask = rounded_mask; }),
         {101, 101, 110, 110}, false},
        {"not finite", with([](rizu::Quad& q) { q.bounds.size.width = rizu::ScaledPixels(std::nanf("")); }), middle,
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paints_opaque(c.quad, c.rect), c.covers) << c.what;

    // What reaches into a rectangle and leaves it as it was is not drawn there.
    const rizu::Quad outline = with([](rizu::Quad& q) {
        q.fill.color.a = 0;
        q.border_widths = edges(1);
        q.corner_radii = corners(12);
    });
    rizu::Shadow shadow;
    shadow.element_bounds = card.bounds;
    shadow.element_corner_radii = corners(12);
    shadow.bounds = bounds(100, 104, 200, 100);
    shadow.corner_radii = corners(12);
    shadow.blur_radius = 8;
    shadow.color = rizu::hsla(0, 0, 0, 0.3f);
    shadow.content_mask = full_mask();
    rizu::Shadow inset = shadow;
    inset.inset = 1;
    struct Unseen {
        const char* what;
        bool drawn_nothing;
        bool expected;
    };
    const Unseen unseen[] = {
        {"an outline's empty middle", draws_nothing_in(outline, middle), true},
        {"an outline's border", draws_nothing_in(outline, {101, 130, 120, 160}), false},
        {"an opaque fill", draws_nothing_in(card, middle), false},
        {"a shadow under its element", draws_nothing_in(shadow, middle), true},
        {"a shadow past its element's edge", draws_nothing_in(shadow, {290, 130, 310, 160}), false},
        {"a shadow at its element's rounded corner", draws_nothing_in(shadow, {102, 102, 110, 110}), false},
        {"a shadow cast inward", draws_nothing_in(inset, middle), false},
    };
    for (const Unseen& u : unseen)
        EXPECT_EQ(u.drawn_nothing, u.expected) << u.what;
}

TEST(Damage, ChangesNearGlassRedrawTheGlassAndWhatItsBlurReads)
{
    SceneDamage damage;
    Screen screen;
    screen.caret_x = 600;
    screen.caret_y = 400;
    screen.glass_bounds = bounds(300, 600, 200, 24);
    const std::uint32_t w = 1000, h = 800;
    auto full = damage.update(screen.scene(), w, h);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0], (DamageRect{0, 0, 1000, 800}));
    EXPECT_TRUE(damage.update(screen.scene(), w, h).empty());

    // Far from the glass: the caret alone, a pixel to spare around it.
    screen.caret = false;
    auto caret = damage.update(screen.scene(), w, h);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_EQ(caret[0], (DamageRect{599, 399, 603, 417}));

    // Under the glass: the whole bar and as far around it as the blur reads.
    screen.under_glass = true;
    auto glass = damage.update(screen.scene(), w, h);
    ASSERT_EQ(glass.size(), 1u);
    const std::int32_t r = SceneDamage::glass_reach(w, h);
    EXPECT_EQ(glass[0], (DamageRect{299 - r, 599 - r, 501 + r, 625 + r}));

    // Where the blur's reach meets an edge it wraps and reads the far side
    // as the last frame left it: the backdrop alone while nothing changes
    // there, all of the frame when something does.
    screen.glass_bounds = bounds(300, 0, 200, 24);
    (void)damage.update(screen.scene(), w, h);
    screen.under_glass = false;
    auto at_edge = damage.update(screen.scene(), w, h);
    ASSERT_EQ(at_edge.size(), 1u);
    EXPECT_EQ(at_edge[0], (DamageRect{299 - r, 0, 501 + r, 25 + r}));
    screen.under_glass = true;
    screen.caret = true;
    screen.caret_x = 400;
    screen.caret_y = 790;
    EXPECT_EQ(damage.update(screen.scene(), w, h), std::vector<DamageRect>{(DamageRect{0, 0, 1000, 800})});
    // A change on the far side alone redraws the glass that reads it.
    screen.caret_y = 780;
    auto far = damage.update(screen.scene(), w, h);
    EXPECT_EQ(far, std::vector<DamageRect>{(DamageRect{0, 0, 1000, 800})});
    screen.caret = false;
    screen.caret_x = 600;
    screen.caret_y = 400;
    (void)damage.update(screen.scene(), w, h);

    // A new size or lost pixels draw everything.
    EXPECT_EQ(damage.update(screen.scene(), w, h + 1).at(0), (DamageRect{0, 0, 1000, 801}));
    damage.invalidate();
    EXPECT_EQ(damage.update(screen.scene(), w, h + 1).at(0), (DamageRect{0, 0, 1000, 801}));
}

// Many small changes far apart (the words of a list that changed under a
// search, dots scattered over a chart) end in a few rectangles that cover
// every one of them, reached in time for the frame.
TEST(Damage, ManyScatteredChangesEndInAFewRectanglesCoveringThemAll)
{
    struct Case {
        const char* what;
        int columns, rows;
        float step_x, step_y, width, height;
        // A bar across the middle that joins the rows it crosses.
        bool bar = false;
    };
    const Case cases[] = {
        {"words of a list", 6, 40, 40, 20, 30, 14},
        {"scattered dots", 50, 40, 24, 20, 4, 4},
        {"glyphs of three scrolled columns", 3 * 22, 60, 17, 13, 8, 9},
        {"glyphs crossed by a bar", 3 * 22, 60, 17, 13, 8, 9, true},
    };
    const std::uint32_t w = 1280, h = 800;
    for (const Case& c : cases) {
        auto scene_with = [&](float hue) {
            rizu::Scene scene;
            for (int row = 0; row < c.rows; ++row)
                for (int col = 0; col < c.columns; ++col)
                    scene.insert_primitive(quad(bounds(10 + col * c.step_x, 10 + row * c.step_y, c.width, c.height),
                                                rizu::hsla(hue, 0.5f, 0.5f, 1)));
            if (c.bar)
                scene.insert_primitive(quad(bounds(5, 300, 1100, 40), rizu::hsla(hue, 0.2f, 0.5f, 1)));
            // A caret far from the rest.
            scene.insert_primitive(quad(bounds(1200, 700, 2, 16), rizu::hsla(hue, 0, 0, 1)));
            scene.finish();
            return scene;
        };
        SceneDamage damage;
        (void)damage.update(scene_with(0.1f), w, h);
        const auto rects = damage.update(scene_with(0.6f), w, h);
        ASSERT_FALSE(rects.empty()) << c.what;
        EXPECT_LE(rects.size(), SceneDamage::max_rects) << c.what;
        auto covered = [&](const DamageRect& r) {
            return std::any_of(rects.begin(), rects.end(), [&](const DamageRect& d) {
                return d.x0 <= r.x0 && d.y0 <= r.y0 && r.x1 <= d.x1 && r.y1 <= d.y1;
            });
        };
        for (int row = 0; row < c.rows; ++row)
            for (int col = 0; col < c.columns; ++col) {
                const auto x = static_cast<std::int32_t>(10 + col * c.step_x);
                const auto y = static_cast<std::int32_t>(10 + row * c.step_y);
                const auto bottom = std::min(y + static_cast<std::int32_t>(c.height), static_cast<std::int32_t>(h));
                EXPECT_TRUE(covered({x, y, x + static_cast<std::int32_t>(c.width), bottom}))
                    << c.what << " at " << col << ", " << row;
            }
        EXPECT_TRUE(covered({1200, 700, 1202, 716})) << c.what;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].x0 < rects[j].x1 && rects[j].x0 < rects[i].x1 && rects[i].y0 < rects[j].y1 &&
                             rects[j].y0 < rects[i].y1)
                    << c.what << ": rectangles " << i << " and " << j << " overlap";
    }
}

// Uniting rectangles that share pixels leaves none that do, and loses no
// pixel: a rectangle that grows by a union is looked at against those
// already kept again. Below 64 rectangles they are compared pairwise, above
// through a grid; both are tried on scattered random sets.
TEST(Damage, UnitedRectanglesNeverOverlapAndCoverEveryPixelGiven)
{
    // One that grows into a kept one it passed before: [25,35) joins the
    // second and the union then reaches the first.
    std::vector<std::vector<DamageRect>> sets = {
        {{0, 20, 10, 30}, {5, 0, 30, 10}, {25, 5, 35, 25}},
    };
    std::uint32_t seed = 12345;
    auto next = [&](std::int32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    for (std::size_t count : {std::size_t{12}, std::size_t{40}, std::size_t{300}})
        for (int round = 0; round < 30; ++round) {
            std::vector<DamageRect> rects;
            for (std::size_t i = 0; i < count; ++i) {
                const std::int32_t x = next(900), y = next(600);
                rects.push_back({x, y, x + 1 + next(70), y + 1 + next(40)});
            }
            sets.push_back(std::move(rects));
        }
    auto overlaps = [](const DamageRect& a, const DamageRect& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    for (std::size_t s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE(s);
        std::vector<DamageRect> united = sets[s];
        unite_touching(united);
        ASSERT_LE(united.size(), sets[s].size());
        for (std::size_t i = 0; i < united.size(); ++i)
            for (std::size_t j = i + 1; j < united.size(); ++j)
                ASSERT_FALSE(overlaps(united[i], united[j])) << "rectangles " << i << " and " << j << " overlap";
        for (const DamageRect& given : sets[s])
            ASSERT_TRUE(std::any_of(united.begin(), united.end(), [&](const DamageRect& u) { return contains(u, given); }));
    }
}

// Three scrolled columns: a strip of a row at each one's top and the new
// words of its last lines hundreds of rows below, many enough to be joined
// in reading order first. The strips join one another and the words their
// neighbours; no union reaches from the top to the words.
TEST(Damage, AStripAtTheTopOfColumnsAndTheWordsAtTheirBottomStayApart)
{
    auto scene_with = [](float hue) {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 1280, 800), rizu::hsla(0, 0, 1, 1)));
        for (int column = 0; column < 3; ++column) {
            const float x = 316 + column * 327.0f;
            scene.insert_primitive(quad(bounds(x, 48, 295, 1), rizu::hsla(hue, 0.2f, 0.8f, 1)));
            for (int line = 0; line < 2; ++line)
                for (int word = 0; word < 14; ++word)
                    scene.insert_primitive(quad(bounds(x + 15 + word * 19.0f, 435 + line * 26.0f, 12, 15),
                                                rizu::hsla(hue, 0.3f, 0.3f, 1)));
        }
        scene.finish();
        return scene;
    };
    SceneDamage damage;
    (void)damage.update(scene_with(0.1f), 1280, 800);
    const std::vector<DamageRect> rects = damage.update(scene_with(0.6f), 1280, 800);
    ASSERT_FALSE(rects.empty());
    EXPECT_LE(rects.size(), SceneDamage::max_rects);
    std::int64_t area = 0;
    for (const DamageRect& r : rects) {
        area += r.area();
        EXPECT_FALSE(r.y0 < 100 && r.y1 > 400) << "[" << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1
                                               << "] joins the strip and the words";
    }
    auto covered = [&](const DamageRect& want) {
        return std::any_of(rects.begin(), rects.end(), [&](const DamageRect& d) {
            return d.x0 <= want.x0 && d.y0 <= want.y0 && want.x1 <= d.x1 && want.y1 <= d.y1;
        });
    };
    for (int column = 0; column < 3; ++column) {
        const std::int32_t x = 316 + column * 327;
        EXPECT_TRUE(covered({x, 48, x + 295, 49})) << column;
        for (int line = 0; line < 2; ++line)
            for (int word = 0; word < 14; ++word) {
                const std::int32_t wx = x + 15 + word * 19, wy = 435 + line * 26;
                EXPECT_TRUE(covered({wx, wy, wx + 12, wy + 15})) << column << ", " << line << ", " << word;
            }
    }
    EXPECT_LT(area, std::int64_t{1280} * 800 / 20);
}

// Three replies streaming side by side under one composer: each column
// gains a row at its bottom that slides under the composer, its scrollbar
// thumb moves and its spinner turns. The composer's draw order follows the
// deeper stack under it, yet it looks the same.
struct Columns {
    int rows = 10;
    int spinner_step = 0;
    // Two overlapping cards in the first column, the second on top unless swapped.
    bool swapped = false;

    rizu::Scene scene() const
    {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 800, 600), rizu::hsla(0.6f, 0.1f, 0.95f, 1)));
        for (int c = 0; c < 3; ++c) {
            const float x = 10 + c * 265.0f;
            for (int r = 0; r < rows; ++r) {
                const float y = 40 + r * 40.0f;
                scene.insert_primitive(quad(bounds(x + 10, y, 200, 30), rizu::hsla(0.1f * r, 0.3f, 0.85f, 1)));
                scene.insert_primitive(quad(bounds(x + 20, y + 8, 120, 14), rizu::hsla(0, 0, 0.2f, 1)));
            }
            scene.insert_primitive(quad(bounds(x + 240, 40 + rows * 12.0f, 6, 80), rizu::hsla(0, 0, 0.5f, 1)));
            const float turn = static_cast<float>(spinner_step % 4) * 3;
            scene.insert_primitive(quad(bounds(x + 215 + turn, 20, 6, 6), rizu::hsla(0.55f, 0.8f, 0.5f, 1)));
        }
        const rizu::Quad lower = quad(bounds(30, 300, 60, 40), rizu::hsla(0.0f, 0.8f, 0.5f, 1));
        const rizu::Quad upper = quad(bounds(60, 320, 60, 40), rizu::hsla(0.3f, 0.8f, 0.4f, 1));
        scene.insert_primitive(swapped ? upper : lower);
        scene.insert_primitive(swapped ? lower : upper);
        rizu::Quad composer = quad(bounds(40, 500, 720, 80), rizu::hsla(0, 0, 1, 1));
        composer.corner_radii = corners(12);
        scene.insert_primitive(composer);
        scene.finish();
        return scene;
    }
};

TEST(Damage, ChangesInSeparateColumnsStayApartAndRedrawAsAWholeFrameWould)
{
    struct Step {
        const char* what;
        void (*change)(Columns&);
        // The damage stays within single columns, apart from the composer.
        bool apart;
    };
    const Step steps[] = {
        {"a row slides under the composer in each column", [](Columns& c) { ++c.rows; }, true},
        {"the spinners turn", [](Columns& c) { ++c.spinner_step; }, true},
        {"another row, the spinners turn", [](Columns& c) {
             ++c.rows;
             ++c.spinner_step;
         },
         true},
        {"two cards swap their stacking", [](Columns& c) { c.swapped = true; }, false},
        {"and swap back with a new row", [](Columns& c) {
             c.swapped = false;
             ++c.rows;
         },
         false},
    };
    auto partial = headless_renderer();
    auto whole = headless_renderer();
    Columns columns;
    draw_steps(*partial, *whole, columns, steps,
               [](const Step& step, const rizu::Scene&, const std::vector<DamageRect>& rects, const SceneDamage&) {
                   ASSERT_FALSE(rects.empty()) << step.what;
                   EXPECT_LE(rects.size(), SceneDamage::max_rects) << step.what;
                   if (!step.apart)
                       return;
                   std::int64_t area = 0;
                   for (const DamageRect& r : rects) {
                       area += r.area();
                       EXPECT_LT(r.x1 - r.x0, 265) << step.what << ": [" << r.x0 << "," << r.y0 << " - " << r.x1
                                                    << "," << r.y1 << "] reaches across columns";
                   }
                   EXPECT_GE(rects.size(), 3u) << step.what;
                   EXPECT_LT(area, std::int64_t{kWidth} * kHeight / 8) << step.what;
               });
}

// The words of a new line in each of three columns: neighbouring words are
// drawn in one rectangle, since each rectangle replays the frame's batches,
// while the columns, far apart, stay apart.
TEST(Damage, NeighbouringWordsJoinWhileColumnsStayApart)
{
    auto line = [](float hue) {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 1280, 800), rizu::hsla(0, 0, 1, 1)));
        for (int column = 0; column < 3; ++column)
            for (int word = 0; word < 6; ++word)
                scene.insert_primitive(quad(bounds(340 + column * 320.0f + word * 40.0f, 460, 34, 15),
                                            rizu::hsla(hue, 0.3f, 0.3f, 1)));
        scene.finish();
        return scene;
    };
    SceneDamage damage;
    (void)damage.update(line(0.1f), 1280, 800);
    std::vector<DamageRect> rects = damage.update(line(0.6f), 1280, 800);
    ASSERT_EQ(rects.size(), 3u);
    std::sort(rects.begin(), rects.end(), [](const DamageRect& a, const DamageRect& b) { return a.x0 < b.x0; });
    for (int column = 0; column < 3; ++column) {
        const DamageRect& r = rects[static_cast<std::size_t>(column)];
        const std::int32_t left = 340 + column * 320;
        EXPECT_LE(r.x0, left) << column;
        EXPECT_GE(r.x1, left + 5 * 40 + 34) << column;
        EXPECT_LE(r.x1 - r.x0, 5 * 40 + 34 + 2) << column;
        EXPECT_LE(r.y0, 460) << column;
        EXPECT_GE(r.y1, 475) << column;
    }
}

// Two columns, each with a liquid glass bar near its bottom (refracting,
// with colour fringes, its reads clamped to the window) over rows that
// change, and a speck that appears at some distance below the second bar.
struct GlassColumns {
    std::array<int, 2> rows{8, 8};
    // Hue of the small marks in the upper rows of each column.
    std::array<float, 2> marks{0.1f, 0.1f};
    // How far below the second bar the speck shows; none when negative.
    float speck_below = -1;

    static rizu::ScaledBounds bar(int column) { return bounds(200 + column * 320.0f, 330, 120, 32); }

    rizu::Scene scene() const
    {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 800, 600), rizu::hsla(0.6f, 0.1f, 0.95f, 1)));
        for (int c = 0; c < 2; ++c) {
            const float x = 20 + c * 400.0f;
            for (int r = 0; r < rows[c]; ++r) {
                const float y = 20 + r * 40.0f;
                scene.insert_primitive(quad(bounds(x, y, 340, 30), rizu::hsla(0.08f * r, 0.5f, 0.7f, 1)));
                // Words: scattered marks in the upper rows, many enough
                // that the changed ones merge into few rectangles.
                if (r < 5)
                    for (int k = 0; k < 8; ++k)
                        scene.insert_primitive(
                            quad(bounds(x + 8 + k * 41.0f, y + 10, 20, 10), rizu::hsla(marks[c], 0.7f, 0.3f, 1)));
            }
        }
        if (speck_below >= 0) {
            const auto b = bar(1);
            scene.insert_primitive(quad(bounds(b.origin.x.value + 40, b.origin.y.value + 32 + speck_below, 12, 6),
                                        rizu::hsla(0.0f, 1.0f, 0.5f, 1)));
        }
        for (int c = 0; c < 2; ++c) {
            rizu::Glass glass;
            glass.glass_type = static_cast<std::uint32_t>(rizu::GlassType::Liquid);
            glass.bounds = bar(c);
            glass.corner_radii = corners(16);
            glass.content_mask = full_mask();
            glass.clip_bounds = bounds(0, 0, 800, 600);
            glass.blur_radius = 12;
            glass.saturation = 1.4f;
            glass.brightness = 1.05f;
            glass.tint_color = rizu::hsla(0, 0, 1, 1);
            glass.tint_opacity = 0.1f;
            glass.chromatic_aberration = 0.5f;
            glass.thickness_px = 6.4f;
            glass.refractive_index = 1.2f;
            glass.light_intensity = 0.6f;
            glass.outline_intensity = 0.4f;
            glass.ambient_strength = 0.3f;
            glass.background_zoom = 1;
            scene.insert_primitive(glass);
        }
        scene.finish();
        return scene;
    }
};

// A change under one glass redraws that glass (as a whole redraw draws it);
// changes elsewhere, even many that merge into few rectangles, leave the
// glass out of their reach alone.
TEST(Damage, GlassIsRedrawnOnlyForChangesWithinItsReach)
{
    struct Step {
        const char* what;
        void (*change)(GlassColumns&);
        // Which bars the damage may reach into.
        bool first, second;
    };
    const Step steps[] = {
        {"a row slides under the first bar", [](GlassColumns& c) { ++c.rows[0]; }, true, false},
        {"the marks of the second column change", [](GlassColumns& c) { c.marks[1] = 0.7f; }, false, false},
        {"the marks of both columns change", [](GlassColumns& c) {
             c.marks[0] = 0.4f;
             c.marks[1] = 0.2f;
         },
         false, false},
        {"a speck right under the second bar", [](GlassColumns& c) { c.speck_below = 4; }, false, true},
        {"it goes", [](GlassColumns& c) { c.speck_below = -1; }, false, true},
        {"it shows a little further down", [](GlassColumns& c) { c.speck_below = 24; }, false, true},
        {"it moves further down", [](GlassColumns& c) { c.speck_below = 50; }, false, true},
        {"to the far end of what the blur reads", [](GlassColumns& c) { c.speck_below = 75; }, false, true},
        {"and away out of reach", [](GlassColumns& c) { c.speck_below = 140; }, false, true},
        {"and further out", [](GlassColumns& c) { c.speck_below = 160; }, false, false},
        {"a row goes from under the first bar while the marks change",
         [](GlassColumns& c) {
             --c.rows[0];
             c.marks[1] = 0.9f;
         },
         true, false},
    };
    auto partial = headless_renderer();
    auto whole = headless_renderer();
    GlassColumns columns;
    const std::int32_t w = kWidth, h = kHeight;
    draw_steps(*partial, *whole, columns, steps,
               [&](const Step& step, const rizu::Scene& scene, const std::vector<DamageRect>& rects,
                   const SceneDamage&) {
                   ASSERT_FALSE(rects.empty()) << step.what;
                   EXPECT_LT(partial->last_damaged_pixels(), std::int64_t{kWidth} * kHeight / 2) << step.what;
                   const bool wanted[2] = {step.first, step.second};
                   for (int c = 0; c < 2; ++c) {
                       const DamageRect area = glass_area(scene.glasses()[static_cast<std::size_t>(c)], w, h);
                       const bool reached = std::any_of(rects.begin(), rects.end(), [&](const DamageRect& r) {
                           return r.x0 < area.x1 && area.x0 < r.x1 && r.y0 < area.y1 && area.y0 < r.y1;
                       });
                       EXPECT_EQ(reached, wanted[c]) << step.what << ": bar " << c + 1;
                       // Glass drawn again is drawn whole, in one rectangle with all
                       // its blur reads.
                       if (reached) {
                           const std::int32_t r = SceneDamage::glass_reach(kWidth, kHeight);
                           const DamageRect reads{area.x0 - r, area.y0 - r, area.x1 + r, area.y1 + r};
                           EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const DamageRect& r) {
                               return r.x0 <= reads.x0 && r.y0 <= reads.y0 && reads.x1 <= r.x1 && reads.y1 <= r.y1;
                           })) << step.what << ": bar " << c + 1;
                       }
                   }
               });
}

// 32 glyph tiles of 7 × 10 with a pattern in every row, inserted in the same
// order into each renderer's atlas (so that both get the same tiles).
std::vector<rizu::AtlasTile> patterned_glyphs(GlRenderer& renderer)
{
    EXPECT_TRUE(renderer.make_current());
    std::vector<rizu::AtlasTile> glyphs;
    for (std::uint32_t g = 0; g < 32; ++g) {
        rizu::RenderGlyphParams key;
        key.glyph_id = 7000 + g;
        auto tile = renderer.sprite_atlas()->get_or_insert_with(key, [g]() {
            std::vector<std::uint8_t> bytes(70);
            for (std::uint32_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>((i % 7) * 37 + (i / 7) * 23 + g * 11);
            return xstd::Result<std::optional<AtlasPixels>>(
                AtlasPixels{{rizu::DevicePixels(7), rizu::DevicePixels(10)}, std::move(bytes)});
        });
        EXPECT_TRUE(tile && *tile);
        glyphs.push_back(**tile);
    }
    return glyphs;
}

// Two columns of a thread, each a plain clip over a rounded bordered card,
// holding rows of glyphs and words, underlined links, a quote card with a
// shadow, a code block in a rounded clip of its own and a last message in
// a plain one that runs past the column's bottom; beside each a
// scrollbar thumb that follows its scroll, and a glass bar over the bottom
// of the first. Each column scrolls by its own amount.
struct Thread {
    std::array<float, 2> scroll{0, 0};
    std::array<int, 2> rows{24, 24};
    std::array<bool, 2> rounded{false, false};
    // The second column reaches the frame's right and bottom edges.
    bool at_edge = false;
    // Glyphs typed into a text field under the columns; none without one.
    int typed = -1;
    // The first column ends in a row of buttons that stays at its bottom
    // while the rows above scroll (a reply's actions as it grows).
    bool footer = false;
    static constexpr float kFooterTop = 492;
    std::vector<rizu::AtlasTile> glyphs;

    static rizu::ScaledBounds field() { return bounds(40, 574, 720, 24); }

    rizu::ScaledBounds clip(int c) const
    {
        if (c == 0)
            return bounds(40, 40, 320, 480);
        return at_edge ? bounds(420, 60, 380, 540) : bounds(420, 60, 340, 460);
    }

    rizu::Scene scene() const
    {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 800, 600), rizu::hsla(0.6f, 0.1f, 0.95f, 1)));
        for (int c = 0; c < 2; ++c) {
            const rizu::ScaledBounds b = clip(c);
            const float x = b.origin.x.value, top = b.origin.y.value;
            rizu::Quad card = quad(bounds(x - 8, top - 20, b.size.width.value + 16, b.size.height.value + 40),
                                   rizu::hsla(0.1f * c, 0.2f, 0.99f, 1));
            card.corner_radii = corners(10);
            card.border_widths = edges(1);
            card.border_color = rizu::hsla(0, 0, 0.7f, 1);
            scene.insert_primitive(card);
            rizu::ScaledMask mask = rizu::ScaledMask::covering(b);
            if (rounded[c])
                mask.corner_radii = corners(8);
            // The last message, in a clip of its own that the column's cuts.
            const rizu::ScaledMask message =
                rizu::ScaledMask::covering(bounds(x + 4, top + 4 + 6 * 22.0f - scroll[c], b.size.width.value - 8, 2000))
                    .intersect(mask);
            for (int r = 0; r < rows[c]; ++r) {
                const float y = top + 8 + r * 22.0f - scroll[c];
                for (int i = 0; i < 12 && !glyphs.empty(); ++i) {
                    rizu::MonochromeSprite s;
                    s.bounds = bounds(x + 8 + i * 8.0f, y, 7, 10);
                    s.content_mask = r >= 6 ? message : mask;
                    s.color = rizu::hsla(0, 0, 0.15f, 1);
                    s.tile = glyphs[static_cast<std::size_t>(r * 5 + i) % glyphs.size()];
                    scene.insert_primitive(s);
                }
                rizu::Quad word = quad(bounds(x + 120, y + 1, 40, 12), rizu::hsla(0.05f * (r % 7), 0.5f, 0.5f, 1));
                word.content_mask = mask;
                scene.insert_primitive(word);
                if (r % 5 == 1) {
                    rizu::Underline u;
                    u.bounds = bounds(x + 8, y + 12, 96, 3);
                    u.thickness = 1;
                    u.wavy = r % 10 == 1;
                    u.color = rizu::hsla(0.6f, 0.8f, 0.5f, 1);
                    u.content_mask = mask;
                    scene.insert_primitive(u);
                }
                if (r == 3) {
                    rizu::Shadow shadow;
                    shadow.bounds = bounds(x + 180, y, 100, 40);
                    shadow.element_bounds = shadow.bounds;
                    shadow.corner_radii = corners(6);
                    shadow.element_corner_radii = corners(6);
                    shadow.blur_radius = 4;
                    shadow.color = rizu::hsla(0, 0, 0, 0.4f);
                    shadow.content_mask = mask;
                    scene.insert_primitive(shadow);
                    rizu::Quad quote = quad(shadow.bounds, rizu::hsla(0.3f, 0.4f, 0.9f, 1));
                    quote.corner_radii = corners(6);
                    quote.content_mask = mask;
                    scene.insert_primitive(quote);
                }
                if (r == 1) {
                    // Glyphs running past the block are cut at its rounded
                    // clip, which the column's cuts once it scrolls away.
                    const rizu::ScaledBounds block = bounds(x + 10, y, 280, 60);
                    rizu::ScaledMask own{block, block, corners(6), 0};
                    own = own.intersect(mask);
                    rizu::Quad back = quad(block, rizu::hsla(0.7f, 0.2f, 0.2f, 1));
                    back.content_mask = own;
                    scene.insert_primitive(back);
                    for (int line = 0; line < 3; ++line)
                        for (int i = 0; i < 40 && !glyphs.empty(); ++i) {
                            rizu::MonochromeSprite s;
                            s.bounds = bounds(x + 14 + i * 8.0f, y + 6 + line * 17.0f, 7, 10);
                            s.content_mask = own;
                            s.color = rizu::hsla(0.15f, 0.8f, 0.7f, 1);
                            s.tile = glyphs[static_cast<std::size_t>(line * 3 + i) % glyphs.size()];
                            scene.insert_primitive(s);
                        }
                }
            }
            for (int i = 0; c == 0 && footer && i < 4; ++i) {
                rizu::Quad button = quad(bounds(x + 8 + i * 24.0f, kFooterTop, 16, 16), rizu::hsla(0.55f, 0.6f, 0.5f, 1));
                button.corner_radii = corners(4);
                button.content_mask = mask;
                scene.insert_primitive(button);
            }
            rizu::Quad thumb =
                quad(bounds(x + b.size.width.value - 8, top + 10 + std::floor(scroll[c] / 4), 6, 60),
                     rizu::hsla(0, 0, 0.5f, 1));
            thumb.corner_radii = corners(3);
            scene.insert_primitive(thumb);
        }
        if (typed >= 0) {
            rizu::Quad box = quad(field(), rizu::hsla(0, 0, 1, 1));
            box.corner_radii = corners(6);
            scene.insert_primitive(box);
            for (int i = 0; i < typed && !glyphs.empty(); ++i) {
                rizu::MonochromeSprite s;
                s.bounds = bounds(48 + i * 8.0f, 581, 7, 10);
                s.content_mask = full_mask();
                s.color = rizu::hsla(0, 0, 0.1f, 1);
                s.tile = glyphs[static_cast<std::size_t>(i * 3) % glyphs.size()];
                scene.insert_primitive(s);
            }
            scene.insert_primitive(quad(bounds(48 + typed * 8.0f, 579, 2, 14), rizu::hsla(0, 0, 0.1f, 1)));
        }
        rizu::Glass glass;
        glass.bounds = bounds(60, 476, 280, 36);
        glass.corner_radii = corners(12);
        glass.content_mask = full_mask();
        glass.clip_bounds = glass.bounds;
        glass.blur_radius = 12;
        glass.saturation = 1.6f;
        glass.brightness = 1.1f;
        glass.tint_color = rizu::hsla(0, 0, 1, 1);
        glass.tint_opacity = 0.1f;
        glass.background_zoom = 1;
        scene.insert_primitive(glass);
        scene.finish();
        return scene;
    }
};

// Content scrolled by whole pixels inside a plain clip is moved in the frame
// rather than drawn again; the frame must still equal, pixel for pixel, the
// same scene drawn whole. A scroll by a part of a pixel, or inside a rounded
// clip, draws again as before.
TEST(Damage, ScrolledContentIsMovedAndLooksAsDrawnWhole)
{
    struct Step {
        const char* what;
        void (*change)(Thread&);
        // Which columns' pixels move.
        bool first, second;
    };
    const Step steps[] = {
        {"a new row, both columns scroll by a row", [](Thread& t) {
             ++t.rows[0];
             ++t.rows[1];
             t.scroll[0] += 22;
             t.scroll[1] += 22;
         },
         true, true},
        {"the columns scroll by different amounts", [](Thread& t) {
             t.scroll[0] += 7;
             t.scroll[1] += 31;
         },
         true, true},
        {"the first column scrolls back down", [](Thread& t) { t.scroll[0] -= 50; }, true, false},
        {"by a part of a pixel", [](Thread& t) { t.scroll[0] += 10.25f; }, false, false},
        {"by whole pixels from there", [](Thread& t) { t.scroll[0] += 22; }, true, false},
        // Edges through the pixel centres cover them or not as rounding goes.
        {"by half a pixel", [](Thread& t) { t.scroll[0] += 0.25f; }, false, false},
        {"and by whole pixels from there", [](Thread& t) { t.scroll[0] += 22; }, false, false},
        {"the second clip rounds", [](Thread& t) { t.rounded[1] = true; }, false, false},
        {"and scrolls rounded", [](Thread& t) { t.scroll[1] += 22; }, false, false},
        {"the second column grows to the frame's edges", [](Thread& t) {
             t.rounded[1] = false;
             t.at_edge = true;
         },
         false, false},
        {"and scrolls there", [](Thread& t) {
             ++t.rows[1];
             t.scroll[1] += 22;
         },
         false, true},
        {"further than the frame's height", [](Thread& t) { t.scroll[1] += 700; }, false, false},
        {"the first column's rows end above buttons at its bottom", [](Thread& t) {
             t.footer = true;
             t.scroll[0] = 100;
         },
         false, false},
        {"a row is added above the buttons, which stay", [](Thread& t) {
             ++t.rows[0];
             t.scroll[0] += 22;
         },
         true, false},
    };
    auto partial = headless_renderer();
    auto whole = headless_renderer();
    Thread thread;
    thread.glyphs = patterned_glyphs(*partial);
    const std::vector<rizu::AtlasTile> same = patterned_glyphs(*whole);
    ASSERT_EQ(same.size(), thread.glyphs.size());
    for (std::size_t i = 0; i < same.size(); ++i)
        ASSERT_TRUE(same[i].texture_id == thread.glyphs[i].texture_id && same[i].tile_id == thread.glyphs[i].tile_id);
    draw_steps(*partial, *whole, thread, steps,
               [&](const Step& step, const rizu::Scene&, const std::vector<DamageRect>& rects,
                   const SceneDamage& damage) {
                   const bool wanted[2] = {step.first, step.second};
                   for (int c = 0; c < 2; ++c) {
                       const rizu::ScaledBounds b = thread.clip(c);
                       const auto moved =
                           std::count_if(damage.moves().begin(), damage.moves().end(), [&](const DamageMove& m) {
                               return m.to.x0 == static_cast<std::int32_t>(b.origin.x.value);
                           });
                       EXPECT_EQ(moved, wanted[c] ? 1 : 0) << step.what << ": column " << c + 1;
                       if (!wanted[c])
                           continue;
                       // The middle of the column is moved, not drawn.
                       const auto mx = static_cast<std::int32_t>(b.origin.x.value + 60);
                       const auto my = static_cast<std::int32_t>(b.origin.y.value + b.size.height.value / 3);
                       EXPECT_FALSE(std::any_of(rects.begin(), rects.end(), [&](const DamageRect& r) {
                           return r.x0 <= mx && mx < r.x1 && r.y0 <= my && my < r.y1;
                       })) << step.what << ": column " << c + 1;
                       // What stays at the bottom keeps its pixels: the move
                       // ends above it.
                       if (c == 0 && thread.footer)
                           for (const DamageMove& m : damage.moves())
                               if (m.to.x0 == static_cast<std::int32_t>(b.origin.x.value))
                                   EXPECT_LE(m.to.y1, Thread::kFooterTop + m.dy) << step.what;
                   }
                   if (step.first || step.second) {
                       EXPECT_LT(partial->last_damaged_pixels(), std::int64_t{kWidth} * kHeight / 3) << step.what;
                   }
               });
}

// What a window would show: the frame's pixels, copied in where presents put them.
class ShownSurface final : public RenderSurface {
public:
    explicit ShownSurface(std::vector<std::vector<std::uint8_t>>& shown)
        : m_inner(std::move(*HeadlessSurface::create())), m_shown(shown)
    {
    }
    xstd::Result<void> make_current() override { return m_inner->make_current(); }
    xstd::Result<void> present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override
    {
        m_shown.push_back(read(framebuffer, width, height));
        return {};
    }
    xstd::Result<void> present_rects(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height,
                                     const std::vector<PresentRect>& rects) override
    {
        std::vector<std::uint8_t> now = m_shown.empty() ? std::vector<std::uint8_t>(std::size_t{width} * height * 4)
                                                        : m_shown.back();
        const std::vector<std::uint8_t> frame = read(framebuffer, width, height);
        for (const PresentRect& r : rects)
            for (std::int32_t y = std::max(0, r.y); y < std::min<std::int32_t>(r.y + r.height, height); ++y)
                for (std::int32_t x = std::max(0, r.x); x < std::min<std::int32_t>(r.x + r.width, width); ++x)
                    for (std::size_t c = 0; c < 4; ++c) {
                        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4 + c;
                        now[i] = frame[i];
                    }
        m_shown.push_back(std::move(now));
        return {};
    }
    // Moves the shown picture's own pixels, as a window server would, so a
    // move made while the window shows another frame than the renderer
    // thinks ends in the wrong picture.
    xstd::Result<void> present_moved(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height,
                                     const std::vector<PresentMove>& moves, std::vector<PresentRect> rects) override
    {
        ++m_moved_presents;
        std::vector<std::uint8_t> now = m_shown.empty() ? std::vector<std::uint8_t>(std::size_t{width} * height * 4)
                                                        : m_shown.back();
        for (const PresentMove& m : moves) {
            const std::vector<std::uint8_t> from = now;
            for (std::int32_t y = std::max(0, m.to.y); y < std::min<std::int32_t>(m.to.y + m.to.height, height); ++y) {
                const std::int32_t source = y - m.dy;
                if (source < 0 || source >= static_cast<std::int32_t>(height))
                    continue;
                for (std::int32_t x = std::max(0, m.to.x); x < std::min<std::int32_t>(m.to.x + m.to.width, width); ++x)
                    for (std::size_t c = 0; c < 4; ++c)
                        now[(static_cast<std::size_t>(y) * width + x) * 4 + c] =
                            from[(static_cast<std::size_t>(source) * width + x) * 4 + c];
            }
        }
        m_shown.push_back(std::move(now));
        // The rectangles go over the moved pixels as one present, not two.
        auto shown = present_rects(framebuffer, width, height, rects);
        m_shown.erase(m_shown.end() - 2);
        return shown;
    }
    std::size_t moved_presents() const { return m_moved_presents; }

private:
    std::size_t m_moved_presents = 0;
    static std::vector<std::uint8_t> read(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                     out.data());
        return out;
    }

    std::unique_ptr<HeadlessSurface> m_inner;
    std::vector<std::vector<std::uint8_t>>& m_shown;
};

// A renderer whose presents are kept as the pictures a window would show,
// beside one that draws whole, over a thread with a text field of three
// glyphs; `start` draws and shows the first frame.
struct ShownThread {
    std::vector<std::vector<std::uint8_t>> shown;
    std::unique_ptr<GlRenderer> partial, whole;
    // Owned by `partial`.
    ShownSurface* surface = nullptr;
    Thread thread;
    PresentRect field;

    void start()
    {
        auto owned = std::make_unique<ShownSurface>(shown);
        surface = owned.get();
        auto created = GlRenderer::create(std::move(owned));
        ASSERT_TRUE(created) << created.error().to_string();
        partial = std::move(*created);
        whole = headless_renderer();
        thread.typed = 3;
        thread.glyphs = patterned_glyphs(*partial);
        (void)patterned_glyphs(*whole);
        ASSERT_TRUE(partial->resize(kWidth, kHeight));
        draw_on(*partial, thread.scene());
        const rizu::ScaledBounds f = Thread::field();
        field = {static_cast<std::int32_t>(f.origin.x.value), static_cast<std::int32_t>(f.origin.y.value),
                 static_cast<std::int32_t>(f.size.width.value), static_cast<std::int32_t>(f.size.height.value)};
    }

    struct Parts {
        std::vector<std::vector<std::uint8_t>>& shown;
        GlRenderer& partial;
        std::unique_ptr<GlRenderer>& whole;
        Thread& thread;
        const PresentRect& field;
    };
    Parts parts() { return {shown, *partial, whole, thread, field}; }
};

// A key's frame that also carries other changes (columns that scroll under
// new text, glass over them) shows the text field's change first, then the
// rest: the first picture is the last frame with only the field's new
// pixels in it, and the last one equals the frame drawn whole.
TEST(Damage, TheTypedFieldShowsFirstAndTheFrameEndsAsDrawnWhole)
{
    struct Step {
        const char* what;
        void (*change)(Thread&);
        // Presents the frame makes: two when the field shows first.
        int presents;
        bool lost = false;
        // Whether the window moves its own pixels: only where it shows the
        // frame the move starts from (no field shown ahead of it).
        bool window_moves = false;
    };
    const Step steps[] = {
        {"a key alone", [](Thread& t) { ++t.typed; }, 1},
        {"a key while both columns scroll by a row", [](Thread& t) {
             ++t.typed;
             ++t.rows[0];
             ++t.rows[1];
             t.scroll[0] += 22;
             t.scroll[1] += 22;
         },
         2},
        {"a key while a column scrolls by part of a pixel (drawn again, not moved)", [](Thread& t) {
             ++t.typed;
             t.scroll[1] += 0.5f;
         },
         2},
        {"a column scrolls, nothing typed", [](Thread& t) { t.scroll[0] += 22; }, 1, false, true},
        {"a key after the window lost its pixels", [](Thread& t) {
             ++t.typed;
             t.scroll[1] += 7;
         },
         1, true},
        {"a key while the text field is cleared", [](Thread& t) {
             t.typed = 0;
             t.scroll[0] -= 30;
         },
         2},
    };
    ShownThread s;
    ASSERT_NO_FATAL_FAILURE(s.start());
    auto [shown, partial, whole, thread, field] = s.parts();
    // A glyph's overhang past the field may show with it, no more.
    auto near_field = [&](std::size_t pixel) {
        const auto x = static_cast<std::int32_t>(pixel % kWidth), y = static_cast<std::int32_t>(pixel / kWidth);
        return x >= field.x - 8 && x < field.x + field.width + 8 && y >= field.y - 8 && y < field.y + field.height + 8;
    };
    for (const Step& step : steps) {
        const std::vector<std::uint8_t> before = shown.back();
        const std::size_t presents = shown.size();
        const std::size_t moved = s.surface->moved_presents();
        step.change(thread);
        if (step.lost)
            partial.present_whole_next();
        partial.show_first_next(field);
        const rizu::Scene scene = thread.scene();
        const auto got = draw_on(partial, scene);
        const auto want = draw_whole(*whole, scene);
        expect_same_pixels(got, want, step.what);
        ASSERT_EQ(shown.size() - presents, static_cast<std::size_t>(step.presents)) << step.what;
        expect_same_pixels(shown.back(), want, step.what);
        EXPECT_EQ(s.surface->moved_presents() - moved, step.window_moves ? 1u : 0u) << step.what;
        if (step.presents < 2)
            continue;
        // The first picture: the field as it ends, the rest as it was.
        const std::vector<std::uint8_t>& first = shown[presents];
        std::size_t in_field = 0, elsewhere = 0, field_changes = 0;
        for (std::size_t p = 0; p < std::size_t{kWidth} * kHeight; ++p) {
            const bool as_before = std::equal(&first[p * 4], &first[p * 4 + 4], &before[p * 4]);
            const bool as_ends = std::equal(&first[p * 4], &first[p * 4 + 4], &want[p * 4]);
            const bool changes = !std::equal(&before[p * 4], &before[p * 4 + 4], &want[p * 4]);
            if (near_field(p)) {
                field_changes += changes;
                in_field += changes && !as_ends;
            } else {
                elsewhere += !as_before;
            }
        }
        EXPECT_GT(field_changes, 0u) << step.what;
        EXPECT_EQ(in_field, 0u) << step.what << ": field pixels not yet shown in the first picture";
        EXPECT_EQ(elsewhere, 0u) << step.what << ": pixels beyond the field shown with it";
    }
}

// A frame drawn while a key waits is left unshown, and the key's frame then
// shows the field first and both frames' changes after it; a frame whose
// key draws nothing is shown on its own, and a resize drops what was left.
TEST(Damage, AFrameDrawnWhileAKeyWaitsShowsWithTheKeysFrame)
{
    ShownThread s;
    ASSERT_NO_FATAL_FAILURE(s.start());
    auto [shown, partial, whole, thread, field] = s.parts();
    ASSERT_EQ(shown.size(), 1u);
    bool key_waits = false;
    partial.set_input_waiting([&] { return key_waits; });

    // Streamed text scrolls the columns while a key waits.
    key_waits = true;
    thread.scroll[0] += 22;
    ++thread.rows[0];
    draw_on(partial, thread.scene());
    EXPECT_EQ(shown.size(), 1u) << "shown ahead of the waiting key";
    EXPECT_TRUE(partial.holds_unshown());
    EXPECT_TRUE(partial.owes_pixels()) << "drawn whole, not stopped for the key";
    // The key's frame: the field alone first, then all the rest.
    key_waits = false;
    ++thread.typed;
    partial.show_first_next(field);
    const std::vector<std::uint8_t> before = shown.back();
    auto scene = thread.scene();
    draw_on(partial, scene);
    auto want = draw_whole(*whole, scene);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(partial.holds_unshown());
    EXPECT_FALSE(partial.owes_pixels());
    expect_same_pixels(shown.back(), want, "the key's frame with the one left unshown");
    std::size_t elsewhere = 0;
    for (std::size_t p = 0; p < std::size_t{kWidth} * kHeight; ++p) {
        const auto y = static_cast<std::int32_t>(p / kWidth);
        if ((y < field.y - 8 || y >= field.y + field.height + 8) &&
            !std::equal(&shown[1][p * 4], &shown[1][p * 4 + 4], &before[p * 4]))
            ++elsewhere;
    }
    EXPECT_EQ(elsewhere, 0u) << "the first picture showed more than the field";

    // A key that changes nothing here: the frame, stopped for it, shows
    // nothing until the same scene is drawn again, which finishes it.
    key_waits = true;
    thread.scroll[1] += 22;
    scene = thread.scene();
    draw_on(partial, scene);
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_TRUE(partial.owes_pixels());
    ASSERT_TRUE(partial.show_unshown());
    ASSERT_EQ(shown.size(), 3u) << "a frame drawn in part shown";
    key_waits = false;
    draw_on(partial, scene);
    ASSERT_EQ(shown.size(), 4u);
    expect_same_pixels(shown.back(), draw_whole(*whole, scene), "a stopped frame finished");
    EXPECT_FALSE(partial.holds_unshown());
    // Stopped, then finished by a frame whose column moves again: what was
    // left undrawn moves with it and is drawn where it lands.
    for (int times = 0; times < 2; ++times) {
        key_waits = true;
        thread.scroll[0] += 22;
        ++thread.rows[0];
        thread.scroll[1] += 22;
        ++thread.rows[1];
        draw_on(partial, thread.scene());
        ASSERT_TRUE(partial.owes_pixels());
        key_waits = false;
        thread.scroll[1] += 22;
        ++thread.rows[1];
        scene = thread.scene();
        draw_on(partial, scene);
        EXPECT_FALSE(partial.owes_pixels());
        expect_same_pixels(shown.back(), draw_whole(*whole, scene), "a stopped frame finished as its column moves");
    }
    // Drawn whole (one rectangle, no glass: nowhere to stop) and left
    // unshown, it shows on its own.
    key_waits = true;
    ++thread.typed;
    scene = thread.scene();
    const std::size_t before_held = shown.size();
    draw_on(partial, scene);
    ASSERT_EQ(shown.size(), before_held);
    ASSERT_TRUE(partial.holds_unshown());
    ASSERT_FALSE(partial.owes_pixels());
    ASSERT_TRUE(partial.show_unshown());
    ASSERT_EQ(shown.size(), before_held + 1);
    expect_same_pixels(shown.back(), draw_whole(*whole, scene), "a frame shown after its key");
    EXPECT_FALSE(partial.holds_unshown());
    ASSERT_TRUE(partial.show_unshown());
    EXPECT_EQ(shown.size(), before_held + 1) << "nothing left to show";

    // Left unshown, then the window is resized: the next frame shows whole.
    thread.scroll[0] += 22;
    draw_on(partial, thread.scene());
    ASSERT_TRUE(partial.holds_unshown());
    ASSERT_TRUE(partial.resize(kWidth, kHeight - 1));
    EXPECT_FALSE(partial.holds_unshown());
    ASSERT_TRUE(partial.resize(kWidth, kHeight));
    key_waits = false;
    scene = thread.scene();
    draw_on(partial, scene);
    ASSERT_EQ(shown.size(), before_held + 2);
    expect_same_pixels(shown.back(), draw_whole(*whole, scene), "the frame after a resize");
}

// A composer under a thread: lines of glyphs that overlap their neighbours
// by a pixel (drawn in one batch with the composer's), a stack of
// translucent boxes and glyphs in one layer (one draw order, so drawn in
// the order listed, which shows), and a spinner far from the composer.
struct Composer {
    int typed = 30;
    // A glyph in the middle of the thread's fourth line changes.
    bool edited = false;
    int spinner = 0;
    float tint = 0.5f;
    std::vector<rizu::AtlasTile> glyphs;

    rizu::Scene scene() const
    {
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 800, 600), rizu::hsla(0.6f, 0.1f, 0.95f, 1)));
        auto glyph = [&](float x, float y, std::size_t tile, rizu::Hsla color, const rizu::ScaledMask& mask) {
            rizu::MonochromeSprite s;
            s.bounds = bounds(x, y, 7, 10);
            s.content_mask = mask;
            s.color = color;
            s.tile = glyphs[tile % glyphs.size()];
            scene.insert_primitive(s);
        };
        const rizu::Hsla ink = rizu::hsla(0, 0, 0.1f, 1);
        for (int line = 0; line < 20; ++line)
            for (int i = 0; i < 90; ++i)
                glyph(40 + i * 6.0f, 40 + line * 18.0f,
                      static_cast<std::size_t>(line * 5 + i) + (edited && line == 3 && i == 45 ? 7 : 0), ink,
                      full_mask());
        // The box as a card draws it: its fill, its shadow (cut out of the
        // box), then its border with nothing inside.
        rizu::Quad box = quad(bounds(40, 500, 700, 60), rizu::hsla(0, 0, 1, 1));
        box.corner_radii = corners(12);
        scene.insert_primitive(box);
        rizu::Shadow shadow;
        shadow.element_bounds = box.bounds;
        shadow.element_corner_radii = box.corner_radii;
        shadow.bounds = bounds(40, 504, 700, 60);
        shadow.corner_radii = box.corner_radii;
        shadow.blur_radius = 8;
        shadow.color = rizu::hsla(0, 0, 0, 0.3f);
        shadow.content_mask = full_mask();
        scene.insert_primitive(shadow);
        rizu::Quad outline = box;
        outline.fill = rizu::Fill::solid(rizu::hsla(0, 0, 0, 0));
        outline.border_widths = edges(1);
        outline.border_color = rizu::hsla(0.6f, 0.1f, 0.8f, 1);
        scene.insert_primitive(outline);
        rizu::ScaledMask rounded = full_mask();
        rounded.bounds = bounds(40, 500, 700, 60);
        rounded.corner_radii = corners(12);
        for (int i = 0; i < typed; ++i)
            glyph(56 + i * 6.0f, 520, static_cast<std::size_t>(i * 3), ink, rounded);
        scene.push_layer(bounds(600, 420, 120, 60));
        scene.insert_primitive(quad(bounds(600, 420, 60, 30), rizu::hsla(0, 0.9f, 0.5f, 0.5f)));
        scene.insert_primitive(quad(bounds(630, 435, 60, 30), rizu::hsla(tint, 0.9f, 0.5f, 0.5f)));
        for (int i = 0; i < 8; ++i)
            glyph(640 + i * 3.0f, 440, static_cast<std::size_t>(i), rizu::hsla(i / 8.0f, 0.8f, 0.5f, 0.6f),
                  full_mask());
        scene.pop_layer();
        scene.insert_primitive(quad(bounds(760, 20, 12, 12), rizu::hsla(spinner * 0.1f, 0.8f, 0.5f, 1)));
        scene.finish();
        return scene;
    }
};

// A few glyphs of a large batch drawn again are drawn alone, each
// rectangle with what reaches into it, in the order of the batch; the
// frame must equal the same scene drawn whole.
TEST(Damage, AFewGlyphsOfALargeBatchRedrawAsAWholeFrameWould)
{
    struct Step {
        const char* what;
        void (*change)(Composer&);
        std::size_t rects;
    };
    const Step steps[] = {
        {"a glyph typed", [](Composer& c) { ++c.typed; }, 1},
        {"a glyph typed as the spinner turns", [](Composer& c) {
             ++c.typed;
             ++c.spinner;
         },
         2},
        {"a glyph changes inside a line", [](Composer& c) { c.edited = true; }, 1},
        {"one box of a stack changes", [](Composer& c) { c.tint = 0.7f; }, 1},
        {"a glyph erased as the spinner turns", [](Composer& c) {
             --c.typed;
             ++c.spinner;
         },
         2},
        {"a glyph of a line and one of the composer change", [](Composer& c) {
             c.edited = false;
             ++c.typed;
         },
         2},
    };
    auto partial = headless_renderer();
    auto whole = headless_renderer();
    Composer composer;
    composer.glyphs = patterned_glyphs(*partial);
    const std::vector<rizu::AtlasTile> same = patterned_glyphs(*whole);
    ASSERT_EQ(same.size(), composer.glyphs.size());
    for (std::size_t i = 0; i < same.size(); ++i)
        ASSERT_TRUE(same[i].texture_id == composer.glyphs[i].texture_id &&
                    same[i].tile_id == composer.glyphs[i].tile_id);
    draw_steps(*partial, *whole, composer, steps,
               [&](const Step& step, const rizu::Scene&, const std::vector<DamageRect>& rects, const SceneDamage&) {
                   EXPECT_EQ(rects.size(), step.rects) << step.what;
                   EXPECT_LT(partial->last_damaged_pixels(), std::int64_t{kWidth} * kHeight / 50) << step.what;
                   if (std::string_view(step.what) == "a glyph typed") {
                       EXPECT_EQ(partial->last_batches_drawn(), 2u) << "the composer's box and its glyphs alone";
                   }
               });
}

} // namespace
} // namespace rizu_linux::testing
