/*
 * Turns a flat list of rich-text records into an element tree and drives it through layout,
 * prepaint and paint. RichText gathers the options; its component finds or makes a renderer
 * entity, which keeps text, records, selection and block plan between frames. In layout the
 * Builder walks the records, opening a component at a tag and closing it at the matching end,
 * while far blocks shrink to empty boxes. Prepaint must follow, since it reads the places of those
 * boxes back into the plan and then builds the layout that selection, copying and links use. Paint
 * registers the handlers and draws highlights before text.
 */
#include "rich_text/rich_text_element.hpp"

#include <algorithm>
#include <cmath>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

#include <rizu/components/span/span.hpp>
#include <rizu/components/span/span_builder.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"
#include "headless/component_element.hpp"
#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "rich_text/rich_text_blocks.hpp"
#include "rich_text/span_underlay.hpp"
#include "text/selection_outline.hpp"

namespace headless::rich_text {

namespace element_impl {

constexpr const char* target = "headless::rich_text::rich_text";
constexpr const char* missing = "Defaultable option value must be present";
// Deeper than any reply written for reading; each level is a few elements.
constexpr std::size_t max_nesting = 32;
// A line of text is shaped and cached whole. Past this many bytes a text
// shows in lines that end at a space every so often, so that text appended
// to a very long line shapes again only its last part. The space becomes the
// line feed: offsets stay as they are, and copies take the source.
constexpr std::size_t shaping_unit = 8192;

// Replaces single bytes only, so the result is as long as the input. The search for a space starts
// at byte 8192: if the first one from there is at 8200, it becomes a line feed and the next search
// starts at 16392. Without a further space the rest stays one line, however long, since a break
// inside a word would need an added byte.
std::string in_shaping_units(std::string_view text)
{
    std::string out(text);
    std::size_t at = shaping_unit;
    while (at < out.size()) {
        const std::size_t space = out.find(' ', at);
        if (space == std::string::npos)
            break;
        out[space] = '\n';
        at = space + shaping_unit;
    }
    return out;
}

// Adapts a handler for one kind of mouse event to the window's listener for all kinds: an event of
// another kind gives null here and is dropped. The handler is stored by value, so it must own
// whatever it needs when the event comes.
template <typename E, typename F>
rizu::MouseListener typed(F&& f)
{
    return [f = std::forward<F>(f)](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase, rizu::Window& window,
                                    rizu::App& app) mutable {
        if (const E* e = event.as<E>())
            f(*e, phase, window, app);
    };
}

// No kit styles definition lists: terms show bold, each definition indented
// under its term, the list kept together as one block of the column.
rizu::StyleRefinement definition_list_style()
{
    rizu::StyleRefinement style;
    style.display = rizu::Display::Flex;
    style.flex_direction = rizu::FlexDirection::Column;
    style.gap.height = rizu::DefiniteLength(rizu::rems(0.25f));
    return style;
}

rizu::StyleRefinement definition_title_style()
{
    rizu::StyleRefinement style;
    style.text.font_weight = rizu::FontWeight::bold();
    return style;
}

rizu::StyleRefinement definition_style()
{
    rizu::StyleRefinement style;
    style.padding.left = rizu::DefiniteLength(rizu::rems(1.5f));
    return style;
}

// A cell's least width for its column: the column's longest words, laid out
// bold (no cell's text is bolder) without height and without paint. Every
// cell of a column holds the same, so the rows line up. Each word is a line
// of its own that does not wrap: text that may wrap counts as no width when
// the layout asks for the least.
rizu::AnyElement column_strut(std::string_view words)
{
    rizu::Div strut;
    strut.style().size.height = rizu::Length(rizu::Pixels(0));
    strut.style().overflow.y = rizu::Overflow::Hidden;
    strut.style().visibility = rizu::Visibility::Hidden;
    strut.style().text.font_weight = rizu::FontWeight::bold();
    strut.style().text.white_space = rizu::WhiteSpace::Nowrap;
    // Words are parted by single blanks. For "ab cd" the first turn takes bytes 0 to 2, the second
    // 3 to 5, and from is then 6, past the size of 5, which ends the loop. The min turns "no blank
    // found" into the end of the text, so the last word is kept.
    for (std::size_t from = 0; from < words.size();) {
        std::size_t stop = std::min(words.find(' ', from), words.size());
        rizu::Div word;
        word.child(rizu::SharedString(std::string(words.substr(from, stop - from))));
        strut.child(std::move(word).into_any_element());
        from = stop + 1;
    }
    return std::move(strut).into_any_element();
}

// Walks the record list into the kit's components and text spans.
class Builder {
public:
    // Props, text and plan are held by reference or view and must outlive the builder. The root
    // goes to the bottom of the stack here and stays there until finish_root moves it out, so the
    // other methods can count on an enclosing component.
    Builder(const RichText& props, std::string_view text, BlockPlan& plan, rizu::Window& window, rizu::App& app)
        : m_props(props), m_cb(props.callbacks()), m_text(text), m_plan(plan), m_window(window), m_app(app)
    {
        if (m_cb.root)
            m_stack.push_back((*m_cb.root)(window, app));
        else {
            XLOG_DEBUG(target, "root_callback");
            m_stack.push_back(std::make_unique<DivComponent>());
        }
    }

    void walk(const RichTextMarkups& markups) { walk(markups, 0, markups.size()); }

    // An end beyond the list is cut to its size. The list and the index are noted before each
    // visit because the handler of a table tag looks up its column words by record index.
    void walk(const RichTextMarkups& markups, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end && i < markups.size(); ++i) {
            const RichTextMarkup& markup = markups[i];
            XLOG_DEBUG(target, "rich_text_markup={}", debug_form(markup));
            m_markups = &markups;
            m_at = i;
            std::visit([&](const auto& m) { on(m); }, markup);
        }
    }

