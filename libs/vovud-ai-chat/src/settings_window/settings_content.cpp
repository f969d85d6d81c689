/*
 * Chooses and draws the settings section that belongs to the current tab, and supplies the
 * colours, fonts and containers that sections are built from. SettingsContent reads the tab entity
 * while rendering and hands the app state, the inset and, where needed, the toaster to that
 * section's element. The General tab turns the groups and rows of general_section into bordered
 * rows, each with a description and a select. A choice travels back as a position to
 * general_select_choose. The styling helpers keep no state: they take a div or a button by value,
 * or make one, and return it for the caller to extend.
 */
#include "vovud-ai-chat/settings_window/settings_content.hpp"

#include "headless/component_element.hpp"
#include "headless/components/tooltip/tooltip.hpp"
#include "rizu/window.hpp"
#include "settings_look.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/settings/appearance.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/form/settings_panel.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "vovud-ui/components/select/select_content.hpp"
#include "vovud-ui/components/select/select_trigger.hpp"

namespace vovud_ai_chat::settings_window {

namespace settings_content_ops {

using rizu::px;

constexpr const char* content_type_name =
    "vovud_ai_chat::settings_window::xcomponents::settings_content::settings_content::SettingsContent";
constexpr const char* general_type_name =
    "vovud_ai_chat::settings_window::xcomponents::general_section::general_section::GeneralSection";

// Grows and shrinks with the row, so the description takes the room left by the select and is the
// part that gives way when space is short.
rizu::Div description_text(std::string_view text, const SettingsColors& c)
{
    return settings_text_font(rizu::div())
        .flex_grow()
        .flex_shrink()
        .text_size(rizu::AbsoluteLength(px(14)))
        .text_color(c.muted)
        .child(rizu::SharedString(std::string(text)));
}

// In pixels, and applied to the trigger, not to the list that it opens.
constexpr float general_select_width = 240.0f;

// One select of the General tab; a choice runs the tab's change for its
// position.
rizu::AnyElement general_select(rizu::Entity<AppState> app_state, xsettings::GeneralSelect select,
                                xsettings::SelectModel model, std::size_t row)
{
    auto trigger = vovud_ui::SelectTrigger().variant(vovud_ui::ButtonVariant::Soft).label(model.trigger_text);
    // The same id in each row; the row number on the popper root around it is what tells the
    // selects apart.
    trigger.base_mut().element_id = rizu::ElementId("Trigger");
    // One width for every select of the page, so they line up whatever their labels.
    trigger.style().size.width = rizu::Length(px(general_select_width));
    // Without this a long description could squeeze the trigger below the common width.
    trigger.style().flex_shrink = 0.0f;
    // The items and the selected position are captured when the row is drawn, and the list is
    // built from them when the popper asks for its content.
    return vovud_ui::PopperRoot<vovud_ui::SelectContent>::component()
        .id(rizu::ElementId(static_cast<std::uint64_t>(row)))
        .child(std::move(trigger).into_any_element())
        .content([app_state, select, items = std::move(model.items),
                  selected = model.selected](rizu::Window&, rizu::App& app)
                     -> std::optional<rizu::Entity<vovud_ui::SelectContent>> {
            auto content = vovud_ui::SelectContent::create(app);
            const auto& list = content.read(app);
            list.variant();
            list.set_selected(selected);
            // The position i is what identifies a choice, not its text, so the order of items has
            // to be the one general_select_choose counts in.
            for (std::size_t i = 0; i < items.size(); ++i) {
                list.item(std::move(vovud_ui::SelectItem())
                              .label([text = items[i]](rizu::Window&, rizu::App&) {
                                  return rizu::into_any_element(text);
                              })
                              .on_click([app_state, select, i](rizu::Window&, rizu::App& app) {
                                  xsettings::general_select_choose(app, app_state.read(app), select, i);
                              }));
            }
            return content;
        })
        .into_any_element();
}

rizu::AnyElement render_general(const rizu::Entity<AppState>& app_state, float vertical_inset, rizu::App& app)
{
    const auto& state = app_state.read(app);
    const SettingsColors c = settings_colors(app);
    auto column = section_container(rizu::ElementId("GeneralSection"), vertical_inset, app);
    // Counts on across the groups and isn't reset for each one. Two groups of two and three rows
    // get the ids 0, 1 and 2, 3, 4; starting again at 0 would give two selects the same id.
    std::size_t row_ix = 0;
    for (auto& group : xsettings::general_section(app, state)) {
        auto box = group_container(group.heading, c, app);
        for (auto& row : group.rows) {
            box = std::move(box).child(bordered_row(c)
                                           .child(description_text(row.description, c))
                                           .child(general_select(app_state, row.select, std::move(row.model), row_ix++)));
        }
        column = std::move(column).child(std::move(box));
    }
    return std::move(column).into_any_element();
}

} // namespace settings_content_ops

using namespace settings_content_ops;

// Returns the border, text and muted colours in that order. The values are matched by position, so
// a reordered struct would swap colours without an error.
SettingsColors settings_colors(rizu::App& app)
{
    const auto& t = theme::Theme::global(app);
    // This variant takes its colours from its own palette; the others fall through to the theme's
    // border and the Radix gray scale.
    if (t.variant == theme::ThemeVariant::BriselUI) {
        const auto& base = t.polychromy().base;
        return {base.border, base.foreground, base.muted_foreground};
    }
    const auto& gray = t.radix.gray_scale().scales.solid;
    // In a Radix scale step 12 is the strong text colour and step 11 the softer one, hence text
    // and then muted.
    return {t.border(), gray.step(12), gray.step(11)};
}

// Takes the button by value and gives it back, so the call can wrap a builder chain. The text is
// kept in the callback and not moved out of it, as the tooltip may be built more than once.
vovud_ui::Button with_tooltip(vovud_ui::Button button, rizu::SharedString text)
{
    button.interactivity().tooltip_builder = rizu::TooltipBuilder{
        std::make_shared<rizu::UniqueFunction<rizu::AnyView(rizu::Window&, rizu::App&)>>(
            [text = std::move(text)](rizu::Window&, rizu::App& app) {
                return rizu::AnyView::from(headless::Tooltip::text(text, app));
            }),
        false};
    return button;
}

rizu::Div settings_text_font(rizu::Div d)
{
    d.style().text.font_family = rizu::SharedString::from_static("IBM Plex Sans");
    return d;
}

// The vertical inset becomes padding at both ends, so it scrolls with the content. The zero basis
// keeps the content's length from setting the panel's size, which leaves long sections to scroll.
rizu::StatefulElement<rizu::Div> section_container(rizu::ElementId id, float vertical_inset, rizu::App& app)
{
    return vovud_ui::settings_panel_style(rizu::div(), app)
        .id(std::move(id))
        .items_center()
        .flex_basis(rizu::Length(px(0)))
        .overflow_y_scroll()
        .pt(rizu::DefiniteLength(px(vertical_inset)))
        .pb(rizu::DefiniteLength(px(vertical_inset)));
}

// The heading is already the first child, so rows that callers add come below it. With flex_none a
// group keeps its height in the scrolling section and isn't squeezed.
rizu::Div group_container(std::string_view heading, const SettingsColors& c, rizu::App& app)
{
    auto title = settings_text_font(rizu::div());
    title.style().text.font_weight = rizu::FontWeight::medium();
    return vovud_ui::section_column_style(rizu::div(), app)
        .flex_none()
        .child(std::move(title)
                   .text_size(rizu::AbsoluteLength(px(16)))
                   .text_color(c.text)
                   .child(rizu::SharedString(std::string(heading))));
}

// The line is drawn with half the border's alpha as its opacity: an opaque border, alpha 1, gives
// 0.5, so row lines look fainter than a full border.
rizu::Div bordered_row(const SettingsColors& c)
{
    auto row = rizu::div();
    row.style().border_widths.bottom = rizu::AbsoluteLength(px(1));
    return std::move(row)
        .flex()
        .flex_row()
        .items_center()
        .justify_between()
        .w_full()
        .gap(rizu::DefiniteLength(px(16)))
        .py(rizu::DefiniteLength(px(12)))
        .border_color(c.border.opacity(c.border.a / 2));
}

// Uses up the object: its members move into the callback, which may run for many frames after this
// call.
rizu::AnyElement SettingsContent::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        content_type_name, [self = std::move(*this)](rizu::Window&, rizu::App& app) {
            // The tab is read at each render and not when the element is made, so the section
            // shown follows the entity's current value.
            switch (self.tab.read(app).value) {
            case SettingsContentTab::General: return general_section_element(self.app_state, self.vertical_inset);
            case SettingsContentTab::AIProviders:
                return ai_provider_list_section_element(self.app_state, self.toaster, self.vertical_inset);
            case SettingsContentTab::Prompts:
                return prompts_section_element(self.app_state, self.toaster, self.vertical_inset);
            }
            // Reached only for a tab value outside the three cases; General then stands in, so the
            // window isn't left blank.
            return general_section_element(self.app_state, self.vertical_inset);
        }));
}

// Reads the app state when the component renders, so the selects show the settings as they are at
// that moment.
rizu::AnyElement general_section_element(rizu::Entity<AppState> app_state, float vertical_inset)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        general_type_name, [app_state = std::move(app_state), vertical_inset](rizu::Window&, rizu::App& app) {
            return render_general(app_state, vertical_inset, app);
        }));
}

} // namespace vovud_ai_chat::settings_window
