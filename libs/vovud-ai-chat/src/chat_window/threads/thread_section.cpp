/*
 * Draws one thread as a list of message rows that starts at the bottom, with a scrollbar laid over
 * its right edge. A column asks for a cached view, which is kept under the section's id and
 * replaced when the thread or the provider becomes a different entity. The view turns its stored
 * section into an element, and rendering that sets up the list state and the subscriptions that
 * keep its row count in step with the messages. Rows are then built on demand by index, from a
 * record of the handles they need.
 */
#include "vovud-ai-chat/chat_window/threads/thread_section.hpp"

#include <memory>
#include <vector>

#include "../shared/keyed_element_state.hpp"
#include "headless/component_element.hpp"
#include "headless/components/scrollbar/scrollbar.hpp"
#include "rizu/components/list/list.hpp"
#include "rizu/div.hpp"
#include "rizu/elements/empty.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "vovud-ai-chat/chat_window/messages/message_views.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_section {

namespace thread_section_detail {

using xmodels::Message;

constexpr const char* thread_section_type =
    "vovud_ai_chat::ai_chat_window::xcomponents::thread_section::thread_section::ThreadSection";
constexpr std::string_view row_target = "vovud_ai_chat::ai_chat_window::xcomponents::thread_section::thread_section";

using Subscriptions = std::shared_ptr<std::vector<rizu::Subscription>>;

// The list follows the thread's message list through its events: a row is
// spliced in or out where the message went, which keeps a stored scroll
// position on the same message.
Subscriptions list_follow_messages(const xmodels::VecEntity<Message>& messages, rizu::ListState list, rizu::App& app)
{
    using List = xmodels::VecEntity<Message>::List;
    // Shared so that the handle can sit in element state; the three subscriptions end together
    // when the last copy goes.
    auto subs = std::make_shared<std::vector<rizu::Subscription>>();
    subs->push_back(app.subscribe<xmodels::VecEntityInserted<Message>>(
        messages.entity, [list](const rizu::Entity<List>&, const xmodels::VecEntityInserted<Message>& e, rizu::App&) mutable {
            // An empty range replaced by one row is an insertion: a message added at index 3 gives
            // splice(3, 3, 1), and the old row 3 becomes row 4.
            list.splice(e.index, e.index, 1);
        }));
    subs->push_back(app.subscribe<xmodels::VecEntityRemoved>(
        messages.entity, [list](const rizu::Entity<List>&, const xmodels::VecEntityRemoved& e, rizu::App&) mutable {
            // Guards against an index the list doesn't have. With five rows, removing index 4
            // gives splice(4, 5, 0); an index of 5 is ignored.
            if (e.index < list.item_count())
                list.splice(e.index, e.index + 1, 0);
        }));
    // A cleared list starts again from nothing.
    subs->push_back(app.subscribe<xmodels::VecEntityCleared>(
        messages.entity, [list](const rizu::Entity<List>&, const xmodels::VecEntityCleared&, rizu::App&) mutable {
            list.splice(0, list.item_count(), 0);
        }));
    return subs;
}

rizu::AnyElement render(ThreadSection self, rizu::Window& window, rizu::App& app)
{
    // The section's id scopes the keyed states below, so two columns don't share a list state or
    // subscriptions.
    return window.with_element_id(self.id, [&] {
        const auto messages = self.thread.read(app).message_vec_entity;
        // Matters on the first render only, when the list state is created with it. Later changes
        // reach the list through the message events, so a list changed without those events would
        // leave the row count wrong.
        const std::size_t count = messages.read(app).size();
        auto list_state = keyed_element_state<rizu::ListState>(window, "list_state", [&] {
            return rizu::ListState(count, rizu::ListAlignment::Bottom, rizu::Pixels(list_overdraw_px));
        });
        (void)keyed_element_state<Subscriptions>(window, "message_vec_subscription",
                                           [&] { return list_follow_messages(messages, list_state, app); });

        // Holds handles and not message contents, so a row reads the current message at the time
        // it is built.
        MessageRowRecord record{messages, self.provider, self.window_state, self.app_state};
        auto rows = rizu::List(
                        list_state,
                        [record = std::move(record)](std::size_t ix, rizu::Window& w, rizu::App& a) {
                            return message_rich_text(record, ix, w, a);
                        },
                        rizu::ListSizing::FromStyle)
                        .flex_grow();
        // Pinned to the top, right and bottom of the relative container, so it overlays the rows
        // and takes no width from them. It shares the list state, which ties it to the same scroll
        // position.
        auto scrollbar = rizu::div()
                             .absolute()
                             .top(rizu::Length(rizu::Pixels(0)))
                             .right(rizu::Length(rizu::Pixels(0)))
                             .bottom(rizu::Length(rizu::Pixels(0)))
                             .child(headless::Scrollbar(rizu::ElementId::code_location(), list_state).into_any_element());
        return rizu::div()
            .flex()
            .flex_col()
            .size_full()
            .pl(rizu::rems(1))
            .pr(rizu::rems(1))
            .relative()
            .child(std::move(rows).into_any_element())
            .child(std::move(scrollbar))
            .into_any_element();
    });
}

struct ThreadSectionView {
    ThreadSection section;
    rizu::AnyElement render(rizu::Window&, rizu::Context<ThreadSectionView>&)
    {
        // Works on a copy because into_any_element consumes its object, and the view must be able
        // to render again.
        return ThreadSection(section).into_any_element();
    }
};

// The view kept for a column and what it was made for.
struct KeptThreadView {
    // Identities of what the view was built from, compared on the next frame to decide whether it
    // can be reused.
    rizu::EntityId thread;
    rizu::EntityId provider;
    rizu::Entity<ThreadSectionView> view;
};

} // namespace thread_section_detail

using namespace thread_section_detail;

// Gives a column its view, reusing the stored one where possible so that redrawing the surrounding
// row need not rebuild the thread.
rizu::AnyElement cached_thread_section(ThreadSection section, rizu::Window& window, rizu::App& app)
{
    const rizu::EntityId thread = section.thread.entity_id();
    const rizu::EntityId provider = section.provider.entity_id();
    // A child id keeps the view's state apart from what render stores under the section's own id.
    rizu::ElementId key = rizu::ElementId::named_child(section.id, "view");
    auto view = window.with_element_id(std::move(key), [&] {
        return window.with_element_state<KeptThreadView>(
            window.unique_element_id(), [&](std::optional<KeptThreadView> previous, rizu::Window&) {
                // True on the first frame and whenever either entity changed. A reloaded
                // conversation can bring the same thread id, and so the same key, with a new
                // entity; the old view would go on showing the old one.
                if (!previous || previous->thread != thread || previous->provider != provider) {
                    auto made = app.new_entity<ThreadSectionView>([&] { return ThreadSectionView{section}; });
                    previous = KeptThreadView{thread, provider, std::move(made)};
                }
                // The handle is copied out before the record is moved back into element state,
                // because afterwards previous has been emptied.
                auto found = previous->view;
                return std::pair(std::move(found), std::move(*previous));
            });
    });
    return rizu::AnyView::from(view).cached(rizu::StyleBuilder{}.size_full().refinement).into_any_element();
}

rizu::AnyElement ThreadSection::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        thread_section_type, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            return render(std::move(self), window, app);
        }));
}

// Builds the row at one index. It runs when the list asks for a row, so the messages are read
// afresh and the index is checked against their present number.
rizu::AnyElement message_rich_text(const MessageRowRecord& record, std::size_t ix, rizu::Window&, rizu::App& app)
{
    using namespace message_list_section;
    const auto& list = record.messages.read(app);
    // The list's row count and the messages can differ for a moment; an index past the end yields
    // an empty element and not an out-of-range read.
    if (ix >= list.size())
        return rizu::AnyElement::from(rizu::components::empty::Empty{});
    XLOG_DEBUG(row_target, "ix={}", ix);
    const auto& entity = list[ix];
    MessageViewInputs inputs{entity.read(app), entity, record.provider, record.window_state, record.app_state};
    // Rows share the place they are built at: the message id keeps their
    // element states apart.
    const rizu::ElementId view_id(rizu::SharedString::from_static("MessageView"),
                                  static_cast<std::uint64_t>(inputs.message.id));
    // The id was taken from inputs above, before inputs is moved into the chosen view. Any role
    // other than Assistant is drawn as a user message.
    rizu::AnyElement view = inputs.message.role == xmodels::Role::Assistant
                                ? AssistantMessage{view_id, std::move(inputs)}.into_any_element()
                                : UserMessage{view_id, std::move(inputs)}.into_any_element();
    // Tested before the first-row case, so a sole message (index 0, size 1) gets the bottom
    // padding and not the top one.
    if (ix + 1 == list.size())
        return rizu::div().w_full().h_full().pb(rizu::rems(3)).child(std::move(view)).into_any_element();
    if (ix == 0)
        return rizu::div().w_full().h_full().pt(rizu::rems(3)).child(std::move(view)).into_any_element();
    return view;
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_section
