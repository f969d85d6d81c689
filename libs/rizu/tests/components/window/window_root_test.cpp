/*
 * Checks the view that wraps a window's content: its root style and its frame-rate display. The
 * fixture builds that root once around a view that counts its renders, and the tests compare
 * counts before and after draws or platform frame requests. Environment switches are set before
 * the fixture opens its window, and time moves only by the test dispatcher's clock.
 */
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include <rizu/components/window/window_root.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>

#include <rizu-test/test_text_system.hpp>

#include "../../window/window_fixture.hpp"

using namespace rizu;
using namespace rizu_test;
using namespace std::chrono_literals;

namespace {

struct Counted {
    int* renders;
    AnyElement render(Window&, Context<Counted>&)
    {
        ++*renders;
        return div().into_any_element();
    }
};

// A window whose root is a window root around a view that counts its renders;
// its app has a text system for the frame-rate display.
struct RootFixture {
    int renders = 0;
    std::optional<Entity<WindowRoot>> root;
    // Declared before f because members are initialised in order: the text system must be set
    // before the window fixture is constructed.
    bool with_text = (WindowFixture::next_text_system =
                          std::make_shared<TestTextSystem>(std::vector<std::string>{"DejaVu Sans"}),
                      true);
    WindowFixture f;

    // The shared pointer keeps the lambda copyable whatever the style holds, while the first build
    // can still move the style out.
    explicit RootFixture(WindowRoot::RootStyle style = nullptr)
        : f([this, style = std::make_shared<WindowRoot::RootStyle>(std::move(style))](Window&, App& app) {
              // Later frames reuse the same entity, so what the root keeps between frames, such as
              // its frame count, survives.
              if (!root) {
                  auto content = app.new_entity<Counted>([&] { return Counted{&renders}; });
                  root = app.new_entity<WindowRoot>([&] {
                      WindowRoot made(AnyView::from(content));
                      if (*style)
                          made.set_root_style(std::move(*style));
                      return made;
                  });
              }
              return AnyView::from(*root).into_any_element();
          })
    {
    }
    const WindowRoot& read() { return f.app->read(*root); }
};

// Sets an environment variable for the length of a test.
struct EnvSwitch {
    const char* name;
    explicit EnvSwitch(const char* n) : name(n) { setenv(name, "1", 1); }
    ~EnvSwitch() { unsetenv(name); }
};

} // namespace

TEST(WindowRootTest, RootStyleStylesTheRootBoxEveryFrame)
{
    RootFixture plain;
    plain.f.draw();
    EXPECT_TRUE(plain.f.window().rendered_frame().scene.quads().empty());

    int styled = 0;
    RootFixture themed([&](Div root, Window&, App&) {
        ++styled;
        return std::move(root).bg(Hsla{0, 1, 0.5, 1});
    });
    // Counted from here, since opening the window has already drawn a frame.
    int before = styled;
    themed.f.draw();
    themed.f.draw();
    EXPECT_EQ(styled - before, 2);
    const auto& quads = themed.f.window().rendered_frame().scene.quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].bounds.size.width.value, 800);
    EXPECT_FLOAT_EQ(quads[0].bounds.size.height.value, 600);
}

TEST(WindowRootTest, FrameRateSwitchKeepsFramesComingUnlessNoRefresh)
{
    {
        EnvSwitch fps("RIZU_DEBUG_FPS");
        RootFixture r;
        r.f.draw();
        int before = r.renders;
        r.f.surface->request();
        r.f.surface->request();
        EXPECT_EQ(r.renders - before, 2);
    }
    {
        EnvSwitch fps("RIZU_DEBUG_FPS");
        EnvSwitch no_refresh("RIZU_DEBUG_FPS_NO_REFRESH");
        RootFixture r;
        r.f.draw();
        int before = r.renders;
        r.f.surface->request();
        r.f.surface->request();
        EXPECT_EQ(r.renders, before);
    }
    RootFixture off;
    off.f.draw();
    int before = off.renders;
    off.f.surface->request();
    EXPECT_EQ(off.renders, before);
}

TEST(WindowRootTest, FrameRateIsMeasuredEveryHalfSecond)
{
    // This switch alone turns the measuring on, without asking for more frames.
    EnvSwitch no_refresh("RIZU_DEBUG_FPS_NO_REFRESH");
    // The fixture draws the first frame on opening: the meter starts there.
    RootFixture r;
    // Four frames reach only 400 ms, short of the half second, so there is no rate yet.
    for (int i = 0; i < 4; ++i) {
        r.f.dispatcher.advance_clock(100ms);
        r.f.draw();
    }
    EXPECT_EQ(r.read().frame_rate(), std::nullopt);
    r.f.dispatcher.advance_clock(100ms);
    r.f.draw();
    ASSERT_TRUE(r.read().frame_rate());
    // Five frames in 0.5 s give 10 per second.
    EXPECT_NEAR(*r.read().frame_rate(), 10.0, 1e-6);
    // The count starts again: 3 frames in the next 1 s.
    r.f.draw();
    // At 400 ms it is too early to measure again; at 1 s the three frames give 3 per second.
    r.f.dispatcher.advance_clock(400ms);
    r.f.draw();
    r.f.dispatcher.advance_clock(600ms);
    r.f.draw();
    EXPECT_NEAR(*r.read().frame_rate(), 3.0, 1e-6);
}

TEST(WindowRootTest, FrameRateDisplayNeverSwitchedOnMeasuresNothing)
{
    RootFixture r;
    r.f.draw();
    r.f.dispatcher.advance_clock(1s);
    r.f.draw();
    EXPECT_EQ(r.read().frame_rate(), std::nullopt);
}
