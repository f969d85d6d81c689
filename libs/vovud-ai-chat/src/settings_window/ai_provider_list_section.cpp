// The AI Providers tab: one form per provider of the registry, in registry
// order, each keeping its typed text and save status under its position.

#include <fmt/format.h>

#include "headless/component_element.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"
#include "rizu/window.hpp"
#include "settings_window/settings_look.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/settings_window/settings_content.hpp"
#include "vovud-ai-chat/xsettings/provider_form.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/rich_text/rich_text.hpp"

namespace vovud_ai_chat::settings_window {

namespace provider_list_ops {

using ai::provider::Provider;
using rizu::Entity;
using rizu::px;
using xsettings::AsyncStatus;
using xsettings::ProviderFormRenderer;

constexpr const char* provider_list_type_name =
    "vovud_ui::xsettings::ai_provider_list_section::ai_provider_list_section::AIProviderListSection";
constexpr const char* form_type_name =
    "vovud_ui::xsettings::ai_provider_list_section::provider_form::provider_form::ProviderForm";

rizu::AnyElement status_icon(AsyncStatus status, rizu::App& app)
{
    const bool ok = status == AsyncStatus::Succeeded;
    rizu::Hsla color = ok ? rizu::hsla_from_u32(0x30a46cff) : rizu::hsla_from_u32(0xe5484dff);
    if (const auto* t = app.try_global<theme::Theme>())
        color = ok ? t->success_scale().solid.step(10) : t->danger_scale().solid.step(10);
    auto icon = tabler_icons::tabler_icon(ok ? tabler_icons::TablerIcon::Check : tabler_icons::TablerIcon::AlertCircle)
                    .size(rizu::Length(px(16)))
                    .text_color(color);
    auto box = rizu::div().flex().items_center().justify_center().size(rizu::Length(px(16)));
    if (status == AsyncStatus::Ready || status == AsyncStatus::Awaiting)
        box = std::move(box).invisible();
    return std::move(box).child(std::move(icon)).into_any_element();
}

rizu::AnyElement text_field(rizu::SharedString initial, bool disabled, bool is_key, headless::InputCallback on_input)
{
    vovud_ui::TextField field(rizu::ElementId("ProviderField"));
    (void)std::move(field.input()).default_value(std::move(initial)).on_input(std::move(on_input));
    if (is_key)
        (void)std::move(field.input()).tab_index(0);
    return std::move(field).disabled(disabled).into_any_element();
}

rizu::AnyElement render_form(const Entity<ProviderFormRenderer>& renderer, std::size_t index, rizu::App& app)
{
    const xsettings::ProviderFormView view = xsettings::provider_form_view(app, renderer);
    const SettingsColors c = settings_colors(app, theme::Theme::global(app).is_dark ? xstd::LightDarkMode::Dark
                                                                                   : xstd::LightDarkMode::Light);
    const bool address = view.field == xsettings::ProviderFormField::ApiUrl;
    auto on_input = std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
        [renderer, address](headless::TextInputRenderer& input, rizu::App& app) {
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

    auto reset = on_click(std::move(vovud_ui::Button())
                              .variant(vovud_ui::ButtonVariant::Soft)
                              .label(rizu::SharedString::from_static("Reset"))
                              .tab_index(0)
                              .disabled(view.buttons_disabled),
                          [renderer](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
                              xsettings::reset_provider_form(app, renderer).detach();
                          });
    auto save = on_click(std::move(vovud_ui::Button())
                             .label(rizu::SharedString::from_static("Save"))
                             .tab_index(0)
                             .disabled(view.buttons_disabled),
                         [renderer](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
                             xsettings::save_provider_form(app, renderer).detach();
                         });
    auto buttons = rizu::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .justify_end()
                       .gap(rizu::DefiniteLength(px(8)))
                       .child(status_icon(view.status, app))
                       .child(std::move(reset).into_any_element())
                       .child(std::move(save).into_any_element());

    auto name = settings_text_font(rizu::div());
    name.style().text.font_weight = rizu::FontWeight::medium();
    auto body = rizu::div();
    if (view.has_bottom_border)
        body.style().border_widths.bottom = rizu::AbsoluteLength(px(1));
    return rizu::div()
        .id(rizu::ElementId(static_cast<std::uint64_t>(index)))
        .flex()
        .flex_col()
        .flex_none()
        .w_full()
        .max_w(rizu::Length(rizu::rems(64)))
        .px(rizu::DefiniteLength(px(32)))
        .pt(rizu::DefiniteLength(px(16)))
        .gap(rizu::DefiniteLength(px(8)))
        .child(std::move(name).text_size(rizu::AbsoluteLength(px(16))).child(view.name))
        .child(std::move(body)
                   .flex()
                   .flex_col()
                   .w_full()
                   .gap(rizu::DefiniteLength(px(12)))
                   .pb(rizu::DefiniteLength(px(16)))
                   .border_color(c.border.opacity(c.border.a / 2))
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

rizu::AnyElement provider_form(std::size_t index, Entity<Provider> provider, bool is_last)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        form_type_name, [index, provider = std::move(provider), is_last](rizu::Window& window, rizu::App& app) {
            auto renderer = headless::element_state_renderer<ProviderFormRenderer>(
                rizu::ElementId(static_cast<std::uint64_t>(index)), window, app,
                [&] { return ProviderFormRenderer{.provider = provider}; }, "renderer_entity");
            renderer.update(app, [&](ProviderFormRenderer& r, rizu::Context<ProviderFormRenderer>&) {
                r.provider = provider;
                r.is_last = is_last;
            });
            return render_form(renderer, index, app);
        }));
}

} // namespace provider_list_ops

using namespace provider_list_ops;

rizu::AnyElement ai_provider_list_section_element(rizu::Entity<AppState> app_state, float vertical_inset)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        provider_list_type_name, [app_state = std::move(app_state), vertical_inset](rizu::Window&, rizu::App& app) {
            auto column = section_container(rizu::ElementId("AIProviderListSection"), vertical_inset);
            const auto providers = app_state.read(app).providers.read(app).providers;
            for (std::size_t i = 0; i < providers.size(); ++i)
                column = std::move(column).child(provider_form(i, providers[i], i + 1 == providers.size()));
            return std::move(column).into_any_element();
        }));
}

} // namespace vovud_ai_chat::settings_window
