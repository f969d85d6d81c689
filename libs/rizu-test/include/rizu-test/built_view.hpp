#pragma once

// The root view of most test windows: it draws whatever `build` returns,
// built anew every frame (an empty box while there is no `build`).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/element.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/window_handle.hpp>

namespace rizu {
class WindowRoot;
}

namespace rizu_test {

class TestPlatform;

struct BuiltView {
    using Build = std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>;
    Build build;
    rizu::AnyElement render(rizu::Window& window, rizu::Context<BuiltView>& cx);
};

struct BuiltWindow {
    rizu::WindowHandle handle;
    rizu::Entity<BuiltView> view;
    std::optional<rizu::Entity<rizu::WindowRoot>> window_root;
};

// Opens a `width` by `height` window at the origin showing a BuiltView that
// calls `build`, inside a window root (which holds the overlays) when
// `under_window_root`. A window the platform refuses is a broken test.
BuiltWindow open_built_window(rizu::App& app, float width, float height, BuiltView::Build build,
                              bool under_window_root = false);

// A headless platform whose text system is the fixed-advance test one
// knowing `families`.
std::shared_ptr<TestPlatform> platform_with_fonts(std::vector<std::string> families = {"Noto Sans"});

} // namespace rizu_test
