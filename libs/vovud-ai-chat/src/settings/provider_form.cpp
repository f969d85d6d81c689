/*
 * Runs Save and Reset for a provider's settings form and works out what the form draws. The
 * provider's kind decides whether the form edits an address or a key, and each has its own path.
 * Save validates a copy of the provider on the async runtime, while foreground coroutines apply
 * the results to the shared entities. The renderer entity carries the state that ties these
 * together: the typed text, the status that turns away a press while work is awaited, and a
 * counter that makes the text field start afresh.
 */
#include "vovud-ai-chat/settings/provider_form.hpp"

#include <fmt/format.h>

#include "ai/provider/request_models.hpp"
#include "ai/provider/validate.hpp"
#include "vovud-ai-chat/settings/api_key.hpp"
#include "xlog/log.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::xsettings {

namespace provider_form_ops {

using ai::provider::ModelInfo;
using ai::provider::Provider;
using ai::provider::ProviderKind;
using rizu::Entity;
using Models = std::vector<ModelInfo>;

constexpr std::string_view ok_target =
    "vovud_ui::xsettings::ai_provider_list_section::provider_form::xcomponents::ok_button";
constexpr std::string_view reset_target =
    "vovud_ui::xsettings::ai_provider_list_section::provider_form::xcomponents::reset_button";

// The notification makes the form draw the new status; changing the field alone would leave the
// icon and the buttons as they were.
void set_status(rizu::App& app, const Entity<ProviderFormRenderer>& renderer, AsyncStatus status)
{
    renderer.update(app, [&](ProviderFormRenderer& r, rizu::Context<ProviderFormRenderer>& cx) {
        r.status = status;
        cx.notify();
    });
}

// Shows the outcome for the status display, then Ready again. The application
// may be gone meanwhile; then there is nothing left to show.
rizu::Task<bool> show_outcome(const rizu::AsyncApp& cx, const Entity<ProviderFormRenderer>& renderer, bool ok)
{
    // cx and renderer are held by reference across the timer. That works because each caller keeps
    // both in its own coroutine frame and awaits this task at once.
    if (!cx.update([&](rizu::App& app) { set_status(app, renderer, ok ? AsyncStatus::Succeeded : AsyncStatus::Errored); }))
        co_return false;
    auto waiting = cx.background_executor().timer(status_display);
    co_await std::move(waiting);
    // True only when both updates reached the application, which save_address uses to decide
    // whether to go on.
    co_return cx.update([&](rizu::App& app) { set_status(app, renderer, AsyncStatus::Ready); }).has_value();
}

// Takes the provider by value so that the runtime works on its own copy and does not touch the
// entity, which belongs to the foreground. The key check and the model request do the same.
rizu::Task<xstd::Result<rizu::SharedString>> validate_url_on_runtime(Provider copy, rizu::SharedString typed)
{
    XLOG_DEBUG(ok_target, "validate_api_url");
    co_return ai::provider::validate_api_url(copy, typed.view());
}

rizu::Task<xstd::Result<rizu::SharedString>> validate_key_on_runtime(Provider copy, rizu::SharedString typed)
{
    XLOG_DEBUG(ok_target, "validate_api_key");
    co_return ai::provider::validate_api_key(copy, typed.view());
}

rizu::Task<xstd::Result<Models>> request_models_on_runtime(Provider copy)
{
    XLOG_DEBUG(ok_target, "request_models, are_models_updatable=true");
    auto requesting = ai::provider::request_models(std::move(copy));
    co_return co_await std::move(requesting);
}

// Only the number of models is logged, not their names: three models give "Ok(Some([3 models]))".
std::string debug_result(const xstd::Result<Models>& models)
{
    if (!models)
        return fmt::format("Err({})", models.error().to_string());
    return fmt::format("Ok(Some([{} models]))", models->size());
}

// Saves an address in four steps: validate it, apply it to the provider, ask that address for its
// models, show the outcome. A refused address skips the middle two and is shown as an error.
rizu::Task<void> save_address(rizu::AsyncApp cx, std::shared_ptr<xruntime::Runtime> runtime,
                              Entity<ProviderFormRenderer> renderer, Entity<Provider> provider, Provider copy,
                              rizu::SharedString typed)
{
    auto validating = xruntime::spawn_runtime(cx.background_executor(), *runtime,
                                              validate_url_on_runtime(std::move(copy), typed));
    auto validated = co_await std::move(validating);
    XLOG_DEBUG(ok_target, "set_api_url, api_url={}", typed.view());

    // Placeholder, because a result needs either models or an error. Each path that reaches the
    // log line below has replaced it.
    xstd::Result<Models> models = std::unexpected(xstd::Error("not requested"));
    if (!validated) {
        models = std::unexpected(std::move(validated.error()));
    } else {
        // The address is applied before the list is asked for, and stays when
        // the server does not answer.
        auto applied = cx.update([&](rizu::App& app) {
            // Returns a copy of the provider taken after the change, so the model request goes to
            // the new address. The copy passed to this coroutine still held the old one and has
            // been moved away.
            return provider.update(app, [&](Provider& p, rizu::Context<Provider>& pcx) {
                p.set_api_url(*validated);
                pcx.notify();
                return p;
            });
        });
        if (!applied)
            co_return;
        auto requesting =
            xruntime::spawn_runtime(cx.background_executor(), *runtime, request_models_on_runtime(std::move(*applied)));
        models = co_await std::move(requesting);
    }
    XLOG_DEBUG(ok_target, "request_models={}", debug_result(models));
    // The outcome is displayed in full before the models are handed over, so the provider gets its
    // new list only once the status is Ready again. After a failure set_models is not called.
    auto shown = show_outcome(cx, renderer, models.has_value());
    if (!co_await std::move(shown) || !models)
        co_return;
    (void)cx.update([&](rizu::App& app) {
        provider.update(app, [&](Provider& p, rizu::Context<Provider>& pcx) {
            p.set_models(std::move(*models));
            pcx.notify();
        });
    });
}

// Saves a key: validate, set it on the provider, then store it through create_api_key under the
// provider's address. The source location comes from save_provider_form, so a logged error points
// there and not into this coroutine.
rizu::Task<void> save_key(rizu::AsyncApp cx, std::shared_ptr<xruntime::Runtime> runtime,
                          Entity<ProviderFormRenderer> renderer, Entity<Provider> provider, Provider copy,
                          rizu::SharedString typed, std::source_location at)
{
    auto validating = xruntime::spawn_runtime(cx.background_executor(), *runtime,
                                              validate_key_on_runtime(std::move(copy), std::move(typed)));
    auto validated = co_await std::move(validating);
    // Starts as success; both branches below overwrite it before it is read, unless the
    // application is gone and the coroutine returns.
    xstd::Result<void> stored;
    if (!validated) {
        stored = std::unexpected(std::move(validated.error()));
    } else {
        auto writing = cx.update([&](rizu::App& app) {
            const auto api_url = provider.read(app).fields().api_url;
            // The record names the address only: never the key.
            XLOG_INFO(ok_target, "api_url={}", api_url.view());
            // The provider gets the key before storage is tried, so requests can use it even when
            // storing fails.
            provider.update(app, [&](Provider& p, rizu::Context<Provider>& pcx) {
                p.set_api_key(*validated);
                pcx.notify();
            });
            return create_api_key(api_url, *validated, app);
        });
        if (!writing)
            co_return;
        stored = co_await std::move(*writing);
        // The keychain's refusal (no keyring) is something the user must see:
        // the key works until the program quits, and the field stays open
        // for Save to store it again.
        if (!stored)
            (void)cx.update([&](rizu::App& app) {
                // Set only when storing was refused, not when validation failed. The flag makes
                // provider_form_view show the typed key in an enabled field, and lets
                // save_provider_form past its check for an already saved key.
                renderer.update(app, [](ProviderFormRenderer& state, rizu::Context<ProviderFormRenderer>& rcx) {
                    state.key_not_stored = true;
                    rcx.notify();
                });
                if (auto toaster = renderer.read(app).toaster)
                    xtoaster::show_toast(fmt::format("{}; it is not kept after Vovud AI Chat quits",
                                                     stored.error().message()),
                                         *toaster, app);
            });
    }
    // A key that failed validation ends here too: it is logged and shown as an error status, but
    // raises no toast.
    if (!stored)
        rizu::log_error_at(stored.error(), at);
    else
        // The field is made again from the saved key: masked, not as typed.
        (void)cx.update([&](rizu::App& app) {
            renderer.update(app, [](ProviderFormRenderer& state, rizu::Context<ProviderFormRenderer>& rcx) {
                state.api_key_input.reset();
                state.key_not_stored = false;
                // The counter is part of the field's element id, so going from 0 to 1 turns
                // "ApiKey-0" into "ApiKey-1" and the field takes its initial text again. Without
                // it the typed key would stay visible.
                ++state.key_field_generation;
                rcx.notify();
            });
        });
    auto shown = show_outcome(cx, renderer, stored.has_value());
    co_await std::move(shown);
}

// A task that finishes without doing anything, so that a refused press still gives the caller
// something to detach or await.
rizu::Task<void> nothing()
{
    co_return;
}

// A successful deletion goes straight back to Ready with no success display; only a failure is
// shown for a while and logged.
rizu::Task<void> reset_key(rizu::AsyncApp cx, Entity<ProviderFormRenderer> renderer,
                           rizu::Task<xstd::Result<void>> deleting, std::source_location at)
{
    auto deleted = co_await std::move(deleting);
    if (deleted) {
        (void)cx.update([&](rizu::App& app) { set_status(app, renderer, AsyncStatus::Ready); });
        co_return;
    }
    rizu::log_error_at(deleted.error(), at);
    auto shown = show_outcome(cx, renderer, false);
    co_await std::move(shown);
}

} // namespace provider_form_ops

