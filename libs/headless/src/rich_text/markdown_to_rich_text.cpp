#include "headless/rich_text/markdown_to_rich_text.hpp"

#include <algorithm>
#include <unordered_set>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

#include "headless/rich_text/compute_html.hpp"
#include "rich_text/markdown_events.hpp"

namespace headless::rich_text {

namespace markdown_impl {

constexpr const char* target = "headless::rich_text::markdown_to_rich_text";
constexpr const char* end_target = "headless::rich_text::markdown_to_rich_text::handle_tag_end";

// Addresses with a scheme (any letters, so internationalised hosts count),
// and e-mail addresses whose domain has a dot.
constexpr std::string_view link_pattern =
    R"((?<![\p{L}\p{N}+.-])[\p{L}][\p{L}\p{N}+.-]*://[^\s<>"`]+)"
    R"(|(?<![\p{L}\p{N}._%+-])[\p{L}\p{N}._%+-]+@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)+)";

struct LinkPattern {
    pcre2_code* code = nullptr;
    LinkPattern()
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(link_pattern.data()), link_pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        if (!code)
            xstd::panic("link pattern should compile");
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
    std::string_view shown;
    std::size_t length = 0;
};

bool opens_quote(std::string_view text, std::size_t pos)
{
    const bool before = pos == 0 || std::string_view(" \t\n([{<-*_~").find(text[pos - 1]) != std::string_view::npos;
    const bool after = pos + 1 < text.size() && std::string_view(" \t\n").find(text[pos + 1]) == std::string_view::npos;
    return before && after;
}

// The replacement that starts at `pos` before `end`, if any: dashes from
// hyphen runs, an ellipsis from three dots, curly quotes from straight ones.
std::optional<Smart> smart_at(std::string_view text, std::size_t pos, std::size_t end)
{
    constexpr std::string_view en = "\xe2\x80\x93", em = "\xe2\x80\x94", ellipsis = "\xe2\x80\xa6";
    const char c = text[pos];
    if (c == '-' && pos + 1 < end && text[pos + 1] == '-') {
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
    if (c == '"')
        return Smart{opens_quote(text, pos) ? "\xe2\x80\x9c" : "\xe2\x80\x9d", 1};
    if (c == '\'')
        return Smart{opens_quote(text, pos) ? "\xe2\x80\x98" : "\xe2\x80\x99", 1};
    return std::nullopt;
}

// The open-entry slots of the conversion: the index of a Tag or Span still
// waiting for its end.
struct Slots {
    std::optional<std::size_t> paragraph, heading, list, blockquote, table, table_head, table_row, table_cell, link,
        emphasis, strong, strikethrough;
};

template <typename T>
T* tag_at(RichTextMarkups& list, const std::optional<std::size_t>& slot)
{
    if (!slot || *slot >= list.size())
        return nullptr;
    auto* tag = std::get_if<RichTextTag>(&list[*slot]);
    return tag ? std::get_if<T>(tag) : nullptr;
}

template <typename T>
T* span_at(RichTextMarkups& list, const std::optional<std::size_t>& slot)
{
    if (!slot || *slot >= list.size())
        return nullptr;
    auto* span = std::get_if<RichTextSpan>(&list[*slot]);
    return kind_if<T>(span);
}

// Where a block outside every other block starts: its source offset, the
// number of records before it and the rich-text offset there.
struct TopBlock {
    std::size_t source = 0;
    std::size_t records = 0;
    std::uint64_t rich = 0;
};

// A place inside the open top-level paragraph from which a parse of the
// rest alone gives the same records: no inline construct spans it, and
// nothing before it can still open one that later text closes. It is a
// line start after a soft break, the start of an inline construct after a
// space, or a word start after a space inside a text record, which is cut
// there and joined again with the text after it. `records` and `rich` are
// the record count and rich-text offset there (the cut record counted);
// `paragraph` the index of the paragraph's tag.
enum class RestartAt : std::uint8_t { Line, Span, Word };
struct LineRestart {
    std::size_t source = 0;
    std::size_t records = 0;
    std::uint64_t rich = 0;
    std::size_t paragraph = 0;
    RestartAt at = RestartAt::Line;
    // Before the paragraph's first line break: a table header still.
    bool first_line = false;
};

bool is_ascii_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_line_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool escaped_at(std::string_view text, std::size_t at)
{
    std::size_t slashes = 0;
    while (at > slashes && text[at - slashes - 1] == '\\')
        ++slashes;
    return slashes % 2 == 1;
}

bool is_block(md::TagKind tag)
{
    switch (tag) {
    case md::TagKind::Emphasis:
    case md::TagKind::Strong:
    case md::TagKind::Strikethrough:
    case md::TagKind::Link:
    case md::TagKind::Image:
        return false;
    default:
        return true;
    }
}

class Converter {
public:
    explicit Converter(std::string_view markdown) : m_md(markdown) {}
    // Continues after `kept`, the records of the text before `from`, whose
    // rich text is `rich` long; `from` starts a line outside every block.
    Converter(std::string_view markdown, RichTextMarkups kept, std::uint64_t rich)
        : m_md(markdown), m_list(std::move(kept)), m_rt(rich)
    {
    }

    RichTextMarkups run(std::size_t from = 0)
    {
        return run_events(
            md::parse_markdown(m_md.substr(from), from == 0 ? md::TextStart::Document : md::TextStart::InsideDocument),
            from);
    }

    // Continues the open top-level paragraph at `restart`, a line start
    // inside it, with `events`, the events of the text from there parsed
    // alone; their first is the paragraph's start, which the kept records
    // already hold.
    RichTextMarkups continue_paragraph(std::vector<md::MdEvent> events, const LineRestart& restart)
    {
        m_depth = 1;
        m_slots.paragraph = restart.paragraph;
        m_in_paragraph = true;
        m_paragraph_end = restart.source;
        m_first_line = restart.first_line;
        m_pipe_scanned = restart.source;
        // The restart itself stays good while later text opens something.
        m_line_restarts = {restart};
        if (restart.at == RestartAt::Word)
            std::get<Text>(m_list[restart.records - 1]).rich_text_range.end = {restart.source, restart.rich};
        RichTextMarkups list = run_events(std::move(events), restart.source, 1);
        if (restart.at == RestartAt::Line || list.size() <= restart.records)
            return list;
        // Text on both sides of the restart joins into one record, as one
        // text piece gives one: the word's after a cut, or the delimiters of
        // a construct that later text undid. A link found at the word stays
        // a record of its own.
        const auto* before = std::get_if<Text>(&list[restart.records - 1]);
        const auto* next = std::get_if<Text>(&list[restart.records]);
        if (!before || !next || before->shown || next->shown
            || before->rich_text_range.end != RichTextIx{restart.source, restart.rich}
            || next->rich_text_range.start.source != restart.source)
            return list;
        std::get<Text>(list[restart.records - 1]).rich_text_range.end = next->rich_text_range.end;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(restart.records));
        m_joined = true;
        // The joined record now spans the restart: a later parse cuts it
        // there again.
        for (LineRestart& same : m_line_restarts)
            if (same.source == restart.source)
                same.at = RestartAt::Word;
        for (LineRestart& later : m_line_restarts)
            if (later.records > restart.records)
                later.records -= 1;
        return list;
    }

    std::vector<TopBlock> take_blocks() { return std::move(m_blocks); }
    // Whether the continued paragraph's first text joined the last kept
    // record.
    bool joined() const { return m_joined; }
    // The last two line restarts of the open top-level paragraph, the last
    // one found last.
    std::vector<LineRestart> take_line_restarts() { return std::move(m_line_restarts); }

private:
    RichTextMarkups run_events(std::vector<md::MdEvent> events, std::size_t from, std::size_t skip = 0)
    {
        for (std::size_t i = skip; i < events.size(); ++i) {
            md::MdEvent& ev = events[i];
            ev.s += from;
            ev.e += from;
            handle(ev);
        }
        XLOG_DEBUG(target, "rich_text_markups={}", debug_form(m_list));
        return std::move(m_list);
    }

    // Follows the inline content of a top-level paragraph and notes the
    // soft line breaks a later parse may restart after.
    void follow_paragraph(const md::MdEvent& ev, std::size_t s, std::size_t e)
    {
        if (!m_in_paragraph || !m_slots.paragraph)
            return;
        m_word_cut.reset();
        // Source no event covers (a formula, a code span the parser gave
        // no range for) may reach past a restart.
        const bool covered = m_paragraph_end >= s
                             || m_md.substr(m_paragraph_end, s - m_paragraph_end).find_first_not_of(" \t\r")
                                    == std::string_view::npos;
        if (!covered)
            m_paragraph_open_ended = true;
        const bool span = (ev.kind == md::EventKind::Start && !is_block(ev.tag)) || ev.kind == md::EventKind::Code;
        if (ev.kind == md::EventKind::SoftBreak) {
            // The break's record is appended after this.
            if (e < m_md.size() && e > 0 && m_md[e - 1] == '\n' && may_restart(s))
                add_restart({e, m_list.size() + 1, m_rt + 1, *m_slots.paragraph, RestartAt::Line, false});
        } else if (span && s > 0 && m_md[s - 1] == ' ' && !m_md.substr(s).starts_with("```") && may_restart(s)) {
            add_restart({s, m_list.size(), m_rt, *m_slots.paragraph, RestartAt::Span, m_first_line});
        }
        if (ev.kind == md::EventKind::Text) {
            std::size_t cut = e;
            if (!ev.shown && m_inline_depth == 0) {
                // The last word that starts with a letter after a space (a
                // number there may read as a list item).
                for (std::size_t i = e; i-- > s + 1;) {
                    const char c = m_md[i];
                    if (m_md[i - 1] == ' ' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
                        cut = i;
                        break;
                    }
                }
            }
            note_openers(s, cut);
            if (cut < e) {
                if (may_restart(cut))
                    m_word_cut = cut;
                note_openers(cut, e);
            }
        } else if (ev.kind == md::EventKind::InlineHtml && (e == s || m_md[e - 1] != '>')) {
            m_paragraph_open_ended = true;
        } else if (ev.kind == md::EventKind::End && (ev.tag == md::TagKind::Link || ev.tag == md::TagKind::Image)
                   && m_md.substr(s, e - s).find_first_of("`$<") != std::string_view::npos) {
            // A code span, formula or tag opened in a destination or title
            // and closed by later text undoes the link.
            m_paragraph_open_ended = true;
        }
        m_paragraph_end = std::max(m_paragraph_end, e);
        if (ev.kind == md::EventKind::Start && !is_block(ev.tag))
            ++m_inline_depth;
        else if (ev.kind == md::EventKind::End && !is_block(ev.tag))
            m_inline_depth = m_inline_depth > 0 ? m_inline_depth - 1 : 0;
        if (ev.kind == md::EventKind::SoftBreak || ev.kind == md::EventKind::HardBreak)
            m_first_line = false;
    }

    // Whether a parse may restart at `at`, given what came before it in the
    // paragraph. On its first line a pipe before it may still make the line
    // a table's head, whose cells a parse from `at` would not see.
    bool may_restart(std::size_t at)
    {
        if (m_depth != 1 || m_inline_depth != 0 || m_paragraph_open_ended || m_brackets != 0 || m_paragraph_end > at)
            return false;
        if (m_first_line && !m_pipe_in_first_line && m_pipe_scanned < at) {
            m_pipe_in_first_line = m_md.substr(m_pipe_scanned, at - m_pipe_scanned).find('|') != std::string_view::npos;
            m_pipe_scanned = at;
        }
        return !(m_first_line && m_pipe_in_first_line);
    }

    void add_restart(const LineRestart& restart)
    {
        if (m_line_restarts.size() == 2)
            m_line_restarts.erase(m_line_restarts.begin());
        m_line_restarts.push_back(restart);
    }

    // The word restart noted for the text piece whose records start at
    // `first`: the plain text record that holds its start is cut there.
    void note_word_cut(std::size_t first)
    {
        const std::size_t cut = *std::exchange(m_word_cut, std::nullopt);
        for (std::size_t i = first; i < m_list.size(); ++i) {
            const auto* piece = std::get_if<Text>(&m_list[i]);
            if (!piece || piece->shown)
                continue;
            const RichTextRange& range = piece->rich_text_range;
            if (range.start.source < cut && cut < range.end.source) {
                add_restart({cut, i + 1, range.start.rich + (cut - range.start.source), *m_slots.paragraph,
                             RestartAt::Word, m_first_line});
                return;
            }
        }
    }

    // Literal characters that a later line could still pair with: an
    // unmatched backtick or dollar, a delimiter run that may open emphasis,
    // an unclosed bracket or one that may yet take a destination, a `<` that
    // may start HTML. Over-cautious: any of them ends the restarts of the
    // paragraph.
    void note_openers(std::size_t s, std::size_t e)
    {
        for (std::size_t i = s; i < e && !m_paragraph_open_ended; ++i) {
            const char c = m_md[i];
            switch (c) {
            case '`':
            case '$':
                m_paragraph_open_ended = true;
                break;
            case '*':
            case '_':
            case '~': {
                std::size_t end = i;
                while (end < m_md.size() && m_md[end] == c)
                    ++end;
                const bool before_blank = end >= m_md.size() || is_line_blank(m_md[end]);
                const bool in_word = c == '_' && i > 0 && is_ascii_alnum(m_md[i - 1]) && end < m_md.size()
                                     && is_ascii_alnum(m_md[end]);
                if (!before_blank && !in_word)
                    m_paragraph_open_ended = true;
                i = std::max(i, std::min(end, e) - 1);
                break;
            }
            case '[':
                if (!escaped_at(m_md, i))
                    ++m_brackets;
                break;
            case ']':
                if (escaped_at(m_md, i))
                    break;
                if (m_brackets > 0) {
                    --m_brackets;
                    if (i + 1 < m_md.size() && (m_md[i + 1] == '(' || m_md[i + 1] == '['))
                        m_paragraph_open_ended = true;
                }
                break;
            case '<':
                if (i + 1 >= m_md.size() || !(m_md[i + 1] == ' ' || m_md[i + 1] == '\t' || m_md[i + 1] == '='
                                              || (m_md[i + 1] >= '0' && m_md[i + 1] <= '9')))
                    m_paragraph_open_ended = true;
                break;
            default:
                break;
            }
        }
    }

    void append(RichTextMarkup markup)
    {
        XLOG_DEBUG(target, "rich_text_markup={}", debug_form(markup));
        m_list.push_back(std::move(markup));
    }

    RichTextIx ix(std::size_t source) const { return {source, m_rt}; }

    void handle(const md::MdEvent& ev)
    {
        // Rebuilt ranges stay inside the text whatever the parser reported.
        const std::size_t s = std::min(ev.s, m_md.size());
        const std::size_t e = std::min(ev.e, m_md.size());
        const std::size_t n = e > s ? e - s : 0;
        XLOG_DEBUG(target, "event={}, rich_text_utf8_ix={}, utf8_range={}..{}", md::event_name(ev), m_rt, s, e);
        const bool block_start = ev.kind == md::EventKind::Start && is_block(ev.tag);
        if (m_depth == 0 && (block_start || ev.kind == md::EventKind::Rule)) {
            m_blocks.push_back({s, m_list.size(), m_rt});
            m_line_restarts.clear();
            m_in_paragraph = ev.kind == md::EventKind::Start && ev.tag == md::TagKind::Paragraph;
            m_inline_depth = 0;
            m_brackets = 0;
            m_paragraph_open_ended = false;
            m_paragraph_end = s;
            m_first_line = true;
            m_pipe_in_first_line = false;
            m_pipe_scanned = s;
        } else if (m_in_paragraph && m_depth == 1 && ev.kind == md::EventKind::End
                   && ev.tag == md::TagKind::Paragraph) {
            m_in_paragraph = false;
        } else {
            follow_paragraph(ev, s, e);
        }
        if (block_start)
            ++m_depth;
        else if (ev.kind == md::EventKind::End && is_block(ev.tag) && m_depth > 0)
            --m_depth;
        switch (ev.kind) {
        case md::EventKind::Start:
            return start(ev, s);
        case md::EventKind::End:
            return end(ev, e);
        case md::EventKind::Text:
            return text(ev, s, e, n);
        case md::EventKind::Code: {
            if (e < 2 || e - 1 < s + 1) {
                return;
            }
            const std::size_t cs = s + 1;
            const std::size_t ce = e - 1;
            const RichTextRange range{ix(cs), {ce, m_rt + (ce - cs)}};
            append(RichTextSpan(CodeSpan{range}));
            append(Text{range});
            m_rt += ce - cs;
            append(RichTextSpanEnd(CodeSpanEnd{ix(ce)}));
            grow_link(cs, ce);
            return;
        }
        case md::EventKind::InlineMath:
        case md::EventKind::DisplayMath:
            return;
        case md::EventKind::Html:
        case md::EventKind::InlineHtml: {
            for (RichTextMarkup& markup : compute_html(s, e, m_rt, m_md.substr(s, n)))
                append(std::move(markup));
            return;
        }
        case md::EventKind::FootnoteReference: {
            append(FootnoteReference{});
            // The label shows in brackets where the reference stands.
            grow_link(s, e);
            shown(s, e, "[" + ev.value + "]");
            return;
        }
        case md::EventKind::SoftBreak:
            append(SoftBreak{ix(s)});
            m_rt += 1;
            return;
        case md::EventKind::HardBreak:
            append(HardBreak{ix(s)});
            m_rt += 1;
            return;
        case md::EventKind::Rule:
            append(Rule{{ix(s), ix(s + (n > 0 ? n - 1 : 0))}});
            m_rt += 1;
            return;
        case md::EventKind::TaskListMarker:
            return append(TaskListMarker{ev.checked});
        }
    }

    void start(const md::MdEvent& ev, std::size_t s)
    {
        const RichTextRange empty{ix(s), ix(s)};
        switch (ev.tag) {
        case md::TagKind::Paragraph:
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
            if (ev.info)
                code.syntax_name = rizu::SharedString(*ev.info);
            code.rich_text_ix = ix(s);
            return append(RichTextTag(std::move(code)));
        }
        case md::TagKind::HtmlBlock:
            return;
        case md::TagKind::List:
            m_slots.list = m_list.size();
            append(RichTextTag(ListTag{m_list_level, ev.start_number, empty}));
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
            m_head_number.reset();
            m_row_number.reset();
            m_cell_number.reset();
            m_slots.table_head.reset();
            m_slots.table_row.reset();
            m_slots.table_cell.reset();
            return append(RichTextTag(TableTag{ev.alignments, 0, ix(s)}));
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
            return append(RichTextSpan(LinkSpan{rizu::ElementId(static_cast<std::uint64_t>(s)),
                                                rizu::SharedString(ev.url), empty, std::nullopt, Utf8Range{}}));
        case md::TagKind::Image: {
            ImageTag image;
            image.url = rizu::SharedString(ev.url);
            if (!ev.title.empty())
                image.title = rizu::SharedString(ev.title);
            image.rich_text_ix = ix(s);
            return append(RichTextTag(std::move(image)));
        }
        case md::TagKind::MetadataBlock:
            return append(RichTextTag(MetadataBlockTag{ev.metadata}));
        }
    }

    void end(const md::MdEvent& ev, std::size_t e)
    {
        XLOG_DEBUG(end_target, "value={}, utf8_ix={}, rich_text_utf8_ix={}", md::event_name(ev), e, m_rt);
        const RichTextIx p{e > 0 ? e - 1 : 0, m_rt};
        const RichTextIx q{e, m_rt};
        switch (ev.tag) {
        case md::TagKind::Paragraph:
            if (auto* tag = tag_at<ParagraphTag>(m_list, m_slots.paragraph)) {
                tag->rich_text_range.end = p;
                m_slots.paragraph.reset();
            }
            append(RichTextTagEnd(ParagraphTagEnd{p}));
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

    void grow_link(std::size_t s, std::size_t e)
    {
        XLOG_DEBUG(target, "link link_markup_ix={}", m_slots.link ? fmt::format("Some({})", *m_slots.link) : "None");
        if (auto* link = span_at<LinkSpan>(m_list, m_slots.link)) {
            if (link->utf8_range == Utf8Range{})
                link->utf8_range = {s, e};
            else
                link->utf8_range.end = e;
        }
    }

    void text(const md::MdEvent& ev, std::size_t s, std::size_t e, std::size_t n)
    {
        XLOG_DEBUG(target, "event_text={:?}, event_text.len={}", ev.value, ev.value.size());
        if (!m_list.empty()) {
            if (auto* tag = std::get_if<RichTextTag>(&m_list.back())) {
                if (auto* image = kind_if<ImageTag>(tag)) {
                    image->alt_text = rizu::SharedString(ev.value);
                    return;
                }
                if (auto* code = kind_if<CodeBlockTag>(tag)) {
                    if (code->text_rich_text_range.start.source == 0)
                        code->text_rich_text_range.start = ix(s);
                    // The block shows the source slice from its first to its
                    // last code byte, indentation between lines included, so
                    // both sides of the range keep one length.
                    const RichTextIx first = code->text_rich_text_range.start;
                    const std::uint64_t end_rich =
                        e >= first.source ? first.rich + (e - first.source) : m_rt + n;
                    code->text_rich_text_range.end = {e, std::max<std::uint64_t>(end_rich, m_rt)};
                    m_rt = code->text_rich_text_range.end.rich;
                    return;
                }
            }
        }
        grow_link(s, e);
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
        if (m_word_cut)
            note_word_cut(first_record);
    }

    // Source text from `from` to `to`, with smart punctuation in records of
    // their own; rt grows by what is shown.
    void plain(std::size_t from, std::size_t to)
    {
        std::size_t run = from;
        for (std::size_t p = from; p < to;) {
            const std::optional<Smart> smart = smart_at(m_md, p, to);
            if (!smart) {
                ++p;
                continue;
            }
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

    // A record that shows `text` for the source from `s` to `e`.
    void shown(std::size_t s, std::size_t e, std::string text)
    {
        const std::uint64_t length = text.size();
        append(Text{{ix(s), {e, m_rt + length}}, rizu::SharedString(std::move(text))});
        m_rt += length;
    }

    std::string_view m_md;
    RichTextMarkups m_list;
    std::uint64_t m_rt = 0;
    Slots m_slots;
    std::optional<std::uint64_t> m_head_number, m_row_number, m_cell_number;
    std::uint64_t m_list_level = 0;
    std::size_t m_depth = 0;
    std::vector<TopBlock> m_blocks;
    // The top-level paragraph being read, for its line restarts.
    bool m_in_paragraph = false;
    bool m_paragraph_open_ended = false;
    std::size_t m_inline_depth = 0;
    std::size_t m_brackets = 0;
    // The furthest source offset its events reached.
    std::size_t m_paragraph_end = 0;
    bool m_first_line = false;
    bool m_pipe_in_first_line = false;
    std::size_t m_pipe_scanned = 0;
    // A word start in the text piece being read where a parse may restart.
    std::optional<std::size_t> m_word_cut;
    bool m_joined = false;
    std::vector<LineRestart> m_line_restarts;
};

// A carriage return ends a line as a line feed does, alone or before one.
bool ends_line(char c)
{
    return c == '\n' || c == '\r';
}

std::size_t line_start(std::string_view text, std::size_t at)
{
    while (at > 0 && !ends_line(text[at - 1]))
        --at;
    return at;
}

// Whether the line that ends just before `at` (a line start) holds only
// blanks.
bool follows_blank_line(std::string_view text, std::size_t at)
{
    if (at == 0 || !ends_line(text[at - 1]))
        return false;
    std::size_t i = at - 1;
    if (text[i] == '\n' && i > 0 && text[i - 1] == '\r')
        --i;
    for (; i > 0; --i) {
        const char c = text[i - 1];
        if (ends_line(c))
            return true;
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

bool is_definition_list(const RichTextMarkups& records, std::size_t at)
{
    if (at >= records.size())
        return false;
    const auto* tag = std::get_if<RichTextTag>(&records[at]);
    return tag && std::holds_alternative<DefinitionListTag>(*tag);
}

// A link label as references match it: blanks collapsed, ASCII case
// folded. Labels with other bytes may fold across scripts, so they are
// not compared (`exact` is false).
struct Label {
    std::string folded;
    bool exact = true;
};

Label fold_label(std::string_view text)
{
    Label label;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !label.folded.empty();
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80)
            label.exact = false;
        if (blank)
            label.folded += ' ';
        blank = false;
        label.folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return label;
}

// The longest label a reference may have.
constexpr std::size_t label_limit = 1000;

// What may define a link reference: "[label]:" whose bracket opens its line
// after nothing but blanks and container markers. Code lines of that shape
// count too; a definition the parser would not take only costs a whole parse.
struct Definition {
    std::size_t colon = 0; // the "]:" of the definition
    Label label;
};

void find_definitions(std::string_view text, std::size_t from, std::vector<Definition>& out)
{
    for (std::size_t c = text.find("]:", from); c != std::string_view::npos; c = text.find("]:", c + 1)) {
        std::size_t open = c;
        bool found = false;
        while (open > 0 && c - open < label_limit) {
            --open;
            if ((text[open] == '[' || text[open] == ']') && !escaped_at(text, open)) {
                found = text[open] == '[';
                break;
            }
        }
        if (!found)
            continue;
        std::size_t p = open;
        while (p > 0 && std::string_view(" \t>-+*.)0123456789").find(text[p - 1]) != std::string_view::npos)
            --p;
        if (p == 0 || ends_line(text[p - 1]))
            out.push_back({c, fold_label(text.substr(open + 1, c - open - 1))});
    }
}

// Every bracketed text between `from` and `to` that may use a reference
// label ("[label]", "[text][label]", "[label][]"), ending before `to`.
template <typename Visit>
void for_each_use(std::string_view text, std::size_t from, std::size_t to, Visit&& visit)
{
    for (std::size_t open = text.find('[', from); open != std::string_view::npos && open < to;
         open = text.find('[', open + 1)) {
        std::size_t close = text.find_first_of("[]", open + 1);
        while (close != std::string_view::npos && close < to && escaped_at(text, close))
            close = text.find_first_of("[]", close + 1);
        if (close == std::string_view::npos || close >= to || text[close] != ']' || close - open > label_limit)
            continue;
        visit(fold_label(text.substr(open + 1, close - open - 1)));
    }
}

// Whether the text opens a front-matter block that a later line can still
// close: until then its lines read as ordinary blocks.
bool front_matter_may_close(std::string_view text)
{
    const std::string_view open = text.substr(0, 4);
    if (open != "---\n" && open != "+++\n")
        return false;
    const std::string_view fence = open.substr(0, 3);
    for (std::size_t line = 4;;) {
        const std::size_t next = text.find('\n', line);
        if (next == std::string_view::npos)
            return true;
        const std::string_view content = text.substr(line, next - line);
        if (content == fence || (fence == "---" && content == "..."))
            return false;
        line = next + 1;
    }
}

} // namespace markdown_impl

std::vector<FoundLink> find_links(std::string_view text)
{
    static const markdown_impl::LinkPattern pattern;
    std::vector<FoundLink> found;
    if (text.empty())
        return found;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(pattern.code, nullptr);
    std::size_t start = 0;
    while (start < text.size()) {
        int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, data,
                             nullptr);
        if (rc <= 0)
            break;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        std::size_t s = ov[0];
        std::size_t e = markdown_impl::trimmed_end(text, s, ov[1]);
        if (e > s)
            found.push_back({s, e});
        start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
    pcre2_match_data_free(data);
    return found;
}

RichTextMarkups markdown_to_rich_text(std::string_view markdown)
{
    return markdown_impl::Converter(markdown).run();
}

struct IncrementalMarkdown::Blocks {
    std::vector<markdown_impl::TopBlock> list;
    // Whatever may define a reference, over the whole text, in order.
    std::vector<markdown_impl::Definition> definitions;
    // The labels bracketed in the text before `uses_scanned`, which only
    // closed blocks hold; `inexact_use` when one of them is not compared.
    std::unordered_set<std::string> uses;
    bool inexact_use = false;
    std::size_t uses_scanned = 0;
    // Where the last top-level paragraph, still open, may be parsed again
    // from.
    std::vector<markdown_impl::LineRestart> line_restarts;
    // While the last top-level block is a fenced code block still open: the
    // line start before which its lines are known to hold no closing fence
    // (0 while unknown).
    std::size_t code_scanned = 0;
    // The start of the last line of the text's first `line_scanned` bytes,
    // so that a line growing by chunks is not walked back over on each.
    std::size_t last_line = 0;
    std::size_t line_scanned = 0;

    // The start of the line that `end`, the end of `text` or of an earlier
    // text it extends, closes.
    std::size_t last_line_start(std::string_view text, std::size_t end);

    // Whether a parse from `from` would read links otherwise than a whole
    // parse: a definition after `from` whose label a closed block before it
    // uses, or one before `from` whose label the text after it uses.
    bool references_cross(std::string_view text, std::size_t from);
};

bool IncrementalMarkdown::Blocks::references_cross(std::string_view text, std::size_t from)
{
    using namespace markdown_impl;
    if (definitions.empty())
        return false;
    if (from < uses_scanned) {
        uses.clear();
        inexact_use = false;
        uses_scanned = 0;
    }
    for_each_use(text, uses_scanned, from, [&](const Label& label) {
        if (!label.exact)
            inexact_use = true;
        else
            uses.insert(label.folded);
    });
    uses_scanned = from;
    std::unordered_set<std::string> before;
    bool inexact_before = false;
    for (const Definition& definition : definitions) {
        if (definition.colon < from) {
            if (!definition.label.exact)
                inexact_before = true;
            before.insert(definition.label.folded);
        } else if (!definition.label.exact || inexact_use || uses.contains(definition.label.folded)) {
            return true;
        }
    }
    if (before.empty() && !inexact_before)
        return false;
    bool used = false;
    for_each_use(text, from, text.size(), [&](const Label& label) {
        used = used || inexact_before || !label.exact || before.contains(label.folded);
    });
    return used;
}

std::size_t IncrementalMarkdown::Blocks::last_line_start(std::string_view text, std::size_t end)
{
    using namespace markdown_impl;
    if (end < line_scanned)
        return last_line <= end ? last_line : line_start(text, end);
    for (std::size_t at = end; at > line_scanned; --at) {
        if (ends_line(text[at - 1])) {
            last_line = at;
            break;
        }
    }
    line_scanned = end;
    return last_line;
}

IncrementalMarkdown::IncrementalMarkdown() : m_blocks(std::make_unique<Blocks>()) {}
IncrementalMarkdown::~IncrementalMarkdown() = default;
IncrementalMarkdown::IncrementalMarkdown(IncrementalMarkdown&&) noexcept = default;
IncrementalMarkdown& IncrementalMarkdown::operator=(IncrementalMarkdown&&) noexcept = default;

std::size_t IncrementalMarkdown::restart_point(bool extends) const
{
    using namespace markdown_impl;
    if (!m_blocks || !extends)
        return 0;
    const std::string_view old = m_text;
    if (front_matter_may_close(old))
        return 0;
    // The last top-level block that starts after a blank line with its first
    // line complete: the blocks before it are closed, and no appended text
    // can make that line continue them.
    const auto& blocks = m_blocks->list;
    for (std::size_t j = blocks.size(); j-- > 1;) {
        const std::size_t start = line_start(old, blocks[j].source);
        if (old.find_first_of("\r\n", blocks[j].source) == std::string_view::npos)
            continue;
        // A block right after a definition list may still turn into one
        // and join it.
        if (follows_blank_line(old, start) && !is_definition_list(*m_records, blocks[j - 1].records))
            return j;
    }
    return 0;
}

const RichTextMarkups& IncrementalMarkdown::update(std::string_view markdown)
{
    const bool extends =
        markdown.size() >= m_text.size() && markdown.compare(0, m_text.size(), m_text.view()) == 0;
    parse(markdown, extends);
    if (extends)
        m_text.append(markdown.substr(m_text.size()));
    else
        m_text = rizu::SharedString(markdown);
    return *m_records;
}

const RichTextMarkups& IncrementalMarkdown::update_shared(const rizu::SharedString& markdown)
{
    // The bytes of a held block never change, so a text that starts where
    // the held one starts holds it as its prefix.
    const bool extends = markdown.size() >= m_text.size() &&
                         (markdown.data() == m_text.data() ||
                          markdown.view().compare(0, m_text.size(), m_text.view()) == 0);
    parse(markdown.view(), extends);
    m_text = markdown;
    return *m_records;
}

namespace markdown_impl {

// Whether the line from `at` may close a fence of `length` `fence`
// characters: blanks, a run of at least that many of them, blanks.
bool may_close_fence(std::string_view text, std::size_t at, char fence, std::size_t length)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    std::size_t run = 0;
    while (at < text.size() && text[at] == fence) {
        ++at;
        ++run;
    }
    if (run < length)
        return false;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at == text.size() || text[at] == '\n';
}

// Whether a code line holds something that is code text: a line of blanks
// and NULs only gives none.
bool holds_code_text(std::string_view line)
{
    return line.find_first_not_of(std::string_view(" \t\0", 3)) != std::string_view::npos;
}

// Whether the events are those of one paragraph starting where they do.
bool one_paragraph(const std::vector<md::MdEvent>& events)
{
    if (events.size() < 2 || events.front().kind != md::EventKind::Start
        || events.front().tag != md::TagKind::Paragraph || events.front().s != 0
        || events.back().kind != md::EventKind::End || events.back().tag != md::TagKind::Paragraph)
        return false;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        const md::MdEvent& ev = events[i];
        if (((ev.kind == md::EventKind::Start || ev.kind == md::EventKind::End) && is_block(ev.tag))
            || ev.kind == md::EventKind::Rule || ev.kind == md::EventKind::Html)
            return false;
    }
    return true;
}

} // namespace markdown_impl

// An open fenced code block only grows while no closing fence arrives: its
// tag's text range is all that changes. Each line of code is read alone, so
// the parse of its fence line and its lines from the last complete line
// with code text gives where that range now ends.
bool IncrementalMarkdown::grow_open_code(std::string_view markdown)
{
    using namespace markdown_impl;
    const std::string_view old = m_text;
    const auto& blocks = m_blocks->list;
    auto& records = *m_records;
    if (blocks.empty() || old.empty())
        return false;
    const TopBlock last = blocks.back();
    if (last.records + 2 != records.size() || !std::holds_alternative<RichTextTagEnd>(records.back()))
        return false;
    const auto* tag = std::get_if<RichTextTag>(&records[last.records]);
    const auto* code = tag ? kind_if<CodeBlockTag>(tag) : nullptr;
    if (!code || !code->syntax_name || code->text_rich_text_range.start.source <= last.source)
        return false;
    const char fence = old[last.source];
    if (fence != '`' && fence != '~')
        return false;
    std::size_t length = 0;
    while (last.source + length < old.size() && old[last.source + length] == fence)
        ++length;
    const std::size_t fence_start = line_start(old, last.source);
    const std::size_t fence_break = old.find_first_of("\r\n", last.source);
    if (fence_break == std::string_view::npos || old[fence_break] != '\n')
        return false;
    const std::size_t fence_end = fence_break + 1;
    // Lines that may close the block, or carriage returns that make lines
    // of their own, leave it to a parse of the whole block.
    std::size_t scanned = std::max(m_blocks->code_scanned, fence_end);
    if (markdown.find('\r', scanned) != std::string_view::npos)
        return false;
    for (std::size_t at = scanned; at < markdown.size();) {
        if (may_close_fence(markdown, at, fence, length))
            return false;
        const std::size_t next = markdown.find('\n', at);
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
    const std::size_t last_line = m_blocks->last_line_start(markdown, markdown.size());
    std::size_t from = last_line;
    for (;;) {
        if (from <= fence_end)
            return false;
        const std::size_t previous = line_start(markdown, from - 1);
        const bool text = holds_code_text(markdown.substr(previous, from - 1 - previous));
        from = previous;
        if (text)
            break;
    }
    std::string part;
    part.reserve(fence_end - fence_start + markdown.size() - from);
    part.append(markdown.substr(fence_start, fence_end - fence_start));
    part.append(markdown.substr(from));
    const std::vector<md::MdEvent> events = md::parse_markdown(part, md::TextStart::InsideDocument);
    if (events.size() < 3 || events.front().kind != md::EventKind::Start || events.front().tag != md::TagKind::CodeBlock
        || events.back().kind != md::EventKind::End || events.back().tag != md::TagKind::CodeBlock)
        return false;
    for (std::size_t i = 1; i + 1 < events.size(); ++i)
        if (events[i].kind != md::EventKind::Text)
            return false;
    const std::size_t shift = fence_end - fence_start;
    const std::size_t part_end = events[events.size() - 2].e;
    if (part_end < shift || part_end - shift + from < code->text_rich_text_range.end.source)
        return false;
    const std::size_t end = part_end - shift + from;
    const RichTextIx first = code->text_rich_text_range.start;
    // A new tag, as a parse of the whole block gives: its span layout is
    // laid out afresh.
    CodeBlockTag grown{code->syntax_name, code->rich_text_ix, {first, {end, first.rich + (end - first.source)}}};
    records[last.records] = RichTextTag(std::move(grown));
    m_blocks->code_scanned = last_line;
    m_blocks->line_restarts.clear();
    m_kept_records = last.records;
    m_reparsed_from = from;
    return true;
}

// A long paragraph still being written is parsed again only from the last
// of its restarts.
bool IncrementalMarkdown::continue_paragraph(std::string_view markdown)
{
    using namespace markdown_impl;
    const std::string_view old = m_text;
    const auto& restarts = m_blocks->line_restarts;
    if (restarts.empty() || m_blocks->list.empty() || old.empty())
        return false;
    // A line start is a restart once its line is whole: until then the
    // line may still open a definition.
    const std::size_t changed = m_blocks->last_line_start(old, old.size());
    const LineRestart* found = nullptr;
    for (auto it = restarts.rbegin(); it != restarts.rend() && !found; ++it)
        if (it->source < (it->at == RestartAt::Line ? changed : old.size()))
            found = &*it;
    if (!found || m_blocks->list.back().records != found->paragraph || found->records > m_records->size()
        || found->records == 0)
        return false;
    const LineRestart restart = *found;
    const auto* cut = std::get_if<Text>(&(*m_records)[restart.records - 1]);
    if (restart.at == RestartAt::Word
            ? !cut || cut->shown || cut->rich_text_range.start.source >= restart.source
                  || cut->rich_text_range.end.source < restart.source
            : cut && cut->rich_text_range.end.source > restart.source)
        return false;
    const char first = markdown[restart.source];
    if (first == ' ' || first == '\t' || first == '\0' || first == '\r' || first == '\n')
        return false;
    if (m_blocks->references_cross(markdown, restart.source))
        return false;
    std::vector<md::MdEvent> events =
        md::parse_markdown(markdown.substr(restart.source), md::TextStart::InsideDocument);
    // Anything but one paragraph (a setext underline, a table, a definition
    // or a footnote line, a new block) may change it from its start.
    if (!one_paragraph(events))
        return false;
    m_records->resize(restart.records);
    Converter converter(markdown, std::move(*m_records), restart.rich);
    *m_records = converter.continue_paragraph(std::move(events), restart);
    m_blocks->line_restarts = converter.take_line_restarts();
    m_blocks->code_scanned = 0;
    m_kept_records = restart.records - (restart.at == RestartAt::Word || converter.joined() ? 1 : 0);
    m_reparsed_from = restart.source;
    return true;
}

void IncrementalMarkdown::parse(std::string_view markdown, bool extends)
{
    using namespace markdown_impl;
    if (!m_blocks)
        m_blocks = std::make_unique<Blocks>();
    if (!m_records)
        m_records = std::make_shared<RichTextMarkups>();
    auto& blocks = m_blocks->list;
    // Only the appended text can hold new definitions (from the last
    // character before it, which may be their bracket).
    auto& definitions = m_blocks->definitions;
    if (!extends) {
        m_blocks->last_line = 0;
        m_blocks->line_scanned = 0;
        definitions.clear();
        m_blocks->uses.clear();
        m_blocks->inexact_use = false;
        m_blocks->uses_scanned = 0;
    }
    find_definitions(markdown, extends && !m_text.empty() ? m_text.size() - 1 : 0, definitions);
    if (extends && !front_matter_may_close(m_text) && (grow_open_code(markdown) || continue_paragraph(markdown)))
        return;
    m_blocks->code_scanned = 0;
    std::size_t j = restart_point(extends);
    if (j > 0 && m_blocks->references_cross(markdown, line_start(m_text, blocks[j].source)))
        j = 0;
    if (j == 0) {
        Converter converter(markdown);
        *m_records = converter.run();
        blocks = converter.take_blocks();
        m_blocks->line_restarts = converter.take_line_restarts();
        m_reparsed_from = 0;
        m_kept_records = 0;
    } else {
        const TopBlock restart = blocks[j];
        const std::size_t from = line_start(m_text, restart.source);
        m_records->resize(restart.records);
        Converter converter(markdown, std::move(*m_records), restart.rich);
        *m_records = converter.run(from);
        m_kept_records = restart.records;
        blocks.resize(j);
        for (const TopBlock& block : converter.take_blocks())
            blocks.push_back(block);
        m_blocks->line_restarts = converter.take_line_restarts();
        m_reparsed_from = from;
    }
}

} // namespace headless::rich_text
