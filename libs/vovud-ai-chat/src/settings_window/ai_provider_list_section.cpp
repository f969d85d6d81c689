// The AI Providers tab: one form per provider of the registry, in registry
// order, each keeping its typed text and save status under its position.

#include <fmt/format.h>

#include "headless/component_element.hpp"
#include "rizu/window.hpp"
#include "settings_look.hpp"
#include "vovud-ai-chat/settings/provider_form.hpp"
#include "vovud-ai-chat/settings_window/settings_content.hpp"
#include "vovud-ui/components/async_status_icon/async_status_icon.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/form/settings_panel.hpp"
#include "vovud-ui/components/rich_text/rich_text.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"

namespace vovud_ai_chat::settings_window {

namespace provider_list_ops {

using ai::provider::Provider;
using rizu::Entity;
using rizu::px;
using xsettings::ProviderFormRenderer;

constexpr const char* provider_list_type_name =
    "vovud_ui::xsettings::ai_provider_list_section::ai_provider_list_section::AIProviderListSection";
constexpr const char* form_type_name =
    "vovud_ui::xsettings::ai_provider_list_section::provider_form::provider_form::ProviderForm";

// Builds the form's one text field. The text is passed as a default value and not kept in step
// afterwards, which is why render_form changes the surrounding id when another text has to appear.
rizu::AnyElement text_field(rizu::SharedString initial, bool disabled, bool is_key, headless::InputCallback on_input)
{
    // The same id is used in every form; the ids of the enclosing elements tell the fields apart.
    // The setters below change the field's own input in place, so their return values can be
    // dropped.
    vovud_ui::TextField field(rizu::ElementId("ProviderField"));
    (void)std::move(field.input()).default_value(std::move(initial)).on_input(std::move(on_input));
    // Only the key field gets a tab index here; an address field is left with whatever the
    // component gives it.
    if (is_key)
        (void)std::move(field.input()).tab_index(0);
    return std::move(field).disabled(disabled).into_any_element();
}

// Draws one form from a snapshot taken by provider_form_view. Handlers do not use that snapshot
// later: they keep the renderer handle and read the current state when they run, so a press acts
// on the text typed since this drawing.
rizu::AnyElement render_form(const Entity<ProviderFormRenderer>& renderer, std::size_t index, rizu::App& app)
{
    const xsettings::ProviderFormView view = xsettings::provider_form_view(app, renderer);
    const bool address = view.field == xsettings::ProviderFormField::ApiUrl;
    // The callback outlives this function, so it captures the handle and the flag by value. The
    // flag is fixed for this drawing and routes the text to the draft that Save will read for the
    // same provider kind.
    auto on_input = std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
        [renderer, address](headless::TextInputRenderer& input, rizu::App& app) {
            // Runs on input and only replaces the draft; nothing is validated or stored until Save
            // is pressed.
            rizu::SharedString text(input.text().to_string());
            if (address)
                xsettings::set_api_url_input(app, renderer, std::move(text));
            else
                xsettings::set_api_key_input(app, renderer, std::move(text));
        });
    // A Reset of a key starts a new, empty field: its text state is keyed
    // by the reset count.
    auto field = rizu::div()
                     .id(rizu::ElementId(fmt::format("{}-{}", address ? "ApiUrl" : "ApiKey", view.key_field_generation)))
                     .w_full()
                     .child(text_field(view.field_initial_text, view.field_disabled, !address, std::move(on_input)));

    // Reset and Save are disabled together while a task is awaited, because both change the same
    // provider and the same status.
    auto reset = on_click(std::move(vovud_ui::Button())
                              .variant(vovud_ui::ButtonVariant::Soft)
                              .label(rizu::SharedString::from_static("Reset"))
                              .tab_index(0)
                              .disabled(view.buttons_disabled),
                          [renderer](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
                              // A click handler cannot await the task, so it is detached. The
                              // outcome comes back through the renderer's status, not through this
                              // call.
                              xsettings::reset_provider_form(app, renderer).detach();
                          });
    auto save = on_click(std::move(vovud_ui::Button())
                             .label(rizu::SharedString::from_static("Save"))
                             .tab_index(0)
                             .disabled(view.buttons_disabled),
                         [renderer](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
                             // Detached like Reset; a refused press gives a task that does
                             // nothing, so no check is needed here.
                             xsettings::save_provider_form(app, renderer).detach();
                         });
    // The status icon sits in the same row just before the buttons, so the outcome of a press
    // appears next to where it was made.
    auto buttons = rizu::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .justify_end()
                       .gap(rizu::DefiniteLength(px(8)))
                       .child(vovud_ui::AsyncStatusIcon{.status = view.status}.into_any_element())
                       .child(std::move(reset).into_any_element())
                       .child(std::move(save).into_any_element());

    auto name = settings_text_font(rizu::div());
    name.style().text.font_weight = rizu::FontWeight::medium();
    // The kit's header block frames the form's body; the last one has no line.
    auto body = vovud_ui::section_header_style(rizu::div(), app).pt(rizu::DefiniteLength(px(0)));
    // The view turns the renderer's is_last into has_bottom_border, so only the final form of the
    // list loses its separating line.
    if (!view.has_bottom_border)
        body.style().border_widths.bottom = rizu::AbsoluteLength(px(0));
    // The position serves as the id of the whole form. Field ids such as "ApiKey-0" repeat from
    // form to form, and this outer id keeps them distinct: the second form, for example, has id 1.
    return vovud_ui::section_column_style(rizu::div(), app)
        .id(rizu::ElementId(static_cast<std::uint64_t>(index)))
        .flex_none()
        .pb(rizu::DefiniteLength(px(0)))
        .child(std::move(name).text_size(rizu::AbsoluteLength(px(16))).child(view.name))
        .child(std::move(body)
                   .child(vovud_ui::RichText::markdown(rizu::SharedString::from_static("Instruction"),
                                                       view.instructions)
                              .into_any_element())
                   .child(rizu::div()
                              .flex()
                              .flex_col()
                              .w_full()
                              .gap(rizu::DefiniteLength(px(8)))
                              .child(std::move(field))
                              .child(std::move(buttons))))
        .into_any_element();
}

// Wraps one form in a component whose content is built when the component is rendered, since only
// then are the window and the application at hand to look up its state. The closure owns its
// handles, because it runs after this function has returned.
rizu::AnyElement provider_form(std::size_t index, Entity<Provider> provider, bool is_last,
                               std::optional<Entity<xtoaster::Toaster>> toaster)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        form_type_name, [index, provider = std::move(provider), is_last, toaster = std::move(toaster)](rizu::Window& window, rizu::App& app) {
            // Looks up the renderer entity by position; the lambda supplies the starting state,
            // with no typed text. Keeping the entity between drawings is what preserves a draft
            // and a running save.
            auto renderer = headless::element_state_renderer<ProviderFormRenderer>(
                rizu::ElementId(static_cast<std::uint64_t>(index)), window, app,
                [&] { return ProviderFormRenderer{.provider = provider}; }, "renderer_entity");
            // The state is found by position, so these values are written anew at each rendering:
            // the list may have changed and another provider may now be last. There is no
            // notification, because render_form reads the values right below and a further drawing
            // would gain nothing.
            renderer.update(app, [&](ProviderFormRenderer& r, rizu::Context<ProviderFormRenderer>&) {
                r.provider = provider;
                r.is_last = is_last;
                r.toaster = toaster;
            });
            return render_form(renderer, index, app);
        }));
}

} // namespace provider_list_ops

using namespace provider_list_ops;

// Builds the whole tab. The provider list is read inside the closure and not when the element is
// made, so each rendering works from the list as it is then.
rizu::AnyElement ai_provider_list_section_element(rizu::Entity<AppState> app_state,
                                                  std::optional<rizu::Entity<xtoaster::Toaster>> toaster,
                                                  float vertical_inset)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        provider_list_type_name,
        [app_state = std::move(app_state), toaster = std::move(toaster), vertical_inset](rizu::Window&, rizu::App& app) {
            auto column = section_container(rizu::ElementId("AIProviderListSection"), vertical_inset, app);
            // Copies the vector, so the loop does not hold a reference into the application state.
            const auto providers = app_state.read(app).providers.read(app).providers;
            // The index becomes the form's id and the key of its state. With three providers the
            // form at index 2 is the last, as 2 + 1 equals the size; with none the column stays
            // empty.
            for (std::size_t i = 0; i < providers.size(); ++i)
                column = std::move(column).child(provider_form(i, providers[i], i + 1 == providers.size(), toaster));
            return std::move(column).into_any_element();
        }));
}

} // namespace vovud_ai_chat::settings_window