using namespace provider_form_ops;

// LMStudio and Ollama are set up by address; every other kind is set up by key. Save, Reset and
// the view all choose their path through this function, so they cannot disagree.
ProviderFormField form_field(ProviderKind kind)
{
    return kind == ProviderKind::LMStudio || kind == ProviderKind::Ollama ? ProviderFormField::ApiUrl
                                                                          : ProviderFormField::ApiKey;
}

rizu::SharedString default_api_url(ProviderKind kind)
{
    // A kind without a catalogue entry gives an empty address, and a Reset then stores that empty
    // address.
    if (const auto* entry = ai::provider::catalogue_provider(kind))
        return rizu::SharedString(std::string(entry->api_url));
    return rizu::SharedString();
}

// Collects what one drawing of the form needs. For a key field the order of the checks matters: a
// key that was not stored comes first, because the provider already holds that key and would
// otherwise show it masked and locked.
ProviderFormView provider_form_view(rizu::App& app, const Entity<ProviderFormRenderer>& renderer)
{
    const auto& r = renderer.read(app);
    const auto& provider = r.provider.read(app);
    const auto& fields = provider.fields();
    ProviderFormView view;
    view.name = fields.name;
    view.instructions = fields.instructions;
    view.field = form_field(provider.kind());
    if (view.field == ProviderFormField::ApiUrl) {
        // The stored address, not the typed one: text being edited lives in the field itself and
        // in api_url_input.
        view.field_initial_text = fields.api_url;
    } else if (r.key_not_stored) {
        // The key as typed, to be saved again.
        view.field_initial_text = r.api_key_input.value_or(rizu::SharedString());
    } else if (auto key = provider.api_key()) {
        // A saved key leaves this function only in masked form, and the field is locked so the
        // mask cannot be edited and saved as a key. With no key the field stays empty and enabled.
        view.field_initial_text = rizu::SharedString(masked_api_key(key->view()));
        view.field_disabled = true;
    }
    view.key_field_generation = r.key_field_generation;
    view.status = r.status;
    // Matches the early return in Save and Reset, so a press that would be refused is not offered.
    view.buttons_disabled = r.status == AsyncStatus::Awaiting;
    view.has_bottom_border = !r.is_last;
    return view;
}

