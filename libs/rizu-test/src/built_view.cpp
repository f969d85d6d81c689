/*
 * Opens a test window whose content comes from a function the test supplies. That function is
 * moved into a BuiltView entity, which calls it at each render, and the entity becomes the
 * window's root either directly or inside a WindowRoot. The caller gets back the window handle,
 * the view and, if there is one, the WindowRoot. A helper makes a platform with the test text
 * system already in place.
 */
#include "rizu-test/built_view.hpp"

#include <rizu/app.hpp>
#include <rizu/components/window/window_root.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>
#include <xstd/panic.hpp>

#include "rizu-test/test_platform.hpp"
#include "rizu-test/test_text_system.hpp"

namespace rizu_test {

// Without a build function the view renders as an empty div.
rizu::AnyElement BuiltView::render(rizu::Window& window, rizu::Context<BuiltView>& cx)
{
    if (!build)
        return rizu::div().into_any_element();
    return build(window, cx.app);
}

BuiltWindow open_built_window(rizu::App& app, float width, float height, BuiltView::Build build,
                              bool under_window_root)
{
    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed(
        {{rizu::Pixels(0), rizu::Pixels(0)}, {rizu::Pixels(width), rizu::Pixels(height)}});
    // Both are filled inside the open_window callbacks, which is how the entities get out to the
    // caller; window_root stays empty when the view is the root itself.
    std::optional<rizu::Entity<BuiltView>> view;
    std::optional<rizu::Entity<rizu::WindowRoot>> window_root;
    auto make_view = [&](rizu::App& cx) {
        // This moves build away, so make_view may run only once per call; each branch below uses
        // it once.
        view = cx.new_entity<BuiltView>([&] { return BuiltView{std::move(build)}; });
        return rizu::AnyView::from(*view);
    };
    auto opened = under_window_root
                      ? app.open_window<rizu::WindowRoot>(options,
                                                          [&](rizu::Window& window, rizu::App& cx) {
                                                              rizu::AnyView content = make_view(cx);
                                                              window_root = cx.new_entity<rizu::WindowRoot>(
                                                                  [&] { return rizu::WindowRoot(content); });
                                                              window.set_root_view(rizu::AnyView::from(*window_root));
                                                              return *window_root;
                                                          })
                      : app.open_window<BuiltView>(options, [&](rizu::Window& window, rizu::App& cx) {
                            window.set_root_view(make_view(cx));
                            return *view;
                        });
    // Has to come before the dereferences below, which rely on the window having opened and the
    // callback having set the view.
    if (!opened)
        xstd::panic("test window refused");
    return {*opened, *view, window_root};
}

std::shared_ptr<TestPlatform> platform_with_fonts(std::vector<std::string> families)
{
    auto made = std::make_shared<TestPlatform>();
    made->text = std::make_shared<TestTextSystem>(std::move(families));
    return made;
}

} // namespace rizu_test
