#pragma once

// A window on the headless TestPlatform whose surface records every scene it
// is handed, with a root view built from a test closure.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/scene.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "test_geometry.hpp"

namespace rizu_test {

using namespace rizu;

class RecordingSurface final : public WindowSurface {
public:
    void on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) override
    {
        m_request = std::move(callback);
    }
    void draw(const Scene& scene) override { presented.push_back(scene.quads()); }
    void completed_frame() override { ++completed; }
    void frame_left_nothing_pending() override { ++left_nothing_pending; }
    void set_cursor_style(CursorStyle style) override { cursor = style; }
    std::uint32_t frame_throttle_level() const override { return throttle; }
    bool builds_at_frame_requests() const override { return paced; }

    void request(RequestFrameOptions options = {})
    {
        if (m_request)
            m_request(options);
    }

    std::vector<std::vector<Quad>> presented;
    int completed = 0;
    int left_nothing_pending = 0;
    std::optional<CursorStyle> cursor;
    std::uint32_t throttle = 0;
    bool paced = false;

private:
    std::move_only_function<void(RequestFrameOptions)> m_request;
};

inline Style sized(float w, float h)
{
    Style style;
    style.size = {Length(Pixels(w)), Length(Pixels(h))};
    return style;
}

// The same fixed size as a refinement (the layout style of a cached view).
// Two frames drew the same quads, byte for byte.
inline bool same_quads(const std::vector<Quad>& a, const std::vector<Quad>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Quad)) == 0;
}

inline StyleRefinement fixed_size(float w, float h)
{
    StyleRefinement style;
    style.size.width = Length(Pixels(w));
    style.size.height = Length(Pixels(h));
    return style;
}

// Element kinds of the tests have no id and no states unless they say so.
struct PlainElement {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    std::optional<ElementId> id() const { return std::nullopt; }
};