// No notification here or in set_api_key_input: the text field already shows what was typed, and
// the text is next needed when Save is pressed.
void set_api_url_input(rizu::App& app, const Entity<ProviderFormRenderer>& renderer, rizu::SharedString text)
{
    renderer.update(app, [&](ProviderFormRenderer& r, rizu::Context<ProviderFormRenderer>&) { r.api_url_input = std::move(text); });
}

void set_api_key_input(rizu::App& app, const Entity<ProviderFormRenderer>& renderer, rizu::SharedString text)
{
    renderer.update(app, [&](ProviderFormRenderer& r, rizu::Context<ProviderFormRenderer>&) { r.api_key_input = std::move(text); });
}

rizu::Task<void> save_provider_form(rizu::App& app, const Entity<ProviderFormRenderer>& renderer)
{
    const auto at = std::source_location::current();
    const auto& r = renderer.read(app);
    // One save or reset at a time per form.
    if (r.status == AsyncStatus::Awaiting)
        return nothing();
    // The handle and the typed text are copied out of the renderer before set_status changes it.
    const auto provider = r.provider;
    Provider copy = provider.read(app);
    const bool address = form_field(copy.kind()) == ProviderFormField::ApiUrl;
    const auto typed = address ? r.api_url_input : r.api_key_input;
    // No text means the field was not edited since it was last cleared. A saved address is not
    // cleared, so pressing Save again validates it and asks for the models once more.
    if (!typed)
        return nothing();
    // The field of a saved key shows it masked and takes no edits; its text
    // is no key to store.
    if (!address && copy.api_key() && !r.key_not_stored)
        return nothing();
    // Set before the work is spawned, so a second press that comes before the coroutine has run is
    // already turned away.
    set_status(app, renderer, AsyncStatus::Awaiting);
    // The shared pointer travels with the coroutine and keeps the runtime alive for as long as it
    // may spawn work there.
    auto runtime = app.global<xruntime::AsyncRuntime>().shared();
    if (address)
        return app.foreground_executor().spawn(
            save_address(app.to_async(), std::move(runtime), renderer, provider, std::move(copy), *typed));
    return app.foreground_executor().spawn(
        save_key(app.to_async(), std::move(runtime), renderer, provider, std::move(copy), *typed, at));
}

// Puts the form back to its default. An address is replaced on the spot, while a key is removed
// from the provider at once and from storage by an awaited task.
rizu::Task<void> reset_provider_form(rizu::App& app, const Entity<ProviderFormRenderer>& renderer)
{
    const auto at = std::source_location::current();
    XLOG_DEBUG(reset_target, "reset");
    const auto& r = renderer.read(app);
    if (r.status == AsyncStatus::Awaiting)
        return nothing();
    const auto provider = r.provider;
    const ProviderKind kind = provider.read(app).kind();
    set_status(app, renderer, AsyncStatus::Awaiting);
    if (form_field(kind) == ProviderFormField::ApiUrl) {
        // Like Save: the client follows the address and the observers save it.
        provider.update(app, [&](Provider& p, rizu::Context<Provider>& pcx) {
            p.set_api_url(default_api_url(kind));
            pcx.notify();
        });
        // The field shows the address now stored, not the text it held.
        renderer.update(app, [](ProviderFormRenderer& state, rizu::Context<ProviderFormRenderer>& cx) {
            state.api_url_input.reset();
            ++state.key_field_generation;
            cx.notify();
        });
        // No task is needed for an address, so Awaiting lasts only for the length of this call.
        set_status(app, renderer, AsyncStatus::Ready);
        return nothing();
    }
    // The key goes from memory first and does not come back if the deletion fails. The address is
    // returned because it is what the stored key is filed under.
    const auto api_url = provider.update(app, [&](Provider& p, rizu::Context<Provider>& pcx) {
        p.set_api_key(std::nullopt);
        pcx.notify();
        return p.fields().api_url;
    });
    XLOG_DEBUG(reset_target, "delete_api_key, api_url={}", api_url.view());
    auto deleting = delete_api_key(api_url, app);
    renderer.update(app, [&](ProviderFormRenderer& state, rizu::Context<ProviderFormRenderer>& cx) {
        state.api_key_input.reset();
        state.key_not_stored = false;
        // A new generation gives a new field, which reads its initial text again and is now empty
        // and enabled, since the provider no longer has a key.
        ++state.key_field_generation;
        cx.notify();
    });
    return app.foreground_executor().spawn(reset_key(app.to_async(), renderer, std::move(deleting), at));
}

} // namespace vovud_ai_chat::xsettings