    // Walks one top-level block and gives what it added to the root, in
    // place of adding it. The items of a list and the rows of a table each
    // go in a slot of their own, and runs of them far from what shows in an
    // empty one of their height.
    std::vector<rizu::AnyElement> walk_block(const RichTextMarkups& markups, BlockPlan& plan, std::size_t owner,
                                             const BlockSlotRecords& slots)
    {
        // m_taken points at this local vector, so it has to be cleared before the return; until
        // then add_child diverts here whatever would have landed on the root.
        std::vector<rizu::AnyElement> made;
        m_taken = &made;
        TopBlock& block = plan.blocks[owner];
        // A block with no parts or a single one has nothing to skip inside it and is walked whole,
        // as is any block when the frame keeps no slots.
        if (slots && block.parts.size() > 1)
            walk_parts(markups, plan, owner, slots);
        else
            walk(markups, block.begin, block.end);
        // Text still pending has to be closed while m_taken is set, or it would end up in a later
        // block instead of this one.
        finish_run();
        m_taken = nullptr;
        return made;
    }

    // Whether the root stacks its children in one column, where a child in
    // a box of its own sits as it would alone.
    bool root_is_column() const
    {
        // The answer is only meaningful before records are walked or after their components are
        // closed: with anything open above the root it is false.
        if (m_stack.size() != 1)
            return false;
        // A root of another component type tells nothing about how it places children, so it
        // counts as no column and the caller builds the whole text without slots.
        const auto* div = dynamic_cast<const DivComponent*>(m_stack.front().get());
        if (!div)
            return false;
        const rizu::StyleRefinement& s = div->style();
        return s.display == rizu::Display::Flex && s.flex_direction == rizu::FlexDirection::Column &&
               (!s.flex_wrap || *s.flex_wrap == rizu::FlexWrap::NoWrap);
    }

    // Goes straight to the root, past m_taken, so that the caller of walk_block can wrap the
    // collected elements first and add them itself.
    void add_to_root(rizu::AnyElement element) { m_stack.front()->child(std::move(element)); }

    // Moves the component out of the stack, so the builder can't be walked further afterwards;
    // only the span layouts and links remain to be taken.
    rizu::AnyElement finish_root()
    {
        if (m_stack.size() != 1)
            XLOG_WARN(target, "rich text components should have exactly one component, count={}", m_stack.size());
        if (m_stack.empty() || !m_stack.back())
            xstd::panic("rich text components should not be empty");
        return std::move(*m_stack.back()).into_any_element();
    }

    std::vector<RichTextSpanLayout> span_layouts;
    std::vector<SpanLink> span_links;

private:
    // Walks the block in stretches: the records that open it, then each part or run of skipped
    // parts with whatever stands between, then the records that close it. Handing the parts to the
    // holder in this order keeps the spacers and the built parts in their places.
    void walk_parts(const RichTextMarkups& markups, BlockPlan& plan, std::size_t owner, const BlockSlotRecords& slots)
    {
        TopBlock& block = plan.blocks[owner];
        std::vector<BlockPart>& parts = block.parts;
        walk(markups, block.begin, parts.front().begin);
        finish_run();
        // Only a component of the block's own, right under the root, holds
        // the parts.
        if (m_stack.size() != 2 || m_flattened > 0) {
            // With the holder missing (no callback for the list or table) or flattened by the
            // nesting limit, parts can't be told apart by stack depth, so the rest of the block is
            // walked as plain content.
            walk(markups, parts.front().begin, block.end);
            return;
        }
        // This stays valid while the parts open and close components above it: the stack owns the
        // component through a box, so a growing stack moves the box and not the component.
        RichTextComponent& holder = *m_stack.back();
        std::optional<std::size_t> run;
        // Turns the open run, from part *run up to and including last, into one spacer. The record
        // goes in first, since the slot refers to it by its index; an index also survives the
        // growth of the vector, which a pointer would not.
        auto close_run = [&](std::size_t last) {
            const BlockPart& first = parts[*run];
            const BlockPart& end = parts[last];
            slots->push_back({*run, last, true, std::nullopt, owner});
            // Each part's height reaches to the next one's top: the gap after
            // the run's last part follows the spacer instead.
            const float height = std::max(0.0f, end.top + end.height - first.top - block.part_gap);
            // The count covers both ends: a run of parts 3 to 7 passes 5. For the height, a first
            // top of 100, a last top of 160 with height 30 and a gap of 4 give 160 + 30 - 100 - 4
            // = 86.
            holder.skipped(rizu::AnyElement::from(BlockSlot(std::nullopt, height, slots, slots->size() - 1)),
                           last - *run + 1);
            run.reset();
        };
        // The first record not yet dealt with. It moves past skipped and built parts alike, so
        // records inside a skipped part are never walked, while those between the last part
        // handled and the next built one are.
        std::size_t at = parts.front().begin;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (may_skip_part(plan, block, p)) {
                if (!run)
                    run = p;
                at = parts[p].end;
                continue;
            }
            // The spacer must reach the holder before the records and the part that follow it, or
            // the built part would appear above the parts that precede it.
            if (run)
                close_run(p - 1);
            // Whatever stands between two parts.
            walk(markups, at, parts[p].begin);
            finish_run();
            ++plan.built_parts;
            // Collects what the part adds at the holder's level. A part that makes exactly one
            // element gets a slot, which can report its place; the pointer is cleared again before
            // the holder takes children directly.
            std::vector<rizu::AnyElement> made;
            m_part_taken = &made;
            walk(markups, parts[p].begin, parts[p].end);
            finish_run();
            m_part_taken = nullptr;
            at = parts[p].end;
            if (made.size() == 1) {
                slots->push_back({p, p, false, std::nullopt, owner});
                holder.child(rizu::AnyElement::from(BlockSlot(std::move(made.front()), 0, slots, slots->size() - 1)));
                continue;
            }
            // None or several elements have no single box whose bounds could be read, so an
            // earlier measurement must not be used for this part any more.
            parts[p].measured = false;
            for (rizu::AnyElement& element : made)
                holder.child(std::move(element));
        }
        // Parts skipped at the very end of the block have no built part after them to close their
        // run, so it is closed here, before the closing records end the holder.
        if (run)
            close_run(parts.size() - 1);
        // These include the block's end tag, which pops the holder; the stack is then one deep
        // again and the finished holder goes to m_taken.
        walk(markups, at, block.end);
    }

