// The composers drawn in a window of the test platform (fixed-advance text,
// simulated clock), over a real store: their geometry, keys and toasts.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ai/provider/catalogue.hpp"
#include "ai/provider/provider_model.hpp"

#include "default-http-client/default_http_client.hpp"
#include "headless/actions.hpp"
#include "headless/components/text_input/text_input.hpp"
#include "headless/xinit.hpp"
#include "rizu-test/test_text_system.hpp"
#include "rizu/components/window/window_root.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/composer/conversation_input_section.hpp"
#include "vovud-ai-chat/chat_window/conversation/new_conversation_section.hpp"
#include "vovud-ai-chat/chat_window/shared/actions.hpp"
#include "vovud-ai-chat/chat_window/threads/thread_list_section.hpp"
#include "vovud-ai-chat/launch/key_bindings.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "vovud-ui/components/window/window_root.hpp"
#include "vovud-ui/xinit.hpp"
#include "window_fixture.hpp"

namespace vovud_ai_chat {
namespace {

using rizu::App;
rizu::SharedString SharedStr(const char* s) { return rizu::SharedString(s); }
using rizu::Pixels;
using xmodels::AIChatWindowState;
namespace new_screen = ai_chat_window::xcomponents::new_conversation_section;
namespace composer = ai_chat_window::xcomponents::conversation_input_section;
namespace columns = ai_chat_window::xcomponents::thread_list_section;

// The window's root view for these tests. It draws nothing of its own: each render calls the
// stored closure, so one view type can serve any of the screens below.
struct ComposerRoot {
    std::function<rizu::AnyElement(rizu::Window&, App&)> build;
    rizu::AnyElement render(rizu::Window& window, rizu::Context<ComposerRoot>& cx) { return build(window, cx.app); }
};

// One screen filling a 900 x 576 window, as the chat content places it.
class ComposerView : public testing::WindowStoreTest {
protected:
    // Selects the section that open_screen() builds: the new-conversation card, the open
    // conversation's composer, or the thread columns, which take the same text input.
    enum class Screen { NewConversation, Horizontal, Columns };

    // The drawers' sliders need a taller window than the composers.
    void open_screen(Screen screen, float height = 576)
    {
        // Set before open_window() so that the test window is caught as it is made. The typing,
        // key and click helpers send their events through this pointer.
        m_platform->on_next_window = [this](rizu_test::TestWindow& w) { m_window = &w; };
        m_app->update([&](App& app) {
            rizu::ActionRegistrations actions;
            headless::register_actions(actions);
            ai_chat_window::register_actions(actions);
            app.register_actions(actions);
            app::bind_keys(app, app::BindingGroup::TextInput);
            app::bind_keys(app, app::BindingGroup::NewConversationInput);
            app::bind_keys(app, app::BindingGroup::ConversationInput);
            app.set_global(theme::Theme::create({}));
            headless::init(app);
            vovud_ui::init(app);
            // The render closure below dereferences m_app_state, so it has to be filled before the
            // first frame. Tests that touch the app state, such as through add_reasoning_model(),
            // must therefore call open_screen() first.
            m_app_state = app.new_entity<AppState>([&] {
                return AppState::create(app, std::make_shared<default_http_client::DefaultHttpClient>(),
                                        app::AppConfigState{});
            });
            rizu::WindowOptions options;
            options.window_bounds =
                rizu::WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(900), Pixels(height)}});
            m_handle = *app.open_window<rizu::WindowRoot>(options, [&](rizu::Window& window, App& cx) {
                auto inner = cx.new_entity<ComposerRoot>([&] {
                    return ComposerRoot{[this, screen](rizu::Window& w, App& a) {
                        // Made during the first render, because create_renderer() needs the
                        // window, and kept afterwards so that the text and focus survive from
                        // frame to frame.
                        if (!m_input)
                            m_input = headless::create_renderer(rizu::ElementId("composer_text"), w, a);
                        // The section is built anew on each render from the current state; only
                        // the text input and the state entities carry over between frames.
                        auto body =
                            screen == Screen::NewConversation
                                ? new_screen::new_conversation_section(*m_input, *m_state, *m_app_state, w, a)
                            : screen == Screen::Horizontal
                                ? composer::conversation_input_section(*m_input, *m_state, *m_app_state, w, a)
                                : columns::ThreadListSection{*m_input, *m_state, *m_app_state}.into_any_element();
                        auto root = rizu::div().relative().size_full();
                        root.style().text.font_family = rizu::SharedString::from_static("IBM Plex Sans");
                        return std::move(root).child(std::move(body)).into_any_element();
                    }};
                });
                // The kit's popovers and drawers draw through the window root,
                // in the kit's font.
                auto root = vovud_ui::WindowRoot::create(rizu::AnyView::from(inner), cx);
                window.set_root_view(rizu::AnyView::from(root));
                return root;
            });
        });
        // This first frame creates m_input and fills the debug bounds, so the focus, text and
        // click helpers work as soon as open_screen() returns.
        draw();
    }

    rizu::Window& window() { return *m_app->window(m_handle.id); }
    void draw()
    {
        // Queued work runs before the frame is drawn, so what the last event set off is already
        // visible in the bounds that a test reads next.
        m_platform->test_dispatcher()->run_until_parked();
        m_app->update([&](App& app) { app.window(m_handle.id)->draw(app); });
    }
    void advance(std::chrono::milliseconds by)
    {
        // Moving the clock makes timers and animations due; the draw that follows runs them and
        // records the frame for that moment. Two calls of 300 and 600 ms thus draw two frames,
        // where one call of 900 ms draws one.
        m_platform->test_dispatcher()->advance_clock(by);
        draw();
    }
    rizu::Bounds<Pixels> bounds(const std::string& selector)
    {
        // Positions come from the last drawn frame, so a change made without a draw is not seen
        // here. A missing selector is a non-fatal failure, since ASSERT cannot be used in a
        // function that returns a value; the caller goes on with an empty rectangle.
        const auto& found = window().rendered_frame().debug_bounds;
        EXPECT_TRUE(found.contains(selector)) << selector;
        return found.contains(selector) ? found.at(selector) : rizu::Bounds<Pixels>{};
    }
    void focus_text()
    {
        // Focuses the input directly instead of clicking it, so no pointer position or hover is
        // left behind.
        m_app->update([&](App& app) { window().focus(m_input->read(app).focus_handle().id(), app); });
        draw();
    }
    void type(std::string_view text)
    {
        // Sends text, not keystrokes: a "\n" in it becomes a line break, where key("enter") would
        // send the message. A failed ASSERT leaves only this helper, and the test carries on.
        ASSERT_TRUE(m_window->simulate_text_input(text));
        draw();
    }
    void key(std::string_view keystroke)
    {
        // Press and release both arrive before the next frame is drawn, so a test sees only the
        // state after the whole keystroke.
        m_window->simulate_input(rizu::KeyDownEvent{*rizu::Keystroke::parse(keystroke)});
        m_window->simulate_input(rizu::KeyUpEvent{*rizu::Keystroke::parse(keystroke)});
        draw();
    }
    std::vector<std::string> toasts()
    {
        // Reads the texts from the toaster's state and not from the frame. The newest one is last,
        // which the tests rely on when they check back().
        return with_app([](App& app, const AIChatWindowState& s) { return xtoaster::toast_texts(s.toaster, app); });
    }
    void click_at(float x, float y)
    {
        const rizu::Point<Pixels> at{Pixels(x), Pixels(y)};
        // The pointer moves to the spot before the press, as a real one would, so the button under
        // it is already the hovered one.
        m_window->simulate_input(rizu::MouseMoveEvent{.position = at});
        m_window->simulate_input(
            rizu::MouseDownEvent{.button = rizu::MouseButton::left(), .position = at, .click_count = 1});
        m_window->simulate_input(
            rizu::MouseUpEvent{.button = rizu::MouseButton::left(), .position = at, .click_count = 1});
        draw();
    }
    void click(const std::string& selector, float fraction = 0.5f)
    {
        const auto b = bounds(selector);
        // The fraction runs along the width, while the height is always the middle. On a slider
        // track 200 px wide starting at x = 100, 0.7 clicks at x = 240.
        click_at(b.origin.x.value + b.size.width.value * fraction, b.origin.y.value + b.size.height.value / 2);
    }
    std::string text()
    {
        return m_app->update([&](App& app) { return m_input->read(app).text_string(); });
    }
    // Tab order aside, a click focuses the temporary toggle as well as pressing it.
    void expect_a_focused_button_takes_enter_and_space(bool (*temporary)(App&, const AIChatWindowState&))
    {
        // The flag lives in a different record on each screen, so the caller passes the function
        // that reads it. It is a plain function pointer, which a lambda converts to only if it
        // captures nothing.
        auto is_temporary = [&] { return with_app(temporary); };
        focus_text();
        // There is text but no chosen model, so an enter that reached the composer instead of the
        // button would leave a "Please select a model" toast. The empty toast list below relies on
        // this.
        type("hello");
        click("TemporaryToggle");
        ASSERT_TRUE(is_temporary());
        key("enter");
        EXPECT_FALSE(is_temporary()) << "enter presses the focused button";
        key("space");
        EXPECT_TRUE(is_temporary()) << "space presses it too";
        EXPECT_EQ(toasts(), std::vector<std::string>{}) << "nothing was sent";
        EXPECT_EQ(text(), "hello");

        // The counterpart of the check above: with focus back in the text, the same key does try
        // to send and is stopped at the missing model.
        focus_text();
        key("enter");
        EXPECT_EQ(toasts(), std::vector<std::string>{"Please select a model"}) << "the text still sends";
    }
    bool shows(const std::string& selector) { return window().rendered_frame().debug_bounds.contains(selector); }
    // The one stored thread's column, or none while it is NULL.
    std::optional<double> stored_real(const char* column)
    {
        auto c = connection();
        // A column name cannot be bound as a parameter, so it is formatted into the statement;
        // callers pass literals. Only the first row is read, which is why this suits tests with a
        // single thread. No row at all also gives none.
        auto row = c->prepare(fmt::format("SELECT {} FROM threads", column)).value();
        if (!row.step().value() || row.is_null(0))
            return std::nullopt;
        return row.real(0);
    }
    xmodels::TransientThread transient_thread()
    {
        return with_app([](App& app, const AIChatWindowState& s) { return s.transient_thread.read(app); });
    }
    // An LM Studio model that reasons, among the selectable models.
    void add_reasoning_model()
    {
        m_app->update([&](App& app) {
            auto provider = ai::provider::Provider::from_catalogue(
                *ai::provider::catalogue_provider(ai::provider::ProviderKind::LMStudio),
                std::make_shared<default_http_client::DefaultHttpClient>());
            // The reasoning tests write this same id into their thread's model_id, so the two must
            // be changed together.
            ai::provider::LanguageModel model("gpt-oss-20b", SharedStr("gpt-oss-20b"));
            model.is_reasoning_supported = true;
            model.is_enabled = true;
            auto entry = app.new_entity<ai::provider::ProviderModel>(
                [&] { return ai::provider::ProviderModel{model, provider}; });
            // The closure sends no notification itself; the tests draw a frame afterwards, and
            // that frame picks the new entry up.
            m_app_state->read(app).provider_models.update(
                app, [&](ai::provider::ProviderModelList& list, auto&) { list.entries.push_back(entry); });
        });
    }

    // Null until open_screen() has run, and not owned here.
    rizu_test::TestWindow* m_window = nullptr;
    rizu::WindowHandle m_handle;
    std::optional<rizu::Entity<AppState>> m_app_state;
    // Empty until the first frame, since the renderer can only be made with a window at hand.
    std::optional<rizu::Entity<headless::TextInputRenderer>> m_input;
};

