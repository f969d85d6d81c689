/*
 * Checks how a window opens, replaces and answers prompts, with the fallback renderer and with a
 * builder set on the window. A test asks through the fixture and gets a receiver for the index of
 * the chosen answer. The answer then comes either from the renderer found by shown() or from the
 * sender that a custom builder was handed. A receiver whose prompt is replaced ends without a
 * value.
 */
#include <gtest/gtest.h>

#include <rizu/div.hpp>
#include <rizu/prompt.hpp>
#include <rizu-test/test_text_system.hpp>

#include "window_fixture.hpp"

using namespace rizu_test;

namespace {

// What an awaited answer receiver gave, once it ended.
struct Outcome {
    // Tells a receiver that ended unanswered from one still waiting, since answer is empty in both
    // cases.
    bool ended = false;
    std::optional<std::size_t> answer;
};

// Both parameters are taken by value, so the coroutine owns them while suspended, after the
// caller's temporaries are gone.
Task<void> await_answer(oneshot::Receiver<std::size_t> receiver, std::shared_ptr<Outcome> out)
{
    out->answer = co_await receiver;
    out->ended = true;
}

// Answers are reported by position: 0 is Yes and 1 is No.
const std::vector<PromptAnswer> yes_no{{PromptAnswer::Kind::Ok, "Yes"}, {PromptAnswer::Kind::Cancel, "No"}};

struct PromptFixture : WindowFixture {
    // The fallback prompt lays out text.
    static std::shared_ptr<TestPlatform> with_text()
    {
        auto platform = std::make_shared<TestPlatform>();
        platform->text = std::make_shared<TestTextSystem>(std::vector<std::string>{"DejaVu Sans"});
        return platform;
    }
    // with_text() is static because it runs as an argument of the base constructor, before the
    // fixture exists.
    PromptFixture() : WindowFixture([](Window&, App&) { return div().into_any_element(); }, with_text()) {}

