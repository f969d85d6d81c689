// The input method's candidate window follows the caret of a composition.

#include <gtest/gtest.h>

#include "input_fixture.hpp"

namespace ime_caret_test {

using namespace rizu;
using namespace rizu_test;

TEST(ImeCaret, ThePlatformHearsOnlyOfCaretMoves)
{
    InputFixture f;
    const Bounds<Pixels> first{{Pixels(40), Pixels(20)}, {Pixels(2), Pixels(16)}};
    const Bounds<Pixels> moved{{Pixels(48), Pixels(20)}, {Pixels(2), Pixels(16)}};
    // Three updates give two reports: the second repeats the first bounds and is dropped, while
    // the third moves the caret 8 pixels to the right and goes through. The recorded order is
    // checked as well.
    f.with_window([&](Window& w, App&) {
        w.update_ime_position(first);
        w.update_ime_position(first);
        w.update_ime_position(moved);
    });
    EXPECT_EQ(f.platform->window(f.handle)->ime_positions, (std::vector<Bounds<Pixels>>{first, moved}));
}

} // namespace ime_caret_test
