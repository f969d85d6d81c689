#include <gtest/gtest.h>

#include "engine/reply_stream.hpp"
#include "engine_fixture.hpp"
#include "headless/xinit.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/threads/thread_list_section.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ui/xinit.hpp"

namespace vovud_ai_chat {
namespace {

using rizu::App;
using rizu::SharedString;
using xmodels::AsyncStatus;
namespace columns = ai_chat_window::xcomponents::thread_list_section;

struct ColumnsRoot {
    std::function<rizu::AnyElement(rizu::Window&, App&)> build;
    rizu::AnyElement render(rizu::Window& window, rizu::Context<ColumnsRoot>& cx) { return build(window, cx.app); }
};

// The thread columns of the window's open conversation in a 1200 x 500
// window of the headless platform, against the loopback models.
class ThreadColumns : public testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_app->update([](App& app) {
            headless::init(app);
            app.set_global(theme::Theme::create({}));
            vovud_ui::init(app);
        });
        rizu::WindowOptions options;
        options.window_bounds =
            rizu::WindowBounds::windowed({{rizu::Pixels(0), rizu::Pixels(0)}, {rizu::Pixels(1200), rizu::Pixels(500)}});
        m_platform->on_next_window = [this](rizu_test::TestWindow& w) { m_window = &w; };
        m_handle = *m_app->open_window<ColumnsRoot>(options, [this](rizu::Window& window, App& app) {
            auto root = app.new_entity<ColumnsRoot>([this] {
                return ColumnsRoot{[this](rizu::Window&, App&) {
                    auto root = rizu::div().size_full();
                    root.style().text.font_family = SharedString::from_static("Fake Sans");
                    return std::move(root)
                        .child(columns::ThreadListSection{*m_input, *m_state, *m_app_state}.into_any_element())
                        .into_any_element();
                }};
            });
            m_root = root;
            window.set_root_view(rizu::AnyView::from(root));
            return root;
        });
    }

    void draw()
    {
        m_platform->test_dispatcher()->run_until_parked();
        m_app->update([&](App& app) {
            app.notify(m_root->entity_id());
            app.window(m_handle.id)->draw(app);
        });
    }
    // The bounds an element with this selector had in the last frame.
    std::optional<rizu::Bounds<rizu::Pixels>> bounds(const std::string& selector)
    {
        return m_app->update([&](App& app) -> std::optional<rizu::Bounds<rizu::Pixels>> {
            const auto& found = app.window(m_handle.id)->rendered_frame().debug_bounds;
            auto it = found.find(selector);
            if (it == found.end())
                return std::nullopt;
            return it->second;
        });
    }
    bool shown(const std::string& selector) { return bounds(selector).has_value(); }
    void wheel(float x, float y, float dy)
    {
        rizu::ScrollWheelEvent event;
        event.position = {rizu::Pixels(x), rizu::Pixels(y)};
        event.delta = rizu::ScrollDelta::pixels({rizu::Pixels(0), rizu::Pixels(dy)});
        m_window->simulate_input(std::move(event));
    }
    void append(const rizu::Entity<xmodels::Thread>& thread, std::size_t ix, const std::string& text)
    {
        m_app->update([&](App& app) {
            auto message = thread.read(app).message_vec_entity.read(app)[ix];
            message.update(app, [&](xmodels::Message& m, rizu::Context<xmodels::Message>& cx) {
                xmodels::append_message_text(m, text);
                cx.notify();
            });
        });
    }
    static float bottom(const rizu::Bounds<rizu::Pixels>& b) { return b.origin.y.value + b.size.height.value; }

    rizu_test::TestWindow* m_window = nullptr;
    rizu::WindowHandle m_handle;
    std::optional<rizu::Entity<ColumnsRoot>> m_root;
};

