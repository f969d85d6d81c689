// The chat window as the shell opens it, on the test platform: the root's
// layout (title bar, sidebar beside the content, toasts), the three screens
// of the content area, the welcome title's animation on the simulated clock,
// the conversation screen's composer reserve and temporary banner, the
// sidebar width kept in the configuration after a drag of its edge, the
// sidebar's collapse and expansion, and a row's menu (star, rename, delete).

#include <gtest/gtest.h>

#include "ai/provider/schedule_update_models.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "headless/xinit.hpp"
#include "rizu/components/window/window_root.hpp"
#include "rizu/window.hpp"
#include "settings_fixture.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/ai_chat_window.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"
#include "vovud-ai-chat/settings/appearance.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ui/xinit.hpp"

namespace vovud_ai_chat::testing {
namespace {

using rizu::App;
using rizu::Bounds;
using rizu::Pixels;
using xmodels::AIChatWindowState;

// Opens the main window on the test platform and works it as a user would: the helpers send input,
// draw a frame and look elements up by their debug selector in that frame. m_handle and m_ws
// belong to the window opened last, and open_main_window() replaces both; m_state, from the base
// class, is the application-wide state that outlives a single window. Frames and animations move
// only when a test draws or advances the simulated clock.
class ChatWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // Has to run first: m_app, m_state and m_platform are inherited, and the lines below use
        // them.
        SettingsTest::SetUp();
        m_app->update([&](App& app) {
            // The globals are set before the window opens, because its root view is built inside
            // the open_window() call.
            app.set_global(theme::Theme::create(theme::ThemeOptions{}));
            app.set_global(xmodels::DataFolder{data_dir()});
            headless::install_component_globals(app);
            vovud_ui::init(app);
        });
        open_main_window();
    }
    // A main window over the configuration as it now is, as after a restart.
    void open_main_window()
    {
        m_app->update([&](App& app) {
            rizu::WindowOptions options;
            // The tests count on this size: a 300 px sidebar leaves 600 of the 900 px to the
            // content, and the panes end at 576.
            options.window_bounds = rizu::WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(900), Pixels(576)}});
            m_handle = *app.open_window<rizu::WindowRoot>(options, [this](rizu::Window& window, App& app) {
                return ai_chat_window::open_main_window_root(*m_state, window, app);
            });
        });
        // draw() runs pending work before it draws, so the second call also takes in what the
        // first frame set off.
        draw();
        draw();
        // Read again for each window opened, since the window state belongs to the window and an
        // older one would show stale values.
        m_ws = state();
    }

    rizu::Window& window() { return *m_app->window(m_handle.id); }
    rizu_test::TestWindow& test_window() { return *m_platform->window(m_handle); }
    rizu::Entity<AIChatWindowState> state()
    {
        return m_app->update([&](App& app) {
            auto root = window().root()->downcast<rizu::WindowRoot>();
            // The path to the state goes from the window's root through its content view, downcast
            // to the chat window.
            return root->read(app).content().entity().downcast<ai_chat_window::AIChatWindow>()->read(app).state();
        });
    }
    void draw()
    {
        // Pending tasks run first so that their changes are part of the frame. The refresh then
        // asks for a new frame even if nothing was notified, which is why tests that count frames
        // do not use this helper for the change they measure.
        m_platform->test_dispatcher()->run_until_parked();
        m_app->update([&](App& app) {
            app.window(m_handle.id)->refresh();
            app.window(m_handle.id)->draw(app);
        });
    }
    std::optional<Bounds<Pixels>> bounds(const std::string& selector)
    {
        // Holds the elements of the last rendered frame only, so an empty result means "not
        // drawn", and the tests use it as a check for presence.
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
        // A frame follows the event, so the next event meets the layout this one led to.
        test_window().simulate_input(std::move(input));
        draw();
    }

    // The window's first read of the (empty) store fills the list; rows
    // added before it lands would be dropped.
    void let_first_read_land()
    {
        // Waits at least 200 ms of real time (50 times 4 ms), not simulated time, and runs the
        // dispatcher between the naps so that a finished read gets applied.
        for (int i = 0; i < 50; ++i) {
            m_platform->test_dispatcher()->run_until_parked();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
    // A conversation stored in the database and listed in the sidebar.
    std::int64_t stored_row(const std::string& name)
    {
        auto c = connection();
        // The database picks the id and the sidebar row below reuses it, so that an action on the
        // row reaches the stored conversation.
        const auto id = xdb::conversation::create_conversation(*c, "p", false, false).value();
        EXPECT_TRUE(xdb::conversation::update_conversation_name(*c, id, name));
        m_app->update([&](App& app) {
            const auto& list = m_ws->read(app).conversation_preview_vec_entity;
            list.push(app, xmodels::ConversationPreview{.id = id, .name = rizu::SharedString(name)});
            // The push is followed by a notify of the list so that its observers learn of the new
            // row.
            list.notify(app);
        });
        draw();
        return id;
    }
    rizu::Point<Pixels> center(const std::string& selector)
    {
        const auto b = bounds(selector);
        // An ASSERT cannot be used in a function that returns a value. A missing element is
        // therefore recorded as a failure here and the test goes on with the point (0, 0).
        EXPECT_TRUE(b) << selector;
        if (!b)
            return {};
        return {Pixels(b->origin.x.value + b->size.width.value / 2), Pixels(b->origin.y.value + b->size.height.value / 2)};
    }
    void click(rizu::Point<Pixels> at, rizu::MouseButton button = rizu::MouseButton::left())
    {
        // The pointer moves there first, so the element is already hovered when the press arrives;
        // press and release share one point and do not count as a drag.
        mouse(rizu::MouseMoveEvent{at, std::nullopt, {}});
        mouse(rizu::MouseDownEvent{button, at, {}, 1});
        mouse(rizu::MouseUpEvent{button, at, {}, 1});
    }
    void click(const std::string& selector) { click(center(selector)); }
    void right_click_row(std::int64_t id) { click(center(fmt::format("ConversationPreview-{}", id)), rizu::MouseButton::right()); }
    // Lets a drawer or an animation finish on the simulated clock.
    void settle_frames(int ms = 600)
    {
        // Advancing the clock alone shows nothing; the draws after it put the new state of the
        // animation on screen.
        m_platform->test_dispatcher()->advance_clock(std::chrono::milliseconds(ms));
        draw();
        draw();
    }
    // Clicks the title bar's toggle, then moves the pointer off it so that
    // no tooltip opens while the clock runs.
    void toggle_sidebar()
    {
        click("TitleBarButton:Toggle sidebar");
        mouse(rizu::MouseMoveEvent{{Pixels(600), Pixels(400)}, std::nullopt, {}});
    }
    std::optional<rizu::SharedString> preview_name(std::int64_t id)
    {
        return m_app->update([&](App& app) -> std::optional<rizu::SharedString> {
            // Searches the window's list rather than the drawn frame, so a row need not be visible
            // to be found.
            for (const auto& p : m_ws->read(app).conversation_preview_vec_entity.read(app))
                if (p.read(app).id == id)
                    return p.read(app).name;
            return std::nullopt;
        });
    }
    // Tells whether a menu is open without naming its entries: 0 before a right press, 1 after it.
    std::size_t overlays()
    {
        return m_app->update([&](App& app) {
            return window().root()->downcast<rizu::WindowRoot>()->read(app).overlays().size();
        });
    }

    rizu::WindowHandle m_handle;
    // Optional because the entity exists only once a window has been opened; SetUp() fills it
    // before a test body runs.
    std::optional<rizu::Entity<AIChatWindowState>> m_ws;
};

TEST_F(ChatWindowTest, TheTitleBarSitsAboveTheSidebarAndTheWelcomeScreen)
{
    auto bar = bounds("AIChatTitleBarContent");
    auto sidebar = bounds("AIChatSidebar");
    auto welcome = bounds("WelcomeSection");
    // Checked before the optionals are dereferenced below, which would be undefined behaviour on a
    // missing element.
    ASSERT_TRUE(bar && sidebar && welcome);
    EXPECT_GE(bar->origin.y.value, 0);
    EXPECT_LE(bottom(*bar), 48);
    EXPECT_EQ(sidebar->origin.x.value, 0);
    // The title bar has the top 48 px, so the sidebar and the content both reach from 48 down to
    // 576.
    EXPECT_EQ(sidebar->origin.y.value, 48);
    EXPECT_EQ(sidebar->size.width.value, 300);
    EXPECT_EQ(bottom(*sidebar), 576);
    EXPECT_EQ(welcome->origin.x.value, 300);
    EXPECT_EQ(welcome->origin.y.value, 48);
    EXPECT_EQ(welcome->size.width.value, 600);
    EXPECT_EQ(bottom(*welcome), 576);
    // The content area shows one screen at a time, so the other screens must be absent from the
    // frame.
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
    // The advances add up: at 250 ms the title has lost 10 of its 20 px, at 500 ms all 20, and 100
    // ms later it is still 20, so the animation has come to rest.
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
    // Being halfway again after 250 ms shows that the animation plays anew and has not merely
    // jumped back to its start.
    m_platform->test_dispatcher()->advance_clock(std::chrono::milliseconds(250));
    draw();
    EXPECT_NEAR(raised - bounds("WelcomeTitle")->size.height.value, 10, 0.01f);
}

TEST_F(ChatWindowTest, TheContentTabPicksTheScreen)
{
    EXPECT_TRUE(bounds("WelcomeScreen"));
    set_tab(xmodels::AIChatContentTab::new_conversation);
    EXPECT_TRUE(bounds("NewConversationScreen"));
    // The new screen replaces the old one in the very frame set_tab() draws.
    EXPECT_FALSE(bounds("WelcomeScreen"));
    set_tab(xmodels::AIChatContentTab::conversation);
    EXPECT_TRUE(bounds("ConversationSection"));
    // Any other value shows the conversation too.
    set_tab(7);
    EXPECT_TRUE(bounds("ConversationSection"));
    EXPECT_FALSE(bounds("NewConversationScreen"));
}

// Starting a conversation hands the card over to the conversation screen,
// whose entrance begins where the new-conversation screen's card stood.
TEST_F(ChatWindowTest, TheComposerCardStaysInPlaceWhenTheConversationTakesOver)
{
    // One row and four rows give cards of different heights, so a handover that fits only the
    // smallest card would fail in the second round.
    for (const std::uint64_t rows : {1u, 4u}) {
        m_app->update([&](App& app) {
            m_ws->update(app, [&](AIChatWindowState& s, auto& cx) {
                s.message_row_count = rows;
                cx.notify();
            });
        });
        // Also brings the second round back from the conversation screen on which the first one
        // ended.
        set_tab(xmodels::AIChatContentTab::new_conversation);
        const auto before = bounds("ComposerCard");
        ASSERT_TRUE(before);
        set_tab(xmodels::AIChatContentTab::conversation);
        const auto after = bounds("ComposerCard");
        ASSERT_TRUE(after);
        // Exact equality works because the clock does not move between the two frames: what is
        // compared is the first instant of the entrance. Once the clock ran, the card could be
        // elsewhere.
        EXPECT_EQ(after->origin.y.value, before->origin.y.value) << rows << " rows";
        EXPECT_EQ(after->origin.x.value, before->origin.x.value) << rows << " rows";
        EXPECT_EQ(after->size.width.value, before->size.width.value) << rows << " rows";
        EXPECT_EQ(after->size.height.value, before->size.height.value) << rows << " rows";
    }
}

TEST_F(ChatWindowTest, TheConversationKeepsRoomForTheComposerAndShowsTheTemporaryBanner)
{
    set_tab(xmodels::AIChatContentTab::conversation);
    // Measured once, since the section itself keeps its place in all the cases; only the threads
    // inside it shrink.
    const float section_bottom = bottom(*bounds("ConversationSection"));
    struct Case {
        std::uint8_t layout;
        std::uint64_t rows;
        float reserve;
    };
    // The reserve follows the number of message rows: from one row to five it grows by 104 px,
    // from 156 to 260. The vertical layout reserves nothing, even with five rows.
    for (const Case c : {Case{xmodels::ConversationSectionLayout::horizontal, 1, 156},
                         Case{xmodels::ConversationSectionLayout::horizontal, 5, 260},
                         Case{xmodels::ConversationSectionLayout::vertical, 5, 0}}) {
        m_app->update([&](App& app) {
            m_ws->update(app, [&](AIChatWindowState& s, auto& cx) {
                s.message_row_count = c.rows;
                // The layout is an entity of its own, updated inside the update of the window
                // state; the notify below is given for the window state alone.
                s.conversation_section_layout.update(app, [&](xmodels::ConversationSectionLayout& l, auto&) {
                    l.value = c.layout;
                });
                cx.notify();
            });
        });
        draw();
        EXPECT_EQ(section_bottom - bottom(*bounds("ConversationThreads")), c.reserve) << c.rows;
        // The composer lies in a layer over the threads in the horizontal layout only, which is
        // also the one layout that needs a reserve.
        EXPECT_EQ(bounds("ComposerLayer").has_value(),
                  c.layout == xmodels::ConversationSectionLayout::horizontal);
    }
    EXPECT_FALSE(bounds("TemporaryBanner"));
    // The loop ended on the vertical layout, so the banner is checked in that layout.
    m_app->update([&](App& app) {
        m_ws->read(app).conversation.update(app, [](xmodels::Conversation& c, auto& cx) {
            c.is_temporary = true;
            cx.notify();
        });
    });
    draw();
    auto banner = bounds("TemporaryBanner");
    ASSERT_TRUE(banner);
    // Equal tops mean that the banner lies over the threads; if it took up space of its own, the
    // threads would begin below it.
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
        // Pushed in the opposite order to the one expected on screen, so the result cannot come
        // from the order of insertion.
        const auto& list = m_ws->read(app).conversation_preview_vec_entity;
        list.push(app, xmodels::ConversationPreview{.id = 1, .name = rizu::SharedString("plain")});
        list.push(app, xmodels::ConversationPreview{.id = 2, .name = rizu::SharedString("starred"), .is_pinned = true});
        list.push(app, xmodels::ConversationPreview{.id = 3, .is_temporary = true});
        list.notify(app);
    });
    draw();
    auto y = [&](int id) { return bounds(fmt::format("ConversationPreview-{}", id))->origin.y.value; };
    // The helper above dereferences without a check, so the rows must be known to exist before it
    // is called.
    ASSERT_TRUE(bounds("ConversationPreview-1") && bounds("ConversationPreview-2") && bounds("ConversationPreview-3"));
    EXPECT_LT(y(3), y(2));
    EXPECT_LT(y(2), y(1));

    // The edge between the sidebar and the content, dragged to 260 px.
    const float edge = bounds("AIChatSidebar")->size.width.value;
    const auto at = [](float x) { return rizu::Point<Pixels>{Pixels(x), Pixels(300)}; };
    mouse(rizu::MouseMoveEvent{at(edge), std::nullopt, {}});
    mouse(rizu::MouseDownEvent{rizu::MouseButton::left(), at(edge), {}, 1});
    // A move that carries the held button is what makes this a drag; the move to the edge before
    // the press carried none.
    mouse(rizu::MouseMoveEvent{at(edge - 5), rizu::MouseButton::left(), {}});
    mouse(rizu::MouseMoveEvent{at(260), rizu::MouseButton::left(), {}});
    mouse(rizu::MouseUpEvent{rizu::MouseButton::left(), at(260), {}, 1});
    draw();
    EXPECT_EQ(bounds("AIChatSidebar")->size.width.value, 260);
    // The number is matched as it is written to the file, with its decimal part. The clock is not
    // advanced before the check, so the save may not depend on a timer.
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
        // Given no name on purpose, for the last check of this test.
        list.push(app, xmodels::ConversationPreview{.id = 3});
        list.notify(app);
    });
    draw();
    auto field = bounds("AIChatSidebarSearch");
    ASSERT_TRUE(field);
    // A point inside the field, measured from its left and bottom edges.
    const rizu::Point<Pixels> at{Pixels(field->origin.x.value + 40), Pixels(bottom(*field) - 10)};
    // The click gives the field the focus; the text input below goes to whatever has it.
    mouse(rizu::MouseDownEvent{rizu::MouseButton::left(), at, {}, 1});
    mouse(rizu::MouseUpEvent{rizu::MouseButton::left(), at, {}, 1});
    // The letters must occur in this order but not side by side, and case is ignored: "Rust" has
    // r, s, t. "Pasta recipes" contains all three as well, but no t follows its only r.
    ASSERT_TRUE(test_window().simulate_text_input("rst"));
    draw();
    EXPECT_TRUE(bounds("ConversationPreview-1"));
    EXPECT_FALSE(bounds("ConversationPreview-2"));
    // An unnamed conversation matches no active search.
    EXPECT_FALSE(bounds("ConversationPreview-3"));
}