    // The stack depth tells whose child the element is. At two it belongs to the block's holder
    // and goes to the part being collected, at one it belongs to the root and goes to the block
    // being collected; deeper down, or with nothing collecting, it joins the innermost open
    // component.
    void add_child(rizu::AnyElement element)
    {
        if (m_part_taken && m_stack.size() == 2)
            m_part_taken->push_back(std::move(element));
        else if (m_taken && m_stack.size() == 1)
            m_taken->push_back(std::move(element));
        else
            m_stack.back()->child(std::move(element));
    }

    // Past `max_nesting` open components a block's content joins the
    // innermost one instead: layout and paint walk the element tree by
    // recursion, and a reply may nest lists or quotes thousands deep. A
    // component that draws its own content (code, an image) is kept as a
    // child without children.
    void push(RichTextComponentBox component, bool holds_content = false)
    {
        // A callback may return no component; a plain box takes its place, because the matching
        // end will pop one level whatever the callback gave.
        if (!component)
            component = std::make_unique<DivComponent>();
        // The root counts towards the size, so the stack holds at most 33 entries: the root and 32
        // open components.
        if (m_stack.size() > max_nesting) {
            if (holds_content)
                add_child(std::move(*component).into_any_element());
            // Counts the tag that got no entry, so that its end takes this count down and doesn't
            // close a component further out.
            ++m_flattened;
            return;
        }
        m_stack.push_back(std::move(component));
    }

    void pop()
    {
        // Flattened tags are the innermost ones, so their ends come first. With two of them open,
        // the next two ends only lower the count and the third one closes a real component.
        if (m_flattened > 0) {
            --m_flattened;
            return;
        }
        // An end without an open component must leave the root in place, since add_child and
        // finish_root need it.
        if (m_stack.size() <= 1)
            return;
        // The component leaves the stack before it is added, because add_child goes by the depth
        // and the back of the stack, which must now be those of the parent.
        RichTextComponentBox top = std::move(m_stack.back());
        m_stack.pop_back();
        add_child(std::move(*top).into_any_element());
    }

    void finish_run()
    {
        if (!m_run_start)
            return;
        // The exchange leaves an empty builder behind, so the next run starts afresh even when
        // this one turns out to have no content.
        auto content = std::exchange(m_run, rizu::SpanBuilder{}).into_span();
        m_run_start.reset();
        if (!content)
            return;
        rizu::Span span(std::move(content->first));
        RichTextSpanLayout record{span.layout(), {*m_run_start, m_run_end}};
        XLOG_DEBUG(target, "rich_text_span_layout={}", debug_form(record));
        span_layouts.push_back(std::move(record));
        add_child(underlaid_span(std::move(span)));
    }

    // Appends to the run that is open, or opens one. Pieces from successive texts and breaks thus
    // join into one span that wraps as a whole, until a tag or a tag end closes it.
    void piece(std::string_view text, RichTextIx start, RichTextIx end)
    {
        // Empty pieces (HTML text) add nothing: an empty span at rich-text
        // index 0 would capture caret lookups.
        if (text.empty())
            return;
        // The builder's stack holds one merged style: push the top of ours
        // for this piece alone.
        if (!m_styles.empty())
            m_run.push_style(m_styles.back());
        if (text.size() > shaping_unit)
            m_run.push(in_shaping_units(text));
        else
            m_run.push(text);
        if (!m_styles.empty())
            m_run.pop_style();
        // The first piece fixes where the run starts and each later one moves its end: pieces
        // covering 0 to 5, 5 to 6 and 6 to 9 make a run from 0 to 9.
        if (!m_run_start)
            m_run_start = start;
        m_run_end = end;
    }

    // Offsets past the text are cut to it, since substr throws for a start beyond the end. With 10
    // bytes of text, 8 to 15 gives the last two bytes and 12 to 15 gives nothing. The end is held
    // at or above the start, so the length can't wrap around.
    std::string_view slice(const RichTextRange& range) const
    {
        const std::size_t s = std::min<std::size_t>(range.start.source, m_text.size());
        const std::size_t e = std::clamp<std::size_t>(range.end.source, s, m_text.size());
        return m_text.substr(s, e - s);
    }

    // Each entry holds the merged style of all spans open so far: emphasis inside strong stores
    // both. The top is therefore enough to style a piece, and removing it brings back the outer
    // style unchanged.
    void push_style(const rizu::TextStyleRefinement& style)
    {
        rizu::TextStyleRefinement top = m_styles.empty() ? rizu::TextStyleRefinement{} : m_styles.back();
        top.refine(style);
        m_styles.push_back(std::move(top));
    }

    // These four kinds of record add nothing to the element tree.
    void on(const FootnoteReference&) {}
    void on(const Html&) {}
    void on(const InlineHtml&) {}
    void on(const TaskListMarker&) {}
    // Both breaks stand for one byte in the source and in the rich text, so offsets after them
    // keep matching the text; a soft break shows as a space and lets the line flow on.
    void on(const HardBreak& b) { piece("\n", b.rich_text_ix, {b.rich_text_ix.source + 1, b.rich_text_ix.rich + 1}); }
    void on(const SoftBreak& b) { piece(" ", b.rich_text_ix, {b.rich_text_ix.source + 1, b.rich_text_ix.rich + 1}); }
    void on(const Rule&)
    {
        if (m_cb.rule)
            add_child((*m_cb.rule)(m_window, m_app));
    }
    void on(const Text& t)
    {
        const std::string_view shown = shown_text(m_text, t);
        XLOG_DEBUG(target, "text={:?}", shown);
        piece(shown, t.rich_text_range.start, t.rich_text_range.end);
    }