    oneshot::Receiver<std::size_t> ask(std::string_view message)
    {
        return with_window([&](Window& w, App& cx) {
            return prompt(w, cx, PromptLevel::Warning, message, std::nullopt, yes_no);
        });
    }
    // Empty in two cases: no prompt is open, or the open one is not a fallback renderer and the
    // downcast fails.
    std::optional<Entity<FallbackPromptRenderer>> shown()
    {
        const auto& view = window().active_prompt();
        if (!view)
            return std::nullopt;
        return view->entity().downcast<FallbackPromptRenderer>();
    }
    void answer(const Entity<FallbackPromptRenderer>& renderer, std::size_t index)
    {
        app->update([&](App& cx) {
            cx.update(renderer, [&](FallbackPromptRenderer& r, Context<FallbackPromptRenderer>& c) { r.answer(index, c); });
        });
    }
};

TEST(PromptTest, ASecondPromptReplacesTheFirstWhoseReceiverEndsUnanswered)
{
    PromptFixture f;
    auto first_out = std::make_shared<Outcome>();
    f.app->foreground_executor().spawn(await_answer(f.ask("first"), first_out)).detach();
    auto first = f.shown();
    ASSERT_TRUE(first);
    WeakEntity<FallbackPromptRenderer> first_weak = first->downgrade();
    // The test's own handle would keep the first renderer alive and make the upgrade check below
    // fail.
    first.reset();

    auto second = f.ask("second");
    // The empty update lets the app finish its pending work, and running the dispatcher then
    // resumes the coroutine waiting on the first receiver.
    f.app->update([](App&) {});
    f.dispatcher.run_until_parked();

    auto shown = f.shown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(f.app->read(*shown).message(), "second");
    EXPECT_FALSE(first_weak.upgrade()) << "the first renderer is released with its view";
    EXPECT_TRUE(first_out->ended);
    EXPECT_FALSE(first_out->answer);

    f.answer(*shown, 1);
    // No dispatcher run is needed, as the value is in the channel once answer() has returned.
    EXPECT_EQ(second.try_recv(), std::optional<std::size_t>(1));
}

TEST(PromptTest, WithNothingFocusedBeforeNoElementGetsTheFocusBack)
{
    PromptFixture f;
    ASSERT_FALSE(f.window().focused());
    auto receiver = f.ask("question");
    auto shown = f.shown();
    ASSERT_TRUE(shown);
    // Taken while the prompt is open, to compare with the focus after it has closed.
    const FocusId prompt_focus = f.app->read(*shown).focus_handle().id();
    EXPECT_EQ(f.window().focused(), prompt_focus) << "the prompt takes the focus";

    f.answer(*shown, 0);
    EXPECT_EQ(receiver.try_recv(), std::optional<std::size_t>(0));
    EXPECT_FALSE(f.window().active_prompt());
    // Only the gone prompt's own focus remains: no element was given it.
    EXPECT_EQ(f.window().focused(), prompt_focus);
}

// Being of another type than the fallback renderer, it makes shown() return nothing.
struct CustomPrompt {
    AnyElement render(Window&, Context<CustomPrompt>&) { return div().into_any_element(); }
};

TEST(PromptTest, AWindowsOwnBuilderMakesThePromptAndStaysInstalled)
{
    PromptFixture f;
    struct Seen {
        std::vector<std::string> messages;
        std::vector<std::size_t> answer_counts;
        std::optional<oneshot::Sender<std::size_t>> sender;
        std::optional<EntityId> view;
    };
    // Shared with the builder, which stays installed in the window and writes to it on each call.
    auto seen = std::make_shared<Seen>();
    f.with_window([&](Window& w, App&) {
        w.set_prompt_builder([seen](const PromptRequest& request, oneshot::Sender<std::size_t> sender, Window&,
                                    App& cx) {
            seen->messages.emplace_back(request.message);
            seen->answer_counts.push_back(request.answers.size());
            // Keeps the sender beyond the builder call, so that the test can answer later; a
            // dropped sender would end the receiver without a value.
            seen->sender = std::move(sender);
            auto view = cx.new_entity<CustomPrompt>([] { return CustomPrompt{}; });
            seen->view = view.entity_id();
            return AnyView::from(view);
        });
    });

    auto receiver = f.ask("custom");
    ASSERT_EQ(seen->messages, std::vector<std::string>{"custom"});
    EXPECT_EQ(seen->answer_counts, std::vector<std::size_t>{2});
    ASSERT_TRUE(f.window().active_prompt());
    EXPECT_EQ(f.window().active_prompt()->entity_id(), *seen->view);
    EXPECT_FALSE(f.shown()) << "no fallback renderer is made";
    // Answers without going through the view, which takes no part in the answer here.
    seen->sender->send(1);
    EXPECT_EQ(receiver.try_recv(), std::optional<std::size_t>(1));

    (void)f.ask("again");
    EXPECT_EQ(seen->messages.size(), 2u) << "the builder is put back after each call";
}

TEST(PromptTest, ThePromptViewIsNamedForAbortTexts)
{
    // Compares the whole text, path included.
    EXPECT_EQ(xstd::type_name<FallbackPromptRenderer>(), "rizu::prompt::prompt_builder::FallbackPromptRenderer");
}

// The fixture is built inside the death statement, so the window and the abort belong to the child
// process. Commas in the block must stay within parentheses, or the preprocessor would split the
// macro argument.
TEST(PromptDeathTest, PromptingFromInsideABuilderStops)
{
    EXPECT_DEATH(
        {
            PromptFixture f;
            f.with_window([](Window& w, App&) {
                w.set_prompt_builder([](const PromptRequest& request, oneshot::Sender<std::size_t>, Window& window,
                                        App& cx) {
                    (void)prompt(window, cx, request.level, request.message, request.detail, request.answers);
                    // The nested prompt() stops the process before this line, which gives the
                    // lambda its result type.
                    return AnyView::from(cx.new_entity<CustomPrompt>([] { return CustomPrompt{}; }));
                });
            });
            (void)f.ask("loop");
        },
        "a prompt was opened from inside a prompt builder");
}

} // namespace