TEST_F(ThreadColumns, OneSendStreamsIntoEveryColumnSideBySideWithSpinners)
{
    open_conversation({"stepped", "stepped", "stepped"});
    draw();
    auto columns = threads();
    std::vector<float> lefts;
    for (const auto& column : columns) {
        auto id = m_app->update([&](App& app) { return column.read(app).id; });
        auto b = bounds(fmt::format("thread-{}", id));
        ASSERT_TRUE(b);
        lefts.push_back(b->origin.x.value);
        EXPECT_TRUE(shown(fmt::format("thread-actions-{}", id)));
    }
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
    EXPECT_NEAR(lefts[1], 400.0f, 2.0f);

    compose("hi");
    send();
    ASSERT_TRUE(settle([&] {
        return std::all_of(columns.begin(), columns.end(), [&](auto& c) { return messages(c).size() == 2; });
    }));
    draw();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto reply = messages(columns[i])[1];
        auto spinner = bounds(fmt::format("spinner-{}", reply.id));
        ASSERT_TRUE(spinner) << i;
        EXPECT_GE(spinner->origin.x.value, lefts[i]);
        EXPECT_LT(spinner->origin.x.value, lefts[i] + 400.0f);
    }
    for (int chunk = 0; chunk < 3 * 3; ++chunk)
        m_gate.open_one();
    ASSERT_TRUE(settle([&] {
        return std::all_of(columns.begin(), columns.end(),
                           [&](auto& c) { return messages(c)[1].async_status == AsyncStatus::Succeeded; });
    }));
    draw();
    for (const auto& column : columns) {
        auto reply = messages(column)[1];
        EXPECT_FALSE(shown(fmt::format("spinner-{}", reply.id)));
        EXPECT_TRUE(shown(fmt::format("message-{}", reply.id)));
    }
}

// The window is drawn when what it shows changes and only then: a streamed
// chunk costs one draw, and once a reply has ended (its spinner gone) the
// window stays still, the spinner's step timer included.
TEST_F(ThreadColumns, AStreamedChunkDrawsOnceAndAFinishedReplyLeavesTheWindowStill)
{
    open_conversation({"stepped"});
    draw();
    auto column = threads()[0];
    compose("hi");
    send();
    ASSERT_TRUE(settle([&] { return messages(column).size() == 2; }));
    m_gate.open_one();
    ASSERT_TRUE(settle([&] { return messages(column)[1].content.has_value(); }));
    // Frames as the platform asks for them, the clock moving a frame each time.
    const auto frames = [&] { return m_app->update([&](App& app) { return app.window(m_handle.id)->frame_count(); }); };
    const auto tick = [&](std::chrono::milliseconds by) {
        m_platform->test_dispatcher()->advance_clock(by);
        m_platform->test_dispatcher()->run_until_parked();
        m_window->simulate_request_frame();
        m_platform->test_dispatcher()->run_until_parked();
    };
    for (int i = 0; i < 10; ++i)
        tick(1ms);
    ASSERT_TRUE(shown(fmt::format("spinner-{}", messages(column)[1].id)));

    // A reply taller than the column, its first blocks off screen; then,
    // within one spinner step, only the chunk changes what is shown.
    std::string longer;
    for (int i = 0; i < 40; ++i)
        longer += fmt::format("\n\nParagraph {} with *some* words in it.\n\n- item a\n- item b {}", i, i);
    append(column, 1, longer);
    for (int i = 0; i < 20; ++i)
        tick(1ms);
    std::uint64_t before = frames();
    append(column, 1, " and more");
    for (int i = 0; i < 5; ++i)
        tick(1ms);
    EXPECT_EQ(frames() - before, 1u) << "draws for one streamed chunk";

    m_gate.open_one();
    m_gate.open_one();
    ASSERT_TRUE(settle([&] { return messages(column)[1].async_status == AsyncStatus::Succeeded; }));
    for (int i = 0; i < 3; ++i)
        tick(1ms);
    EXPECT_FALSE(shown(fmt::format("spinner-{}", messages(column)[1].id)));
    before = frames();
    for (int i = 0; i < 40; ++i)
        tick(16ms);
    EXPECT_EQ(frames(), before) << "draws after the reply ended";
}

// Three replies stream into one window whose platform paces its frames:
// what arrives on all three streams waits for the next frame, which applies
// it and builds once; a key meanwhile finds the window clean and builds
// nothing for the streams. The replies still end whole, shown and stored.
// Frames come a text tick apart here, so none holds text back.
TEST_F(ThreadColumns, ThreeStreamsAreAppliedAndBuiltOncePerFrameAndAKeyFindsTheWindowClean)
{
    open_conversation({"stepped", "stepped", "stepped"});
    draw();
    m_window->paced = true;
    const auto columns = threads();
    compose("hi");
    send();
    ASSERT_TRUE(settle([&] {
        return std::all_of(columns.begin(), columns.end(), [&](auto& c) { return messages(c).size() == 2; });
    }));
    const auto frames = [&] { return m_app->update([&](App& app) { return app.window(m_handle.id)->frame_count(); }); };
    const auto tick = [&] {
        m_platform->test_dispatcher()->advance_clock(xerod::conversation::ShowPace::interval);
        m_window->simulate_request_frame();
        m_platform->test_dispatcher()->run_until_parked();
    };
    const auto waiting = [&] { return m_app->update([](App& app) { return app.has_next_frame_callbacks(); }); };
    // Chunks shown so far over the three replies ("Hel", "lo ", "world").
    const auto received = [&] {
        int chunks = 0;
        for (const auto& column : columns) {
            const auto content = messages(column)[1].content;
            const std::size_t bytes = content ? text_of(content).size() : 0;
            chunks += bytes >= 11 ? 3 : bytes >= 6 ? 2 : bytes >= 3 ? 1 : 0;
        }
        return chunks;
    };
    tick();

    // Each stream sends three chunks; an opening of the gate lets one go.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t before = frames();
        for (int i = 0; i < 3; ++i)
            m_gate.open_one();
        ASSERT_TRUE(settle([&] { return m_gate.unclaimed() == 0 && waiting(); }));
        drain();
        EXPECT_EQ(received(), 3 * round) << "applied before the frame";
        EXPECT_EQ(frames(), before) << "builds before the frame";
        if (round == 1) {
            auto typed = m_window->simulate_input(rizu::KeyDownEvent{*rizu::Keystroke::parse("m"), false});
            ASSERT_TRUE(typed);
            EXPECT_EQ(frames(), before) << "the key found the window clean";
        }
        tick();
        EXPECT_EQ(received(), 3 * (round + 1)) << "applied at the frame";
        EXPECT_EQ(frames(), before + 1) << "and built once";
    }

    ASSERT_TRUE(settle([&] {
        tick();
        return std::all_of(columns.begin(), columns.end(),
                           [&](auto& c) { return messages(c)[1].async_status == AsyncStatus::Succeeded; });
    }));
    tick();
    for (const auto& column : columns) {
        const auto reply = messages(column)[1];
        EXPECT_EQ(text_of(reply.content), "Hello world");
        EXPECT_FALSE(shown(fmt::format("spinner-{}", reply.id)));
        EXPECT_TRUE(shown(fmt::format("message-{}", reply.id)));
        EXPECT_TRUE(settle([&] { return text_of(stored_content(reply.id)) == "Hello world"; }));
    }
}

