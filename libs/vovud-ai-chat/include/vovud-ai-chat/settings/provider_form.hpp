#pragma once

// The form of one provider in the settings: the API key of a cloud provider,
// or the address of a local model server (LM Studio, Ollama), with Save,
// Reset and a status icon. `ProviderFormRenderer` is the form's lasting state;
// `provider_form_view` is everything a frame draws from it. Save and Reset
// run their store and network work off the main thread and show the outcome
// only through `status`, for three seconds. Main thread.

#include <cstdint>
#include <optional>

#include "ai/provider/provider.hpp"
#include "rizu/app.hpp"
#include "rizu/shared_string.hpp"
#include "rizu/task.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"
#include "vovud-ui/components/async_status_icon/async_status_icon.hpp"
#include "xstd/type_name.hpp"

namespace vovud_ai_chat::xsettings {

// The outcome a form shows, drawn by the kit's status icon.
using vovud_ui::AsyncStatus;

// Which one field a kind's form shows.
enum class ProviderFormField : std::uint8_t { ApiUrl, ApiKey };
ProviderFormField form_field(ai::provider::ProviderKind kind);

struct ProviderFormRenderer {
    // The field's whole text as last edited; absent until it is edited.
    std::optional<rizu::SharedString> api_url_input;
    std::optional<rizu::SharedString> api_key_input;
    rizu::Entity<ai::provider::Provider> provider;
    bool is_last = false;
    AsyncStatus status = AsyncStatus::Ready;
    // Grows at every Reset and every stored key, so the drawing makes a
    // fresh field from what is stored (its lasting text state is keyed by it).
    std::uint64_t key_field_generation = 0;
    // The provider's key could not be stored: it is used until the program
    // quits, the field stays editable and Save stores it again.
    bool key_not_stored = false;
    // Where a key that could not be stored says why (the settings window's).
    std::optional<rizu::Entity<xtoaster::Toaster>> toaster;
};

// What a frame of the form shows.
struct ProviderFormView {
    rizu::SharedString name;
    // Markdown.
    rizu::SharedString instructions;
    ProviderFormField field = ProviderFormField::ApiKey;
    // The text a new field starts from: the address, or the masked key.
    rizu::SharedString field_initial_text;
    // A saved key cannot be edited until Reset removes it.
    bool field_disabled = false;
    std::uint64_t key_field_generation = 0;
    AsyncStatus status = AsyncStatus::Ready;
    bool buttons_disabled = false;
    // Every form but the last is separated from the next by a thin line.
    bool has_bottom_border = true;
};

ProviderFormView provider_form_view(rizu::App& app, const rizu::Entity<ProviderFormRenderer>& renderer);

// The field's change listeners: the whole text after each edit.
void set_api_url_input(rizu::App& app, const rizu::Entity<ProviderFormRenderer>& renderer, rizu::SharedString text);
void set_api_key_input(rizu::App& app, const rizu::Entity<ProviderFormRenderer>& renderer, rizu::SharedString text);

// How long Succeeded or Errored shows before the form is Ready again.
inline constexpr rizu::Duration status_display = std::chrono::seconds(3);

// Save. An address is checked, applied and the server's model list fetched;
// the list is stored after the status display. A key is checked (not blank,
// white space dropped), set on the provider and written to the credential
// store; when the store refuses it, a notice says the key is not kept and
// the field stays as typed, so Save can try again. A field never edited, or
// a key field while the provider has a stored key (it is disabled then):
// nothing happens. The returned task ends when the status is Ready again; it
// may be detached.
[[nodiscard]] rizu::Task<void> save_provider_form(rizu::App& app, const rizu::Entity<ProviderFormRenderer>& renderer);

// Reset. A local server goes back to its default address (its client is
// rebuilt and the provider notified, as Save does), which its field then
// shows. A cloud provider loses its
// key, its stored credential is deleted and the key field starts afresh;
// while the delete runs the form is Awaiting, and a failed delete shows
// Errored. The returned task ends when the form is Ready again.
[[nodiscard]] rizu::Task<void> reset_provider_form(rizu::App& app, const rizu::Entity<ProviderFormRenderer>& renderer);

// The default address of a local model server kind.
rizu::SharedString default_api_url(ai::provider::ProviderKind kind);

} // namespace vovud_ai_chat::xsettings

template <>
struct xstd::TypeName<vovud_ai_chat::xsettings::ProviderFormRenderer> {
    static constexpr std::string_view value =
        "vovud_ui::xsettings::ai_provider_list_section::provider_form::xrenderer::ProviderFormRenderer";
};
