/*
 * Builds the model selects, the settings buttons and the drawer in which a thread's settings are
 * edited. An opener packs its setters into Handlers, open_drawer wraps the content with a header,
 * and drawer_body builds the same nine entries for stored and transient threads, reading the
 * thread anew on each build. Control reports travel back through the Handlers to the setters in
 * thread_settings.cpp. For a stored thread the two text handlers and the dismiss subscription
 * share one ThreadTextSave, so closing the drawer can save text that is still waiting. Content
 * callbacks capture entity handles by value because they run after the function that built them
 * has returned.
 */
#include "vovud-ai-chat/chat_window/composer/thread_settings_drawer.hpp"

#include "../shared/overlay_parts.hpp"
#include "ai-ui/model_picker.hpp"
#include "headless/components/popper/popper_content.hpp"
#include "rizu/div.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_choices.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_controls.hpp"
#include "vovud-ai-chat/chat_window/composer/thread_settings.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "vovud-ui/components/search_menu/search_menu_content.hpp"
#include "vovud-ui/components/search_select/provider_model_select.hpp"
#include "vovud-ui/components/search_select/search_select_content.hpp"
#include "vovud-ui/components/select/select_content.hpp"
#include "vovud-ui/components/select/select_trigger.hpp"
#include "vovud-ui/components/slider/slider.hpp"
#include "vovud-ui/components/text_area/text_area.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread {

namespace drawer_detail {

using rizu::Entity;
using rizu::SharedString;
using tabler_icons::TablerIcon;
namespace controls = xconversation_input;

// Shared by the labelled selects, the token limit and the prompt, so their order among equal stops
// comes from the order in which drawer_body adds them.
constexpr std::int64_t select_tab_index = 50;
constexpr std::string_view body_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread::edit_thread_drawer_content";

SharedString tabler_path(TablerIcon icon) { return SharedString(tabler_icons::tabler_icon_asset_path(icon)); }

using ModelChoice = std::function<void(rizu::App&, SharedString provider_id, SharedString model_id)>;

// Copies each entry out of its entity, so the resulting list stays unchanged while open even if
// the entities are edited.
std::vector<ai::provider::ProviderModel> selectable_models(rizu::App& app, const Entity<AppState>& app_state)
{
    std::vector<ai::provider::ProviderModel> out;
    for (const auto& entry : app_state.read(app).provider_models.read(app).entries)
        out.push_back(entry.read(app));
    return out;
}

// The trigger showing a model (or none) and the searchable list of every
// selectable model, read when the list opens.
rizu::AnyElement model_select(const std::optional<ProviderModel>& model, const Entity<AppState>& app_state,
                              ModelChoice choose, std::source_location at)
{
    // Repacks the found model into the type the trigger and the list work with. It stays empty
    // when the thread has no model or its model was not found, and the trigger then shows "Select
    // model".
    std::optional<ai::provider::ProviderModel> chosen;
    if (model)
        chosen = ai::provider::ProviderModel{model->model, model->provider};
    // Soft, as every select of the program: a solid grey block reads poorly in the light looks.
    auto base = vovud_ui::SelectTrigger(at).variant(vovud_ui::ButtonVariant::Soft);
    // The label is set on base in place; the cast merely discards the returned reference, and base
    // is used again on the next statement.
    if (!chosen)
        (void)std::move(base).label(SharedString("Select model"));
    // The trigger receives a pointer to the local chosen, or null without a model. The pointer is
    // valid during this function alone, so the trigger must take what it needs from it before
    // then.
    auto trigger = vovud_ui::provider_model_trigger(std::move(base), 8, chosen ? &*chosen : nullptr)
                       .tab_index(controls::composer_tab_index);
    // Provider id first, model id second, the same order in which on_select receives its
    // arguments. Swapping them would mark no entry or a wrong one.
    vovud_ui::ModelChoice selected;
    if (model)
        selected = std::pair(model->provider.id(), model->model.id());
    // Held by shared pointer so that each opening of the list passes on the same callback. It
    // drops the window argument, which the ModelChoice functions do not take.
    auto on_select = std::make_shared<std::function<void(const SharedString&, const SharedString&, rizu::Window&,
                                                          rizu::App&)>>(
        [choose](const SharedString& provider_id, const SharedString& model_id, rizu::Window&, rizu::App& app) {
            choose(app, provider_id, model_id);
        });
    // The content callback captures the state handle, the selected ids and the handler by value,
    // since it runs on opening, long after the parameters here are gone.
    return vovud_ui::PopperRoot<vovud_ui::SearchSelectContent>::component(at)
        .child(std::move(trigger).into_any_element())
        .content([app_state, selected, on_select](
                     rizu::Window&, rizu::App& app) -> std::optional<Entity<vovud_ui::SearchSelectContent>> {
            // Collected anew on every opening, so models added or removed since the last one are
            // reflected. The shared pointer lets the content keep the list after this callback
            // returns.
            auto entries =
                std::make_shared<const std::vector<ai::provider::ProviderModel>>(selectable_models(app, app_state));
            return vovud_ui::provider_model_content(app, std::move(entries), selected, on_select);
        })
        .into_any_element();
}

// A select of labelled items, the current one marked.
struct SelectChoice {
    // Serves both as the visible text and, after "Choice:", as the debug selector of the item.
    std::string label;
    std::function<void(rizu::App&)> choose;
};
// The selected index counts positions in choices, so callers must build their list in the order
// their index function assumes. The trigger's text is passed separately and can therefore show a
// value that has no item, such as a context limit of 25. Trigger and popper both take the caller's
// source location, which differs between the two selects of the drawer.
rizu::AnyElement labelled_select(std::string current, std::optional<std::size_t> selected,
                                 std::vector<SelectChoice> choices, bool disabled, std::string_view selector,
                                 std::source_location at)
{
    auto trigger = vovud_ui::SelectTrigger(at)
                       .variant(vovud_ui::ButtonVariant::Soft)
                       .label(SharedString(std::move(current)))
                       .tab_index(select_tab_index)
                       .disabled(disabled);
    // Fills the width of the wrapping div, which itself takes the full width of the form entry.
    trigger.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    auto root = vovud_ui::PopperRoot<vovud_ui::SelectContent>::component(at)
        .child(std::move(trigger).into_any_element())
        .content([selected, choices = std::move(choices),
                  disabled](rizu::Window&, rizu::App& app) -> std::optional<Entity<vovud_ui::SelectContent>> {
            // A second guard beside the disabled trigger: even if opening is requested, there is
            // no content to show.
            if (disabled)
                return std::nullopt;
            auto content = vovud_ui::SelectContent::create(app);
            const auto& c = content.read(app);
            // An empty index leaves every item unmarked.
            c.variant().set_selected(selected);
            for (const auto& choice : choices) {
                // The item's callbacks own copies of the label and the choose function, because
                // choices belongs to the content callback and not to the item.
                c.item(vovud_ui::SelectItem()
                           .label([label = SharedString(choice.label)](rizu::Window&, rizu::App&) {
                               return rizu::div()
                                   .debug_selector("Choice:" + std::string(label.view()))
                                   .child(label)
                                   .into_any_element();
                           })
                           .on_click([choose = choice.choose](rizu::Window&, rizu::App& app) { choose(app); }));
            }
            return content;
        })
        .into_any_element();
    return rizu::div().debug_selector(std::string(selector)).w_full().child(std::move(root)).into_any_element();
}

// What the two drawers do with the controls' reports.
struct Handlers {
    // The openers fill in all six functions, and drawer_body copies each into the callbacks of its
    // control. Values arrive as the control reports them: the two text functions get raw text, and
    // the setters behind them do the parsing.
    ModelChoice model;
    std::function<void(rizu::App&, std::optional<xmodels::ReasoningEffort>)> reasoning;
    std::function<void(rizu::App&, std::optional<std::int64_t>)> context;
    std::function<void(rizu::App&, std::string_view)> output_tokens;
    std::function<void(rizu::App&, std::string_view)> system_prompt;
    std::function<void(rizu::App&, SliderKind, float)> slider;
};

// Lays out a label above or beside its control as the drawer's entry style decides for this size.
// The sliders build their entry separately, since they add a row of marks.
rizu::AnyElement form_entry(std::uint8_t size, rizu::App& app, SharedString label, rizu::AnyElement control)
{
    return vovud_ui::drawer_form_entry_style(rizu::div(), size, app)
        .child(vovud_ui::form_label_style(rizu::div(), app).child(std::move(label)))
        .child(std::move(control))
        .into_any_element();
}

rizu::AnyElement slider_entry(std::uint8_t size, rizu::App& app, SliderKind kind, float position,
                              const Handlers& handlers)
{
    const SliderRange& range = slider_range(kind);
    // The caption doubles as the element id, so the captions in slider_ranges must stay distinct,
    // or two sliders would share an id.
    vovud_ui::Slider slider(rizu::ElementId(SharedString(range.caption)));
    // Copied out so that the callback owns its function. Capturing the handlers parameter by
    // reference would leave the callback pointing at an object that may be gone when the slider
    // moves.
    auto on_change = handlers.slider;
    (void)std::move(slider)
        .range(range.minimum, range.maximum, range.step)
        .default_value(position)
        .on_change([on_change, kind](float value, rizu::App& app) { on_change(app, kind, value); });
    // Spreads the marks from one edge to the other: two marks sit at the ends, and a third, as for
    // temperature, falls between them.
    auto marks = rizu::div().flex().flex_row().justify_between().w_full();
    // Without a theme the marks keep the text color they inherit.
    if (const auto* t = app.try_global<theme::Theme>())
        (void)std::move(marks).text_color(t->muted_scale().solid.step(8));
    marks.style().text.font_size = rizu::AbsoluteLength(rizu::rems(0.75f));
    for (std::string_view mark : range.marks)
        (void)std::move(marks).child(SharedString(mark));
    // The caption with its value, for example "Temperature: 0.7", is both the label and its debug
    // selector. It is computed from the position given to this build, so a new value appears when
    // the body is built again.
    return vovud_ui::drawer_form_entry_style(rizu::div(), size, app)
        .child(vovud_ui::form_label_style(rizu::div(), app)
                   .debug_selector(slider_caption(kind, position))
                   .child(SharedString(slider_caption(kind, position))))
        .child(rizu::div().debug_selector(std::string(range.caption)).child(std::move(slider).into_any_element()))
        .child(std::move(marks))
        .into_any_element();
}

// The nine entries of both drawers.
rizu::AnyElement drawer_body(const xmodels::TransientThread& settings, bool transient, std::uint8_t size,
                             const Entity<AppState>& app_state, const Handlers& handlers, rizu::App& app)
{
    // Empty when the thread names no model or the named one cannot be found; the Model entry then
    // shows "Select model".
    const auto model =
        xerod::conversation::find_provider_model(app, settings.provider_id, settings.model_id, app_state);
    // A missing model, or one that is not a language model, gives null here and so counts as not
    // supporting reasoning. The effort select is then disabled but still shows the stored effort.
    const auto* language = model ? model->model.as_language() : nullptr;
    const bool reasoning = language && language->is_reasoning_supported;

    std::vector<SelectChoice> efforts;
    // The order has to match reasoning_effort_index, which puts no effort at 0 and the first
    // effort at 1. Reordering the levels would mark the wrong item.
    const std::optional<xmodels::ReasoningEffort> levels[] = {std::nullopt, xmodels::ReasoningEffort::One,
                                                              xmodels::ReasoningEffort::Two,
                                                              xmodels::ReasoningEffort::Three};
    for (auto level : levels)
        efforts.push_back({std::string(reasoning_effort_label(level)),
                           [h = handlers.reasoning, level](rizu::App& app) { h(app, level); }});
    // Taken in the order of message_context_items, on which message_context_index relies. Each
    // callback keeps its own value, so choosing "Last 3 messages" reports 3 without going through
    // the label.
    std::vector<SelectChoice> contexts;
    for (const auto& item : message_context_items())
        contexts.push_back({item.label, [h = handlers.context, value = item.value](rizu::App& app) { h(app, value); }});

    // The same check that decides which text the field accepts: empty, or an integer that fits 32
    // bits. Turning the text into a limit is left to the output_tokens handler.
    headless::ValidateFn validate = std::make_shared<std::function<bool(std::string_view)>>(accepts_output_token_limit);
    vovud_ui::TextField limit;
    // The texts are stops after the selects, in the order they read.
    limit.input()
        .tab_index(select_tab_index)
        .validate(validate)
        .on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
            [h = handlers.output_tokens](headless::TextInputRenderer& input, rizu::App& app) {
                h(app, input.text_string());
            }));
    // The field is filled only for a set limit; an empty field stands for no limit, while a stored
    // 0 shows as "0".
    if (settings.output_token_limit)
        limit.input().default_value(SharedString(std::to_string(*settings.output_token_limit)));
    // A fixed id rather than one from a source location, named as a child of the text area's own
    // id.
    vovud_ui::TextArea prompt(
        rizu::ElementId::named_child(rizu::ElementId("SystemPromptTextArea"), "TextInputState"));
    prompt.input()
        .tab_index(select_tab_index)
        .rows(5)
        .on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
            [h = handlers.system_prompt](headless::TextInputRenderer& input, rizu::App& app) {
                h(app, input.text_string());
            }));
    // An unset prompt leaves the area empty, which matches read_system_prompt turning blank text
    // back into an unset prompt.
    if (settings.system_prompt)
        prompt.input().default_value(*settings.system_prompt);

    // The entries are added in the order the drawer shows them, and the four sliders are appended
    // below. Each select passes its own source location, so the two labelled selects are not built
    // with the same one.
    auto section = vovud_ui::drawer_content_section_style(rizu::div(), size, app)
                       .child(form_entry(size, app, SharedString("Model"),
                                         model_select(model, app_state, handlers.model, std::source_location::current())))
                       .child(form_entry(size, app, SharedString("Reasoning effort"),
                                         labelled_select(std::string(reasoning_effort_label(settings.reasoning_effort)),
                                                         reasoning_effort_index(settings.reasoning_effort),
                                                         std::move(efforts), !reasoning, "ReasoningEffortSelect",
                                                         std::source_location::current())))
                       .child(form_entry(size, app, SharedString("Message context limit"),
                                         labelled_select(message_context_label(settings.message_context_limit),
                                                         message_context_index(settings.message_context_limit),
                                                         std::move(contexts), false, "MessageContextSelect",
                                                         std::source_location::current())))
                       .child(form_entry(size, app, SharedString("Output token limit"),
                                         rizu::div()
                                             .debug_selector("OutputTokenLimit")
                                             .child(std::move(limit).into_any_element())
                                             .into_any_element()))
                       .child(form_entry(size, app, SharedString("System prompt"), std::move(prompt).into_any_element()));
    // Runs parallel to stored below: position i in both must mean the same setting, or a slider
    // would show one value and change another.
    const SliderKind kinds[] = {SliderKind::Temperature, SliderKind::PresencePenalty, SliderKind::FrequencyPenalty,
                                SliderKind::TopP};
    const std::optional<double> stored[] = {settings.temperature, settings.presence_penalty,
                                            settings.frequency_penalty, settings.top_p};
    // The transient flag matters for settings that are unset: a temperature without a stored value
    // starts at 0.5 in a transient thread and at 1.0 in a stored one.
    for (std::size_t i = 0; i < 4; ++i)
        (void)std::move(section).child(
            slider_entry(size, app, kinds[i], slider_position(kinds[i], stored[i], transient), handlers));
    return std::move(section).into_any_element();
}

