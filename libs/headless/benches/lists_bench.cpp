// Frames of the long lists on the headless platform: a uniform list of
// 100,000 rows scrolled by a wheel step each frame, and a data grid of
// 10,000 rows by 6 columns scrolled the same way.

#include <benchmark/benchmark.h>

#include <rizu-test/test_platform.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>
#include <xlog/log.hpp>

#include "headless/components/data_grid/data_grid.hpp"
#include "headless/components/uniform_list/uniform_list.hpp"

namespace {

using namespace rizu;

// An app with one 800 by 600 window whose contents come from `build`. `platform` stands before
// `app` because members are initialized in declaration order and `App::create` takes it.
struct Screen {
    std::shared_ptr<rizu_test::TestPlatform> platform = rizu_test::platform_with_fonts();
    std::shared_ptr<App> app = App::create(platform);
    WindowHandle handle;
    std::optional<Entity<rizu_test::BuiltView>> root;

    // `frame()` needs both `root` and `handle`, so they are set before it draws the first, untimed
    // frame.
    explicit Screen(std::function<AnyElement(Window&, App&)> build)
    {
        auto opened = rizu_test::open_built_window(*app, 800, 600, std::move(build));
        handle = opened.handle;
        root = opened.view;
        frame();
    }
    // Notifying the root marks it changed, so the draw builds its elements again and the timing
    // includes that work.
    void frame()
    {
        app->update([&](App& cx) {
            cx.notify(root->entity_id());
            cx.window(handle.id)->draw(cx);
        });
    }
};

// The fixed 24 pixel height keeps the rows uniform; odd rows are slightly darker, at lightness
// 0.95.
AnyElement text_row(std::size_t i)
{
    Div row;
    row.style().size.height = Length(Pixels(24));
    row.style().background = Background(Hsla{0, 0, i % 2 ? 0.95f : 1.0f, 1});
    return row.child(SharedString(fmt::format("Row {}", i))).into_any_element();
}

void BM_UniformList100kScrollFrame(benchmark::State& state)
{
    xlog::set_max_level(xlog::LevelFilter::Info);
    // Declared before `screen` because the build closure captures it by reference and runs again
    // in later frames.
    headless::UniformListScrollHandle scroll;
    Screen screen([&](Window&, App&) {
        // Builds rows `s` to `e - 1` only; about 25 rows of 24 pixels cover the 600 pixel height.
        headless::UniformList list(ElementId("rows"), 100000, [](std::size_t s, std::size_t e, Window&, App&) {
            headless::ItemElements out;
            for (std::size_t i = s; i < e; ++i)
                out.push_back(text_row(i));
            return out;
        });
        list.style().size.width = Length(Pixels(800));
        list.style().size.height = Length(Pixels(600));
        list.style().overflow.y = Overflow::Scroll;
        list.scroll_handle = scroll;
        (void)std::move(list).track_scroll(scroll.base_handle());
        return div().child(std::move(list)).into_any_element();
    });
    float y = 0;
    for (auto _ : state) {
        // A step is longer than a 24 pixel row, so each frame brings in at least one new row:
        // after two steps the offset is -74 and row 3, which starts at 72, is at the top.
        y -= 37;
        scroll.base_handle().set_offset({Pixels(0), Pixels(y)});
        screen.frame();
    }
}
BENCHMARK(BM_UniformList100kScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_DataGrid10kBy6ScrollFrame(benchmark::State& state)
{
    xlog::set_max_level(xlog::LevelFilter::Info);
    // Keeps one renderer entity across builds, as creating it takes the `App` that a build
    // receives. The frame drawn by the constructor of `Screen` fills it, so the loop below can
    // dereference it.
    auto renderer = std::make_shared<std::optional<Entity<headless::DataGridRenderer>>>();
    Screen screen([&](Window&, App& app) {
        if (!*renderer)
            *renderer = app.new_entity<headless::DataGridRenderer>([] { return headless::DataGridRenderer(); });
        headless::DataGrid grid(ElementId("grid"));
        grid.renderer = **renderer;
        grid.columns = std::make_shared<const std::function<std::vector<headless::Column>(App&)>>([](App&) {
            std::vector<headless::Column> columns(6);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                columns[i].id = fmt::format("c{}", i);
                columns[i].name = columns[i].id;
                // The widths add up to 60 + 5 * 160 = 860 pixels, more than the window's 800.
                columns[i].default_width = i == 0 ? 60 : 160;
                columns[i].is_pinned = i == 0;
                columns[i].is_resizable = true;
            }
            return columns;
        });
        grid.row_count = std::make_shared<const std::function<std::size_t(App&)>>([](App&) { return std::size_t{10000}; });
        grid.render_cell = std::make_shared<const std::function<std::optional<AnyElement>(
            Div, std::size_t, const headless::ColumnRenderer&, Window&, App&)>>(
            [](Div box, std::size_t row, const headless::ColumnRenderer& c, Window&, App&) {
                return std::optional(
                    std::move(box).child(SharedString(fmt::format("{}:{}", row, c.column.ix))).into_any_element());
            });
        return div().size_full().child(std::move(grid)).into_any_element();
    });
    screen.frame();
    float y = 0;
    for (auto _ : state) {
        y -= 37;
        screen.app->read(**renderer).rows_scroll_handle.base_handle().set_offset({Pixels(0), Pixels(y)});
        screen.frame();
    }
}
BENCHMARK(BM_DataGrid10kBy6ScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace
