/*
 * Builds the model label and the settings button for a thread, once for the window's transient
 * thread and once for a thread found by its id. Both model labels take a provider id and a model
 * id from the thread, resolve them through find_provider_model and hand the optional result to
 * model_trigger, which covers the unresolved case. The elements show the state as it was when they
 * were built.
 */
#include "vovud-ai-chat/ai_chat_window/xcomponents/xthread/edit_thread/thread_settings_drawer.hpp"

#include "ai-ui/model_picker.hpp"
#include "rizu/div.hpp"
#include "tabler-icons/tabler_icon.hpp"
#include "vovud-ai-chat/ai_chat_window/xcomponents/xconversation_input/composer_controls.hpp"
#include "vovud-ai-chat/xerod/conversation.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread {

namespace drawer_detail {

namespace controls = xconversation_input;
using tabler_icons::TablerIcon;

// IconButton's icon field is given an asset path, not the enum value.
rizu::SharedString tabler_path(TablerIcon icon) { return rizu::SharedString(tabler_icons::tabler_icon_asset_path(icon)); }

rizu::AnyElement model_trigger(const std::optional<ProviderModel>& model)
{
    // Caps the width at 12 rem, which is 192 px with a 16 px root font, so a long model name
    // cannot take over the row.
    auto trigger = rizu::div().flex().flex_row().items_center().max_w(rizu::Length(rizu::rems(12)));
    // The picker's own ProviderModel type is built with the model first and the provider second,
    // so the order of the two matters here.
    if (model)
        trigger = std::move(trigger).child(
            ai_ui::trigger_content(ai::provider::ProviderModel{model->model, model->provider}, 8));
    else
        trigger = std::move(trigger).child(rizu::SharedString::from_static("Select model"));
    return std::move(trigger).into_any_element();
}

} // namespace drawer_detail

using namespace drawer_detail;

// The ids come from the transient thread's own settings, so no thread id is needed and there is
// always something to show, if only the "Select model" text.
rizu::AnyElement transient_model_select(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                        const rizu::Entity<AppState>& app_state, rizu::App& app)
{
    const auto& settings = state.read(app).transient_thread.read(app);
    return model_trigger(
        xerod::conversation::find_provider_model(app, settings.provider_id, settings.model_id, app_state));
}

rizu::AnyElement transient_thread_settings_button(const rizu::Entity<xmodels::AIChatWindowState>&,
                                                  const rizu::Entity<AppState>&)
{
    return controls::icon_button(
        controls::IconButton{.icon = tabler_path(TablerIcon::MessageCog), .tooltip = rizu::SharedString("Thread settings"), .selector = "ThreadSettingsButton"});
}

rizu::AnyElement composer_model_select(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                       const rizu::Entity<AppState>& app_state, std::int64_t thread_id, rizu::App& app)
{
    // A linear search by id, in which the first match ends the loop. A thread that is found but
    // whose model cannot be resolved still gets the "Select model" text.
    for (const auto& thread : state.read(app).conversation.read(app).thread_vec_entity.read(app)) {
        const auto& t = thread.read(app);
        if (t.id == thread_id)
            return model_trigger(xerod::conversation::find_provider_model(app, t.provider_id, t.model_id, app_state));
    }
    // No thread has this id: an empty div gives the caller a valid element that shows nothing,
    // unlike the text for an unresolved model.
    return rizu::div().into_any_element();
}

// Uses the same icon, tooltip and selector as the transient thread's button, so a lookup by
// selector works for both kinds of thread.
rizu::AnyElement thread_settings_button(const rizu::Entity<xmodels::AIChatWindowState>&, const rizu::Entity<AppState>&,
                                        std::int64_t)
{
    return controls::icon_button(
        controls::IconButton{.icon = tabler_path(TablerIcon::MessageCog), .tooltip = rizu::SharedString("Thread settings"), .selector = "ThreadSettingsButton"});
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread
