/*
 * Opens a test window around one rich text and drives it frame by frame, so tests can send input
 * and read back glyphs, selection and clipboard. The constructor opens the window, puts a tiling
 * surface in it and draws; build() runs from the window's callback and stores the renderer that
 * the streaming and query methods use. Streaming and input methods end in draw(), so the scene
 * read afterwards comes from a frame drawn after the change. Streaming also keeps the markdown
 * member equal to the renderer's text, because build() hands that member to the element again.
 */
#pragma once

// A rich text alone in a window of the headless test platform, laid out by
// the real text system (FreeType and HarfBuzz over the embedded fonts), with
// the minimal kit of rich_text_kit.hpp. The owner keeps the renderer, as
// message views do, so a test can replace its text between frames.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <rizu-linux/text_system.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu-test/tiling_surface.hpp>
#include <rizu/app.hpp>
#include <rizu/clipboard.hpp>
#include <rizu/div.hpp>
#include <rizu/scene.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "renderer/atlas_surface.hpp"

#include "headless/actions.hpp"
#include "headless/components/code_block/code_block.hpp"
#include "syntax/syntax_manager.hpp"
#include "headless/xinit.hpp"
#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "headless/rich_text/rich_text.hpp"
#include "rich_text_kit.hpp"

namespace rich_text_test {

using namespace rizu;
using namespace headless::rich_text;

// One real text system for every fixture: loading the fonts is slow.
inline std::shared_ptr<PlatformTextSystem> embedded_text_system()
{
    static std::shared_ptr<rizu_linux::LinuxTextSystem> system = rizu_linux::testing::embedded_text_system();
    return system;
}

// Members are initialised in declaration order, and app and dispatcher are made from platform, so
// platform has to stay ahead of them. The window callbacks capture this, so a fixture must stay at
// one address while its window is open.
struct RichFixture {
    std::shared_ptr<rizu_test::TestPlatform> platform = [] {
        auto made = std::make_shared<rizu_test::TestPlatform>();
        made->text = embedded_text_system();
        return made;
    }();
    std::shared_ptr<App> app = App::create(platform);
    rizu_test::TestDispatcher& dispatcher = *platform->test_dispatcher();
    // Null until the on_next_window callback runs while the constructor opens the window; the
    // input methods go through it.
    rizu_test::TestWindow* test_window = nullptr;
    // Not owned: the window takes the surface over, and this pointer is good for as long as the
    // window keeps it.
    rizu_test::TilingSurface* surface = nullptr;
    WindowHandle handle;
    EntityId root_view;
    // Empty until build() has run once. r() and the stream methods dereference it without a check.
    std::optional<Entity<RichTextRenderer>> renderer;
    std::string markdown;
    bool selectable = true;
    std::optional<LinkHandler> on_link;
    RichTextCallbacks kit = test_kit();
    // How far the text is scrolled up, as a scrolling parent moves it.
    float scrolled = 0;

    explicit RichFixture(std::string md, float width = 400, float height = 300, bool is_selectable = true)
        : markdown(std::move(md)), selectable(is_selectable)
    {
        app->bind_keys(headless::component_key_bindings());
        app->update([](App& cx) { (void)syntax::SyntaxManager::init(cx); });
        // Has to be set before the window opens, since opening is what hands over the TestWindow.
        platform->on_next_window = [this](rizu_test::TestWindow& w) { test_window = &w; };
        auto opened = rizu_test::open_built_window(*app, width, height,
                                                   [this](Window& w, App& a) { return build(w, a); });
        handle = opened.handle;
        root_view = opened.view.entity_id();
        app->update([&](App& cx) {
            auto owned = std::make_unique<rizu_test::TilingSurface>();
            // Taken before the move below, which leaves owned empty.
            surface = owned.get();
            cx.window(handle.id)->set_surface(std::move(owned), cx);
        });
        draw();
    }

