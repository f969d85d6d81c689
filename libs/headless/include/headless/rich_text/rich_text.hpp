#pragma once

// The selectable rich-text element: one markdown text with its record list
// shown as a tree of a styled kit's components, its text laid out in spans.
// The kit supplies, through callbacks, a component for each kind of block
// (a container that collects child elements) and a text style for each kind
// of inline span; records whose kind has no callback are skipped. On top of
// the text lies the selection highlight; a press selects (a word on a double
// click, a table cell or markdown line on a triple click), a drag extends the
// selection, "ctrl-c" copies the selected text runs line by line and
// "ctrl-shift-c" the markdown that covers them, and a link fires when press
// and release hit the same link.
//
// Lasting state lives in a `RichTextRenderer` entity: in window element state
// under "renderer", or held by an owner that replaces its text while a reply
// streams in. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/focus.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/text_style.hpp>

#include "headless/rich_text/rich_text_layout.hpp"
#include "headless/rich_text/rich_text_markup.hpp"
#include "text/text_selection.hpp"

namespace headless::rich_text {

// A kit's block component: collects the child elements the element appends
// (text spans, nested components, rules, embeds), then becomes one element.
class RichTextComponent {
public:
    virtual ~RichTextComponent() = default;
    virtual void child(rizu::AnyElement element) = 0;
    // A run of `count` children (list items, table rows) left out of this
    // frame, far from what shows: `spacer` stands in their place with their
    // height. A component that numbers or marks its children counts them.
    virtual void skipped(rizu::AnyElement spacer, std::size_t count)
    {
        (void)count;
        child(std::move(spacer));
    }
    virtual rizu::AnyElement into_any_element() && = 0;
};
using RichTextComponentBox = std::unique_ptr<RichTextComponent>;

// A plain box as a component: the default root, and enough for most blocks.
class DivComponent final : public RichTextComponent {
public:
    DivComponent() = default;
    explicit DivComponent(rizu::StyleRefinement style) : m_style(std::move(style)) {}
    void child(rizu::AnyElement element) override { m_children.push_back(std::move(element)); }
    rizu::AnyElement into_any_element() && override;
    const rizu::StyleRefinement& style() const { return m_style; }

private:
    rizu::StyleRefinement m_style;
    std::vector<rizu::AnyElement> m_children;
};

template <typename Sig>
using SharedCallback = std::shared_ptr<const std::function<Sig>>;

template <typename Sig, typename F>
SharedCallback<Sig> shared_callback(F&& f)
{
    return std::make_shared<const std::function<Sig>>(std::forward<F>(f));
}

using ComponentFn = SharedCallback<RichTextComponentBox(rizu::Window&, rizu::App&)>;
using SpanStyleFn = SharedCallback<rizu::TextStyleRefinement(rizu::Window&, rizu::App&)>;

// What a kit supplies. A block callback returns the component for that
// block; `rule` and `embed` return an element that is appended as it is;
// a span callback returns the style of that span kind, laid over the styles
// of the spans around it.
struct RichTextCallbacks {
    ComponentFn root;
    SharedCallback<RichTextComponentBox(HeadingLevel, rizu::Window&, rizu::App&)> heading;
    ComponentFn paragraph;
    ComponentFn blockquote;
    ComponentFn list_item;
    ComponentFn table_head;
    // `code` is the block's text without its closing line feed.
    SharedCallback<RichTextComponentBox(const CodeBlockTag&, rizu::SharedString code, rizu::Window&, rizu::App&)>
        code_block;
    SharedCallback<RichTextComponentBox(const ListTag&, rizu::Window&, rizu::App&)> list;
    SharedCallback<RichTextComponentBox(const TableTag&, rizu::Window&, rizu::App&)> table;
    // The alignments are the enclosing table's (empty outside a table).
    SharedCallback<RichTextComponentBox(const TableRowTag&, std::span<const ColumnAlignment>, rizu::Window&,
                                        rizu::App&)>
        table_row;
    SharedCallback<RichTextComponentBox(const TableCellTag&, std::span<const ColumnAlignment>, rizu::Window&,
                                        rizu::App&)>
        table_cell;
    SharedCallback<RichTextComponentBox(const DivTag&, rizu::Window&, rizu::App&)> div;
    SharedCallback<RichTextComponentBox(const ImageTag&, rizu::Window&, rizu::App&)> image;
    SharedCallback<rizu::AnyElement(const EmbedTag&, rizu::Window&, rizu::App&)> embed;
    SharedCallback<rizu::AnyElement(rizu::Window&, rizu::App&)> rule;

    // The code span's callback also gets the span's markdown text.
    SharedCallback<rizu::TextStyleRefinement(rizu::SharedString text, rizu::Window&, rizu::App&)> code_span;
    SpanStyleFn emphasis;
    SpanStyleFn strong;
    SpanStyleFn strikethrough;
    SpanStyleFn link;
};

// The markdown text and its record list, given once to a new renderer.
using MarkupSource =
    SharedCallback<std::pair<rizu::SharedString, RichTextMarkups>(rizu::App&)>;
// A source that converts `markdown` when it is called.
MarkupSource markdown_source(rizu::SharedString markdown);
// Receives a clicked link's address in place of opening it.
using LinkHandler = SharedCallback<void(const rizu::SharedString& url, rizu::Window&, rizu::App&)>;

class RichTextRenderer;
struct BlockPlan;

// The builder a kit fills every frame.
class RichText {
public:
    explicit RichText(rizu::ElementId id);

    // A source that converts `markdown` once, for a renderer that has no text.
    RichText& markdown(rizu::SharedString markdown);
    RichText& source(MarkupSource source);
    RichText& renderer(rizu::Entity<RichTextRenderer> renderer);
    // Taken over by a renderer on its first render only.
    RichText& selectable(bool selectable);
    RichText& on_link(LinkHandler handler);
    // The look's colour of selected text, applied at every render; unset
    // keeps the colour the selection has.
    RichText& selection_color(rizu::Hsla color);
    RichTextCallbacks& callbacks() { return m_callbacks; }
    rizu::StyleRefinement& style() { return m_style; }

    rizu::AnyElement into_any_element() &&;

    // element state and building, for the element itself
    const std::optional<MarkupSource>& source() const { return m_source; }
    const std::optional<LinkHandler>& link_handler() const { return m_link_handler; }
    const RichTextCallbacks& callbacks() const { return m_callbacks; }
    const rizu::ElementId& id() const { return m_id; }
    const rizu::StyleRefinement& style() const { return m_style; }
    std::optional<bool> selectable_option() const { return m_selectable; }
    const std::optional<rizu::Entity<RichTextRenderer>>& renderer_option() const { return m_renderer; }

private:
    rizu::ElementId m_id;
    rizu::StyleRefinement m_style;
    std::optional<MarkupSource> m_source;
    std::optional<rizu::Entity<RichTextRenderer>> m_renderer;
    std::optional<bool> m_selectable;
    std::optional<LinkHandler> m_link_handler;
    std::optional<rizu::Hsla> m_selection_color;
    RichTextCallbacks m_callbacks;
};

// The lasting state of one rich text. Its text and record list are set by
// the first render that finds them unset, and replaced afterwards only by
// `set_rich_text`.
class RichTextRenderer {
public:
    using Cx = rizu::Context<RichTextRenderer>;

    // Replaces the text and its records (as `markdown_to_rich_text` built
    // them) without notifying: the owner's next frame shows them. The
    // selection keeps its rich-text indexes; the next layout places them.
    void set_rich_text(rizu::SharedString text, RichTextMarkups markups);
    // The same with a list the owner keeps and changes in place, as
    // `IncrementalMarkdown` does: its first `kept` records are the ones the
    // last call gave, and what was learnt of their blocks is kept.
    void set_rich_text(rizu::SharedString text, std::shared_ptr<const RichTextMarkups> markups, std::size_t kept);

    // Stops with "Defaultable option value must be present" while unset.
    const rizu::SharedString& text() const;
    const std::shared_ptr<const RichTextMarkups>& rich_text_markups() const;
    const text::TextSelectionCell& text_selection() const;
    const rizu::FocusHandle& focus_handle() const;

    bool has_text() const { return m_text.has_value(); }
    bool is_selectable() const { return m_selectable.value_or(false); }

    std::optional<std::size_t> autoscroll_utf8_ix;
    std::optional<SpanLink> pending_span_link;

private:
    friend class RichTextElement;
    friend struct RichTextAccess;

    std::optional<rizu::SharedString> m_text;
    std::optional<std::shared_ptr<const RichTextMarkups>> m_markups;
    std::optional<rizu::FocusHandle> m_focus_handle;
    std::optional<text::TextSelectionCell> m_text_selection;
    std::optional<bool> m_selectable;
    std::shared_ptr<const RichText> m_props;
    // Where the top-level blocks sat in the frames before, kept with the
    // record list they were found in.
    std::shared_ptr<BlockPlan> m_blocks;
};

// A renderer kept by an owner (a message view) in its own element state
// under `key`, observed so that its notifications redraw the owner's view.
rizu::Entity<RichTextRenderer> use_rich_text_renderer(rizu::ElementId key, rizu::Window& window, rizu::App& app);

} // namespace headless::rich_text