    void on(const RichTextSpan& span)
    {
        std::visit(
            [&](const auto& record) {
                const auto& s = unboxed(record);
                using S = std::decay_t<decltype(s)>;
                std::optional<rizu::TextStyleRefinement> style;
                if constexpr (std::is_same_v<S, CodeSpan>) {
                    // The only style callback here that is given the text it styles.
                    if (m_cb.code_span)
                        style = (*m_cb.code_span)(rizu::SharedString(std::string(slice(s.rich_text_range))), m_window,
                                                  m_app);
                } else if constexpr (std::is_same_v<S, EmphasisSpan>) {
                    if (m_cb.emphasis)
                        style = (*m_cb.emphasis)(m_window, m_app);
                } else if constexpr (std::is_same_v<S, StrongSpan>) {
                    if (m_cb.strong)
                        style = (*m_cb.strong)(m_window, m_app);
                } else if constexpr (std::is_same_v<S, StrikethroughSpan>) {
                    if (m_cb.strikethrough)
                        style = (*m_cb.strikethrough)(m_window, m_app);
                } else {
                    // The link is recorded even when no callback styles it, because the layout
                    // finds links by these ranges and not by their looks.
                    span_links.push_back({s.url, s.utf8_range});
                    if (m_cb.link)
                        style = (*m_cb.link)(m_window, m_app);
                }
                if (style)
                    push_style(*style);
            },
            span);
    }

    void on(const RichTextSpanEnd& end)
    {
        // Asks the same callback as the start of the span did, so that styles are taken off only
        // where one could have been put on. The two chains must be kept in step: a kind handled in
        // one and not in the other would shift the styles of all the text after it.
        const bool has = std::visit(
            [&](const auto& record) {
                const auto& s = unboxed(record);
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, CodeSpanEnd>)
                    return bool(m_cb.code_span);
                else if constexpr (std::is_same_v<S, EmphasisSpanEnd>)
                    return bool(m_cb.emphasis);
                else if constexpr (std::is_same_v<S, StrongSpanEnd>)
                    return bool(m_cb.strong);
                else if constexpr (std::is_same_v<S, StrikethroughSpanEnd>)
                    return bool(m_cb.strikethrough);
                else
                    return bool(m_cb.link);
            },
            end);
        if (has && !m_styles.empty())
            m_styles.pop_back();
    }

    void on(const RichTextTag& tag)
    {
        // Text before the tag belongs to the component that is still open, so it has to be added
        // before the tag opens its own.
        finish_run();
        std::visit(
            [&](const auto& record) {
                const auto& t = unboxed(record);
                using T = std::decay_t<decltype(t)>;
                rizu::Window& w = m_window;
                rizu::App& a = m_app;
                // A tag whose callback is not set opens nothing and its content joins the
                // enclosing component. The handler for tag ends tests the same callbacks; a new
                // kind of tag needs a branch in both, or the stack gets out of step.
                if constexpr (std::is_same_v<T, HeadingTag>) {
                    if (m_cb.heading)
                        push((*m_cb.heading)(t.heading_level, w, a));
                } else if constexpr (std::is_same_v<T, ParagraphTag>) {
                    if (m_cb.paragraph)
                        push((*m_cb.paragraph)(w, a));
                } else if constexpr (std::is_same_v<T, BlockquoteTag>) {
                    if (m_cb.blockquote)
                        push((*m_cb.blockquote)(w, a));
                } else if constexpr (std::is_same_v<T, ListItemTag>) {
                    if (m_cb.list_item)
                        push((*m_cb.list_item)(w, a));
                } else if constexpr (std::is_same_v<T, TableHeadTag>) {
                    if (m_cb.table_head)
                        push((*m_cb.table_head)(w, a));
                } else if constexpr (std::is_same_v<T, CodeBlockTag>) {
                    if (m_cb.code_block) {
                        // The kit gets the code without the last byte of its range, while the span
                        // layout recorded below keeps the full range. An empty slice is left
                        // alone, since taking a suffix from it is undefined.
                        std::string_view code = slice(t.text_rich_text_range);
                        if (!code.empty())
                            code.remove_suffix(1);
                        push((*m_cb.code_block)(t, rizu::SharedString(std::string(code)), w, a), true);
                        // A code block's layout comes with its tag and not from finish_run, so it
                        // is recorded here; otherwise selection and carets would not find the
                        // code.
                        span_layouts.push_back({t.span_layout, t.text_rich_text_range});
                    }
                } else if constexpr (std::is_same_v<T, ListTag>) {
                    if (m_cb.list)
                        push((*m_cb.list)(t, w, a));
                } else if constexpr (std::is_same_v<T, TableTag>) {
                    // Rows and cells come as later records without the alignments, so the table
                    // leaves them here for its rows and cells until it ends.
                    m_alignments = t.column_alignments;
                    // The words come from the record list and not from the rows being built. The
                    // table's tag is walked even when most of its rows are skipped, so the columns
                    // don't change width as rows come into view.
                    m_table_words = m_markups ? &table_words(m_plan, *m_markups, m_text, m_at) : nullptr;
                    if (m_cb.table)
                        push((*m_cb.table)(t, w, a));
                } else if constexpr (std::is_same_v<T, TableRowTag>) {
                    if (m_cb.table_row)
                        push((*m_cb.table_row)(t, m_alignments, w, a));
                } else if constexpr (std::is_same_v<T, TableCellTag>) {
                    if (m_cb.table_cell) {
                        push((*m_cb.table_cell)(t, m_alignments, w, a));
                        // A row may have more cells than there are columns with known words, and a
                        // column may have no words at all; such cells get no strut.
                        if (m_table_words && t.column_ix < m_table_words->size()
                            && !(*m_table_words)[t.column_ix].empty())
                            add_child(column_strut((*m_table_words)[t.column_ix]));
                    }
                } else if constexpr (std::is_same_v<T, DivTag>) {
                    if (m_cb.div)
                        push((*m_cb.div)(t, w, a));
                } else if constexpr (std::is_same_v<T, ImageTag>) {
                    // Marked as drawing its own content, so an image past the nesting limit still
                    // shows.
                    if (m_cb.image)
                        push((*m_cb.image)(t, w, a), true);
                } else if constexpr (std::is_same_v<T, EmbedTag>) {
                    // Added at once as a finished child. Nothing is pushed, and so the end of an
                    // embed pops nothing.
                    if (m_cb.embed)
                        add_child((*m_cb.embed)(t, w, a));
                } else if constexpr (std::is_same_v<T, DefinitionListTag>) {
                    // The definition tags need no callback: they always push, and their ends
                    // always pop.
                    push(std::make_unique<DivComponent>(definition_list_style()));
                } else if constexpr (std::is_same_v<T, DefinitionListTitleTag>) {
                    push(std::make_unique<DivComponent>(definition_title_style()));
                } else if constexpr (std::is_same_v<T, DefinitionListDefinitionTag>) {
                    push(std::make_unique<DivComponent>(definition_style()));
                }
            },
            tag);
    }

    void on(const RichTextTagEnd& end)
    {
        // Text still pending belongs inside the component that is about to close.
        finish_run();
        // Only tells whether the matching tag pushed a component. The answer has to be the same as
        // at the tag, so callbacks must not change during a walk.
        const bool pops = std::visit(
            [&](const auto& t) {
                using T = std::decay_t<decltype(t)>;
                if constexpr (std::is_same_v<T, HeadingTagEnd>)
                    return bool(m_cb.heading);
                else if constexpr (std::is_same_v<T, ParagraphTagEnd>)
                    return bool(m_cb.paragraph);
                else if constexpr (std::is_same_v<T, BlockquoteTagEnd>)
                    return bool(m_cb.blockquote);
                else if constexpr (std::is_same_v<T, ListItemTagEnd>)
                    return bool(m_cb.list_item);
                else if constexpr (std::is_same_v<T, TableHeadTagEnd>)
                    return bool(m_cb.table_head);
                else if constexpr (std::is_same_v<T, CodeBlockTagEnd>)
                    return bool(m_cb.code_block);
                else if constexpr (std::is_same_v<T, ListTagEnd>)
                    return bool(m_cb.list);
                else if constexpr (std::is_same_v<T, TableTagEnd>) {
                    // Cleared whether or not the kit draws tables, as the tag sets both in either
                    // case.
                    m_alignments.clear();
                    m_table_words = nullptr;
                    return bool(m_cb.table);
                } else if constexpr (std::is_same_v<T, TableRowTagEnd>)
                    return bool(m_cb.table_row);
                else if constexpr (std::is_same_v<T, TableCellTagEnd>)
                    return bool(m_cb.table_cell);
                else if constexpr (std::is_same_v<T, DivTagEnd>)
                    return bool(m_cb.div);
                else if constexpr (std::is_same_v<T, ImageTagEnd>)
                    return bool(m_cb.image);
                else if constexpr (std::is_same_v<T, DefinitionListTagEnd>
                                   || std::is_same_v<T, DefinitionListTitleTagEnd>
                                   || std::is_same_v<T, DefinitionListDefinitionTagEnd>)
                    return true;
                else
                    return false;
            },
            end);
        if (pops)
            pop();
    }

    const RichText& m_props;
    const RichTextCallbacks& m_cb;
    std::string_view m_text;
    BlockPlan& m_plan;
    rizu::Window& m_window;
    rizu::App& m_app;
    // The open components, outermost first: the front is the root, the back takes new children.
    std::vector<RichTextComponentBox> m_stack;
    // Components left out past the nesting limit, still to be ended.
    std::size_t m_flattened = 0;
    std::vector<rizu::TextStyleRefinement> m_styles;
    std::vector<ColumnAlignment> m_alignments;
    const RichTextMarkups* m_markups = nullptr;
    std::size_t m_at = 0;
    // The longest words of the open table's columns.
    const std::vector<std::string>* m_table_words = nullptr;
    rizu::SpanBuilder m_run;
    // Set while a run of text is open; without it finish_run has nothing to do.
    std::optional<RichTextIx> m_run_start;
    RichTextIx m_run_end;
    // Where root children go while one block is walked alone.
    std::vector<rizu::AnyElement>* m_taken = nullptr;
    // Takes what a list item or table row adds to its block's component.
    std::vector<rizu::AnyElement>* m_part_taken = nullptr;
};