// "Thread" and the close button.
headless::DrawerSectionBuilder drawer_header(headless::SharedPopperContentState popper)
{
    // The builder keeps the popper state because the close button needs its renderer each time the
    // header is drawn.
    return std::make_shared<std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&, rizu::App&)>>(
        [popper](const headless::DrawerOptions& options, rizu::Window&, rizu::App& app) {
            auto close = vovud_ui::Button()
                             .icon(TablerIcon::X)
                             .variant(vovud_ui::ButtonVariant::Ghost)
                             .radius(theme::Radius::Full)
                             .tab_index(0);
            // Dismisses through the same renderer whose DismissEvent open_edit_thread_drawer
            // subscribes to, which connects this button with the saving of pending text.
            dismiss_on_click(close, popper->renderer());
            return xcomponents::drawer_header(SharedString("Thread"), std::move(close), options.size, app);
        });
}

// Wraps a body function that needs the size and the app in the fuller signature the drawer
// expects. The size given here is stored in the props and comes back to header and body through
// the options.
Entity<vovud_ui::DrawerContent> open_drawer(rizu::App& app, std::uint8_t size,
                                            std::function<rizu::AnyElement(std::uint8_t, rizu::App&)> body)
{
    auto drawer = vovud_ui::DrawerContent::create(app);
    // The props are filled after creation because the header needs the popper state, which belongs
    // to the drawer that now exists.
    drawer.update(app, [&](vovud_ui::DrawerContent& d, rizu::Context<vovud_ui::DrawerContent>&) {
        d.props().size = size;
        d.props().header = drawer_header(d.popper_state());
        d.props().body =
            std::make_shared<std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&, rizu::App&)>>(
                [body = std::move(body)](const headless::DrawerOptions& options, rizu::Window&, rizu::App& app) {
                    return body(options.size, app);
                });
    });
    return drawer;
}

// Formats an optional string for the debug log: a set value prints quoted as Some("abc"), an unset
// one as None.
std::string debug_optional(const std::optional<SharedString>& s)
{
    return s ? fmt::format("Some({:?})", s->view()) : std::string("None");
}

// The drawer of a stored thread: every change saved, the two texts after a
// pause in typing or when the drawer closes.
Entity<vovud_ui::DrawerContent> open_edit_thread_drawer(rizu::App& app, Entity<xmodels::Thread> thread,
                                                        xmodels::VecEntity<xmodels::ConversationPreview> previews,
                                                        Entity<AppState> app_state)
{
    // Keeps the delayed save and the subscription that flushes it in one shared object, so the
    // close callback works on the same timer as the text handlers.
    struct TextSave {
        ThreadTextSave save;
        rizu::Subscription on_close;
    };
    // Created before the handlers because both text handlers capture it. Giving each its own
    // ThreadTextSave would split the shared timer in two.
    auto texts = std::make_shared<TextSave>(TextSave{ThreadTextSave(thread), {}});
    // The model, reasoning, context and slider handlers save at once, while the two text handlers
    // go through texts and its pause. The model handler also carries the previews, which set_model
    // needs to update the conversation's row.
    Handlers handlers{
        .model = [thread, previews](rizu::App& app, SharedString p, SharedString m) { set_model(app, thread, p, m, previews); },
        .reasoning = [thread](rizu::App& app, auto e) { set_reasoning_effort(app, thread, e); },
        .context = [thread](rizu::App& app, auto l) { set_message_context_limit(app, thread, l); },
        .output_tokens = [texts](rizu::App& app, std::string_view t) { texts->save.set_output_token_limit_text(app, t); },
        .system_prompt = [texts](rizu::App& app, std::string_view t) { texts->save.set_system_prompt_text(app, t); },
        .slider = [thread](rizu::App& app, SliderKind k, float v) { set_slider(app, thread, k, v); },
    };
    // The thread is read inside the callback, so each build shows its present values. settings()
    // supplies the transient form that drawer_body accepts, and false selects the defaults of a
    // stored thread.
    auto drawer = open_drawer(app, 2, [thread, app_state, handlers](std::uint8_t size, rizu::App& app) {
        const auto& t = thread.read(app);
        XLOG_DEBUG(body_target, "thread=Thread {{ id: {}, conversation_id: {}, provider_id: {}, model_id: {} }}", t.id,
                   t.conversation_id, debug_optional(t.provider_id), debug_optional(t.model_id));
        return drawer_body(t.settings(), false, size, app_state, handlers, app);
    });
    // Subscribed after the drawer is created, since the event comes from its renderer. Without
    // this flush, text typed just before closing would still depend on the pause running out.
    texts->on_close = app.subscribe<headless::DismissEvent>(
        drawer.read(app).popper_state()->renderer(),
        [texts](const Entity<headless::PopperContentRenderer>&, const headless::DismissEvent&, rizu::App& app) {
            texts->save.flush(app);
        });
    return drawer;
}

// Needs neither a delayed save nor a dismiss subscription, because its setters change the entity
// directly and queue no write. It opens at size 1 instead of 2 and asks drawer_body for the
// transient defaults.
Entity<vovud_ui::DrawerContent> open_edit_transient_thread_drawer(rizu::App& app,
                                                                  Entity<xmodels::TransientThread> thread,
                                                                  Entity<AppState> app_state)
{
    Handlers handlers{
        .model = [thread](rizu::App& app, SharedString p, SharedString m) { set_transient_model(app, thread, p, m); },
        .reasoning = [thread](rizu::App& app, auto e) { set_transient_reasoning_effort(app, thread, e); },
        .context = [thread](rizu::App& app, auto l) { set_transient_message_context_limit(app, thread, l); },
        .output_tokens =
            [thread](rizu::App& app, std::string_view t) { set_transient_output_token_limit_text(app, thread, t); },
        .system_prompt = [thread](rizu::App& app, std::string_view t) { set_transient_system_prompt_text(app, thread, t); },
        .slider = [thread](rizu::App& app, SliderKind k, float v) { set_transient_slider(app, thread, k, v); },
    };
    return open_drawer(app, 1, [thread, app_state, handlers](std::uint8_t size, rizu::App& app) {
        return drawer_body(thread.read(app), true, size, app_state, handlers, app);
    });
}