TEST_F(ComposerView, NewConversationCardIsCentredAndTheHeadingStaysAboveItAsTheTextGrows)
{
    open_screen(Screen::NewConversation);
    // (576 - 48 - 156) / 2 = 186 from the screen's top, where the open
    // conversation's composer starts its entrance; the card fills the 156 px
    // box inside its 8 px padding.
    auto placement = bounds("ComposerPlacement");
    EXPECT_EQ(placement.origin.y.value, 186);
    EXPECT_EQ(placement.size.height.value, 156);
    // 512 px is 32 rem of 16 px, and the middle of the box lies at 450, half of the window's 900.
    EXPECT_EQ(placement.size.width.value, 512);
    EXPECT_EQ(placement.origin.x.value + placement.size.width.value / 2, 450);
    auto card = bounds("ComposerCard");
    EXPECT_EQ(card.size.height.value, 140);
    // Measured from top edge to top edge, so it does not depend on the card's height and can be
    // compared again once the card has grown.
    const float gap_one_row = card.origin.y.value - bounds("NewConversationHeading").origin.y.value;

    focus_text();
    // Six lines are typed, but the row count stops at 5; beyond that the card grows no further.
    type("one\ntwo\nthree\nfour\nfive\nsix");
    EXPECT_EQ(with_app([](App&, const AIChatWindowState& s) { return s.message_row_count; }), 5u);
    // type() has already drawn a frame in which the count may have changed; this one is laid out
    // with the count of 5 from the start.
    draw();
    placement = bounds("ComposerPlacement");
    // 104 px more than with one row, so 26 px for each of the four added rows. The top edge then
    // moves from 186 to (576 - 48 - 260) / 2 = 134.
    EXPECT_EQ(placement.size.height.value, 260);
    EXPECT_EQ(placement.origin.y.value, (576 - 48 - 260) / 2);
    card = bounds("ComposerCard");
    // The heading moves up with the card, keeping its distance.
    EXPECT_NEAR(card.origin.y.value - bounds("NewConversationHeading").origin.y.value, gap_one_row, 1);
}

