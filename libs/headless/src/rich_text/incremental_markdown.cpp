#include "headless/rich_text/incremental_markdown.hpp"

#include <algorithm>
#include <unordered_set>

#include "rich_text/markdown_converter.hpp"

namespace headless::rich_text {

namespace markdown_impl {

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
            if ((text[open] == '[' || text[open] == ']') && !md::escaped_at(text, open)) {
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
        while (close != std::string_view::npos && close < to && md::escaped_at(text, close))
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
        if (((ev.kind == md::EventKind::Start || ev.kind == md::EventKind::End) && md::is_block(ev.tag))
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
