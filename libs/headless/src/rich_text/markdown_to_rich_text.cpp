/*
 * Turns Markdown source into a flat list of rich-text records: tags, spans, their ends, and pieces
 * of text. Parser events pass one at a time through handle, which sends them on to start, end,
 * text, code_span or describe_image, and these append records to m_list. Two positions travel
 * together: the byte offset in the source and m_rt, the byte offset in the shown text, which drift
 * apart wherever the shown form differs from the source. A start event stores the index of its
 * record in a slot, and the matching end event uses that slot to fill in the range. Order matters
 * throughout, since records are placed at the current m_rt and some end events look at the last
 * record appended.
 */
#include "headless/rich_text/markdown_to_rich_text.hpp"

#include <algorithm>

// Must be defined before pcre2.h is included, because the header uses it to map the generic pcre2_
// names to the 8-bit functions that UTF-8 bytes need.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

#include "headless/rich_text/compute_html.hpp"
#include "rich_text/markdown_converter.hpp"

namespace headless::rich_text {

namespace markdown_impl {

constexpr const char* target = "headless::rich_text::markdown_to_rich_text";
constexpr const char* end_target = "headless::rich_text::markdown_to_rich_text::handle_tag_end";

// Addresses with a scheme (any letters, so internationalised hosts count),
// and e-mail addresses whose domain has a dot.
constexpr std::string_view link_pattern =
    R"((?<![\p{L}\p{N}+.-])[\p{L}][\p{L}\p{N}+.-]*://[^\s<>"`]+)"
    R"(|(?<![\p{L}\p{N}._%+-])[\p{L}\p{N}._%+-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)+)";

// Owns the compiled pattern and frees it on destruction. A copy would free the same code twice, so
// find_links keeps a single static instance.
struct LinkPattern {
    pcre2_code* code = nullptr;
    LinkPattern()
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // UTF and UCP make the letter, digit and blank classes follow Unicode instead of ASCII,
        // and MATCH_INVALID_UTF lets a search go on past malformed bytes instead of failing on the
        // whole text.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(link_pattern.data()), link_pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        if (!code)
            xstd::panic("link pattern should compile");
        // The result can be ignored: without JIT code pcre2_match falls back to its interpreter,
        // which finds the same matches more slowly.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
    ~LinkPattern() { pcre2_code_free(code); }
};

// Punctuation that closes a sentence rather than the address.
std::size_t trimmed_end(std::string_view text, std::size_t start, std::size_t end)
{
    while (end > start) {
        const char last = text[end - 1];
        if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' || last == '?' || last == '\''
            || last == '"' || last == '*' || last == '_' || last == '~') {
            --end;
            continue;
        }
        if (last == ')' || last == ']') {
            const char open = last == ')' ? '(' : '[';
            std::string_view link = text.substr(start, end - start);
            // Counts are taken again on the shortened address each round, so only unmatched
            // closing brackets are dropped and "a_(b)" keeps its own.
            if (std::count(link.begin(), link.end(), last) > std::count(link.begin(), link.end(), open)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

// Smart punctuation: what a stretch of source shows instead, and its length.
struct Smart {
    // Points at string literals in smart_at, so the view stays valid after that function returns.
    std::string_view shown;
    std::size_t length = 0;
};

// A quote opens after a blank, an opening bracket, an equals sign or a
// delimiter, and at the start of a text piece that follows markup (a tag, an
// entity) rather than a word or a closing bracket; and only before a word.
bool opens_quote(std::string_view text, std::size_t pos, std::size_t piece_start)
{
    // The character before is looked up in the whole text, so a quote right after a delimiter such
    // as an asterisk can open even though the delimiter lies outside the text piece.
    bool before = pos == 0 || std::string_view(" \t\n\r([{<=-*_~").find(text[pos - 1]) != std::string_view::npos;
    if (!before && pos == piece_start) {
        const char previous = text[pos - 1];
        // Any byte from 0x80 up counts as part of a word, so a quote that follows an accented
        // letter is taken as closing without decoding the UTF-8.
        const bool word = (previous >= '0' && previous <= '9') || (previous >= 'a' && previous <= 'z')
                          || (previous >= 'A' && previous <= 'Z') || static_cast<unsigned char>(previous) >= 0x80;
        before = !word && std::string_view(")]}\"'.,:!?").find(previous) == std::string_view::npos;
    }
    // A quote at the very end of the text, or before a blank, has no word to open and becomes a
    // closing one.
    const bool after =
        pos + 1 < text.size() && std::string_view(" \t\n\r").find(text[pos + 1]) == std::string_view::npos;
    return before && after;
}

// The replacement that starts at `pos` before `end`, if any: dashes from
// hyphen runs, an ellipsis from three dots, curly quotes from straight ones
// (an escaped quote stays straight). `piece_start` is where the text piece
// holding `pos` starts.
std::optional<Smart> smart_at(std::string_view text, std::size_t pos, std::size_t end, std::size_t piece_start)
{
    constexpr std::string_view en = "\xe2\x80\x93", em = "\xe2\x80\x94", ellipsis = "\xe2\x80\xa6";
    const char c = text[pos];
    if (c == '-' && pos + 1 < end && text[pos + 1] == '-') {
        // The run is measured afresh on each call from what is left of it. Five hyphens give an em
        // dash and then, with two left, an en dash; four are kept out of the em dash case because
        // that would leave a single hyphen over, so they give two en dashes.
        std::size_t run = 0;
        while (pos + run < end && text[pos + run] == '-')
            ++run;
        // "---" an em dash, "--" an en dash; longer runs split into both.
        if (run >= 3 && run != 4)
            return Smart{em, 3};
        return Smart{en, 2};
    }
    if (c == '.' && pos + 2 < end && text[pos + 1] == '.' && text[pos + 2] == '.')
        return Smart{ellipsis, 3};
    // Quotes are judged against the whole text, not just the part before `end`, so both the
    // backslash check and opens_quote may look outside the piece.
    if ((c == '"' || c == '\'') && md::escaped_at(text, pos))
        return std::nullopt;
    if (c == '"')
        return Smart{opens_quote(text, pos, piece_start) ? "\xe2\x80\x9c" : "\xe2\x80\x9d", 1};
    if (c == '\'')
        return Smart{opens_quote(text, pos, piece_start) ? "\xe2\x80\x98" : "\xe2\x80\x99", 1};
    return std::nullopt;
}

// Slots hold indexes, not pointers, because appending to the list can move its records. The result
// is null when the slot is empty, out of range or holds another kind of record, so an end event
// without a usable start simply skips the patching. The returned pointer must not be kept across
// an append.
template <typename T>
T* tag_at(RichTextMarkups& list, const std::optional<std::size_t>& slot)
{
    if (!slot || *slot >= list.size())
        return nullptr;
    auto* tag = std::get_if<RichTextTag>(&list[*slot]);
    return tag ? std::get_if<T>(tag) : nullptr;
}

// The same lookup as tag_at, for records that are spans.
template <typename T>
T* span_at(RichTextMarkups& list, const std::optional<std::size_t>& slot)
{
    if (!slot || *slot >= list.size())
        return nullptr;
    auto* span = std::get_if<RichTextSpan>(&list[*slot]);
    return kind_if<T>(span);
}

// The parser sees only the text from `from` on and reports offsets relative to it; run_events is
// given `from` again to turn them back into offsets in the whole source.
RichTextMarkups Converter::run(std::size_t from, const md::Context& context)
{
    return run_events(md::parse_markdown(m_md.substr(from),
                                         from == 0 ? md::TextStart::Document : md::TextStart::InsideDocument,
                                         context),
                      from);
}

// Continues the open top-level paragraph at `restart`, a line start
// inside it, with `events`, the events of the text from there parsed
// alone; their first is the paragraph's start, which the kept records
// already hold.
RichTextMarkups Converter::continue_paragraph(std::vector<md::MdEvent> events, const LineRestart& restart)
{
    // The paragraph's start event is skipped below, so its effects are set up by hand: a depth of
    // one, which the paragraph's end event brings back to zero, and the slot through which that
    // end finds the kept paragraph tag.
    m_depth = 1;
    m_slots.paragraph = restart.paragraph;
    m_restarts.resume(restart);
    // A restart at a word lies inside the last kept text record, so that record is cut back to the
    // restart point before new records follow it. This needs at least one kept record, and the
    // last one must be a Text.
    if (restart.at == RestartAt::Word)
        std::get<Text>(m_list[restart.records - 1]).rich_text_range.end = {restart.source, restart.rich};
    RichTextMarkups list = run_events(std::move(events), restart.source, 1);
    // A restart at a line start never joins records, and without a new record there is nothing to
    // join.
    if (restart.at == RestartAt::Line || list.size() <= restart.records)
        return list;
    // Text on both sides of the restart joins into one record, as one
    // text piece gives one: the word's after a cut, or the delimiters of
    // a construct that later text undid. A link found at the word stays
    // a record of its own.
    const auto* before = std::get_if<Text>(&list[restart.records - 1]);
    const auto* next = std::get_if<Text>(&list[restart.records]);
    // Joining is valid only for two records that show their source as it stands and meet exactly
    // at the restart. Records of 10..20 and 20..35 become one of 10..35, while a record with its
    // own shown string has to stay separate.
    if (!before || !next || before->shown || next->shown
        || before->rich_text_range.end != RichTextIx{restart.source, restart.rich}
        || next->rich_text_range.start.source != restart.source)
        return list;
    // The end is copied over before the erase, which destroys or shifts the record that `next`
    // points at.
    std::get<Text>(list[restart.records - 1]).rich_text_range.end = next->rich_text_range.end;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(restart.records));
    m_joined = true;
    // The erase moved later records down by one index, so the restart bookkeeping has to hear of
    // the join.
    m_restarts.joined_at(restart);
    return list;
}

// Passes over the first `skip` events and shifts the others by `from` before handling them: with
// `from` at 100, an event at 5..9 is handled as 105..109. The inner range moves along, since code
// spans are placed by it.
RichTextMarkups Converter::run_events(std::vector<md::MdEvent> events, std::size_t from, std::size_t skip)
{
    for (std::size_t i = skip; i < events.size(); ++i) {
        md::MdEvent& ev = events[i];
        ev.s += from;
        ev.e += from;
        ev.inner_s += from;
        ev.inner_e += from;
        handle(ev);
    }
    md::recycle(std::move(events));
    XLOG_DEBUG(target, "rich_text_markups={}", debug_form(m_list));
    // m_list is a member, so without the move it would be copied. The records now belong to the
    // caller and the converter's own list is no longer to be relied on.
    return std::move(m_list);
}

void Converter::append(RichTextMarkup markup)
{
    XLOG_DEBUG(target, "rich_text_markup={}", debug_form(markup));
    m_list.push_back(std::move(markup));
}

void Converter::handle(const md::MdEvent& ev)
{
    // Rebuilt ranges stay inside the text whatever the parser reported.
    const std::size_t s = std::min(ev.s, m_md.size());
    const std::size_t e = std::min(ev.e, m_md.size());
    const std::size_t n = e > s ? e - s : 0;
    // Keeps the furthest source offset that any event so far has reached; nested events can end
    // before an earlier one did, hence the maximum.
    m_content_end = std::max(m_content_end, e);
    XLOG_DEBUG(target, "event={}, rich_text_utf8_ix={}, utf8_range={}..{}", md::event_name(ev), m_rt, s, e);
    const bool block_start = ev.kind == md::EventKind::Start && md::is_block(ev.tag);
    // A rule is a block without separate start and end events, so it is named here but leaves the
    // depth alone.
    const bool top_block = m_depth == 0 && (block_start || ev.kind == md::EventKind::Rule);
    // Recorded before the event appends anything, so the stored index is that of the first record
    // the block will add, and the stored m_rt is where its shown text begins.
    if (top_block)
        m_blocks.push_back({s, m_list.size(), m_rt});
    // Must run before m_depth changes and before any record is appended: it is given the state as
    // it was just ahead of this event. The footnote restart is read back only after this call.
    m_restarts.on_event(ev, s, e, {m_depth, m_list.size(), m_rt, m_slots.paragraph});
    if (top_block)
        m_blocks.back().footnote_restart = m_restarts.footnote_restart();
    if (block_start)
        ++m_depth;
    else if (ev.kind == md::EventKind::End && md::is_block(ev.tag) && m_depth > 0)
        --m_depth;
    // Inside an image the events feed the alt text instead of the list. The check comes after the
    // depth and restart bookkeeping, which therefore still see these events.
    if (m_image_depth > 0)
        return describe_image(ev, s, e);
    switch (ev.kind) {
    case md::EventKind::Start:
        return start(ev, s);
    case md::EventKind::End:
        return end(ev, e);
    case md::EventKind::Text:
        return text(ev, s, e, n);
    case md::EventKind::Code: {
        // The span's text as the parser reads it; in a table cell an
        // escaped pipe is a pipe.
        std::string value = ev.value;
        // The search resumes at the pipe that has just lost its backslash, so each pipe loses at
        // most one: a\|b becomes a|b, and a pipe behind two backslashes keeps one of them.
        if (m_slots.table_cell)
            for (std::size_t at = value.find("\\|"); at != std::string::npos; at = value.find("\\|", at))
                value.erase(at, 1);
        return code_span(std::clamp(ev.inner_s, s, e), std::clamp(ev.inner_e, s, e), std::move(value));
    }
    case md::EventKind::InlineMath:
    case md::EventKind::DisplayMath:
        // No formula is typeset: its source shows as code.
        return code_span(s, e, ev.value);
    case md::EventKind::Html:
        for (RichTextMarkup& markup : compute_html(s, e, m_rt, ev.value, HtmlPlace::Block))
            append(std::move(markup));
        return;
    case md::EventKind::InlineHtml:
        for (RichTextMarkup& markup : compute_html(s, e, m_rt, m_md.substr(s, n), HtmlPlace::Inline))
            append(std::move(markup));
        return;
    case md::EventKind::FootnoteReference: {
        // The marker record is followed by a text record for the label. A label of "1" shows as
        // "[1]", so m_rt grows by three whatever the length of the source.
        append(FootnoteReference{});
        // The label shows in brackets where the reference stands.
        grow_link(s, e);
        shown(s, e, "[" + ev.value + "]");
        return;
    }
    case md::EventKind::SoftBreak:
        // The record takes the position before m_rt moves, and the break then fills one byte of
        // the shown text, so text after it starts one further on.
        append(SoftBreak{ix(s)});
        m_rt += 1;
        return;
    case md::EventKind::HardBreak:
        append(HardBreak{ix(s)});
        m_rt += 1;
        return;
    case md::EventKind::Rule:
        // The end names the last source byte, not the one after it: a rule over 10..13 ends at 12,
        // and an empty one ends where it starts.
        append(Rule{{ix(s), ix(s + (n > 0 ? n - 1 : 0))}});
        m_rt += 1;
        return;
    case md::EventKind::TaskListMarker:
        // Two records result, the marker and its visible text. The box is three bytes in UTF-8
        // plus a blank, so m_rt grows by four.
        append(TaskListMarker{ev.checked});
        // The box shows whether it is ticked, in the item's text.
        return shown(s, e, ev.checked ? "\xe2\x98\x91 " : "\xe2\x98\x90 ");
    }
}

void Converter::start(const md::MdEvent& ev, std::size_t s)
{
    // Ranges begin empty at the start position; end fills in the real end later through the slot.
    const RichTextRange empty{ix(s), ix(s)};
    switch (ev.tag) {
    case md::TagKind::Paragraph:
        // Taken before the append, when the list's size is the index the new record is about to
        // get. The other slots below rely on the same order.
        m_slots.paragraph = m_list.size();
        return append(RichTextTag(ParagraphTag{empty}));
    case md::TagKind::Heading:
        m_slots.heading = m_list.size();
        return append(RichTextTag(
            HeadingTag{static_cast<HeadingLevel>(std::clamp<int>(ev.heading_level, 1, 6)), empty}));
    case md::TagKind::BlockQuote:
        m_slots.blockquote = m_list.size();
        return append(RichTextTag(BlockquoteTag{empty}));
    case md::TagKind::CodeBlock: {
        CodeBlockTag code;
        if (ev.rare().info)
            code.syntax_name = rizu::SharedString(*ev.rare().info);
        code.rich_text_ix = ix(s);
        return append(RichTextTag(std::move(code)));
    }
    // The block itself leaves no record; the Html events inside it supply them through
    // compute_html.
    case md::TagKind::HtmlBlock:
        return;
    case md::TagKind::List:
        m_slots.list = m_list.size();
        // The tag gets the level before it is raised, so a list nested in this one is numbered one
        // higher.
        append(RichTextTag(ListTag{m_list_level, ev.rare().start_number, empty}));
        m_list_level += 1;
        return;
    case md::TagKind::Item:
        return append(RichTextTag(ListItemTag{ix(s)}));
    case md::TagKind::FootnoteDefinition:
        return append(RichTextTag(FootnoteDefinitionTag{rizu::SharedString(ev.value)}));
    case md::TagKind::DefinitionList:
        return append(RichTextTag(DefinitionListTag{}));
    case md::TagKind::DefinitionListTitle:
        return append(RichTextTag(DefinitionListTitleTag{}));
    case md::TagKind::DefinitionListDefinition:
        return append(RichTextTag(DefinitionListDefinitionTag{}));
    case md::TagKind::Table:
        m_slots.table = m_list.size();
        // Counters are emptied, not set to zero, so that the first head, row or cell counts as 0
        // and the table's end can tell whether there was any row.
        m_head_number.reset();
        m_row_number.reset();
        m_cell_number.reset();
        m_slots.table_head.reset();
        m_slots.table_row.reset();
        m_slots.table_cell.reset();
        return append(RichTextTag(TableTag{ev.rare().alignments, 0, ix(s)}));
    case md::TagKind::TableHead:
        m_head_number = m_head_number ? *m_head_number + 1 : 0;
        m_cell_number.reset();
        m_slots.table_head = m_list.size();
        return append(RichTextTag(TableHeadTag{empty, *m_head_number}));
    case md::TagKind::TableRow:
        m_row_number = m_row_number ? *m_row_number + 1 : 0;
        m_cell_number.reset();
        m_slots.table_row = m_list.size();
        return append(RichTextTag(TableRowTag{empty, *m_row_number}));
    case md::TagKind::TableCell:
        // Cells count from 0 again after each head or row start. A head cell comes before any row
        // number exists and so carries row 0, the same number as the first body row.
        m_cell_number = m_cell_number ? *m_cell_number + 1 : 0;
        m_slots.table_cell = m_list.size();
        return append(RichTextTag(TableCellTag{empty, m_row_number.value_or(0), *m_cell_number}));
    case md::TagKind::Emphasis:
        m_slots.emphasis = m_list.size();
        return append(RichTextSpan(EmphasisSpan{empty}));
    case md::TagKind::Strong:
        m_slots.strong = m_list.size();
        return append(RichTextSpan(StrongSpan{empty}));
    case md::TagKind::Strikethrough:
        m_slots.strikethrough = m_list.size();
        return append(RichTextSpan(StrikethroughSpan{empty}));
    case md::TagKind::Link:
        m_slots.link = m_list.size();
        // The default Utf8Range means that no link text has been seen yet; grow_link replaces it
        // with the first piece.
        return append(RichTextSpan(LinkSpan{rizu::ElementId(static_cast<std::uint64_t>(s)),
                                            rizu::SharedString(ev.rare().url), empty, std::nullopt, Utf8Range{}}));
    case md::TagKind::Image: {
        ImageTag image;
        image.url = rizu::SharedString(ev.rare().url);
        if (!ev.rare().title.empty())
            image.title = rizu::SharedString(ev.rare().title);
        image.rich_text_ix = ix(s);
        // From here until the matching end event handle sends everything to describe_image, which
        // uses this index to put the collected alt text into the tag.
        m_image = m_list.size();
        m_image_depth = 1;
        m_alt.clear();
        return append(RichTextTag(std::move(image)));
    }
    case md::TagKind::MetadataBlock:
        return append(RichTextTag(MetadataBlockTag{ev.metadata}));
    }
}

void Converter::end(const md::MdEvent& ev, std::size_t e)
{
    XLOG_DEBUG(end_target, "value={}, utf8_ix={}, rich_text_utf8_ix={}", md::event_name(ev), e, m_rt);
    // Two forms of the end: `p` names the last source byte, with a guard for an end at 0, and `q`
    // the offset after it. Paragraphs, headings and items use `p`, the other ranges `q`.
    const RichTextIx p{e > 0 ? e - 1 : 0, m_rt};
    const RichTextIx q{e, m_rt};
    switch (ev.tag) {
    case md::TagKind::Paragraph:
        if (auto* tag = tag_at<ParagraphTag>(m_list, m_slots.paragraph)) {
            tag->rich_text_range.end = p;
            m_slots.paragraph.reset();
        }
        append(RichTextTagEnd(ParagraphTagEnd{p}));
        // The end of the line takes one byte of shown text. If "a" fills 0..1, the paragraph ends
        // at 1 and the next block starts at 2.
        m_rt += 1;
        return;
    case md::TagKind::Heading:
        if (auto* tag = tag_at<HeadingTag>(m_list, m_slots.heading)) {
            tag->rich_text_range.end = p;
            m_slots.heading.reset();
        }
        append(RichTextTagEnd(HeadingTagEnd{p}));
        m_rt += 1;
        return;
    case md::TagKind::BlockQuote:
        if (auto* tag = tag_at<BlockquoteTag>(m_list, m_slots.blockquote)) {
            tag->rich_text_range.end = q;
            m_slots.blockquote.reset();
        }
        return append(RichTextTagEnd(BlockquoteTagEnd{}));
    case md::TagKind::CodeBlock:
        return append(RichTextTagEnd(CodeBlockTagEnd{}));
    case md::TagKind::HtmlBlock:
        return;
    case md::TagKind::List: {
        m_list_level = m_list_level > 0 ? m_list_level - 1 : 0;
        if (auto* tag = tag_at<ListTag>(m_list, m_slots.list)) {
            tag->rich_text_range.end = q;
            m_slots.list.reset();
        }
        const ListItemTagEnd* item_end = nullptr;
        if (!m_list.empty())
            if (auto* tag_end = std::get_if<RichTextTagEnd>(&m_list.back()))
                item_end = std::get_if<ListItemTagEnd>(tag_end);
        // The list takes the position of its last item's end. The new record is built from
        // `item_end` before the append, which may move the record it points into. Without an item
        // end just before, only warnings are logged and no end record is added.
        if (item_end)
            return append(RichTextTagEnd(ListTagEnd{item_end->rich_text_ix}));
        XLOG_WARN(end_target, "list end tag should follow list item end tag");
        XLOG_WARN(end_target, "rich_text_markups.last={}",
                  m_list.empty() ? std::string("None") : "Some(" + debug_form(m_list.back()) + ")");
        return;
    }
    case md::TagKind::Item: {
        const ListTagEnd* list_end = nullptr;
        if (!m_list.empty())
            if (auto* tag_end = std::get_if<RichTextTagEnd>(&m_list.back()))
                list_end = std::get_if<ListTagEnd>(tag_end);
        // An item that ends with a nested list reuses that list's end position and leaves m_rt
        // alone, because the innermost item has already counted the line end. Adding one here
        // would leave a gap for each level of nesting.
        if (list_end)
            return append(RichTextTagEnd(ListItemTagEnd{list_end->rich_text_ix}));
        append(RichTextTagEnd(ListItemTagEnd{p}));
        m_rt += 1;
        return;
    }
    case md::TagKind::FootnoteDefinition:
        return append(RichTextTagEnd(FootnoteDefinitionTagEnd{}));
    case md::TagKind::DefinitionList:
        return append(RichTextTagEnd(DefinitionListTagEnd{}));
    // A title and a definition end their line, as a paragraph does.
    case md::TagKind::DefinitionListTitle:
        append(RichTextTagEnd(DefinitionListTitleTagEnd{}));
        m_rt += 1;
        return;
    case md::TagKind::DefinitionListDefinition:
        append(RichTextTagEnd(DefinitionListDefinitionTagEnd{}));
        m_rt += 1;
        return;
    case md::TagKind::Table:
        if (auto* tag = tag_at<TableTag>(m_list, m_slots.table))
            tag->row_count = m_row_number ? *m_row_number + 1 : 1;
        return append(RichTextTagEnd(TableTagEnd{q}));
    case md::TagKind::TableHead:
        if (auto* tag = tag_at<TableHeadTag>(m_list, m_slots.table_head)) {
            tag->rich_text_range.end = q;
            m_slots.table_head.reset();
        }
        return append(RichTextTagEnd(TableHeadTagEnd{q}));
    case md::TagKind::TableRow:
        if (auto* tag = tag_at<TableRowTag>(m_list, m_slots.table_row)) {
            tag->rich_text_range.end = q;
            m_slots.table_row.reset();
        }
        return append(RichTextTagEnd(TableRowTagEnd{q}));
    case md::TagKind::TableCell:
        if (auto* tag = tag_at<TableCellTag>(m_list, m_slots.table_cell)) {
            tag->rich_text_range.end = q;
            m_slots.table_cell.reset();
        }
        return append(RichTextTagEnd(TableCellTagEnd{q}));
    case md::TagKind::Emphasis:
        if (auto* span = span_at<EmphasisSpan>(m_list, m_slots.emphasis)) {
            span->rich_text_range.end = q;
            m_slots.emphasis.reset();
        }
        return append(RichTextSpanEnd(EmphasisSpanEnd{q}));
    case md::TagKind::Strong:
        if (auto* span = span_at<StrongSpan>(m_list, m_slots.strong)) {
            span->rich_text_range.end = q;
            m_slots.strong.reset();
        }
        return append(RichTextSpanEnd(StrongSpanEnd{q}));
    case md::TagKind::Strikethrough:
        if (auto* span = span_at<StrikethroughSpan>(m_list, m_slots.strikethrough)) {
            span->rich_text_range.end = q;
            m_slots.strikethrough.reset();
        }
        return append(RichTextSpanEnd(StrikethroughSpanEnd{q}));
    case md::TagKind::Link:
        if (auto* span = span_at<LinkSpan>(m_list, m_slots.link)) {
            span->rich_text_range.end = q;
            m_slots.link.reset();
        }
        return append(RichTextSpanEnd(LinkSpanEnd{q}));
    case md::TagKind::Image:
        return append(RichTextTagEnd(ImageTagEnd{q}));
    case md::TagKind::MetadataBlock:
        return append(RichTextTagEnd(MetadataBlockTagEnd{ev.metadata}));
    }
}

// Widens the open link's source range to cover a piece of its text. In "[a *b*](u)" the pieces
// 1..3 and 4..5 give 1..5. Nothing happens when no link is open.
void Converter::grow_link(std::size_t s, std::size_t e)
{
    XLOG_DEBUG(target, "link link_markup_ix={}", m_slots.link ? fmt::format("Some({})", *m_slots.link) : "None");
    if (auto* link = span_at<LinkSpan>(m_list, m_slots.link)) {
        if (link->utf8_range == Utf8Range{})
            link->utf8_range = {s, e};
        else
            link->utf8_range.end = e;
    }
}

void Converter::text(const md::MdEvent& ev, std::size_t s, std::size_t e, std::size_t n)
{
    XLOG_DEBUG(target, "event_text={:?}, event_text.len={}", ev.value, ev.value.size());
    if (!m_list.empty()) {
        // Code text adds no record, so the code block's tag stays last in the list and later lines
        // of the same block arrive here too.
        if (auto* tag = std::get_if<RichTextTag>(&m_list.back())) {
            if (auto* code = kind_if<CodeBlockTag>(tag)) {
                // A source offset of 0 stands for a start that is not set yet, so only the first
                // piece sets it.
                if (code->text_rich_text_range.start.source == 0)
                    code->text_rich_text_range.start = ix(s);
                // The block shows the source slice from its first to its
                // last code byte, indentation between lines included, so
                // both sides of the range keep one length.
                const RichTextIx first = code->text_rich_text_range.start;
                // The shown end is measured from the block's first byte, not added up piece by
                // piece. With a start of source 10 and shown 5, a piece ending at source 26 ends
                // at shown 21, skipped indentation included. The maximum below keeps m_rt from
                // going backwards.
                const std::uint64_t end_rich =
                    e >= first.source ? first.rich + (e - first.source) : m_rt + n;
                code->text_rich_text_range.end = {e, std::max<std::uint64_t>(end_rich, m_rt)};
                m_rt = code->text_rich_text_range.end.rich;
                return;
            }
        }
    }
    // Set once per text event, not per call to plain, so a quote right after a found address is
    // not mistaken for one at the start of the piece.
    m_piece_start = s;
    grow_link(s, e);
    // Text that comes with its own shown form becomes a single record, with no search for
    // addresses and no smart punctuation.
    if (ev.shown)
        return shown(s, e, *ev.shown);
    const std::size_t first_record = m_list.size();
    std::size_t c = s;
    for (const FoundLink& found : find_links(m_md.substr(s, n))) {
        const std::size_t ls = s + found.start;
        const std::size_t le = s + found.end;
        XLOG_DEBUG(target, "link_utf8_range={}..{}", ls, le);
        if (ls > c) {
            XLOG_DEBUG(target, "previous text, rich_text_range=({}, {})..({}, {})", c, m_rt, ls, m_rt + (ls - c));
            plain(c, ls);
        }
        // An address shows exactly as written, so both sides grow by the same length and hyphens
        // or dots in it are not replaced.
        const RichTextRange range{{ls, m_rt}, {le, m_rt + (le - ls)}};
        XLOG_DEBUG(target, "link, rich_text_ix_start={}", debug_form(range.start));
        XLOG_DEBUG(target, "link, rich_text_ix_end={}", debug_form(range.end));
        append(RichTextSpan(LinkSpan{rizu::ElementId(static_cast<std::uint64_t>(ls)),
                                     rizu::SharedString(std::string(m_md.substr(ls, le - ls))), range,
                                     std::nullopt, Utf8Range{ls, le}}));
        XLOG_DEBUG(target, "text, rich_text_range={}", debug_form(range));
        append(Text{range});
        m_rt = range.end.rich;
        append(RichTextSpanEnd(LinkSpanEnd{range.end}));
        c = le;
    }
    if (c < e) {
        XLOG_DEBUG(target, "next rich_text_range=({}, {})..({}, {})", c, m_rt, e, m_rt + (e - c));
        plain(c, e);
    }
    m_restarts.after_text(m_list, first_record, m_slots.paragraph);
}

// Source text from `from` to `to`, with smart punctuation in records of
// their own; rt grows by what is shown.
void Converter::plain(std::size_t from, std::size_t to)
{
    // `run` marks the start of source text not yet recorded. For "a--b" the records are "a" at
    // source 0..1, the dash at source 1..3 but shown 1..4 because it takes three bytes, and "b" at
    // source 3..4, shown 4..5.
    std::size_t run = from;
    for (std::size_t p = from; p < to;) {
        const std::optional<Smart> smart = smart_at(m_md, p, to, m_piece_start);
        if (!smart) {
            ++p;
            continue;
        }
        // Pending text has to be appended first, since the replacement is placed at the current
        // m_rt.
        if (p > run) {
            append(Text{{ix(run), {p, m_rt + (p - run)}}});
            m_rt += p - run;
        }
        shown(p, p + smart->length, std::string(smart->shown));
        p += smart->length;
        run = p;
    }
    if (to > run) {
        append(Text{{ix(run), {to, m_rt + (to - run)}}});
        m_rt += to - run;
    }
}

// What a picture's description holds is its alt text alone, as plain text:
// none of it shows beside the picture.
void Converter::describe_image(const md::MdEvent& ev, std::size_t s, std::size_t e)
{
    switch (ev.kind) {
    case md::EventKind::Start:
        // An image inside a description is only counted, so that its end event does not close the
        // outer one.
        if (ev.tag == md::TagKind::Image)
            ++m_image_depth;
        return;
    case md::EventKind::End:
        // The depth goes down only for image ends, because the first test stops the decrement for
        // other tags.
        if (ev.tag != md::TagKind::Image || --m_image_depth > 0)
            return;
        if (m_image && *m_image < m_list.size())
            if (auto* tag = std::get_if<RichTextTag>(&m_list[*m_image]))
                if (auto* image = kind_if<ImageTag>(tag); image && !m_alt.empty())
                    image->alt_text = rizu::SharedString(std::exchange(m_alt, {}));
        // m_rt has not moved since the image started, so the end record has the same shown
        // position as the tag. The alt text takes up no room in the shown text.
        m_image.reset();
        return end(ev, e);
    case md::EventKind::Text:
        if (ev.shown) {
            m_alt += *ev.shown;
            return;
        }
        // Walks the source as plain does, so quotes and dashes in alt text get the same
        // replacements, but they go to m_alt and make no records.
        for (std::size_t p = s; p < e;) {
            if (const std::optional<Smart> smart = smart_at(m_md, p, e, s)) {
                m_alt += smart->shown;
                p += smart->length;
            } else {
                m_alt += m_md[p++];
            }
        }
        return;
    case md::EventKind::Code:
    case md::EventKind::InlineMath:
    case md::EventKind::DisplayMath:
        m_alt += ev.value;
        return;
    case md::EventKind::SoftBreak:
    case md::EventKind::HardBreak:
        // A line break in a description becomes a blank, so the words on either side stay apart.
        m_alt += ' ';
        return;
    case md::EventKind::FootnoteReference:
        m_alt += "[" + ev.value + "]";
        return;
    default:
        return;
    }
}

// A code span over the source from `cs` to `ce` that shows `value`: the
// source itself where they are the same.
void Converter::code_span(std::size_t cs, std::size_t ce, std::string value)
{
    // An empty value over an empty range adds nothing, but an empty value over real source still
    // gets its records.
    if (ce < cs || (value.empty() && ce == cs))
        return;
    // Read before the value is moved into the record below. The shown length follows the value,
    // not the source: a\|b in a table cell covers four source bytes and shows three.
    const std::size_t length = value.size();
    const bool as_source = m_md.substr(cs, ce - cs) == value;
    const RichTextRange range{ix(cs), {ce, m_rt + length}};
    append(RichTextSpan(CodeSpan{range}));
    if (as_source)
        append(Text{range});
    else
        append(Text{range, rizu::SharedString(std::move(value))});
    m_rt += length;
    // By now m_rt includes the value, so the same call that gave the start position gives the end.
    append(RichTextSpanEnd(CodeSpanEnd{ix(ce)}));
    grow_link(cs, ce);
}

// A record that shows `text` for the source from `s` to `e`.
void Converter::shown(std::size_t s, std::size_t e, std::string text)
{
    // Saved first because `text` is moved from in the next statement and m_rt still has to grow by
    // its length.
    const std::uint64_t length = text.size();
    append(Text{{ix(s), {e, m_rt + length}}, rizu::SharedString(std::move(text))});
    m_rt += length;
}

} // namespace markdown_impl

std::vector<FoundLink> find_links(std::string_view text)
{
    // Compiled on the first call and shared by later ones; the language makes this initialisation
    // safe between threads. Matching only reads it, and the match data that changes is created per
    // call.
    static const markdown_impl::LinkPattern pattern;
    std::vector<FoundLink> found;
    // Every address the pattern finds holds "://" or "@": most text holds
    // neither and skips the matcher.
    if (text.find("://") == std::string_view::npos && text.find('@') == std::string_view::npos)
        return found;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(pattern.code, nullptr);
    std::size_t start = 0;
    while (start < text.size()) {
        // The whole text is passed with a start offset, not a shortened view, so the pattern's
        // lookbehind can still see the character before `start`.
        int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, data,
                             nullptr);
        // A negative result is either no match or an error; both end the search and keep the links
        // found so far.
        if (rc <= 0)
            break;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        std::size_t s = ov[0];
        std::size_t e = markdown_impl::trimmed_end(text, s, ov[1]);
        if (e > s)
            found.push_back({s, e});
        // Goes on from the untrimmed end, so trimmed punctuation is not searched again. The extra
        // step for an empty match makes sure the loop moves forward.
        start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
    pcre2_match_data_free(data);
    return found;
}

// Text records without a string of their own hold offsets only, so the caller needs the same
// `markdown` text to show them.
RichTextMarkups markdown_to_rich_text(std::string_view markdown)
{
    return markdown_impl::Converter(markdown).run();
}

} // namespace headless::rich_text