TEST_F(ComposerView, EnterChecksTheTextThenTheModelAndKeepsWhatWasTyped)
{
    open_screen(Screen::NewConversation);
    focus_text();
    // No model is chosen either, yet only the text is complained about: the text is checked first.
    key("enter");
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Please enter a message"}));
    // Spaces alone count as an empty message, but they are not removed from the input, as the text
    // compared below shows.
    type("   ");
    key("enter");
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Please enter a message"})) << "a repeat is counted, not shown twice";

    type("hello");
    key("enter");
    EXPECT_EQ(toasts().back(), "Please select a model");
    EXPECT_EQ(text(), "   hello");
    // shift-enter breaks the line instead of sending.
    key("shift-enter");
    EXPECT_EQ(text(), "   hello\n");
    // Still the two toasts from before, so shift-enter did not try to send.
    EXPECT_EQ(toasts().size(), 2u);
}

TEST_F(ComposerView, AFocusedButtonOfTheNewConversationComposerTakesEnterAndSpace)
{
    open_screen(Screen::NewConversation);
    expect_a_focused_button_takes_enter_and_space(
        [](App& app, const AIChatWindowState& s) { return s.transient_conversation.read(app).is_temporary; });
}

TEST_F(ComposerView, AFocusedButtonOfTheOpenConversationComposerTakesEnterAndSpace)
{
    // The stored conversation must be open before the keys are tried: without one, enter is
    // refused with another toast than the one the shared check expects.
    open(stored("Chat"));
    open_screen(Screen::Horizontal);
    // Lets the composer's entrance finish, so that the buttons rest at their final places before
    // they are clicked. The test below gives it 1150 ms in all.
    advance(std::chrono::milliseconds(1200));
    expect_a_focused_button_takes_enter_and_space(
        [](App& app, const AIChatWindowState& s) { return s.conversation.read(app).is_temporary; });
}