// With thousands of conversations the sidebar builds only the rows it shows,
// each where the full column would put it (a row, then the 0.25 rem gap),
// and scrolling brings the later rows in at their own places.
TEST_F(ChatWindowTest, TheSidebarBuildsOnlyTheRowsItShowsInTheirPlaces)
{
    // Must come before the pushes, or the first read would replace the 3000 rows with the empty
    // list from the store.
    let_first_read_land();
    constexpr int count = 3000;
    m_app->update([&](App& app) {
        const auto& list = m_ws->read(app).conversation_preview_vec_entity;
        // Only number 7 is starred, so the order on screen is 7, 1 to 6, 8, 9 and so on.
        for (int id = 1; id <= count; ++id)
            list.push(app, xmodels::ConversationPreview{.id = id, .name = rizu::SharedString(fmt::format("Chat {}", id)),
                                                        .is_pinned = id == 7 ? std::optional(true) : std::nullopt});
        list.notify(app);
    });
    draw();
    auto rows = [&] {
        std::vector<std::pair<float, std::string>> out;
        for (const auto& [selector, b] : window().rendered_frame().debug_bounds)
            if (selector.starts_with("ConversationPreview-"))
                out.emplace_back(b.origin.y.value, selector);
        // The selectors come out of a map, whose order says nothing about positions; sorting by
        // the y coordinate gives the order on screen.
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto shown = rows();
    ASSERT_GT(shown.size(), 5u);
    // The sidebar is 528 px tall, so far fewer than 60 rows fit; building all 3000 would fail
    // here.
    EXPECT_LT(shown.size(), 60u) << "rows built off screen";
    // The starred row first, then the list's order.
    EXPECT_EQ(shown[0].second, "ConversationPreview-7");
    EXPECT_EQ(shown[1].second, "ConversationPreview-1");
    const auto first = *bounds("ConversationPreview-7");
    // The distance from one row's top to the next: the row's height plus the 0.25 rem gap, which
    // is 4 px at 16 px per rem.
    const float pitch = first.size.height.value + 4;
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_FLOAT_EQ(shown[i].first, first.origin.y.value + static_cast<float>(i) * pitch) << shown[i].second;
    const auto sidebar = *bounds("AIChatSidebar");
    // Together these two bounds leave no blank strip at the lower end and no last row that starts
    // below the visible part.
    EXPECT_GE(shown.back().first + pitch, bottom(sidebar) - first.size.height.value) << "the rows fill the list";
    EXPECT_LT(shown.back().first, bottom(sidebar));

    // 100 rows down.
    for (int i = 0; i < 10; ++i) {
        rizu::ScrollWheelEvent event;
        // The pointer is over the first row, so the wheel events go to the list and not to another
        // scrollable part.
        event.position = {Pixels(first.origin.x.value + 20), Pixels(first.origin.y.value + 20)};
        // A negative y delta scrolls towards the end. Ten events of ten rows each make 100 rows.
        event.delta = rizu::ScrollDelta::pixels({Pixels(0), Pixels(-10 * pitch)});
        test_window().simulate_input(std::move(event));
    }
    draw();
    const auto scrolled = rows();
    ASSERT_FALSE(scrolled.empty());
    EXPECT_LT(scrolled.size(), 60u);
    EXPECT_FALSE(bounds("ConversationPreview-7"));
    // From position 7 on, counted from 0, a row's id is its position plus 1, because 7 has moved
    // to the front. After 100 rows the top one is therefore 101, and 105 stands four rows further
    // down.
    ASSERT_TRUE(bounds("ConversationPreview-105"));
    // Only the distance between neighbours is checked, as the first row built may start above the
    // visible part.
    for (std::size_t i = 1; i < scrolled.size(); ++i)
        EXPECT_FLOAT_EQ(scrolled[i].first, scrolled[i - 1].first + pitch) << scrolled[i].second;
}

// Which five of them show is the kit toaster's rule, tested with the kit.
TEST_F(ChatWindowTest, ToastsGoToTheKitToasterTheWindowDraws)
{
    // Seven different texts, because a repeated notice is counted on its existing toast instead of
    // adding one.
    m_app->update([&](App& app) {
        for (int i = 0; i < 7; ++i)
            xtoaster::show_toast(fmt::format("toast {}", i), m_ws->read(app).toaster, app);
    });
    draw();
    const auto texts =
        m_app->update([&](App& app) { return xtoaster::toast_texts(m_ws->read(app).toaster, app); });
    // All seven are held, newest last, even though fewer of them are drawn at a time.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts.back(), "toast 6");
}

// A server's model list too large to read (no real catalogue comes near)
// is told in a toast; the provider keeps the models it had.
TEST_F(ChatWindowTest, AModelListTooLargeToReadIsToldInAToast)
{
    ListServer server;
    // Models of a kind the list leaves out, past the limit: nothing is kept.
    std::string list = R"({"data":[)";
    const std::string model = R"({"id":"e","object":"model","type":"embeddings","publisher":"p","arch":"a",)"
                              R"("compatibility_type":"gguf","quantization":"q","state":"s","max_context_length":1})";
    // Stops at the first length past the limit; the closing model and brackets then keep the body
    // valid JSON, so size is the only reason to refuse it.
    while (list.size() <= ai::xresponse::max_model_list_bytes)
        list += model + ",";
    list += model + "]}";
    server.reply("/api/v0/models", 200, std::move(list));
    m_app->update([&](App& app) {
        for (const auto& p : m_state->read(app).providers.read(app).providers)
            if (p.read(app).kind() == ai::provider::ProviderKind::LMStudio)
                p.update(app, [&](ai::provider::Provider& provider, rizu::Context<ai::provider::Provider>&) {
                    provider.set_api_url(rizu::SharedString(server.base()));
                    // A model set beforehand makes a replaced or emptied list show up in the last
                    // check.
                    provider.set_models({ai::provider::LanguageModel("kept", rizu::SharedString("kept"))});
                });
    });
    // A window opened now starts its refresh with that address.
    open_main_window();
    // Moves the clock to the moment of the first refresh, which does not start when the window
    // opens.
    advance(ai::provider::first_models_refresh);
    const std::string told = "The model list from LM Studio is larger than 64 MiB and was not read; its models stay "
                             "as they were.";
    // Reads m_ws on each call, which by now is the state of the window opened last, the one whose
    // refresh reports.
    auto toasts = [&] { return m_app->update([&](App& app) { return xtoaster::toast_texts(m_ws->read(app).toaster, app); }); };
    // The request goes through a real server, so the toast is polled for instead of expected right
    // after the clock has moved.
    ASSERT_TRUE(settle([&] { return !toasts().empty(); })) << "no toast";
    EXPECT_EQ(toasts(), std::vector<std::string>{told});
    m_app->update([&](App& app) {
        for (const auto& p : m_state->read(app).providers.read(app).providers)
            if (p.read(app).kind() == ai::provider::ProviderKind::LMStudio) {
                ASSERT_EQ(p.read(app).models().size(), 1u);
                EXPECT_EQ(p.read(app).models()[0].id().view(), "kept");
            }
    });
}

TEST_F(ChatWindowTest, ARightPressOpensTheRowMenu_StarMovesTheRowUpAndIsStored)
{
    let_first_read_land();
    const auto a = stored_row("alpha");
    const auto b = stored_row("beta");
    auto y = [&](std::int64_t id) { return bounds(fmt::format("ConversationPreview-{}", id))->origin.y.value; };
    // Unstarred rows keep the order in which they were added, which is the starting point for the
    // moves below.
    ASSERT_LT(y(a), y(b));

    // A left press opens no menu.
    mouse(rizu::MouseDownEvent{rizu::MouseButton::left(), center(fmt::format("ConversationPreview-{}", b)), {}, 1});
    // Checked between press and release, since the menu opens on the press and a later check could
    // miss one that had closed again.
    EXPECT_EQ(overlays(), 0u);
    mouse(rizu::MouseUpEvent{rizu::MouseButton::left(), center(fmt::format("ConversationPreview-{}", b)), {}, 1});

    right_click_row(b);
    ASSERT_EQ(overlays(), 1u);
    const auto star = bounds("ConversationPreviewMenu:Star");
    const auto rename = bounds("ConversationPreviewMenu:Rename");
    const auto remove = bounds("ConversationPreviewMenu:Delete");
    ASSERT_TRUE(star && rename && remove);
    EXPECT_LT(star->origin.y.value, rename->origin.y.value);
    EXPECT_LT(rename->origin.y.value, remove->origin.y.value);
    // The row is not starred yet, so the menu offers Star alone; after the click it offers Unstar
    // in the same way.
    EXPECT_FALSE(bounds("ConversationPreviewMenu:Unstar"));

    click("ConversationPreviewMenu:Star");
    EXPECT_EQ(overlays(), 0u);
    // The row moves at once in the window, while the write to the database follows later and has
    // to be waited for.
    EXPECT_LT(y(b), y(a));
    EXPECT_TRUE(settle([&] { return raw("conversations", "is_pinned", b) == "integer:1"; })) << raw("conversations", "is_pinned", b);

    right_click_row(b);
    EXPECT_TRUE(bounds("ConversationPreviewMenu:Unstar"));
    click("ConversationPreviewMenu:Unstar");
    EXPECT_LT(y(a), y(b));
    // Unstarring stores NULL and not 0, so code that reads the column has to treat NULL as "not
    // starred".
    EXPECT_TRUE(settle([&] { return raw("conversations", "is_pinned", b) == "null:"; })) << raw("conversations", "is_pinned", b);
}

TEST_F(ChatWindowTest, RenameFromTheRowMenuStoresTheTypedName_CancelLeavesIt)
{
    let_first_read_land();
    const auto a = stored_row("Old name");
    // An ASSERT that fails in this lambda leaves the lambda only; the checks after the call still
    // run.
    auto rename_to = [&](std::string_view text, const std::string& button) {
        right_click_row(a);
        click("ConversationPreviewMenu:Rename");
        // Lets the drawer come to rest first, since the field's position is read from the last
        // frame and a moving field could be missed by the click.
        settle_frames();
        ASSERT_TRUE(bounds("EditConversationNameField"));

        EXPECT_FALSE(bounds("ConversationPreviewMenu:Rename"));
        // The field opens with the current name; the caret goes to its end.
        click("EditConversationNameField");
        // Inserted at the caret, so " v2" is appended: "Old name" becomes "Old name v2".
        ASSERT_TRUE(test_window().simulate_text_input(text));
        draw();
        click(button);
        settle_frames();
        EXPECT_FALSE(bounds("EditConversationNameField"));
    };

    rename_to(" v2", "EditConversationSave");
    EXPECT_TRUE(settle([&] { return raw("conversations", "name", a) == "text:Old name v2"; })) << raw("conversations", "name", a);
    EXPECT_EQ(preview_name(a), rizu::SharedString("Old name v2"));

    rename_to(" thrown away", "CancelButton");
    // Gives a write started by mistake more time to arrive, because a name that stays the same
    // offers nothing to poll for.
    settle_frames();
    EXPECT_EQ(raw("conversations", "name", a), "text:Old name v2");
    EXPECT_EQ(preview_name(a), rizu::SharedString("Old name v2"));
}

// The sidebar is a view of its own: a change elsewhere in the window replays
// it; the pointer onto a row or a renamed conversation renders it again.
TEST_F(ChatWindowTest, TheSidebarRendersAgainForItsOwnChangesAlone)
{
    let_first_read_land();
    const auto a = stored_row("Alpha");
    // The ids of two views: the window's own one and the sidebar nested in it. Notifying the first
    // must not render the second.
    const auto [chat, sidebar] = m_app->update([&](App& app) {
        auto root = window().root()->downcast<rizu::WindowRoot>();
        auto view = root->read(app).content().entity().downcast<ai_chat_window::AIChatWindow>();
        return std::pair(view->entity_id(), view->read(app).sidebar_view());
    });
    const auto frames = [&] { return window().frame_count(); };
    // Speaks of the last frame only. A view that was replayed from an earlier frame is not among
    // those rendered, although its elements keep their bounds.
    const auto sidebar_rendered = [&] {
        const auto& views = window().views_rendered();
        return std::find(views.begin(), views.end(), sidebar) != views.end();
    };
    const std::string row = fmt::format("ConversationPreview-{}", a);

    auto before = frames();
    // The frame has to come from the notify itself; draw() would force a refresh and hide which
    // views really needed rendering.
    m_app->update([&](App& app) { app.notify(chat); });
    // Without a new frame the check below would look at the views of an old one and could pass for
    // no reason.
    ASSERT_GT(frames(), before);
    EXPECT_FALSE(sidebar_rendered()) << "only the window's own view changed";
    EXPECT_TRUE(bounds(row)) << "the replayed row is still found";

    before = frames();
    // Sent straight to the window and not through mouse(), whose draw() would add a forced frame
    // after the one caused by the hover.
    test_window().simulate_input(rizu::MouseMoveEvent{center(row), std::nullopt, {}});
    m_platform->test_dispatcher()->run_until_parked();
    ASSERT_GT(frames(), before);
    EXPECT_TRUE(sidebar_rendered()) << "the row's hover";

    before = frames();
    m_app->update([&](App& app) {
        const auto& list = m_ws->read(app).conversation_preview_vec_entity;
        for (const auto& p : list.read(app))
            if (p.read(app).id == a)
                p.update(app, [](xmodels::ConversationPreview& preview, rizu::Context<xmodels::ConversationPreview>&) {
                    // The name changes inside the existing entry, so the length and order of the
                    // list stay the same; the notify after the loop announces it.
                    preview.name = rizu::SharedString("Beta");
                });
        list.notify(app);
    });
    ASSERT_GT(frames(), before);
    EXPECT_TRUE(sidebar_rendered()) << "the renamed row";

    // Keys typed into the composer leave the sidebar as it was drawn.
    set_tab(xmodels::AIChatContentTab::new_conversation);
    click("ComposerCard");
    for (const char* key : {"h", "i"}) {
        before = frames();
        ASSERT_TRUE(test_window().simulate_text_input(key));
        m_platform->test_dispatcher()->run_until_parked();
        ASSERT_GT(frames(), before) << key;
        EXPECT_FALSE(sidebar_rendered()) << key;
    }
    EXPECT_TRUE(bounds(row));
}

TEST_F(ChatWindowTest, TheTitleBarRendersAgainForWhatItShowsAlone)
{
    const auto bar = m_app->update([&](App& app) {
        auto root = window().root()->downcast<rizu::WindowRoot>();
        auto view = root->read(app).content().entity().downcast<ai_chat_window::AIChatWindow>();
        return view->read(app).title_bar_view();
    });
    // The bar's view is optional, and its id is dereferenced in the helper below.
    ASSERT_TRUE(bar);
    const auto frames = [&] { return window().frame_count(); };
    const auto bar_rendered = [&] {
        const auto& views = window().views_rendered();
        return std::find(views.begin(), views.end(), *bar) != views.end();
    };
    // Whether `change` led to a frame.
    const auto drawn = [&](auto change) {
        const auto before = frames();
        change();
        m_platform->test_dispatcher()->run_until_parked();
        return frames() > before;
    };

    set_tab(xmodels::AIChatContentTab::new_conversation);
    EXPECT_TRUE(bounds("TitleBarButton:New thread")) << "the new-conversation screen's button";
    click("ComposerCard");
    for (const char* key : {"h", "i"}) {
        ASSERT_TRUE(drawn([&] { ASSERT_TRUE(test_window().simulate_text_input(key)); })) << key;
        EXPECT_FALSE(bar_rendered()) << key;
        EXPECT_TRUE(bounds("TitleBarButton:New thread")) << "the replayed bar is still found";
    }

    ASSERT_TRUE(drawn([&] {
        m_app->update([&](App& app) {
            // The list is reached through the window state, but the title bar has to react to it
            // by itself, as nothing else in the window is notified here.
            const auto& list = m_ws->read(app).bookmark_message_vec_entity;
            list.push(app, xmodels::Message{.id = 7, .thread_id = 1});
            list.notify(app);
        });
    }));
    EXPECT_TRUE(bar_rendered()) << "a bookmark";
    // The button's label carries the count, so finding it proves that the bar shows the new
    // number.
    EXPECT_TRUE(bounds("TitleBarButton:1 bookmarked message"));

    ASSERT_TRUE(bounds("TitleBarButton:Dark mode"));
    ASSERT_TRUE(drawn([&] {
        m_app->update([&](App& app) {
            xsettings::change_binary_app_theme_mode(app, m_state->read(app).theme_mode_state);
        });
    }));
    EXPECT_TRUE(bounds("TitleBarButton:Light mode")) << "the appearance toggle shows the other mode";
    EXPECT_FALSE(bounds("TitleBarButton:Dark mode"));

    ASSERT_TRUE(drawn([&] {
        // set_tab() is not used here because it draws by force, and `drawn` would then report a
        // frame in any case.
        m_app->update([&](App& app) {
            xmodels::set_ai_chat_content_tab(app, m_ws->read(app).content_tab, xmodels::AIChatContentTab::welcome);
        });
    }));
    EXPECT_FALSE(bounds("TitleBarButton:New thread")) << "the welcome screen has none";

    // The window's state (maximized, moved, activated) reaches the bar
    // through the window's refresh.
    test_window().bounds.kind = rizu::WindowBounds::Kind::Maximized;
    ASSERT_TRUE(drawn([&] { ASSERT_TRUE(test_window().simulate_move({Pixels(0), Pixels(0)})); }));
    EXPECT_TRUE(bar_rendered()) << "maximized";
    ASSERT_TRUE(drawn([&] { ASSERT_TRUE(test_window().simulate_active_status_change(false)); }));
    EXPECT_TRUE(bar_rendered()) << "deactivated";
}

TEST_F(ChatWindowTest, DeleteFromTheRowMenuAsksThenDropsTheRow)
{
    let_first_read_land();
    const auto a = stored_row("doomed");
    right_click_row(a);
    click("ConversationPreviewMenu:Delete");
    // The confirmation opens with an animation, so its button is looked up only after that has
    // finished.
    settle_frames();
    ASSERT_TRUE(bounds("DeleteConversationConfirm"));
    click("DeleteConversationConfirm");
    settle_frames();
    EXPECT_FALSE(bounds(fmt::format("ConversationPreview-{}", a)));
    // The window was on the welcome screen; a deletion leads to the new-conversation screen
    // whichever screen was open here.
    EXPECT_EQ(m_app->update([&](App& app) { return m_ws->read(app).content_tab.read(app).value; }),
              xmodels::AIChatContentTab::new_conversation);
    // The row is gone from the window first; its removal from the database is polled for.
    EXPECT_TRUE(settle([&] { return raw("conversations", "id", a) == "no row"; }));
}

TEST_F(ChatWindowTest, TheTitleBarToggleCollapsesAndRestoresTheSidebar)
{
    // The content's left edge is the sidebar's width.
    auto width = [&] { return bounds("WelcomeSection")->origin.x.value; };
    ASSERT_EQ(width(), 300);
    toggle_sidebar();
    // Half of the 250 ms that the collapse takes, so the edge is about halfway, at 150 of 300 px.
    settle_frames(125);
    EXPECT_NEAR(width(), 150, 1);
    settle_frames(125);
    // Exact again, because the animation has ended; only the value in mid-course is given a
    // tolerance.
    EXPECT_EQ(width(), 0);

    toggle_sidebar();
    settle_frames(250);
    EXPECT_EQ(width(), 300);
}

TEST_F(ChatWindowTest, ADragEndingBelow100pxCollapsesTheSidebarAndSavesTheWidth)
{
    const float edge = bounds("AIChatSidebar")->size.width.value;
    const auto at = [](float x) { return rizu::Point<Pixels>{Pixels(x), Pixels(300)}; };
    mouse(rizu::MouseMoveEvent{at(edge), std::nullopt, {}});
    mouse(rizu::MouseDownEvent{rizu::MouseButton::left(), at(edge), {}, 1});
    mouse(rizu::MouseMoveEvent{at(edge - 5), rizu::MouseButton::left(), {}});
    mouse(rizu::MouseMoveEvent{at(80), rizu::MouseButton::left(), {}});
    // While the button is held the sidebar follows the pointer even below 100 px; the collapse
    // comes with the release.
    EXPECT_EQ(bounds("AIChatSidebar")->size.width.value, 80);
    mouse(rizu::MouseUpEvent{rizu::MouseButton::left(), at(80), {}, 1});
    settle_frames(250);
    EXPECT_EQ(bounds("WelcomeSection")->origin.x.value, 0);
    // Kept as collapsed, with the last open width.
    EXPECT_NE(config_text().find(R"("ai_chat_sidebar_width":300.0,"ai_chat_sidebar_collapsed":true)"),
              std::string::npos)
        << config_text();

    // Expanding returns to the last width of at least 100 px, and is kept.
    toggle_sidebar();
    settle_frames(250);
    // Back to 300 and not to 80: a width below 100 px never becomes the width to return to.
    EXPECT_EQ(bounds("WelcomeSection")->origin.x.value, 300);
    // When the sidebar is open the key is left out of the file altogether, not written as false.
    EXPECT_EQ(config_text().find("ai_chat_sidebar_collapsed"), std::string::npos) << config_text();
}

TEST_F(ChatWindowTest, ACollapsedSidebarComesBackCollapsedAndTheToggleReopensIt)
{
    struct Case {
        float stored_width;
        bool collapsed;
        float reopened;
    };
    // A collapse as it is kept now, and a sliver kept before collapses were.
    for (const Case& c : {Case{260, true, 260}, Case{10, false, 300}}) {
        // Edits the configuration first and opens a window afterwards, because the sidebar's width
        // and collapsed state are taken from it when the window is built.
        m_app->update([&](App& app) {
            m_state->read(app).app_config_state.update(app, [&](app::AppConfigState& config,
                                                                rizu::Context<app::AppConfigState>&) {
                config.ai_chat_sidebar_width = c.stored_width;
                // An absent value stands for "not collapsed", just as the key is absent from the
                // saved file.
                config.ai_chat_sidebar_collapsed = c.collapsed ? std::optional(true) : std::nullopt;
            });
        });
        open_main_window();
        settle_frames(250);
        // Both cases start collapsed: the first by its flag, the second because 10 px is below the
        // 100 px minimum even without a flag.
        EXPECT_EQ(bounds("WelcomeSection")->origin.x.value, 0) << c.stored_width;
        toggle_sidebar();
        settle_frames(250);
        // A stored width of 260 is wide enough to return to; 10 is not, so the default of 300 is
        // used instead.
        EXPECT_EQ(bounds("WelcomeSection")->origin.x.value, c.reopened) << c.stored_width;
        EXPECT_EQ(config_text().find("ai_chat_sidebar_collapsed"), std::string::npos) << config_text();
    }
}

} // namespace
} // namespace vovud_ai_chat::testing
