#include <gtest/gtest.h>

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/components/popper/popper_backdrop.hpp"
#include "headless/typography/list.hpp"
#include "text_input_fixture.hpp"

namespace headless_test {
namespace {

TEST(TypographyList, MarkersByKindLevelAndNumber)
{
    EXPECT_EQ(headless::list_marker(0, 0, 5 + 2), "7.") << "a list starting at 5 labels its third item 7.";
    EXPECT_EQ(headless::list_marker(0, 0, 0), "0.");
    const char* bullets[] = {"▪", "•", "◦", "‣", "⁃", "▪", "▪"};
    for (std::uint64_t level = 0; level < 7; ++level)
        EXPECT_EQ(headless::list_marker(headless::list_kind_bulleted, level, 1), bullets[level]) << level;
}

TEST(PopperBackdrop, OffsetScalesWithTheInnermostRemSize)
{
    InputFixture f;
    f.app->update([&](App& cx) {
        (void)cx.update_window(f.handle, [](Window& w, App&) {
            EXPECT_EQ(headless::rem_scaled_five(0, w), Pixels(5));
            EXPECT_EQ(headless::rem_scaled_five(2, w), Pixels(-5));
            w.paint_context().push_rem_size(w.rem_size() * 2.0f);
            EXPECT_EQ(headless::rem_scaled_five(1, w), Pixels(10));
            w.paint_context().pop_rem_size();
        });
    });
}

struct Overlay {};

TEST(PopperBackdrop, EachClickDismissesOnce)
{
    InputFixture f;
    auto overlay = f.app->update([](App& cx) { return cx.new_entity<Overlay>([] { return Overlay{}; }); });
    int dismissed = 0;
    auto subscription = f.app->subscribe<headless::DismissEvent>(
        overlay, [&](const Entity<Overlay>&, const headless::DismissEvent&, App&) { ++dismissed; });
    f.extra = [&](Window&, App&) {
        auto backdrop = headless::PopperBackdrop::render(overlay.any());
        backdrop.style().size.width = Length(Pixels(100));
        backdrop.style().size.height = Length(Pixels(50));
        return std::move(backdrop).into_any_element();
    };
    f.draw();
    f.draw();
    f.click(50, 50);
    EXPECT_EQ(dismissed, 1);
    f.click(50, 50);
    EXPECT_EQ(dismissed, 2);
}

TEST(PopperBackdrop, DebugFormNamesEveryField)
{
    headless::PopperAnchor anchor;
    anchor.drawer_placement = 1;
    anchor.center_width = rizu::DefiniteLength(Pixels(4));
    const std::string form = headless::debug_form(anchor);
    EXPECT_EQ(form.rfind("PopperAnchor { popper_anchor_type: 0, drawer_placement: 1, center_width: "
                         "Absolute(Pixels(4px)), center_px: Absolute(Pixels(0px)), component_bounds: ",
                         0),
              0u)
        << form;
    EXPECT_NE(form.find("position_corner: 0 }"), std::string::npos) << form;
}

} // namespace
} // namespace headless_test