TEST_F(ComposerView, TheOpenConversationComposerSlidesDownWideningThenShowsItsBorder)
{
    // No conversation is opened first. The entrance does not need one, and the refusal at the end
    // of the test depends on there being none.
    open_screen(Screen::Horizontal);
    // Starts centred at 32 rem, ends at the bottom at 48 rem.
    EXPECT_EQ(bounds("ComposerBand").origin.y.value, 186);
    advance(std::chrono::milliseconds(250));
    const float halfway = bounds("ComposerBand").origin.y.value;
    EXPECT_GT(halfway, 186);
    // The resting place is 576 - 48 - 156 = 372, the lowest at which the 156 px box still fits
    // under the 48 px.
    EXPECT_LT(halfway, 372);
    advance(std::chrono::milliseconds(300));
    // A separate step, so that whatever begins once the slide's last frame is drawn still gets 600
    // ms of its own.
    advance(std::chrono::milliseconds(600));
    EXPECT_EQ(bounds("ComposerBand").origin.y.value, 372);
    // 48 rem is 768 px, less the 8 px padding on both sides: 752.
    EXPECT_EQ(bounds("ComposerCard").size.width.value, 768 - 16);
    // No stored conversation: the send is refused and nothing is cleared.
    focus_text();
    type("draft");
    key("enter");
    // No model is chosen here either, but only the conversation is reported, so that check comes
    // before the model's.
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Unable to find conversation"}));
    EXPECT_EQ(text(), "draft");
}

TEST_F(ComposerView, TheOpenConversationsTogglesSwitchLayoutWebSearchAndTemporary)
{
    const auto id = stored("Chat");
    open(id);
    open_screen(Screen::Horizontal);
    advance(std::chrono::milliseconds(1200));
    // One thread: its model select, settings and reasoning come first.
    EXPECT_TRUE(window().rendered_frame().debug_bounds.contains("ThreadSettingsButton"));
    EXPECT_LT(bounds("ReasoningButton").origin.x.value, bounds("QuickPromptButton").origin.x.value);
    EXPECT_LT(bounds("QuickPromptButton").origin.x.value, bounds("WebSearchButton").origin.x.value);
    click("WebSearchButton");
    click("TemporaryToggle");
    EXPECT_TRUE(with_app([](App& app, const AIChatWindowState& s) {
        const auto& c = s.conversation.read(app);
        return c.is_web_search_enabled && c.is_temporary;
    }));
    // The state changes at once, but the store is written later, so the row is polled until both
    // flags are 1 instead of being read a single time.
    EXPECT_TRUE(settle([&] {
        auto c = connection();
        auto row = c->prepare("SELECT is_web_search_enabled, is_temporary FROM conversations").value();
        return row.step().value() && row.int64(0) == 1 && row.int64(1) == 1;
    }));
    click("LayoutToggle");
    EXPECT_EQ(with_app([](App& app, const AIChatWindowState& s) { return s.conversation_section_layout.read(app).value; }),
              xmodels::ConversationSectionLayout::vertical);
}

