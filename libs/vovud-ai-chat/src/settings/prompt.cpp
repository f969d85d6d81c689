/*
 * Stores prompt changes in the database and then repeats them in the in-memory list that the
 * settings window shows. Each public function starts its statement on the async runtime and hands
 * the task to a foreground coroutine, which awaits it before it touches the list. The list
 * therefore follows the database, and callers get one task that carries the statement's error.
 */
#include "vovud-ai-chat/settings/prompt.hpp"

#include "vovud-ai-chat/store/store_task.hpp"
#include "xlog/log.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::xsettings::prompt {

namespace prompt_ops {

using xdb::prompt::Prompt;

constexpr std::string_view create_target = "vovud_ai_chat::xsettings::prompt::create_prompt";
constexpr std::string_view update_target = "vovud_ai_chat::xsettings::prompt::update_prompt";
constexpr std::string_view delete_target = "vovud_ai_chat::xsettings::prompt::delete_prompt";

const xruntime::Runtime& runtime(rizu::App& app)
{
    return app.global<xruntime::AsyncRuntime>().runtime();
}

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// to the caller's locals could dangle after the first suspension. The same holds for after_update
// and after_delete.
rizu::Task<xstd::Result<void>> after_create(rizu::AsyncApp cx, rizu::Task<xstd::Result<std::int64_t>> statement,
                                            rizu::SharedString name, rizu::SharedString content, PromptList prompts)
{
    auto id = co_await std::move(statement);
    if (!id)
        co_return std::unexpected(std::move(id.error()));
    XLOG_DEBUG(create_target, "prompt_id={}", *id);
    // The row is stored by now, so a failed update of the application is only logged and the task
    // still reports success.
    rizu::log_err(cx.update([&](rizu::App& app) {
        auto handle = app.new_entity<Prompt>([&] { return Prompt{.id = *id, .name = name, .content = content}; });
        // Position 0 puts the new prompt ahead of the ones already listed.
        prompts.insert(app, 0, std::move(handle));
        prompts.notify(app);
    }));
    co_return xstd::Result<void>{};
}

rizu::Task<xstd::Result<void>> after_update(rizu::AsyncApp cx, rizu::Task<xstd::Result<void>> statement,
                                            std::int64_t id, rizu::SharedString name, rizu::SharedString content,
                                            PromptList prompts)
{
    XSTD_CO_CHECK(co_await std::move(statement));
    XLOG_DEBUG(update_target, "prompt_id={}", id);
    rizu::log_err(cx.update([&](rizu::App& app) {
        // An id that is not in the list changes nothing and notifies nobody, yet the task still
        // reports success.
        for (const auto& handle : prompts.read(app)) {
            if (handle.read(app).id != id)
                continue;
            handle.update(app, [&](Prompt& p, rizu::Context<Prompt>& pcx) {
                p.name = name;
                p.content = content;
                pcx.notify();
            });
            // The prompts section observes the list entity, not the single prompts, so without
            // this its rows would keep the old text.
            prompts.notify(app);
            return;
        }
    }));
    co_return xstd::Result<void>{};
}

rizu::Task<xstd::Result<void>> after_delete(rizu::AsyncApp cx, rizu::Task<xstd::Result<void>> statement,
                                            std::int64_t id, PromptList prompts)
{
    XSTD_CO_CHECK(co_await std::move(statement));
    XLOG_DEBUG(delete_target, "prompt_id={}", id);
    rizu::log_err(cx.update([&](rizu::App& app) {
        // A prompt already absent leaves the list as it is; the notification below is sent either
        // way.
        prompts.remove_if(app, [&](const Prompt& p) { return p.id == id; });
        prompts.notify(app);
    }));
    co_return xstd::Result<void>{};
}

} // namespace prompt_ops

using namespace prompt_ops;

rizu::Task<xstd::Result<void>> create_prompt(rizu::SharedString name, rizu::SharedString content, PromptList prompts,
                                             rizu::App& app)
{
    // The closure runs later on the runtime, so it owns copies of both strings. It must be built
    // before the originals are moved into after_create below.
    auto statement = xdb::spawn_store(runtime(app), [name, content]() -> xstd::Result<std::int64_t> {
        XLOG_DEBUG(create_target, "create_prompt");
        return xdb::with_connection(
            [&](::xdb::Connection& c) { return xdb::prompt::create_prompt(c, name.view(), content.view()); });
    });
    // The follow-up runs on the foreground executor because it changes entities through App; only
    // the statement itself runs on the runtime.
    return app.foreground_executor().spawn(
        after_create(app.to_async(), std::move(statement), std::move(name), std::move(content), std::move(prompts)));
}

rizu::Task<xstd::Result<void>> update_prompt(std::int64_t id, rizu::SharedString name, rizu::SharedString content,
                                             PromptList prompts, rizu::App& app)
{
    auto statement = xdb::spawn_store(runtime(app), [id, name, content]() -> xstd::Result<void> {
        XLOG_DEBUG(update_target, "update_prompt");
        return xdb::with_connection(
            [&](::xdb::Connection& c) { return xdb::prompt::update_prompt(c, id, name.view(), content.view()); });
    });
    return app.foreground_executor().spawn(after_update(app.to_async(), std::move(statement), id, std::move(name),
                                                        std::move(content), std::move(prompts)));
}

rizu::Task<xstd::Result<void>> delete_prompt(std::int64_t id, PromptList prompts, rizu::App& app)
{
    auto statement = xdb::spawn_store(runtime(app), [id]() -> xstd::Result<void> {
        XLOG_DEBUG(delete_target, "delete_prompt");
        return xdb::with_connection([&](::xdb::Connection& c) { return xdb::prompt::delete_prompt(c, id); });
    });
    return app.foreground_executor().spawn(after_delete(app.to_async(), std::move(statement), id, std::move(prompts)));
}

} // namespace vovud_ai_chat::xsettings::prompt
