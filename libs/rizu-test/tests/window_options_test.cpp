/*
 * Checks the text that format_window_options gives, in full for default options and by single
 * fields for changed ones.
 */
#include <gtest/gtest.h>

#include <rizu/window_options.hpp>

using namespace rizu;

TEST(WindowOptionsTest, PrintsAsTheWindowBuilderWithAbsentValuesMarked)
{
    WindowOptions plain;
    // The whole string is compared, so a changed default, field order or spelling fails here.
    EXPECT_EQ(format_window_options(plain),
              "WindowBuilder { window_bounds: None, is_focused: true, is_visible: true, window_kind: Normal, "
              "is_movable: true, is_movable_by_window_background: false, is_resizable: true, "
              "is_minimizable: true, display_id: None, window_background: Opaque, min_window_size: None, "
              "window_decorations: None }");

    WindowOptions dialog;
    dialog.window_kind = WindowKind::Dialog;
    dialog.display_id = 2;
    dialog.window_background = WindowBackgroundAppearance::MicaAltBackdrop;
    const std::string printed = format_window_options(dialog);
    // Only the changed fields are searched for; a display id that is set prints inside Some(...)
    // instead of None.
    EXPECT_NE(printed.find("window_kind: Dialog"), std::string::npos) << printed;
    EXPECT_NE(printed.find("display_id: Some(DisplayId(2))"), std::string::npos) << printed;
    EXPECT_NE(printed.find("window_background: MicaAltBackdrop"), std::string::npos) << printed;
}