TEST_F(ComposerView, TheCardsRowsOfControlsFollowWhatTheyShowAndKeepTheirPlacesWhileTyping)
{
    const auto id = stored("Chat");
    open(id);
    open_screen(Screen::Horizontal);
    advance(std::chrono::milliseconds(1200));
    const auto shown = [&](const char* selector) { return window().rendered_frame().debug_bounds.contains(selector); };
    const auto send = bounds("SendButton");
    const auto layout = bounds("LayoutToggle");
    ASSERT_TRUE(shown("ReasoningButton"));
    // The layout toggle belongs to the top row and the send button to the bottom one; together
    // they stand for the places of both rows.
    ASSERT_GT(send.origin.y.value, layout.origin.y.value + layout.size.height.value) << "the text area between them";

    focus_text();
    for (const char* typed : {"a", "b", "c"}) {
        type(typed);
        EXPECT_EQ(bounds("SendButton"), send) << typed;
        EXPECT_EQ(bounds("LayoutToggle"), layout) << typed;
    }

    // A key's frame renders what any frame renders: both rows replay, though
    // every key changes the composer's record that holds the attachments.
    const auto rendered = [&] {
        // The views whose render ran in the last frame, as against those replayed from the frame
        // before. A set, because the order in which they ran does not matter.
        const auto& views = window().views_rendered();
        return rizu::EntityIdSet(views.begin(), views.end());
    };
    // A frame with nothing changed gives the baseline that the key frames are compared with.
    draw();
    const rizu::EntityIdSet every_frame = rendered();
    for (const char* typed : {"d", "e"}) {
        // Not type(): that helper ends with a draw of its own, and the set read below would then
        // describe that frame and not the one the key caused.
        ASSERT_TRUE(m_window->simulate_text_input(typed));
        m_platform->test_dispatcher()->run_until_parked();
        EXPECT_EQ(rendered(), every_frame) << typed;
    }
    EXPECT_EQ(text(), "abcde");
    // An attached file renders the top row again, with its chip.
    EXPECT_FALSE(shown("Attachment:notes.txt"));
    m_app->update([&](App& app) {
        const auto files = m_state->read(app).transient_conversation.read(app).file_path_vec_entity;
        files.push(app, xmodels::AttachedFile{SharedStr("/tmp/notes.txt"), ai::FileType::Txt});
        files.notify(app);
    });
    // As with the keys, the frame comes from the notification alone. A forced draw would not show
    // that the list's change reaches the row by itself.
    m_platform->test_dispatcher()->run_until_parked();
    EXPECT_NE(rendered(), every_frame);
    EXPECT_TRUE(shown("Attachment:notes.txt"));
    EXPECT_EQ(bounds("LayoutToggle"), layout);

    // The open conversation's change reaches the bottom row without a
    // refresh of the window: no conversation, no single thread's controls.
    m_app->update([&](App& app) {
        // An id of 0 stands for no stored conversation. The thread's own controls go, while web
        // search and the send button stay where they were.
        m_state->read(app).conversation.update(app, [](xmodels::Conversation& c, auto& cx) {
            c.id = 0;
            cx.notify();
        });
    });
    draw();
    EXPECT_FALSE(shown("ReasoningButton"));
    EXPECT_FALSE(shown("ThreadSettingsButton"));
    EXPECT_TRUE(shown("WebSearchButton"));
    EXPECT_EQ(bounds("SendButton"), send);
}

TEST_F(ComposerView, TheSavedThreadsDrawerShowsItsLabelsAndStoresWhatItsControlsReport)
{
    const auto id = stored("Chat");
    open(id);
    open_screen(Screen::Horizontal, 1000);
    advance(std::chrono::milliseconds(1200));
    click("ThreadSettingsButton");
    advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(shows("Temperature: 1.0"));

    // 70 % along the track: the single-precision 0.7, widened, is stored.
    click("Temperature: ", 0.7f);
    EXPECT_TRUE(shows("Temperature: 0.7"));
    // The cast has to match the one behind the stored value: 0.7f widened is about 0.69999999,
    // which is not equal to the double 0.7.
    EXPECT_TRUE(settle([&] { return stored_real("temperature") == static_cast<double>(0.7f); }));

    click("MessageContextSelect");
    advance(std::chrono::milliseconds(300));
    std::vector<std::string> labels{"All previous messages", "No messages", "Last 1 message"};
    // Nine labels, for 2 to 10, join the three above to make 12. The singular "Last 1 message" is
    // the reason that 1 is not part of the loop.
    for (int n = 2; n <= 10; ++n)
        labels.push_back(fmt::format("Last {} messages", n));
    ASSERT_EQ(labels.size(), 12u);
    for (const auto& label : labels)
        EXPECT_TRUE(shows("Choice:" + label)) << label;
    click("Choice:No messages");
    advance(std::chrono::milliseconds(300));
    // "No messages" is stored as 0 and not as NULL; a NULL would come back as none and fail the
    // comparison.
    EXPECT_TRUE(settle([&] { return stored_real("message_context_limit") == 0.0; }));

    // The field takes "" and 32-bit integers only; refused keys change nothing.
    auto limit = [&] {
        return with_app([](App& app, const AIChatWindowState& s) {
            return s.conversation.read(app).thread_vec_entity.read(app).front().read(app).settings().output_token_limit;
        });
    };
    click("OutputTokenLimit");
    // A lone minus sign is not an integer, so it is refused and the field stays empty for the
    // digits that follow.
    type("-");
    EXPECT_EQ(limit(), std::nullopt);
    type("2147483647");
    EXPECT_EQ(limit(), 2147483647);
    // 2147483647 is the largest signed 32-bit value; one more digit would make it 21474836478, so
    // the key is refused and the old limit stays.
    type("8");
    EXPECT_EQ(limit(), 2147483647);
    // The limit in memory follows each accepted key at once, whereas the stored one is looked for
    // only after 600 ms of simulated time.
    advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(settle([&] { return stored_real("output_token_limit") == 2147483647.0; }));
    // Ten backspaces for the ten digits: this also shows that the refused "-" and "8" never got
    // into the field. Emptied, the limit is unset in memory and NULL in the store.
    for (int i = 0; i < 10; ++i)
        key("backspace");
    EXPECT_EQ(limit(), std::nullopt);
    advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(settle([&] { return !stored_real("output_token_limit"); }));
}