// Looks both ends of the selection up in the new layout.
void refresh_selection(const text::TextSelectionCell& cell, const RichTextLayout& layout)
{
    // The old rectangles go first, so a selection that is no longer active leaves none behind.
    auto sel = cell.borrow_mut();
    sel->selected_rows.clear();
    if (!sel->is_active)
        return;
    for (text::TextSelectionIx* end : {&sel->start, &sel->end}) {
        // An end that the new layout can't place keeps its last position and height, so the
        // rectangles below still have something to start from.
        if (auto place = layout.position_for_utf8_ix(end->utf8_ix)) {
            end->position = place->position;
            end->height = place->height;
        }
    }
    sel->selected_rows = layout.selection_rects(sel->start.utf8_ix, sel->end.utf8_ix, sel->start.position,
                                                sel->end.position, sel->end.height);
}

// Hands each run of the highlight to the span it begins in, which paints it
// just before its text: painted before the whole text, the highlight would
// lie under the opaque backgrounds of tables and code blocks. Returns the
// runs that begin in no span.
std::vector<rizu::ScenePath<rizu::Pixels>> hand_out_highlight(const text::TextSelectionCell& cell,
                                                              const RichTextLayout& layout)
{
    const std::vector<RichTextSpanLayout>& spans = layout.rich_text_span_layouts();
    // One list per span, matched by index, so that several runs beginning in the same span are all
    // kept.
    std::vector<std::vector<rizu::ScenePath<rizu::Pixels>>> paths(spans.size());
    std::vector<rizu::ScenePath<rizu::Pixels>> loose;
    rizu::Hsla color;
    {
        auto sel = cell.borrow();
        color = sel->color;
        // An inactive selection, or one whose ends are equal, yields no paths; the loop at the end
        // still runs and gives the spans their empty lists.
        if (sel->is_active && sel->start != sel->end && !sel->selected_rows.empty()) {
            const auto rects = text::selection_impl::selection_rects(sel->selected_rows, sel->start.position,
                                                                     sel->end.position, sel->text_align == 2);
            for (const auto& run : text::selection_impl::runs(rects)) {
                auto path = text::selection_outline(run);
                if (!path)
                    continue;
                const auto& first = run.front();
                // The right edge counts as inside, the bottom edge does not. In a span from 100 to
                // 140, a run starting at the far right end of a line still belongs to it, while
                // one whose top is at 140 goes to the span below.
                auto owner = std::find_if(spans.begin(), spans.end(), [&](const RichTextSpanLayout& s) {
                    const auto b = s.span_layout.bounds();
                    return first.left >= b.origin.x.value && first.left <= (b.origin.x + b.size.width).value
                           && first.top >= b.origin.y.value && first.top < (b.origin.y + b.size.height).value;
                });
                if (owner == spans.end())
                    loose.push_back(std::move(*path));
                else
                    paths[static_cast<std::size_t>(owner - spans.begin())].push_back(std::move(*path));
            }
        }
    }
    // Also called for spans without paths, so that each span is told the state of this frame. By
    // now the borrow of the selection has ended with the block above.
    for (std::size_t i = 0; i < spans.size(); ++i)
        set_span_underlay(spans[i].span_layout, std::move(paths[i]), color);
    return loose;
}

} // namespace element_impl

rizu::AnyElement DivComponent::into_any_element() &&
{
    rizu::Div div;
    div.style() = std::move(m_style);
    for (rizu::AnyElement& child : m_children)
        div.child(std::move(child));
    return std::move(div).into_any_element();
}

// --- the builder ---

RichText::RichText(rizu::ElementId id) : m_id(std::move(id)) {}

// Parsing waits until the source is called. Building the RichText anew in each frame therefore
// costs only the handle to the string.
MarkupSource markdown_source(rizu::SharedString markdown)
{
    return shared_callback<std::pair<rizu::SharedString, RichTextMarkups>(rizu::App&)>(
        [markdown = std::move(markdown)](rizu::App&) {
            return std::pair(markdown, markdown_to_rich_text(markdown.view()));
        });
}

RichText& RichText::markdown(rizu::SharedString markdown)
{
    m_source = markdown_source(std::move(markdown));
    return *this;
}

RichText& RichText::source(MarkupSource source)
{
    m_source = std::move(source);
    return *this;
}

RichText& RichText::renderer(rizu::Entity<RichTextRenderer> renderer)
{
    m_renderer = std::move(renderer);
    return *this;
}

RichText& RichText::selectable(bool selectable)
{
    m_selectable = selectable;
    return *this;
}

RichText& RichText::on_link(LinkHandler handler)
{
    m_link_handler = std::move(handler);
    return *this;
}

RichText& RichText::selection_color(rizu::Hsla color)
{
    m_selection_color = color;
    return *this;
}

rizu::AnyElement RichText::into_any_element() &&
{
    // Shared, because both the render closure and the renderer hold on to the props after this
    // builder is gone.
    auto props = std::make_shared<RichText>(std::move(*this));
    return rizu::AnyElement::from(ComponentElement(
        "headless::rich_text::rich_text::RichText", [props](rizu::Window& window, rizu::App& app) mutable {
            using namespace element_impl;
            // A renderer given by the owner wins; otherwise one is kept as state under this
            // element's id, so the same id finds the same renderer, with its text and plan, in the
            // next frame.
            rizu::Entity<RichTextRenderer> renderer =
                props->m_renderer ? *props->m_renderer : window.with_element_id(props->m_id, [&] {
                    return use_rich_text_renderer(rizu::ElementId("renderer"), window, app);
                });
            // The renderer keeps the props; a handle to itself there would
            // keep it alive forever.
            props->m_renderer.reset();
            // The selection is kept under the element's id too, so it lives on from frame to
            // frame. The default colour is a blue at 45/255, about 18 percent, opacity; a colour
            // given to the builder replaces it below.
            text::TextSelectionCell selection = window.with_element_id(props->m_id, [&] {
                rizu::UniqueElementId id = window.with_element_id(rizu::ElementId("text_selection"),
                                                                  [&] { return window.unique_element_id(); });
                return window.with_element_state<text::TextSelectionCell>(
                    id, [&](std::optional<text::TextSelectionCell> previous, rizu::Window&) {
                        text::TextSelectionCell cell = previous ? std::move(*previous) : [] {
                            text::TextSelectionState fresh;
                            fresh.color = rizu::rgba_to_hsla(rizu::Rgba{0.0f, 68 / 255.0f, 1.0f, 45 / 255.0f});
                            return text::TextSelectionCell(std::move(fresh));
                        }();
                        return std::pair(cell, cell);
                    });
            });
            // What the renderer already has is left alone: focus handle, selection and plan are
            // filled in only on first use. The props are replaced each time, so the latest
            // callbacks apply.
            app.update(renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx& cx) {
                if (!RichTextAccess::focus(r))
                    RichTextAccess::focus(r).emplace(cx.app.focus_table());
                if (!RichTextAccess::selection(r))
                    RichTextAccess::selection(r) = selection;
                if (!RichTextAccess::blocks(r))
                    RichTextAccess::blocks(r) = std::make_shared<BlockPlan>();
                if (!RichTextAccess::selectable(r))
                    RichTextAccess::selectable(r) = props->m_selectable;
                // The source runs only while the renderer has no text. Giving other markdown to
                // the builder later has no effect on the same renderer; changed text goes in
                // through set_rich_text.
                if (!RichTextAccess::text(r) && props->m_source) {
                    auto [text, markups] = (**props->m_source)(cx.app);
                    RichTextAccess::text(r) = std::move(text);
                    RichTextAccess::markups(r) = std::make_shared<const RichTextMarkups>(std::move(markups));
                }
                if (props->m_selection_color)
                    RichTextAccess::selection(r)->borrow_mut()->color = *props->m_selection_color;
                RichTextAccess::props(r) = props;
            });
            return rizu::AnyElement::from(RichTextElement(renderer, props->m_style));
        }));
}

// --- the renderer ---

void RichTextRenderer::set_rich_text(rizu::SharedString text, RichTextMarkups markups)
{
    m_text = std::move(text);
    // Always a new list object, so the plan can tell by the pointer that its records were
    // replaced.
    m_markups = std::make_shared<const RichTextMarkups>(std::move(markups));
}

void RichTextRenderer::set_rich_text(rizu::SharedString text, std::shared_ptr<const RichTextMarkups> markups,
                                     std::size_t kept)
{
    // A null list is taken as an empty one, so the rest of the code can follow the pointer without
    // asking.
    if (!markups)
        markups = std::make_shared<const RichTextMarkups>();
    // The kept count only means something if this is the very list the plan was made from. Several
    // calls may come before the next frame, so the lowest count wins: 120 and then 80 gives 80,
    // and a later 200 leaves it at 80.
    if (m_blocks && m_markups && *m_markups == markups && m_blocks->markups == markups)
        m_blocks->kept_records = std::min(kept, m_blocks->kept_records.value_or(kept));
    m_text = std::move(text);
    m_markups = std::move(markups);
}