// The common trigger of both settings buttons, so they share the icon, the tooltip and the
// selector.
rizu::AnyElement settings_icon_button()
{
    return controls::icon_button(controls::IconButton{.icon = tabler_path(TablerIcon::MessageCog),
                                                      .tooltip = SharedString("Thread settings"),
                                                      .selector = "ThreadSettingsButton"});
}

} // namespace drawer_detail

using namespace drawer_detail;

rizu::AnyElement transient_model_select(const Entity<xmodels::AIChatWindowState>& state,
                                        const Entity<AppState>& app_state, rizu::App& app)
{
    // Copies the entity handle, and the callback below keeps that copy. A choice therefore goes to
    // the thread that was current when this select was built.
    const auto thread = state.read(app).transient_thread;
    const auto& settings = thread.read(app);
    return model_select(
        xerod::conversation::find_provider_model(app, settings.provider_id, settings.model_id, app_state), app_state,
        [thread](rizu::App& app, SharedString provider_id, SharedString model_id) {
            set_transient_model(app, thread, std::move(provider_id), std::move(model_id));
            thread.update(app, [](xmodels::TransientThread&, rizu::Context<xmodels::TransientThread>& cx) { cx.notify(); });
        },
        std::source_location::current());
}

// Looks up the transient thread on opening rather than when the button is built, so the drawer
// edits whichever one the window holds at that moment.
rizu::AnyElement transient_thread_settings_button(const Entity<xmodels::AIChatWindowState>& state,
                                                  const Entity<AppState>& app_state)
{
    return vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer()
        .child(settings_icon_button())
        .content([state, app_state](rizu::Window&, rizu::App& app) -> std::optional<Entity<vovud_ui::DrawerContent>> {
            return open_edit_transient_thread_drawer(app, state.read(app).transient_thread, app_state);
        })
        .into_any_element();
}

// Finds the thread by id among those of the open conversation. The callback keeps the window state
// and the id instead of the thread entity and leaves the change to choose_composer_model, unlike
// the drawer, which calls set_model.
rizu::AnyElement composer_model_select(const Entity<xmodels::AIChatWindowState>& state,
                                       const Entity<AppState>& app_state, std::int64_t thread_id, rizu::App& app)
{
    for (const auto& thread : state.read(app).conversation.read(app).thread_vec_entity.read(app)) {
        const auto& t = thread.read(app);
        if (t.id != thread_id)
            continue;
        return model_select(
            xerod::conversation::find_provider_model(app, t.provider_id, t.model_id, app_state), app_state,
            [state, thread_id](rizu::App& app, SharedString provider_id, SharedString model_id) {
                conversation_input_section::choose_composer_model(app, state, thread_id, std::move(provider_id),
                                                                  std::move(model_id));
            },
            std::source_location::current());
    }
    // No thread has this id, so an empty element takes the place of the select.
    return rizu::div().into_any_element();
}

// Attaches the stored thread's drawer to any trigger the caller supplies. Conversation and thread
// are looked up when the drawer opens, so the trigger can be built from the id alone, and an id
// that is no longer present opens nothing.
rizu::AnyElement thread_settings_drawer_root(const Entity<xmodels::AIChatWindowState>& state,
                                             const Entity<AppState>& app_state, std::int64_t thread_id,
                                             rizu::AnyElement trigger, std::source_location at)
{
    return vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer(at)
        .child(std::move(trigger))
        .content([state, app_state,
                  thread_id](rizu::Window&, rizu::App& app) -> std::optional<Entity<vovud_ui::DrawerContent>> {
            const auto& s = state.read(app);
            const auto& conversation = s.conversation.read(app);
            // A conversation with id 0 gets no drawer, whatever threads it holds.
            if (conversation.id == 0)
                return std::nullopt;
            for (const auto& thread : conversation.thread_vec_entity.read(app)) {
                if (thread.read(app).id != thread_id)
                    continue;
                // The window's preview list goes along so that choosing another model in the
                // drawer can also update the provider shown for the conversation.
                return open_edit_thread_drawer(app, thread, s.conversation_preview_vec_entity, app_state);
            }
            return std::nullopt;
        })
        .into_any_element();
}

// Pairs the drawer with the common icon button and leaves the source location to the default of
// thread_settings_drawer_root.
rizu::AnyElement thread_settings_button(const Entity<xmodels::AIChatWindowState>& state,
                                        const Entity<AppState>& app_state, std::int64_t thread_id)
{
    return thread_settings_drawer_root(state, app_state, thread_id, settings_icon_button());
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread
