#include "vovud-ai-chat/chat_window/messages/message_rich_text.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "../shared/keyed_element_state.hpp"
#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "headless/rich_text/rich_text.hpp"
#include "rizu/window.hpp"
#include "vovud-ai-chat/engine/display_markdown.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

namespace message_rich_text_detail {

// Whether two contents are the same values, by their shared texts: a
// change of a message gives its changed parts new texts. O(parts).
bool same_shared(const rizu::SharedString& a, const rizu::SharedString& b)
{
    return a.data() == b.data() && a.size() == b.size();
}

bool same_content(const ai::Content& a, const ai::Content& b)
{
    if (a.is_text() || b.is_text())
        return a.is_text() && b.is_text() && same_shared(*a.as_text(), *b.as_text());
    const auto& x = *a.as_parts();
    const auto& y = *b.as_parts();
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const bool same = std::visit(
            [&](const auto& p) {
                using P = std::decay_t<decltype(p)>;
                const auto* q = std::get_if<P>(&y[i]);
                if (!q)
                    return false;
                if constexpr (std::is_same_v<P, ai::TextPart>)
                    return same_shared(p.text, q->text);
                else if constexpr (std::is_same_v<P, ai::File>)
                    return same_shared(p.path, q->path) && p.file_type == q->file_type &&
                           p.name.has_value() == q->name.has_value() && (!p.name || same_shared(*p.name, *q->name));
                else if constexpr (std::is_same_v<P, ai::Link>)
                    return same_shared(p.url, q->url) && same_shared(p.content, q->content);
                else
                    return false;
            },
            static_cast<const ai::Part::variant&>(x[i]));
        if (!same)
            return false;
    }
    return true;
}

// The markdown of the messages with parts built last, kept while their
// content stays the same: a message is rendered, copied and measured many
// times between two changes. A few dozen cover the messages on screen.
struct BuiltMarkdown {
    std::int64_t id = 0;
    xmodels::Role role = xmodels::Role::User;
    ai::Content content;
    rizu::SharedString markdown;
};
constexpr std::size_t built_markdown_kept = 64;

} // namespace message_rich_text_detail

using namespace message_rich_text_detail;
using headless::rich_text::RichTextRenderer;

std::optional<rizu::SharedString> message_markdown(const xmodels::Message& message)
{
    if (!message.content)
        return std::nullopt;
    // A text content is its markdown, shared as it is.
    if (message.content->is_text())
        return xerod::content::content_md(*message.content, message.role);
    thread_local std::vector<BuiltMarkdown> built;
    auto it = std::ranges::find(built, message.id, &BuiltMarkdown::id);
    if (it != built.end() && it->role == message.role && same_content(it->content, *message.content))
        return it->markdown;
    auto markdown = xerod::content::content_md(*message.content, message.role);
    if (it == built.end()) {
        if (built.size() >= built_markdown_kept)
            built.erase(built.begin());
        it = built.insert(built.end(), BuiltMarkdown{message.id});
    }
    it->role = message.role;
    it->content = *message.content;
    it->markdown = markdown;
    return markdown;
}

std::string debug_markdown(const std::optional<rizu::SharedString>& markdown)
{
    return markdown ? fmt::format("Some({:?})", markdown->view()) : std::string("None");
}

// A message view's rich text state: its renderer, and a subscription that gives
// the renderer the message's markdown again whenever the message notifies,
// so a streaming reply is parsed once per update and not once per frame;
// only the reply's open tail is parsed again, and the renderer shares the
// parser's record list instead of copying it.
rizu::Entity<RichTextRenderer> message_rich_text_state(const rizu::Entity<xmodels::Message>& message,
                                                    std::string_view target, rizu::Window& window, rizu::App& app)
{
    auto renderer = keyed_element_state<rizu::Entity<RichTextRenderer>>(window, "rich_text_renderer_entity", [&] {
        return app.new_entity<RichTextRenderer>([] { return RichTextRenderer{}; });
    });
    (void)keyed_element_state<std::shared_ptr<rizu::Subscription>>(window, "message_subscription", [&] {
        return std::make_shared<rizu::Subscription>(
            app.observe(message.entity_id(), [message, weak = renderer.downgrade(), target,
                                               parser = std::make_shared<headless::rich_text::IncrementalMarkdown>()](
                                                  rizu::App& app) {
                auto renderer = weak.upgrade();
                if (!renderer)
                    return false;
                auto markdown = message_markdown(message.read(app));
                XLOG_DEBUG(target, "markdown={}", debug_markdown(markdown));
                if (markdown) {
                    parser->update_shared(*markdown);
                    renderer->update(app, [&](RichTextRenderer& r, rizu::Context<RichTextRenderer>&) {
                        r.set_rich_text(*markdown, parser->shared_records(), parser->kept_records());
                    });
                }
                return true;
            }));
    });
    return renderer;
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