const rizu::SharedString& RichTextRenderer::text() const
{
    // Reading before a text was set is a programming error and panics; the accessors below treat
    // their values the same way.
    if (!m_text)
        xstd::panic(element_impl::missing);
    return *m_text;
}

const std::shared_ptr<const RichTextMarkups>& RichTextRenderer::rich_text_markups() const
{
    if (!m_markups)
        xstd::panic(element_impl::missing);
    return *m_markups;
}

const text::TextSelectionCell& RichTextRenderer::text_selection() const
{
    if (!m_text_selection)
        xstd::panic(element_impl::missing);
    return *m_text_selection;
}

const rizu::FocusHandle& RichTextRenderer::focus_handle() const
{
    if (!m_focus_handle)
        xstd::panic(element_impl::missing);
    return *m_focus_handle;
}

rizu::Entity<RichTextRenderer> use_rich_text_renderer(rizu::ElementId key, rizu::Window& window, rizu::App& app)
{
    return window.use_state_entity<RichTextRenderer>(std::move(key), app, [] { return RichTextRenderer(); });
}

// --- the element ---

std::pair<rizu::LayoutId, RichTextElement::RequestLayoutState>
RichTextElement::request_layout(const std::optional<rizu::UniqueElementId>&, rizu::Window& window, rizu::App& app)
{
    using namespace element_impl;
    const RichTextRenderer& r = app.read(m_renderer);
    // Own handles to the list and the text: the builder views the text, and the list goes on into
    // the layout state, whatever happens to the renderer meanwhile.
    std::shared_ptr<const RichTextMarkups> markups = r.rich_text_markups();
    rizu::SharedString text = r.text();
    std::shared_ptr<const RichText> props = RichTextAccess::props(r);
    text::TextSelectionCell selection = r.text_selection();
    if (!props)
        xstd::panic(missing);

    XLOG_DEBUG(target, "rich_text_markups={}", debug_form(*markups));
    // A renderer without a plan gets one for this frame alone: the text still shows, but nothing
    // learnt is kept for the next frame.
    std::shared_ptr<BlockPlan> plan = r.m_blocks ? r.m_blocks : std::make_shared<BlockPlan>();
    // Must run before the builder is used, since the blocks and parts walked below have to match
    // the current records.
    update_block_plan(*plan, markups, text);

    Builder builder(*props, text.view(), *plan, window, app);
    BlockSlotRecords slots;
    // Looks at the first block only, because it matters only when there is a single block: one
    // long list or table is still worth skipping in.
    const bool parted = !plan->blocks.empty() && plan->blocks.front().parts.size() > 1;
    // The root has to be asked before anything is walked, while it stands alone on the stack.
    if (builder.root_is_column() && (plan->blocks.size() > 1 || parted)) {
        // Each block in a box of its own, so that its place and height can
        // be read; the runs of blocks far from what shows in empty boxes of
        // their height.
        slots = std::make_shared<std::vector<BlockSlotRecord>>();
        plan->built = 0;
        plan->built_parts = 0;
        // Comes before the loop because the height of a skipped run is taken from the tops and
        // heights of its blocks, and those never laid out need estimates.
        estimate_blocks(*plan, window.rem_size().value, window.paint_context().line_height().value);
        const std::uint64_t frame = window.frame_count();
        std::optional<std::size_t> run;
        // The run's height reaches from the top of its first block to the bottom of its last: tops
        // of 200 and 900 with a last height of 50 give 750. Unlike with parts, no gap is taken
        // off, as a block's height ends with the block and doesn't reach the next top.
        auto close_run = [&](std::size_t last) {
            if (!run)
                return;
            const TopBlock& first = plan->blocks[*run];
            const TopBlock& end = plan->blocks[last];
            slots->push_back({*run, last, true, std::nullopt});
            builder.add_to_root(rizu::AnyElement::from(
                BlockSlot(std::nullopt, end.top + end.height - first.top, slots, slots->size() - 1)));
            run.reset();
        };
        for (std::size_t i = 0; i < plan->blocks.size(); ++i) {
            TopBlock& block = plan->blocks[i];
            // The order counts: may_estimate charges a block it turns down to the frame's budget,
            // so it is asked only about blocks that may_skip would have built.
            if (may_skip(*plan, block) || may_estimate(*plan, block, frame)) {
                if (!run)
                    run = i;
                continue;
            }
            if (run)
                close_run(i - 1);
            ++plan->built;
            // Slots for the block's parts are recorded during this call and so come before the
            // block's own slot in the list.
            std::vector<rizu::AnyElement> made = builder.walk_block(*markups, *plan, i, slots);
            if (made.size() == 1) {
                slots->push_back({i, i, false, std::nullopt});
                builder.add_to_root(
                    rizu::AnyElement::from(BlockSlot(std::move(made.front()), 0, slots, slots->size() - 1)));
                continue;
            }
            // Not one box: laid out in every frame, as it stands.
            block.measured = false;
            // With none or several elements there is no one box to measure, so the block is marked
            // to be built each time and its elements go to the root unwrapped.
            block.loose = true;
            for (rizu::AnyElement& element : made)
                builder.add_to_root(std::move(element));
        }
        if (run)
            close_run(plan->blocks.size() - 1);
    } else {
        // One plain walk over all records. The slots stay null, which tells prepaint that there is
        // nothing to learn and nothing was skipped.
        builder.walk(*markups);
        plan->built = plan->blocks.size();
    }
    rizu::AnyElement root = builder.finish_root();

    RequestLayoutState state{rizu::AnyElement::from(text::TextSelection(selection)),
                             std::move(root),
                             nullptr,
                             markups,
                             std::move(builder.span_layouts),
                             std::move(builder.span_links),
                             plan,
                             std::move(slots)};
    // Both are laid out as children of one node, the selection first.
    rizu::LayoutId children[2] = {state.selection.request_layout(window, app), state.root.request_layout(window, app)};
    rizu::Style style;
    style.refine(m_style);
    return {window.request_layout(style, children), std::move(state)};
}

