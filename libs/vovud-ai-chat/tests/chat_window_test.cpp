// The chat window as the shell opens it, on the test platform: the root's
// layout (title bar, sidebar beside the content, toasts), the three screens
// of the content area, the welcome title's animation on the simulated clock,
// the conversation screen's composer reserve and temporary banner, and the
// sidebar width kept in the configuration after a drag of its edge.

#include <gtest/gtest.h>

#include "headless/xinit.hpp"
#include "rizu/components/window/window_root.hpp"
#include "rizu/window.hpp"
#include "settings_fixture.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/ai_chat_window/ai_chat_window.hpp"
#include "vovud-ai-chat/xmodels/ai_chat_window_state.hpp"
#include "vovud-ai-chat/xtoaster/toaster.hpp"
#include "vovud-ui/xinit.hpp"

namespace vovud_ai_chat::testing {
namespace {

using rizu::App;
using rizu::Bounds;
using rizu::Pixels;
using xmodels::AIChatWindowState;

class ChatWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        std::filesystem::create_directories(data_dir() / "files");
        m_app->update([&](App& app) {
            app.set_global(theme::Theme::create(theme::ThemeOptions{}));
            app.set_global(xmodels::DataFolder{data_dir()});
            headless::install_component_globals(app);
            vovud_ui::init(app);
            rizu::WindowOptions options;
            options.window_bounds = rizu::WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(900), Pixels(576)}});
            m_handle = *app.open_window<rizu::WindowRoot>(options, [this](rizu::Window& window, App& app) {
                return ai_chat_window::open_main_window_root(*m_state, window, app);
            });
        });
        draw();
        draw();
        m_ws = state();
    }

    rizu::Window& window() { return *m_app->window(m_handle.id); }
    rizu_test::TestWindow& test_window() { return *m_platform->window(m_handle); }
    rizu::Entity<AIChatWindowState> state()
    {
        return m_app->update([&](App& app) {
            auto root = window().root()->downcast<rizu::WindowRoot>();
            return root->read(app).content().entity().downcast<ai_chat_window::AIChatWindow>()->read(app).state();
        });
    }
    void draw()
    {
        m_platform->test_dispatcher()->run_until_parked();
        m_app->update([&](App& app) {
            app.window(m_handle.id)->refresh();
            app.window(m_handle.id)->draw(app);
        });
    }
    std::optional<Bounds<Pixels>> bounds(const std::string& selector)
    {
        const auto& all = window().rendered_frame().debug_bounds;
        auto it = all.find(selector);
        if (it == all.end())
            return std::nullopt;
        return it->second;
    }
    static float bottom(const Bounds<Pixels>& b) { return b.origin.y.value + b.size.height.value; }
    void set_tab(std::uint8_t tab)
    {
        m_app->update([&](App& app) { xmodels::set_ai_chat_content_tab(app, m_ws->read(app).content_tab, tab); });
        draw();
    }
    void mouse(rizu::PlatformInput input)
    {
        test_window().simulate_input(std::move(input));
        draw();
    }

    rizu::WindowHandle m_handle;
    std::optional<rizu::Entity<AIChatWindowState>> m_ws;
};

TEST_F(ChatWindowTest, TheTitleBarSitsAboveTheSidebarAndTheWelcomeScreen)
{
    auto bar = bounds("AIChatTitleBarContent");
    auto sidebar = bounds("AIChatSidebar");
    auto welcome = bounds("WelcomeSection");
    ASSERT_TRUE(bar && sidebar && welcome);
    EXPECT_GE(bar->origin.y.value, 0);
    EXPECT_LE(bottom(*bar), 48);
    EXPECT_EQ(sidebar->origin.x.value, 0);
    EXPECT_EQ(sidebar->origin.y.value, 48);
    EXPECT_EQ(sidebar->size.width.value, 300);
    EXPECT_EQ(bottom(*sidebar), 576);
    EXPECT_EQ(welcome->origin.x.value, 300);
    EXPECT_EQ(welcome->origin.y.value, 48);
    EXPECT_EQ(welcome->size.width.value, 600);
    EXPECT_EQ(bottom(*welcome), 576);
    EXPECT_FALSE(bounds("NewConversationScreen"));
}

TEST_F(ChatWindowTest, TheWelcomeTitleSettlesOverHalfASecondAndAClickPlaysItAgain)
{
    // Drawn twice at the same instant: the line is 20 px below the text.
    const float raised = bounds("WelcomeTitle")->size.height.value;
    struct Step {
        int advance_ms;
        float lower_by;
    };
    for (const Step step : {Step{250, 10}, Step{250, 20}, Step{100, 20}}) {
        m_platform->test_dispatcher()->advance_clock(std::chrono::milliseconds(step.advance_ms));
        draw();
        EXPECT_NEAR(raised - bounds("WelcomeTitle")->size.height.value, step.lower_by, 0.01f) << step.advance_ms;
    }
    // A click anywhere on the screen starts it again from the top.
    const auto at = rizu::Point<Pixels>{Pixels(320), Pixels(60)};
    mouse(rizu::MouseDownEvent{rizu::MouseButton::left(), at, {}, 1});
    mouse(rizu::MouseUpEvent{rizu::MouseButton::left(), at, {}, 1});
    draw();
    EXPECT_NEAR(bounds("WelcomeTitle")->size.height.value, raised, 0.01f);
    m_platform->test_dispatcher()->advance_clock(std::chrono::milliseconds(250));
    draw();
    EXPECT_NEAR(raised - bounds("WelcomeTitle")->size.height.value, 10, 0.01f);
}

TEST_F(ChatWindowTest, TheContentTabPicksTheScreen)
{
    EXPECT_TRUE(bounds("WelcomeScreen"));
    set_tab(xmodels::AIChatContentTab::new_conversation);
    EXPECT_TRUE(bounds("NewConversationScreen"));
    EXPECT_FALSE(bounds("WelcomeScreen"));
    set_tab(xmodels::AIChatContentTab::conversation);
    EXPECT_TRUE(bounds("ConversationSection"));
    // Any other value shows the conversation too.
    set_tab(7);
    EXPECT_TRUE(bounds("ConversationSection"));
    EXPECT_FALSE(bounds("NewConversationScreen"));
}

TEST_F(ChatWindowTest, TheConversationKeepsRoomForTheComposerAndShowsTheTemporaryBanner)
{
    set_tab(xmodels::AIChatContentTab::conversation);
    const float section_bottom = bottom(*bounds("ConversationSection"));
    struct Case {
        std::uint8_t layout;
        std::uint64_t rows;
        float reserve;
    };
    for (const Case c : {Case{xmodels::ConversationSectionLayout::horizontal, 1, 156},
                         Case{xmodels::ConversationSectionLayout::horizontal, 5, 260},
                         Case{xmodels::ConversationSectionLayout::vertical, 5, 0}}) {
        m_app->update([&](App& app) {
            m_ws->update(app, [&](AIChatWindowState& s, auto& cx) {
                s.message_row_count = c.rows;
                s.conversation_section_layout.update(app, [&](xmodels::ConversationSectionLayout& l, auto&) {
                    l.value = c.layout;
                });
                cx.notify();
            });
        });
        draw();
        EXPECT_EQ(section_bottom - bottom(*bounds("ConversationThreads")), c.reserve) << c.rows;
        EXPECT_EQ(bounds("ComposerLayer").has_value(),
                  c.layout == xmodels::ConversationSectionLayout::horizontal);
    }
    EXPECT_FALSE(bounds("TemporaryBanner"));
    m_app->update([&](App& app) {
        m_ws->read(app).conversation.update(app, [](xmodels::Conversation& c, auto& cx) {
            c.is_temporary = true;
            cx.notify();
        });
    });
    draw();
    auto banner = bounds("TemporaryBanner");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->origin.y.value, bounds("ConversationThreads")->origin.y.value);
}

TEST_F(ChatWindowTest, TheSidebarListsTemporaryThenStarredRowsAndADraggedEdgeIsSaved)
{
    // The window's first read of the (empty) store fills the list; let it
    // land before adding rows of our own.
    for (int i = 0; i < 50; ++i) {
        m_platform->test_dispatcher()->run_until_parked();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    m_app->update([&](App& app) {
        const auto& list = m_ws->read(app).conversation_preview_vec_entity;
        list.push(app, xmodels::ConversationPreview{.id = 1, .name = rizu::SharedString("plain")});
        list.push(app, xmodels::ConversationPreview{.id = 2, .name = rizu::SharedString("starred"), .is_pinned = true});
        list.push(app, xmodels::ConversationPreview{.id = 3, .is_temporary = true});
        list.notify(app);
    });
    draw();
    auto y = [&](int id) { return bounds(fmt::format("ConversationPreview-{}", id))->origin.y.value; };
    ASSERT_TRUE(bounds("ConversationPreview-1") && bounds("ConversationPreview-2") && bounds("ConversationPreview-3"));
    EXPECT_LT(y(3), y(2));
    EXPECT_LT(y(2), y(1));

    // The edge between the sidebar and the content, dragged to 260 px.
    const float edge = bounds("AIChatSidebar")->size.width.value;
    const auto at = [](float x) { return rizu::Point<Pixels>{Pixels(x), Pixels(300)}; };
    mouse(rizu::MouseMoveEvent{at(edge), std::nullopt, {}});
    mouse(rizu::MouseDownEvent{rizu::MouseButton::left(), at(edge), {}, 1});
    mouse(rizu::MouseMoveEvent{at(edge - 5), rizu::MouseButton::left(), {}});
    mouse(rizu::MouseMoveEvent{at(260), rizu::MouseButton::left(), {}});
    mouse(rizu::MouseUpEvent{rizu::MouseButton::left(), at(260), {}, 1});
    draw();
    EXPECT_EQ(bounds("AIChatSidebar")->size.width.value, 260);
    EXPECT_NE(config_text().find(R"("ai_chat_sidebar_width":260.0)"), std::string::npos) << config_text();
    m_app->update([&](App& app) { EXPECT_EQ(*m_ws->read(app).sidebar_width, 260.0f); });
}

TEST_F(ChatWindowTest, TypingInTheSearchFieldFiltersTheRows)
{
    for (int i = 0; i < 50; ++i) {
        m_platform->test_dispatcher()->run_until_parked();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    m_app->update([&](App& app) {
        const auto& list = m_ws->read(app).conversation_preview_vec_entity;
        list.push(app, xmodels::ConversationPreview{.id = 1, .name = rizu::SharedString("Rust lifetimes")});
        list.push(app, xmodels::ConversationPreview{.id = 2, .name = rizu::SharedString("Pasta recipes")});
        list.push(app, xmodels::ConversationPreview{.id = 3});
        list.notify(app);
    });
    draw();
    auto field = bounds("AIChatSidebarSearch");
    ASSERT_TRUE(field);
    const rizu::Point<Pixels> at{Pixels(field->origin.x.value + 40), Pixels(bottom(*field) - 10)};
    mouse(rizu::MouseDownEvent{rizu::MouseButton::left(), at, {}, 1});
    mouse(rizu::MouseUpEvent{rizu::MouseButton::left(), at, {}, 1});
    ASSERT_TRUE(test_window().simulate_text_input("rst"));
    draw();
    EXPECT_TRUE(bounds("ConversationPreview-1"));
    EXPECT_FALSE(bounds("ConversationPreview-2"));
    // An unnamed conversation matches no active search.
    EXPECT_FALSE(bounds("ConversationPreview-3"));
}

// Which five of them show is the kit toaster's rule, tested with the kit.
TEST_F(ChatWindowTest, ToastsGoToTheKitToasterTheWindowDraws)
{
    m_app->update([&](App& app) {
        for (int i = 0; i < 7; ++i)
            xtoaster::show_toast(fmt::format("toast {}", i), m_ws->read(app).toaster, app);
    });
    draw();
    const auto texts =
        m_app->update([&](App& app) { return xtoaster::toast_texts(m_ws->read(app).toaster, app); });
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts.back(), "toast 6");
}

} // namespace
} // namespace vovud_ai_chat::testing