    AnyElement build(Window& window, App& app)
    {
        renderer = use_rich_text_renderer(ElementId("message"), window, app);
        Div root;
        root.style().size.width = Length(DefiniteLength::fraction(1.0f));
        // A scroll is imitated by a negative top margin: scrolled = 30 gives a margin of -30,
        // which moves the text up by 30 pixels.
        if (scrolled != 0)
            root.style().margin.top = Length(Pixels(-scrolled));
        root.style().padding = {DefiniteLength(Pixels(10)), DefiniteLength(Pixels(10)), DefiniteLength(Pixels(10)),
                                DefiniteLength(Pixels(10))};
        RichText text(ElementId("rich"));
        text.renderer(*renderer).markdown(SharedString(markdown)).selectable(selectable);
        if (on_link)
            text.on_link(*on_link);
        // Copied, not moved, because the next build needs the kit again.
        text.callbacks() = kit;
        root.child(std::move(text).into_any_element());
        return root.into_any_element();
    }

    Window& window() { return *app->window(handle.id); }
    void draw()
    {
        // Queued tasks finish first, so their results are in this frame. Tasks that the drawing
        // itself queues wait for the next draw().
        dispatcher.run_until_parked();
        app->update([&](App& cx) {
            Window& w = *cx.window(handle.id);
            w.draw(cx);
            w.present();
        });
    }
    const Scene& scene() { return window().rendered_frame().scene; }
    const RichTextRenderer& r() { return app->read(*renderer); }

    // Replaces the text as a streaming message view does.
    void stream(std::string md)
    {
        // Set before the redraw, or build() would pass the old text to an element whose renderer
        // already holds the new one.
        markdown = std::move(md);
        app->update([&](App& cx) {
            cx.update(*renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx&) {
                r.set_rich_text(SharedString(markdown), markdown_to_rich_text(markdown));
            });
            cx.notify(root_view);
        });
        draw();
    }