RichTextElement::PrepaintState RichTextElement::prepaint(const std::optional<rizu::UniqueElementId>&,
                                                         rizu::Bounds<rizu::Pixels> bounds, RequestLayoutState& state,
                                                         rizu::Window& window, rizu::App& app)
{
    using namespace element_impl;
    rizu::Hitbox hitbox = window.insert_hitbox(bounds, rizu::HitboxBehavior::Normal);
    const RichTextRenderer& r = app.read(m_renderer);
    window.set_focus_id(r.focus_handle().id());
    text::TextSelectionCell selection = r.text_selection();
    (void)state.selection.prepaint(window, app);
    (void)state.root.prepaint(window, app);
    // Stays empty when the frame had no slots. The root has been prepainted by now, which is when
    // the slots write their bounds to the records read here.
    std::vector<SkippedBlock> skipped;
    if (state.slots) {
        const LearntPlaces learnt = learn_block_places(*state.plan, *state.slots, bounds, window, app);
        // A list holding the text keeps what showed at its top where it was.
        if (std::abs(learnt.shift) >= 0.5f)
            window.request_scroll_shift(rizu::Pixels(learnt.shift));
        // A rebuild at once makes the notice for the next frame needless. Otherwise frames go on
        // until no block is unmeasured: 5000 far blocks of up to 64 bytes, at 1024 a frame, take
        // about five.
        if (std::optional<rizu::EntityId> view = window.current_view()) {
            // Blocks never laid out would show blank: build the frame again
            // before it is shown. Blocks left to lay out go a few per frame.
            const bool again = learnt.blank && window.lay_out_again(*view);
            if (!again && (learnt.redraw || state.plan->unmeasured > 0))
                window.on_next_frame([view = *view](rizu::Window&, rizu::App& a) { a.notify(view); });
        }
        skipped = skipped_blocks(*state.plan, *state.slots);
    }
    // Built only now, because the places of spans are known after the prepaint of the root. The
    // layouts and links move out of the state, so this can happen once per frame.
    state.layout = std::make_shared<const RichTextLayout>(state.markups, state.plan->text_ranges,
                                                          std::move(state.span_layouts), std::move(state.span_links),
                                                          std::move(skipped));
    // The order matters: this brings the rectangles to the new layout, and the highlight handed
    // out next is cut from them.
    refresh_selection(selection, *state.layout);
    std::vector<rizu::ScenePath<rizu::Pixels>> loose = hand_out_highlight(selection, *state.layout);
    autoscroll(m_renderer, *state.layout, window, app);
    return {hitbox.id, std::move(loose)};
}

void RichTextElement::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>,
                            RequestLayoutState& state, PrepaintState& prepaint, rizu::Window& window, rizu::App& app)
{
    using namespace element_impl;
    window.set_key_context(rizu::KeyContext::parse("RichText"));
    // Each handler holds a copy of this, which keeps the layout alive for as long as the handler
    // may still be called, so events are matched against what was painted.
    const RichTextFrame frame{m_renderer, state.layout, prepaint.hitbox};
    window.on_action<Copy>([frame](const Copy&, rizu::DispatchPhase phase, rizu::Window&, rizu::App& a) {
        // Actions pass in more than one phase; acting in the bubble phase alone copies once.
        if (phase != rizu::DispatchPhase::Bubble)
            return;
        // With nothing to copy the clipboard keeps what it had.
        if (auto copied = plain_copy_text(a.read(frame.renderer), *frame.layout))
            a.platform().write_to_clipboard(rizu::ClipboardItem::new_string(*copied));
    });
    window.on_action<CopyRichText>([frame](const CopyRichText&, rizu::DispatchPhase phase, rizu::Window&, rizu::App& a) {
        if (phase != rizu::DispatchPhase::Bubble)
            return;
        if (auto copied = rich_copy_text(a.read(frame.renderer), *frame.layout))
            a.platform().write_to_clipboard(rizu::ClipboardItem::new_string(*copied));
    });

    bool link_hovered = false;
    // While a selection is being dragged the pointer doesn't turn into a hand over links.
    const bool pending = app.read(m_renderer).text_selection().borrow()->is_dragging;
    if (prepaint.hitbox.is_hovered(window) && !pending) {
        link_hovered = state.layout->span_link_at(window.mouse_position()).has_value();
        XLOG_DEBUG(target, "is_link_hovered={}", link_hovered);
        if (link_hovered)
            window.set_cursor_style(rizu::CursorStyle::PointingHand, prepaint.hitbox);
    }
    window.on_mouse_event(typed<rizu::MouseDownEvent>(
        [frame](const rizu::MouseDownEvent& e, rizu::DispatchPhase phase, rizu::Window& w, rizu::App& a) {
            on_mouse_down(frame, e, phase, w, a);
        }));
    // The handler also gets the hover state that this paint went by, fixed at the time of
    // painting.
    window.on_mouse_event(typed<rizu::MouseMoveEvent>(
        [frame, link_hovered](const rizu::MouseMoveEvent& e, rizu::DispatchPhase phase, rizu::Window& w,
                              rizu::App& a) { on_mouse_move(frame, link_hovered, e, phase, w, a); }));
    window.on_mouse_event(typed<rizu::MouseUpEvent>(
        [frame](const rizu::MouseUpEvent& e, rizu::DispatchPhase phase, rizu::Window& w, rizu::App& a) {
            on_mouse_up(frame, e, phase, w, a);
        }));

    // The selection element paints nothing itself: the spans paint the
    // highlight under their own text.
    const rizu::Hsla color = app.read(m_renderer).text_selection().borrow()->color;
    // These runs begin in no span, so no span paints them; drawn ahead of the root, they lie under
    // its content.
    for (const auto& path : prepaint.loose_highlight)
        window.paint_context().paint_path(path, rizu::Fill::solid(color));
    state.root.paint(window, app);
    // A span a kit drew without its highlight, or one left out of paint.
    for (const RichTextSpanLayout& span : state.layout->rich_text_span_layouts())
        paint_span_underlay(span.span_layout, window);
}

} // namespace headless::rich_text