// Where frames are paced, a fast stream's text goes on screen at most once a
// text tick: text that comes sooner waits for the tick, frames meanwhile
// building nothing for it. A reply's end waits for no tick.
TEST_F(ThreadColumns, StreamedTextWaitsForTheTextTickButTheEndDoesNot)
{
    open_conversation({"stepped"});
    draw();
    m_window->paced = true;
    const auto column = threads()[0];
    compose("hi");
    send();
    ASSERT_TRUE(settle([&] { return messages(column).size() == 2; }));
    auto dispatcher = m_platform->test_dispatcher();
    const auto frames = [&] { return m_app->update([&](App& app) { return app.window(m_handle.id)->frame_count(); }); };
    const auto frame = [&] {
        m_window->simulate_request_frame();
        dispatcher->run_until_parked();
    };
    const auto shown_text = [&] {
        const auto content = messages(column)[1].content;
        return content ? text_of(content) : std::string();
    };
    const auto waiting = [&] { return m_app->update([](App& app) { return app.has_next_frame_callbacks(); }); };
    frame();

    // The first text shows at the first frame.
    m_gate.open_one();
    ASSERT_TRUE(settle([&] { return waiting(); }));
    frame();
    ASSERT_EQ(shown_text(), "Hel");

    // The next comes within the tick: frames meanwhile show and build nothing.
    m_gate.open_one();
    ASSERT_TRUE(settle([&] { return m_gate.unclaimed() == 0; }));
    drain();
    const std::uint64_t before = frames();
    frame();
    frame();
    EXPECT_EQ(shown_text(), "Hel") << "shown before the tick";
    EXPECT_EQ(frames(), before);
    dispatcher->advance_clock(xerod::conversation::ShowPace::interval);
    frame();
    EXPECT_EQ(shown_text(), "Hello ") << "shown at the tick";
    EXPECT_EQ(frames(), before + 1);

    // The end comes within the next tick and shows at once, the clock still.
    m_gate.open_one();
    ASSERT_TRUE(settle([&] {
        frame();
        return messages(column)[1].async_status == AsyncStatus::Succeeded;
    }));
    EXPECT_EQ(shown_text(), "Hello world");
}

// A reply's end is shown in a frame, and its last write lands after: the
// landing changes nothing on screen, so it leaves the window clean.
TEST_F(ThreadColumns, AReplyThatEndedWellLeavesTheWindowCleanWhenItsLastWriteLands)
{
    open_conversation({"echo"});
    draw();
    m_window->paced = true;
    const auto column = threads()[0];
    compose("hi");
    send();
    const auto tick = [&] {
        m_window->simulate_request_frame();
        m_platform->test_dispatcher()->run_until_parked();
    };
    ASSERT_TRUE(settle([&] {
        tick();
        const auto shown = messages(column);
        return shown.size() == 2 && shown[1].async_status == AsyncStatus::Succeeded;
    }));
    const auto reply = messages(column)[1].id;
    // The row that marks a running reply goes with the reply's last step.
    const auto running = [&] {
        auto c = connection();
        auto q = c->prepare(R"(SELECT count(*) FROM "unfinished_replies" WHERE "message_id" = ?)").value();
        (void)q.bind_all(reply);
        return q.step().value() && q.text(0) != "0";
    };
    ASSERT_TRUE(settle([&] { return !running(); }));
    drain();
    EXPECT_FALSE(m_app->update([&](App& app) { return app.window(m_handle.id)->invalidator()->is_dirty(); }));
}

// Three 140 px columns: each bar stays inside its column, the model's name
// giving way first.
TEST_F(ThreadColumns, InNarrowColumnsTheActionBarsStayInside)
{
    open_conversation({"remote-files", "remote-files", "remote-files"});
    m_window->simulate_resize({rizu::Pixels(420), rizu::Pixels(500)}, 1.0f);
    draw();
    for (const auto& column : threads()) {
        auto id = m_app->update([&](App& app) { return column.read(app).id; });
        auto box = bounds(fmt::format("thread-{}", id));
        auto bar = bounds(fmt::format("thread-actions-{}", id));
        ASSERT_TRUE(box && bar);
        EXPECT_GE(bar->origin.x.value, box->origin.x.value) << id;
        EXPECT_LE(bar->origin.x.value + bar->size.width.value, box->origin.x.value + box->size.width.value) << id;
        EXPECT_GT(bar->size.width.value, 60.0f) << "both buttons still there";
    }
}

// The vertical layout at the main window's default size: the 400 px composer
// stands at the right, its send button in the window; beside it the three
// columns keep 200 px each (a line of words, the bar's buttons apart) and
// their row scrolls sideways under a sideways wheel, over a message too.
TEST_F(ThreadColumns, VerticalColumnsKeepRoomForWordsAndTheComposerStaysInTheWindow)
{
    open_conversation({"echo", "echo", "echo"});
    m_app->update([&](App& app) {
        m_state->read(app).conversation_section_layout.update(
            app, [](xmodels::ConversationSectionLayout& l, rizu::Context<xmodels::ConversationSectionLayout>& cx) {
                l.value = xmodels::ConversationSectionLayout::vertical;
                cx.notify();
            });
    });
    compose("hello");
    send();
    auto columns = threads();
    ASSERT_TRUE(settle([&] {
        return std::all_of(columns.begin(), columns.end(), [&](auto& c) { return messages(c).size() == 2; });
    }));
    m_window->simulate_resize({rizu::Pixels(600), rizu::Pixels(500)}, 1.0f);
    draw();
    draw();
    auto send_button = bounds("SendButton");
    ASSERT_TRUE(send_button);
    EXPECT_LE(send_button->origin.x.value + send_button->size.width.value, 600.0f);
    EXPECT_GE(send_button->origin.x.value, 200.0f);

    std::vector<rizu::Bounds<rizu::Pixels>> boxes;
    for (const auto& column : columns) {
        auto id = m_app->update([&](App& app) { return column.read(app).id; });
        auto box = bounds(fmt::format("thread-{}", id));
        auto bar = bounds(fmt::format("thread-actions-{}", id));
        ASSERT_TRUE(box && bar);
        EXPECT_GE(box->size.width.value, 200.0f) << id;
        EXPECT_GE(bar->origin.x.value, box->origin.x.value) << id;
        EXPECT_GT(bar->size.width.value, 60.0f) << "both buttons still there";
        boxes.push_back(*box);
    }
    ASSERT_EQ(boxes.size(), 3u);
    for (std::size_t i = 1; i < boxes.size(); ++i)
        EXPECT_GE(boxes[i].origin.x.value, boxes[i - 1].origin.x.value + boxes[i - 1].size.width.value - 0.5f);

    // A sideways wheel over the first reply, in lines as a mouse gives them,
    // brings the next columns in; the composer stays where it is.
    const auto reply = bounds(fmt::format("message-{}", messages(columns[0])[1].id));
    ASSERT_TRUE(reply);
    rizu::ScrollWheelEvent event;
    event.position = {reply->origin.x + rizu::Pixels(20), reply->origin.y + rizu::Pixels(5)};
    event.delta = rizu::ScrollDelta::lines({-30, 0});
    m_window->simulate_input(rizu::MouseMoveEvent{event.position, std::nullopt, {}});
    m_window->simulate_input(std::move(event));
    draw();
    const auto first = threads()[0];
    auto id = m_app->update([&](App& app) { return first.read(app).id; });
    EXPECT_LT(bounds(fmt::format("thread-{}", id))->origin.x.value, boxes[0].origin.x.value - 50) << "the row scrolled";
    EXPECT_EQ(bounds("SendButton"), send_button);
}

// A failed reply says why in its own place, on one line beside its mark.
TEST_F(ThreadColumns, AFailedReplySaysWhyOnOneLine)
{
    open_conversation({"fails", "echo"});
    compose("go");
    send();
    auto columns = threads();
    ASSERT_TRUE(settle([&] {
        return messages(columns[0]).size() == 2 && messages(columns[0])[1].async_status == AsyncStatus::Errored &&
               messages(columns[1]).size() == 2 && messages(columns[1])[1].async_status == AsyncStatus::Succeeded;
    }));
    draw();
    const auto failed = messages(columns[0])[1];
    auto mark = bounds(fmt::format("errored-{}", failed.id));
    auto words = bounds(fmt::format("failure-{}", failed.id));
    ASSERT_TRUE(mark && words);
    EXPECT_GT(words->origin.x.value, mark->origin.x.value) << "after the mark";
    EXPECT_LT(words->size.height.value, 30.0f) << "one line";
    auto column = bounds(fmt::format("thread-{}", failed.thread_id));
    EXPECT_LE(words->origin.x.value + words->size.width.value, column->origin.x.value + column->size.width.value);
    EXPECT_FALSE(shown(fmt::format("failure-{}", messages(columns[1])[1].id))) << "a good reply says nothing";
}

TEST_F(ThreadColumns, TheListFollowsItsEndUntilScrolledUpAndAgainAtTheEnd)
{
    open_conversation({"echo"});
    auto column = threads()[0];
    std::vector<std::int64_t> ids;
    m_app->update([&](App& app) {
        auto list = column.read(app).message_vec_entity;
        for (int i = 0; i < 30; ++i) {
            auto role = i % 2 == 0 ? xmodels::Role::User : xmodels::Role::Assistant;
            list.push(app, xmodels::Message{.id = 1000 + i, .thread_id = column.read(app).id, .role = role,
                                            .content = ai::Content(SharedString(fmt::format("message {}", i)))});
            ids.push_back(1000 + i);
        }
    });
    draw();
    draw();
    auto last = bounds(fmt::format("message-{}", ids.back()));
    ASSERT_TRUE(last);
    EXPECT_NEAR(bottom(*last), 500.0f - 48.0f, 1.0f);

    // Growing the last row keeps it at the end.
    append(column, 29, "\n\nmore\n\nand more");
    draw();
    draw();
    last = bounds(fmt::format("message-{}", ids.back()));
    ASSERT_TRUE(last);
    EXPECT_NEAR(bottom(*last), 500.0f - 48.0f, 1.0f);

    // Scrolled up: what is on screen stays while the end grows.
    wheel(600, 200, 300);
    draw();
    std::string anchor_id;
    std::optional<rizu::Bounds<rizu::Pixels>> before;
    for (auto id : ids) {
        anchor_id = fmt::format("message-{}", id);
        before = bounds(anchor_id);
        if (before && before->origin.y.value > 100)
            break;
    }
    ASSERT_TRUE(before);
    EXPECT_NE(anchor_id, fmt::format("message-{}", ids.back()));
    EXPECT_FALSE(shown(fmt::format("message-{}", ids.back())));
    append(column, 29, "\n\neven more");
    draw();
    draw();
    auto after = bounds(anchor_id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->origin.y.value, before->origin.y.value);

    // Back at the very end it follows again.
    wheel(600, 200, -100000);
    draw();
    append(column, 29, "\n\nlast words");
    draw();
    draw();
    last = bounds(fmt::format("message-{}", ids.back()));
    ASSERT_TRUE(last);
    EXPECT_NEAR(bottom(*last), 500.0f - 48.0f, 1.0f);
}

// Each column keeps its own list state: scrolling one leaves the others at
// their end, also when their lengths differ.
TEST_F(ThreadColumns, ScrollingOneColumnLeavesTheOthersAtTheirEnd)
{
    open_conversation({"echo", "echo"});
    auto columns = threads();
    m_app->update([&](App& app) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            auto list = columns[c].read(app).message_vec_entity;
            for (int i = 0; i < 30 + 7 * static_cast<int>(c); ++i)
                list.push(app, xmodels::Message{.id = 1000 * static_cast<std::int64_t>(c + 1) + i,
                                                .thread_id = columns[c].read(app).id,
                                                .role = i % 2 == 0 ? xmodels::Role::User : xmodels::Role::Assistant,
                                                .content = ai::Content(SharedString(fmt::format("message {}", i)))});
        }
    });
    draw();
    draw();
    const auto first_last = fmt::format("message-{}", 1000 + 29);
    const auto second_last = fmt::format("message-{}", 2000 + 36);
    auto before = bounds(second_last);
    ASSERT_TRUE(before);
    ASSERT_TRUE(shown(first_last));

    wheel(300, 200, 400);
    draw();
    draw();
    EXPECT_FALSE(shown(first_last));
    auto after = bounds(second_last);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->origin.y.value, before->origin.y.value);
}

// Each column is a view of its own: a chunk into one column renders that
// column again and the others replay what they drew; each shows what it holds.
TEST_F(ThreadColumns, AChunkRendersItsOwnColumnAloneAndTheOthersReplay)
{
    open_conversation({"echo", "echo", "echo"});
    const auto columns = threads();
    const auto id = [](std::size_t column, int ix) { return 1000 * static_cast<std::int64_t>(column + 1) + ix; };
    m_app->update([&](App& app) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            auto list = columns[c].read(app).message_vec_entity;
            for (int i = 0; i < 4; ++i)
                list.push(app, xmodels::Message{.id = id(c, i),
                                                .thread_id = columns[c].read(app).id,
                                                .role = i % 2 == 0 ? xmodels::Role::User : xmodels::Role::Assistant,
                                                .content = ai::Content(SharedString(fmt::format("message {}", i)))});
        }
    });
    draw();
    draw();
    const auto rendered = [&] {
        return m_app->update([&](App& app) {
            const auto& views = app.window(m_handle.id)->views_rendered();
            return rizu::EntityIdSet(views.begin(), views.end());
        });
    };
    // The root alone changed: every column replays.
    const rizu::EntityIdSet root_only = rendered();
    for (std::size_t c = 0; c < columns.size(); ++c)
        ASSERT_TRUE(shown(fmt::format("message-{}", id(c, 3))));

    std::vector<rizu::EntityIdSet> own;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        const auto last = fmt::format("message-{}", id(c, 3));
        const auto before = bounds(last);
        ASSERT_TRUE(before);
        append(columns[c], 3, "\n\nA further paragraph streamed into this column only.");
        rizu::EntityIdSet added;
        for (rizu::EntityId view : rendered())
            if (!root_only.contains(view))
                added.insert(view);
        EXPECT_FALSE(added.empty()) << "the column's view renders";
        own.push_back(std::move(added));
        const auto after = bounds(last);
        ASSERT_TRUE(after);
        EXPECT_GT(after->size.height.value, before->size.height.value) << "the chunk is shown";
        for (std::size_t other = 0; other < columns.size(); ++other)
            EXPECT_TRUE(shown(fmt::format("message-{}", id(other, 3)))) << "column " << other << " replayed whole";
    }
    for (std::size_t a = 0; a < own.size(); ++a)
        for (std::size_t b = a + 1; b < own.size(); ++b)
            for (rizu::EntityId view : own[a])
                EXPECT_FALSE(own[b].contains(view)) << "columns " << a << " and " << b << " rendered the same view";
}

TEST_F(ThreadColumns, DeletingAThreadRemovesItsColumnAndOneLeftHasNoActionBar)
{
    open_conversation({"echo", "echo"});
    draw();
    draw();
    auto columns = threads();
    auto id_of = [&](const rizu::Entity<xmodels::Thread>& t) { return m_app->update([&](App& app) { return t.read(app).id; }); };
    const auto first = id_of(columns[0]);
    const auto second = id_of(columns[1]);
    EXPECT_TRUE(shown(fmt::format("thread-actions-{}", second)));
    with_app([&](App& app, const xmodels::AIChatWindowState&) { xmodels::thread::delete_thread(app, *m_state, first); });
    draw();
    EXPECT_FALSE(shown(fmt::format("thread-{}", first)));
    auto remaining = bounds(fmt::format("thread-{}", second));
    ASSERT_TRUE(remaining);
    EXPECT_NEAR(remaining->size.width.value, 1200.0f, 2.0f);
    EXPECT_FALSE(shown(fmt::format("thread-actions-{}", second)));
}

TEST_F(ThreadColumns, AFailedReplyShowsItsMarkAndAFinishedOneDoesNot)
{
    open_conversation({"fails", "echo"});
    draw();
    compose("go");
    send();
    auto columns = threads();
    ASSERT_TRUE(settle([&] {
        return std::all_of(columns.begin(), columns.end(), [&](auto& c) {
            auto m = messages(c);
            return m.size() == 2 && m[1].async_status != AsyncStatus::Awaiting;
        });
    }));
    draw();
    auto failed = messages(columns[0])[1];
    auto finished = messages(columns[1])[1];
    EXPECT_TRUE(shown(fmt::format("errored-{}", failed.id)));
    EXPECT_FALSE(shown(fmt::format("errored-{}", finished.id)));
    EXPECT_EQ(toasts(), std::vector<std::string>{"Overloaded"});
}

} // namespace
} // namespace vovud_ai_chat