    // Replaces the text as the message views do: through one parser whose
    // record list the renderer shares.
    IncrementalMarkdown parser;
    void stream_shared(std::string md)
    {
        markdown = std::move(md);
        // The update comes first, because the shared records and the kept count passed below
        // describe the parser's latest update.
        parser.update(markdown);
        app->update([&](App& cx) {
            cx.update(*renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx&) {
                r.set_rich_text(SharedString(markdown), parser.shared_records(), parser.kept_records());
            });
            cx.notify(root_view);
        });
        draw();
    }

    // The same with one text grown in place by `more`, as a reply's text is.
    SharedString grown;
    void stream_grown(std::string_view more)
    {
        // The grown text starts empty and ignores the constructor's markdown: a fixture made with
        // "ab" shows "cd" after stream_grown("cd"), then "cdef" after stream_grown("ef").
        grown.append(more);
        markdown = grown.str();
        parser.update_shared(grown);
        app->update([&](App& cx) {
            cx.update(*renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx&) {
                r.set_rich_text(grown, parser.shared_records(), parser.kept_records());
            });
            cx.notify(root_view);
        });
        draw();
    }

    // input
    void move(float x, float y, std::optional<MouseButton> held = std::nullopt)
    {
        // Coordinates are window pixels before scaling, as glyph_center() returns them. A drag is
        // press(), then move() with the left button as held, then release().
        test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(y)}, held, {}});
        draw();
    }
    void press(float x, float y, std::size_t count = 1)
    {
        // The pointer arrives with no button held before the button goes down, as a real mouse
        // would.
        test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(y)}, std::nullopt, {}});
        test_window->simulate_input(MouseDownEvent{MouseButton::left(), {Pixels(x), Pixels(y)}, {}, count});
        draw();
    }
    void release(float x, float y, std::size_t count = 1)
    {
        test_window->simulate_input(MouseUpEvent{MouseButton::left(), {Pixels(x), Pixels(y)}, {}, count});
        draw();
    }
    void click(float x, float y, std::size_t count = 1)
    {
        // The count is passed on, not repeated: click(x, y, 2) sends one press and one release
        // that both carry count 2.
        press(x, y, count);
        release(x, y, count);
    }
    void key(std::string_view keystroke)
    {
        // The keystroke must be one that parse accepts, as its result is dereferenced unchecked.
        test_window->simulate_input(KeyDownEvent{*Keystroke::parse(keystroke)});
        test_window->simulate_input(KeyUpEvent{*Keystroke::parse(keystroke)});
        draw();
    }
    // Selects rich-text indexes a..b as a drag would.
    void select(std::size_t a, std::size_t b)
    {
        {
            // The inner block ends this mutable borrow before focusing and drawing, which may need
            // the selection themselves. Pass a no greater than b, since the selection is marked as
            // not reversed.
            auto sel = r().text_selection().borrow_mut();
            sel->is_active = true;
            sel->start.utf8_ix = a;
            sel->end.utf8_ix = b;
            sel->is_reversed = false;
            sel->is_dragging = false;
        }
        // Focus goes to the renderer's handle so that a following key() is dispatched to the text.
        app->update([&](App& cx) { window().focus(r().focus_handle().id(), cx); });
        // The selection was written directly, so the view is notified by hand.
        app->update([&](App& cx) { cx.notify(root_view); });
        draw();
    }
    std::optional<std::string> clipboard()
    {
        // Gives nullopt both for an empty clipboard and for an item that has no text.
        auto item = platform->read_from_clipboard();
        return item ? item->text() : std::nullopt;
    }
    std::optional<std::pair<std::size_t, std::size_t>> selection()
    {
        return text::selection_range(r().text_selection());
    }

    // Glyph sprites in paint order, left to right within a line.
    std::vector<MonochromeSprite> glyphs()
    {
        std::vector<MonochromeSprite> all(scene().monochrome_sprites().begin(), scene().monochrome_sprites().end());
        // Lines first (glyphs whose vertical extents overlap share one), then x.
        std::stable_sort(all.begin(), all.end(), [](const MonochromeSprite& a, const MonochromeSprite& b) {
            return a.bounds.origin.y.value < b.bounds.origin.y.value;
        });
        std::vector<std::pair<int, MonochromeSprite>> lined;
        int line = -1;
        float line_bottom = -1e9f;
        for (const MonochromeSprite& s : all) {
            // With a first glyph from 10 to 22, one whose top is 14 joins its line and may push
            // the bottom further down, while one at 22 or below opens the next line.
            if (s.bounds.origin.y.value >= line_bottom) {
                ++line;
                line_bottom = s.bounds.origin.y.value + s.bounds.size.height.value;
            } else {
                line_bottom = std::max(line_bottom, s.bounds.origin.y.value + s.bounds.size.height.value);
            }
            lined.emplace_back(line, s);
        }
        // Being stable, this leaves glyphs with equal x on one line in order of their tops.
        std::stable_sort(lined.begin(), lined.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            return a.second.bounds.origin.x.value < b.second.bounds.origin.x.value;
        });
        for (std::size_t i = 0; i < lined.size(); ++i)
            all[i] = lined[i].second;
        return all;
    }
    // The centre of the n-th glyph drawn (spaces draw none).
    Point<Pixels> glyph_center(std::size_t n)
    {
        auto all = glyphs();
        // Reports both numbers but does not stop the test; at() below then throws if n is out of
        // range. Counting starts at 0, so in "ab cd" glyph 2 is the c.
        EXPECT_LT(n, all.size());
        const auto& b = all.at(n).bounds;
        const float scale = window().scale_factor();
        // Sprite bounds are in scaled pixels and input events are not, hence the division: x 40
        // and width 12 at scale 2 give (40 + 6) / 2 = 23.
        return {Pixels((b.origin.x.value + b.size.width.value / 2) / scale),
                Pixels((b.origin.y.value + b.size.height.value / 2) / scale)};
    }
};

} // namespace rich_text_test