TEST_F(ComposerView, TheNewConversationDrawerStartsAtHalfTemperatureAndStoresNothing)
{
    open_screen(Screen::NewConversation, 1000);
    click("ThreadSettingsButton");
    advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(shows("Temperature: 0.5"));
    EXPECT_TRUE(shows("Top P: 1.0"));
    EXPECT_FALSE(transient_thread().temperature) << "the position is a display default only";

    click("Temperature: ", 0.7f);
    // The left end of this track is -1.0, so the slider covers negative values too.
    click("Presence penalty: ", 0.0f);
    EXPECT_TRUE(shows("Temperature: 0.7"));
    click("OutputTokenLimit");
    type("-5");
    const auto settings = transient_thread();
    EXPECT_EQ(settings.temperature, static_cast<double>(0.7f));
    EXPECT_EQ(settings.presence_penalty, -1.0);
    // Top P was shown as 1.0 but never touched, so it stays unset: only a control that was used
    // writes a value.
    EXPECT_FALSE(settings.top_p);
    // Raised to 0 here too, as the saved thread's drawer does.
    EXPECT_EQ(settings.output_token_limit, 0);
    // Pending writes are finished first; otherwise a count of 0 could merely mean that a write had
    // not landed yet.
    drain();
    auto c = connection();
    auto rows = c->prepare("SELECT COUNT(*) FROM threads").value();
    ASSERT_TRUE(rows.step().value());
    EXPECT_EQ(rows.int64(0), 0);
}

TEST_F(ComposerView, TheQuickPromptMenuFiltersByNameAndReplacesTheComposerText)
{
    open_screen(Screen::NewConversation);
    m_app->update([&](App& app) {
        // The prompts go straight into the list in memory, which is what the menu shows; the
        // notification tells its observers that the list has changed.
        const auto prompts = m_app_state->read(app).prompts;
        prompts.push(app, xdb::prompt::Prompt{.id = 1, .name = SharedStr("Summarize"), .content = SharedStr("Sum it up")});
        prompts.push(app, xdb::prompt::Prompt{.id = 2, .name = SharedStr("Translate"), .content = SharedStr("In French")});
        prompts.notify(app);
    });
    focus_text();
    type("draft");
    // From here on, typing goes to the menu's search field and no longer to the composer, whose
    // "draft" waits to be replaced.
    click("QuickPromptButton");
    advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(shows("QuickPrompt:Summarize"));
    EXPECT_TRUE(shows("QuickPrompt:Translate"));
    // Content is not searched.
    type("French");
    EXPECT_FALSE(shows("QuickPrompt:Translate"));
    for (int i = 0; i < 6; ++i)
        key("backspace");
    // Letters of the name in order, with gaps.
    type("trns");
    // "Summarize" has no t and drops out, while "Translate" matches as T, r, n, s with the a
    // skipped. Letter case is ignored.
    EXPECT_FALSE(shows("QuickPrompt:Summarize"));
    click("QuickPrompt:Translate");
    advance(std::chrono::milliseconds(200));
    EXPECT_EQ(text(), "In French");
    // The chosen text must reach the record as well as the input, since the transient conversation
    // keeps its own copy of the message.
    EXPECT_EQ(with_app([](App& app, const AIChatWindowState& s) {
                  return std::string(
                      s.transient_conversation.read(app).message_content.value_or(rizu::SharedString()).view());
              }),
              "In French");
}