// A quad of a fixed size; it logs its phases and can insert a hitbox.
class QuadElement final : public PlainElement {
public:
    QuadElement(std::string name, Style style, std::vector<std::string>* log = nullptr)
        : m_name(std::move(name)), m_style(std::move(style)), m_log(log)
    {
    }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        return {window.request_layout(m_style, {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, std::monostate&,
                            Window& window, App&)
    {
        if (m_log)
            m_log->push_back("prepaint " + m_name);
        window.insert_hitbox(bounds, HitboxBehavior::Normal);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
               Window& window, App&)
    {
        if (m_log)
            m_log->push_back("paint " + m_name);
        window.paint_context().paint_quad(fill_quad(bounds, Fill::solid(Hsla{0.5f, 0.5f, 0.5f, 1})));
    }

private:
    std::string m_name;
    Style m_style;
    std::vector<std::string>* m_log;
};

// A box of the given style that paints nothing.
class BoxElement final : public PlainElement {
public:
    explicit BoxElement(Style style) : m_style(std::move(style)) {}
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        return {window.request_layout(m_style, {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&)
    {
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&, App&)
    {
    }

private:
    Style m_style;
};

// Children laid out by the style; each child prepaints and paints in order.
// With an id it gives its children a place in the id path.
class StackElement final {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    explicit StackElement(std::vector<AnyElement> children, Style style = {},
                          std::optional<ElementId> id = std::nullopt)
        : m_children(std::move(children)), m_style(std::move(style)), m_id(std::move(id))
    {
    }
    std::optional<ElementId> id() const { return m_id; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window,
                                                       App& app)
    {
        std::vector<LayoutId> ids;
        for (auto& child : m_children)
            ids.push_back(child.request_layout(window, app));
        return {window.request_layout(m_style, ids), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                            App& app)
    {
        for (auto& child : m_children)
            (void)child.prepaint(window, app);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
               Window& window, App& app)
    {
        for (auto& child : m_children)
            child.paint(window, app);
    }

private:
    std::vector<AnyElement> m_children;
    Style m_style;
    std::optional<ElementId> m_id;
};

// Defers its child, moved by the given offset, to the given priority.
class DeferElement final : public PlainElement {
public:
    DeferElement(AnyElement child, Point<Pixels> offset, std::uint32_t priority)
        : m_child(std::move(child)), m_offset(offset), m_priority(priority)
    {
    }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window,
                                                       App& app)
    {
        // The child keeps its place in the layout and draws later.
        return {m_child.request_layout(window, app), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                            App&)
    {
        window.defer_draw(m_child, m_offset, m_priority);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&, App&)
    {
    }

private:
    AnyElement m_child;
    Point<Pixels> m_offset;
    std::uint32_t m_priority;
};

// An element that runs a closure in each phase; with an id, the closures
// see the element's unique id.
class HookElement final {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    using Hook = std::function<void(Bounds<Pixels>, Window&, App&)>;
    using IdHook = std::function<void(const std::optional<UniqueElementId>&, Window&)>;

    HookElement(Style style, Hook prepaint, Hook paint = {}) : m_style(std::move(style)), m_prepaint(std::move(prepaint)), m_paint(std::move(paint)) {}

    HookElement& with_id(ElementId id, IdHook on_step)
    {
        m_id = std::move(id);
        m_on_step = std::move(on_step);
        return *this;
    }
    // Sees the unique id (none here) in every step.
    HookElement& on_step(IdHook on_step)
    {
        m_on_step = std::move(on_step);
        return *this;
    }
    std::optional<ElementId> id() const { return m_id; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>& id, Window& window,
                                                       App&)
    {
        if (m_on_step)
            m_on_step(id, window);
        return {window.request_layout(m_style, {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, std::monostate&,
                            Window& window, App& app)
    {
        if (m_on_step)
            m_on_step(id, window);
        if (m_prepaint)
            m_prepaint(bounds, window, app);
        return {};
    }
    void paint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
               Window& window, App& app)
    {
        if (m_on_step)
            m_on_step(id, window);
        if (m_paint)
            m_paint(bounds, window, app);
    }

private:
    Style m_style;
    Hook m_prepaint;
    Hook m_paint;
    std::optional<ElementId> m_id;
    IdHook m_on_step;
};

struct WindowFixture {
    // Set before a fixture is built, its app has this text system.
    static inline std::shared_ptr<PlatformTextSystem> next_text_system;
    std::shared_ptr<TestPlatform> platform = [] {
        auto made = std::make_shared<TestPlatform>();
        made->text = std::exchange(next_text_system, nullptr);
        return made;
    }();
    std::shared_ptr<App> app = App::create(platform);
    TestDispatcher& dispatcher = *platform->test_dispatcher();
    RecordingSurface* surface = nullptr;
    WindowHandle handle;
    std::optional<Entity<rizu_test::BuiltView>> root;

    explicit WindowFixture(std::function<AnyElement(Window&, App&)> build, float width = 800, float height = 600)
    {
        open(std::move(build), width, height);
    }
    // On a platform prepared by the test (a text system, displays).
    WindowFixture(std::function<AnyElement(Window&, App&)> build, std::shared_ptr<TestPlatform> given)
        : platform(std::move(given)), app(App::create(platform))
    {
        open(std::move(build), 800, 600);
    }

    void open(std::function<AnyElement(Window&, App&)> build, float width, float height)
    {
        auto opened = rizu_test::open_built_window(*app, width, height, std::move(build));
        handle = opened.handle;
        root = opened.view;
        auto owned = std::make_unique<RecordingSurface>();
        surface = owned.get();
        app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::move(owned), cx); });
    }

    template <typename F>
    auto with_window(F&& f)
    {
        return app->update([&](App& cx) { return f(*cx.window(handle.id), cx); });
    }
    Window& window() { return *app->window(handle.id); }
    // Draws one frame in an update.
    void draw()
    {
        with_window([](Window& w, App& cx) { w.draw(cx); });
    }
};

} // namespace rizu_test