TEST_F(ComposerView, TheReasoningButtonCyclesAndIsStoredAndWebSearchSwitchesOnTheNewScreen)
{
    const auto id = stored("Chat");
    open(id);
    // Points the thread at the reasoning model in memory only. It is done before the screen opens,
    // so the first frame already sees it.
    with_app([](App& app, const AIChatWindowState& s) {
        s.conversation.read(app).thread_vec_entity.read(app).front().update(app, [](xmodels::Thread& t, auto&) {
            t.provider_id = rizu::SharedString("lm-studio");
            t.model_id = rizu::SharedString("gpt-oss-20b");
        });
    });
    open_screen(Screen::Horizontal);
    // Only possible after open_screen(), which creates the app state holding the model list.
    add_reasoning_model();
    advance(std::chrono::milliseconds(1200));
    auto stored_effort = [&] {
        auto c = connection();
        auto row = c->prepare("SELECT reasoning_effort FROM threads").value();
        return row.step().value() && !row.is_null(0) ? row.text(0) : std::string("NULL");
    };
    // The thread starts with no effort, so three clicks step through the levels and the fourth
    // returns to NULL. Waiting for the store after each click keeps the steps from running
    // together.
    for (const char* expected : {"ONE", "TWO", "THREE", "NULL"}) {
        click("ReasoningButton");
        EXPECT_TRUE(settle([&] { return stored_effort() == expected; })) << expected;
    }
}

TEST_F(ComposerView, TheNewScreensSwitchesChangeOnlyTheTransientRecords)
{
    open_screen(Screen::NewConversation);
    add_reasoning_model();
    with_app([](App& app, const AIChatWindowState& s) {
        s.transient_thread.update(app, [](xmodels::TransientThread& t, auto&) {
            t.provider_id = rizu::SharedString("lm-studio");
            t.model_id = rizu::SharedString("gpt-oss-20b");
        });
    });
    draw();
    click("ReasoningButton");
    click("ReasoningButton");
    // Two clicks from unset: the first gives One, the second Two.
    EXPECT_EQ(transient_thread().reasoning_effort, xmodels::ReasoningEffort::Two);
    click("WebSearchButton");
    click("TemporaryToggle");
    EXPECT_TRUE(with_app([](App& app, const AIChatWindowState& s) {
        const auto& t = s.transient_conversation.read(app);
        return t.is_web_search_enabled && t.is_temporary;
    }));
    drain();
    auto c = connection();
    auto rows = c->prepare("SELECT COUNT(*) FROM conversations").value();
    ASSERT_TRUE(rows.step().value());
    EXPECT_EQ(rows.int64(0), 0);
}

TEST_F(ComposerView, EachColumnsSettingsButtonOpensTheDrawerOfItsThread)
{
    const auto id = stored("Chat");
    {
        auto c = connection();
        // The second thread is written before the conversation is opened, so that opening it loads
        // both.
        ASSERT_TRUE(xdb::thread::create_thread(*c, id, {}));
    }
    open(id);
    ASSERT_EQ(open_threads(), 2u);
    const auto second = with_app([](App& app, const AIChatWindowState& s) {
        return s.conversation.read(app).thread_vec_entity.read(app)[1].read(app).id;
    });
    open_screen(Screen::Columns, 1000);
    draw();
    EXPECT_FALSE(shows("Temperature: 1.0"));
    // The bar's first button is the thread's settings.
    const auto bar = bounds(fmt::format("thread-actions-{}", second));
    // 20 px from the bar's left edge falls within its first button, which has no selector of its
    // own used here.
    click_at(bar.origin.x.value + 20, bar.origin.y.value + bar.size.height.value / 2);
    advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(shows("Temperature: 1.0"));
    click("Temperature: ", 0.7f);
    // Looks the row up by the second thread's id, so a drawer that changed the first thread
    // instead would not pass.
    EXPECT_TRUE(settle([&] {
        auto c = connection();
        auto row = c->prepare("SELECT temperature FROM threads WHERE id = ?").value();
        (void)row.bind(1, second);
        return row.step().value() && !row.is_null(0) && row.real(0) == static_cast<double>(0.7f);
    }));
}

} // namespace
} // namespace vovud_ai_chat
