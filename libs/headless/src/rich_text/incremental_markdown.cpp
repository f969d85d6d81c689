#include "headless/rich_text/incremental_markdown.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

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

// A label as a reference or a definition may write it again: its blanks
// one space each, none at its ends.
std::string collapsed_label(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

Label fold_label(std::string_view text)
{
    Label label{collapsed_label(text)};
    // A footnote's label ("^" and no blank) matches as written; no link
    // can have one, as such brackets are always footnotes.
    const bool footnote = label.folded.starts_with('^') && label.folded.find(' ') == std::string::npos;
    for (char& c : label.folded) {
        if (static_cast<unsigned char>(c) >= 0x80)
            label.exact = false;
        else if (c >= 'A' && c <= 'Z' && !footnote)
            c = static_cast<char>(c - 'A' + 'a');
    }
    return label;
}

// The longest label a reference may have.
constexpr std::size_t label_limit = 1000;

// What may define a link reference: "[label]:" whose bracket opens its line
// after nothing but blanks and container markers. Code lines of that shape
// count too; a definition the parser would not take only costs a whole parse.
struct Definition {
    std::size_t open = 0;  // the "[" of the label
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
            out.push_back({open, c, fold_label(text.substr(open + 1, c - open - 1))});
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
        visit(fold_label(text.substr(open + 1, close - open - 1)), open);
    }
}

// Whether the lines after the one at `from` may make the paragraph they
// continue something else from its start: a pipe, which a delimiter row
// may make a table's head, or a line that may underline it as a heading.
bool may_remake_paragraph(std::string_view text, std::size_t from)
{
    if (text.find('|', from) != std::string_view::npos)
        return true;
    for (std::size_t at = text.find_first_of("\r\n", from); at != std::string_view::npos;
         at = text.find_first_of("\r\n", at)) {
        ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= text.size() || (text[at] != '=' && text[at] != '-'))
            continue;
        const char c = text[at];
        while (at < text.size() && text[at] == c)
            ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= text.size() || ends_line(text[at]))
            return true;
    }
    return false;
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

// Text the parser reads back as it is: every ASCII punctuation character
// escaped, so that no line of it opens a block either.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~'))
            out += '\\';
        out += c;
    }
    return out;
}

// The definition of `label` as one line that the parser reads as the
// destination and title it found.
std::string definition_line(std::string_view label, std::string_view url, std::string_view title)
{
    std::string line = "[" + std::string(label) + "]: <" + escaped(url) + ">";
    if (!title.empty())
        line += " \"" + escaped(title) + "\"";
    line += '\n';
    return line;
}

// The destination and title of the line `definition_line` wrote for a label
// of `label_size` bytes.
std::pair<std::string, std::string> read_definition_line(std::string_view line, std::size_t label_size)
{
    std::size_t at = label_size + 5; // "[", the label, "]: <"
    auto read = [&](char close) {
        std::string out;
        for (; at < line.size() && line[at] != close; ++at) {
            if (line[at] == '\\' && at + 1 < line.size())
                ++at;
            out += line[at];
        }
        ++at;
        return out;
    };
    std::string url = read('>');
    std::string title;
    if (line.substr(at, 2) == " \"") {
        at += 2;
        title = read('"');
    }
    return {std::move(url), std::move(title)};
}

// The label the source of a reference link names ("[text][label]",
// "[label][]", "[label]"); nothing where it cannot tell.
std::optional<std::string_view> reference_label(std::string_view link)
{
    std::size_t open = link.size() - 1;
    while (open > 0) {
        --open;
        if ((link[open] == '[' || link[open] == ']') && !md::escaped_at(link, open))
            break;
    }
    if (link[open] != '[')
        return std::nullopt;
    if (open == 0)
        return link.substr(1, link.size() - 2);
    if (link[open - 1] != ']')
        return std::nullopt;
    if (open + 2 == link.size())
        return link.substr(1, open - 2);
    return link.substr(open + 1, link.size() - open - 2);
}

// The link reference definitions of a growing text, kept so that a part of
// it parsed alone reads links as a parse of the whole text does: the
// definitions it uses from elsewhere are handed to its parse, and a
// definition in the open tail that changes how closed text reads names the
// uses it changes. What a candidate defines is what the parser makes of the
// stretch of closed text that holds it, asked once.
class ReferenceDefinitions {
public:
    using TopBlocks = std::vector<markdown_impl::TopBlock>;

    void clear() { *this = ReferenceDefinitions(); }
    // Notes the candidates of `text` from `from` on.
    void scan(std::string_view text, std::size_t from);
    // The text after `from` changed by parts the parser did not read for
    // definitions (an open code block's lines): the next comparison starts
    // afresh.
    void forget_tail() { m_tail.reset(); }

    // How the definitions after `from` changed since the last update in a
    // way that changes how text before `from` reads: the uses there of a
    // label whose definition changed and that nothing before defines, or
    // `everything` where only the parser can tell (labels that fold beyond
    // ASCII). Where the last update parsed from earlier, the text from there
    // is compared: what it defined has since become closed text. `commit`
    // keeps what the text after `from` defines for the next comparison.
    // A label defined before and after whose destination or title
    // changed: the links that use it change only there.
    struct Relink {
        std::string label;
        std::string url;
        std::vector<std::size_t> uses;
    };
    struct Changes {
        bool everything = false;
        std::vector<std::size_t> uses;
        std::vector<Relink> relinks;
        // Where every label behind `uses` was undefined before and now
        // defines a link: those labels. Nothing where that is not known.
        std::optional<std::vector<std::string>> appeared;
        // Where every label behind `uses` is a footnote that nothing
        // defined before and that is now defined: the candidate that
        // defines each.
        std::optional<std::vector<std::size_t>> footnotes;
        bool none() const { return !everything && uses.empty() && relinks.empty(); }
    };
    Changes changes(std::string_view text, const TopBlocks& blocks, std::size_t from,
                    const md::Probe* tail = nullptr);
    // Sets `probe` to find what the candidates after `from` define in the
    // parse of the text from `from`, so that `changes` at `from` needs no
    // parse of its own; false where its comparison reads more than that.
    bool probe_tail(std::string_view text, std::size_t from, md::Probe& probe);
    void commit()
    {
        m_tail = std::move(m_pending);
        m_pending.reset();
    }
    // What a parse of the text after `from` alone needs of the text before
    // it: the definitions of the labels it uses, one line each, first
    // definition first, and the footnotes it refers to that are defined.
    struct Used {
        std::string definitions;
        std::vector<std::string> footnotes;
        // The links among the definitions: folded label and destination.
        std::vector<std::pair<std::string, std::string>> links;
        md::Context context() const { return {definitions, footnotes}; }
    };
    Used used_after(std::string_view text, const TopBlocks& blocks, std::size_t from);
    // The footnote label the candidate `index` defines, as written.
    std::string_view footnote_label(std::string_view text, std::size_t index) const
    {
        const markdown_impl::Definition& d = m_candidates[index];
        return text.substr(d.open + 2, d.colon - d.open - 2);
    }
    // What a parse of the closed text from `start` to `end` alone needs,
    // for a parse of the rest from `from` after the last `commit`: the
    // first definition in the whole text of each label it uses, where that
    // is not its own. Nothing where a use may fold beyond ASCII.
    std::optional<Used> used_between(std::string_view text, const TopBlocks& blocks, std::size_t start,
                                     std::size_t end, std::size_t from);

private:
    // What the parser made of the candidates of a stretch of text that
    // starts a top-level block: for each candidate in it, in order, the line
    // that defines its label alone, or nothing where it defines nothing.
    struct Probe {
        std::size_t end = 0;
        std::vector<std::optional<std::string>> lines;
    };
    // What the text after `from` defined at the last update, by label: the
    // line and the candidate that wrote it.
    struct Defined {
        std::string line;
        std::size_t candidate = 0;
    };
    struct Tail {
        std::size_t from = 0;
        std::unordered_map<std::string, Defined> lines;
    };

    // The references that probe the candidates from `first` on, `count`
    // of them, and what the parser found for each.
    struct ProbeReferences {
        std::size_t from = 0;
        std::size_t first = 0;
        std::string document;
        std::vector<std::size_t> places;
        std::vector<std::string> labels;
    };
    void probe_references(std::string_view text, std::size_t first, std::size_t count, ProbeReferences& out) const;
    std::vector<std::optional<std::string>> probe_lines(const ProbeReferences& references,
                                                        const md::Probe& found) const;
    std::vector<std::optional<std::string>> probe(std::string_view text, std::size_t start, std::size_t end,
                                                  std::size_t first, std::size_t count) const;
    // The stretch of closed text before `closed` that holds `at`: from the
    // start of the top-level block it lies in (or the text's start) to the
    // start of the next one.
    std::pair<std::size_t, std::size_t> stretch_of(std::string_view text, const TopBlocks& blocks, std::size_t at,
                                                   std::size_t closed) const;
    // The line defining the label of the candidate `index`, before `closed`,
    // where the parser takes it for a definition.
    const std::optional<std::string>& defined_by(std::string_view text, const TopBlocks& blocks, std::size_t index,
                                                 std::size_t closed);
    // Whether a candidate before `closed` defines the label `folded`.
    bool defined_before(std::string_view text, const TopBlocks& blocks, const std::string& folded,
                        std::size_t closed);
    // Where closed text that may define a label ends, for a parse from
    // `from`: the last block is open, and a paragraph defines nothing after
    // its first line of text.
    static std::size_t closed_before(std::string_view text, const TopBlocks& blocks, std::size_t from);
    void scan_uses(std::string_view text, std::size_t to);
    std::size_t first_after(std::size_t from) const;
    // A definition as a parse of another part reads it.
    void add_used(std::string_view text, Used& used, std::size_t candidate, const std::string& line) const;

    // Whatever may define a reference, over the whole text, in order, and
    // the candidates of each folded label.
    std::vector<markdown_impl::Definition> m_candidates;
    std::unordered_map<std::string, std::vector<std::size_t>> m_by_label;
    // The candidates whose labels may fold beyond ASCII, in order.
    std::vector<std::size_t> m_inexact;
    std::map<std::size_t, Probe> m_probes;
    // The labels that the stretch of closed text from a start to `end` uses,
    // each once; `inexact` where one may fold beyond ASCII.
    struct UnitLabels {
        std::size_t end = 0;
        bool read = false;
        bool inexact = false;
        std::vector<std::string> labels;
    };
    std::map<std::size_t, UnitLabels> m_unit_labels;
    std::optional<Tail> m_tail;
    std::optional<Tail> m_pending;
    std::optional<ProbeReferences> m_tail_probe;
    // Where each label bracketed in the text before `m_uses_scanned` is
    // used, in order; `m_inexact_use` where the first that is not compared
    // is.
    std::unordered_map<std::string, std::vector<std::size_t>> m_uses;
    std::optional<std::size_t> m_inexact_use;
    std::size_t m_uses_scanned = 0;
};

void ReferenceDefinitions::scan(std::string_view text, std::size_t from)
{
    const std::size_t known = m_candidates.size();
    markdown_impl::find_definitions(text, from, m_candidates);
    for (std::size_t i = known; i < m_candidates.size(); ++i) {
        m_by_label[m_candidates[i].label.folded].push_back(i);
        if (!m_candidates[i].label.exact)
            m_inexact.push_back(i);
    }
}

void ReferenceDefinitions::probe_references(std::string_view text, std::size_t first, std::size_t count,
                                            ProbeReferences& out) const
{
    using namespace markdown_impl;
    // Each candidate's label as a reference of its own: the parser links
    // the labels it found defined, even where the text ends in a block
    // still open. A footnote's label needs none: its definition shows.
    out.first = first;
    out.places.clear();
    out.labels.clear();
    for (std::size_t k = first; k < first + count; ++k) {
        const Definition& d = m_candidates[k];
        out.labels.push_back(collapsed_label(text.substr(d.open + 1, d.colon - d.open - 1)));
        out.places.push_back(out.document.size());
        if (!out.labels.back().starts_with('^'))
            out.document += "[" + out.labels.back() + "]\n\n";
    }
}

std::vector<std::optional<std::string>> ReferenceDefinitions::probe_lines(const ProbeReferences& references,
                                                                          const md::Probe& found) const
{
    std::unordered_map<std::size_t, const md::Probe::Link*> links;
    for (const md::Probe::Link& link : found.links)
        links.emplace(link.at, &link);
    std::vector<std::optional<std::string>> lines;
    lines.reserve(references.labels.size());
    for (std::size_t k = 0; k < references.labels.size(); ++k) {
        const std::string& label = references.labels[k];
        // A footnote's label defines no link; a footnote it defines is
        // written as nothing.
        if (label.starts_with('^')) {
            if (std::find(found.footnotes.begin(), found.footnotes.end(), std::string_view(label).substr(1))
                != found.footnotes.end())
                lines.emplace_back(std::string());
            else
                lines.emplace_back();
            continue;
        }
        const auto link = links.find(references.places[k]);
        if (link == links.end())
            lines.emplace_back();
        else
            lines.emplace_back(markdown_impl::definition_line(label, link->second->url, link->second->title));
    }
    return lines;
}

std::vector<std::optional<std::string>> ReferenceDefinitions::probe(std::string_view text, std::size_t start,
                                                                    std::size_t end, std::size_t first,
                                                                    std::size_t count) const
{
    // The references, then the stretch alone (which a blank line starts,
    // as a block start does).
    ProbeReferences references;
    probe_references(text, first, count, references);
    std::string& document = references.document;
    const std::size_t probes_end = document.size();
    document.append(text.substr(start, end - start));
    md::Probe found;
    for (const md::MdEvent& ev : md::parse_markdown(document, md::TextStart::InsideDocument)) {
        if (ev.kind == md::EventKind::Start && ev.tag == md::TagKind::Link && ev.s < probes_end)
            found.links.push_back({ev.s, ev.rare().url, ev.rare().title});
        if (ev.kind == md::EventKind::Start && ev.tag == md::TagKind::FootnoteDefinition)
            found.footnotes.push_back(ev.value);
    }
    return probe_lines(references, found);
}

bool ReferenceDefinitions::probe_tail(std::string_view text, std::size_t from, md::Probe& probe)
{
    // A comparison from earlier reads text before `from` as well.
    if (m_tail && m_tail->from < from)
        return false;
    // Without candidates there is nothing to probe.
    const std::size_t first = first_after(from);
    if (first == m_candidates.size())
        return false;
    ProbeReferences& references = m_tail_probe.emplace();
    references.from = from;
    probe_references(text, first, m_candidates.size() - first, references);
    probe.references = std::move(references.document);
    references.document.clear();
    return true;
}

std::pair<std::size_t, std::size_t> ReferenceDefinitions::stretch_of(std::string_view text, const TopBlocks& blocks,
                                                                     std::size_t at, std::size_t closed) const
{
    using namespace markdown_impl;
    // The first block that starts after `at`.
    const auto next = std::upper_bound(blocks.begin(), blocks.end(), at, [&](std::size_t place, const TopBlock& block) {
        return place < line_start(text, block.source);
    });
    const std::size_t start = next == blocks.begin() ? 0 : line_start(text, std::prev(next)->source);
    const std::size_t end = next == blocks.end() ? closed : std::min(closed, line_start(text, next->source));
    return {start, end};
}

const std::optional<std::string>& ReferenceDefinitions::defined_by(std::string_view text, const TopBlocks& blocks,
                                                                   std::size_t index, std::size_t closed)
{
    const auto [start, end] = stretch_of(text, blocks, m_candidates[index].open, closed);
    // The candidates of the stretch, in order.
    const std::size_t first = static_cast<std::size_t>(
        std::lower_bound(m_candidates.begin(), m_candidates.end(), start,
                         [](const markdown_impl::Definition& d, std::size_t place) { return d.open < place; })
        - m_candidates.begin());
    std::size_t count = 0;
    while (first + count < m_candidates.size() && m_candidates[first + count].colon < end)
        ++count;
    // Closed text never changes: a stretch is asked once.
    Probe& known = m_probes[start];
    if (known.end != end || known.lines.size() != count)
        known = {end, probe(text, start, end, first, count)};
    return known.lines[index - first];
}

std::size_t ReferenceDefinitions::closed_before(std::string_view text, const TopBlocks& blocks, std::size_t from)
{
    return blocks.empty() ? from : std::min(from, markdown_impl::line_start(text, blocks.back().source));
}

bool ReferenceDefinitions::defined_before(std::string_view text, const TopBlocks& blocks, const std::string& folded,
                                          std::size_t closed)
{
    const auto same = m_by_label.find(folded);
    if (same == m_by_label.end())
        return false;
    for (std::size_t i : same->second) {
        if (m_candidates[i].colon >= closed)
            break;
        if (defined_by(text, blocks, i, closed))
            return true;
    }
    return false;
}

std::size_t ReferenceDefinitions::first_after(std::size_t from) const
{
    return static_cast<std::size_t>(
        std::lower_bound(m_candidates.begin(), m_candidates.end(), from,
                         [](const markdown_impl::Definition& d, std::size_t place) { return d.colon < place; })
        - m_candidates.begin());
}

void ReferenceDefinitions::scan_uses(std::string_view text, std::size_t to)
{
    // Text once scanned stays: a use found there stays the first of its
    // label.
    if (to <= m_uses_scanned)
        return;
    markdown_impl::for_each_use(text, m_uses_scanned, to, [&](const markdown_impl::Label& label, std::size_t at) {
        if (!label.exact)
            m_inexact_use = m_inexact_use.value_or(at);
        else
            m_uses[label.folded].push_back(at);
    });
    m_uses_scanned = to;
}

ReferenceDefinitions::Changes ReferenceDefinitions::changes(std::string_view text, const TopBlocks& blocks,
                                                           std::size_t from, const md::Probe* tail)
{
    const bool comparable = m_tail && m_tail->from <= from;
    const std::size_t base = comparable ? m_tail->from : from;
    // What the text after `base` defines now, each label's first, and the
    // part of it after `from`.
    std::unordered_map<std::string, Defined> now;
    Tail after{from, {}};
    const std::size_t first = first_after(base);
    if (first < m_candidates.size()) {
        const std::size_t count = m_candidates.size() - first;
        std::vector<std::optional<std::string>> lines =
            tail && base == from && m_tail_probe && m_tail_probe->from == from && m_tail_probe->first == first
                    && m_tail_probe->labels.size() == count
                ? probe_lines(*m_tail_probe, *tail)
                : probe(text, base, text.size(), first, count);
        for (std::size_t k = 0; k < count; ++k) {
            if (!lines[k])
                continue;
            const markdown_impl::Definition& d = m_candidates[first + k];
            now.try_emplace(d.label.folded, Defined{*lines[k], first + k});
            if (d.colon >= from)
                after.lines.try_emplace(d.label.folded, Defined{std::move(*lines[k]), first + k});
        }
    }
    std::unordered_set<std::string> changed;
    if (!comparable) {
        // Nothing to compare with: every label defined after `from`, then
        // or now, may have changed.
        for (std::size_t k = first; k < m_candidates.size(); ++k)
            changed.insert(m_candidates[k].label.folded);
        if (m_tail)
            for (const auto& [label, defined] : m_tail->lines)
                changed.insert(label);
    } else {
        for (const auto& [label, defined] : now) {
            const auto before = m_tail->lines.find(label);
            if (before == m_tail->lines.end() || before->second.line != defined.line)
                changed.insert(label);
        }
        for (const auto& [label, defined] : m_tail->lines)
            if (!now.contains(label))
                changed.insert(label);
    }
    m_pending = std::move(after);
    Changes out;
    if (changed.empty())
        return out;
    if (comparable) {
        out.appeared.emplace();
        out.footnotes.emplace();
    }
    // A label that folds beyond ASCII is matched by the parser alone.
    for (std::size_t k = first; k < m_candidates.size(); ++k)
        if (!m_candidates[k].label.exact && changed.contains(m_candidates[k].label.folded))
            out.everything = true;
    scan_uses(text, from);
    if (out.everything || (m_inexact_use && *m_inexact_use < from)) {
        out.everything = true;
        return out;
    }
    const std::size_t closed = closed_before(text, blocks, base);
    for (const std::string& label : changed) {
        const auto used = m_uses.find(label);
        if (used == m_uses.end() || used->second.front() >= from || defined_before(text, blocks, label, closed))
            continue;
        // A link whose definition only moved keeps its text.
        const auto defined = now.find(label);
        // Without a tail to compare with there is no earlier definition.
        const Defined* before = nullptr;
        if (comparable) {
            const auto found = m_tail->lines.find(label);
            if (found != m_tail->lines.end())
                before = &found->second;
        }
        std::vector<std::size_t>& uses = defined != now.end() && !defined->second.line.empty() && before
                                                 && !before->line.empty()
                                             ? out.relinks.emplace_back().uses
                                             : out.uses;
        if (out.footnotes) {
            if (label.starts_with('^') && defined != now.end() && defined->second.line.empty() && !before)
                out.footnotes->push_back(defined->second.candidate);
            else
                out.footnotes.reset();
        }
        if (&uses == &out.uses && out.appeared) {
            if (defined != now.end() && !defined->second.line.empty() && !before)
                out.appeared->push_back(label);
            else
                out.appeared.reset();
        }
        if (&uses != &out.uses) {
            const markdown_impl::Definition& d = m_candidates[defined->second.candidate];
            out.relinks.back().label = label;
            out.relinks.back().url =
                markdown_impl::read_definition_line(
                    defined->second.line,
                    markdown_impl::collapsed_label(text.substr(d.open + 1, d.colon - d.open - 1)).size())
                    .first;
        }
        for (std::size_t at : used->second)
            if (at < from)
                uses.push_back(at);
    }
    std::sort(out.uses.begin(), out.uses.end());
    return out;
}

void ReferenceDefinitions::add_used(std::string_view text, Used& used, std::size_t candidate,
                                    const std::string& line) const
{
    const markdown_impl::Definition& d = m_candidates[candidate];
    if (line.empty()) {
        used.footnotes.push_back(markdown_impl::collapsed_label(text.substr(d.open + 2, d.colon - d.open - 2)));
    } else {
        used.definitions += line;
        const std::size_t label_size =
            markdown_impl::collapsed_label(text.substr(d.open + 1, d.colon - d.open - 1)).size();
        used.links.emplace_back(d.label.folded, markdown_impl::read_definition_line(line, label_size).first);
    }
}

std::optional<ReferenceDefinitions::Used> ReferenceDefinitions::used_between(std::string_view text,
                                                                             const TopBlocks& blocks,
                                                                             std::size_t start, std::size_t end,
                                                                             std::size_t from)
{
    const std::size_t closed = closed_before(text, blocks, from);
    // Closed text never changes: the labels of a stretch are read once.
    UnitLabels& known = m_unit_labels[start];
    if (known.end != end || !known.read) {
        std::unordered_set<std::string> labels;
        bool inexact = false;
        markdown_impl::for_each_use(text, start, end, [&](const markdown_impl::Label& label, std::size_t) {
            if (!label.exact)
                inexact = true;
            else
                labels.insert(label.folded);
        });
        known = {end, true, inexact, {labels.begin(), labels.end()}};
    }
    if (known.inexact)
        return std::nullopt;
    Used out;
    static const std::vector<std::size_t> none;
    for (const std::string& label : known.labels) {
        bool found = false;
        const auto same = m_by_label.find(label);
        for (std::size_t i : same == m_by_label.end() ? none : same->second) {
            if (m_candidates[i].colon >= closed)
                break;
            const std::optional<std::string> line = defined_by(text, blocks, i, closed);
            if (!line)
                continue;
            // The part reads its own definition itself.
            if (m_candidates[i].open < start || m_candidates[i].open >= end)
                add_used(text, out, i, *line);
            found = true;
            break;
        }
        if (found || !m_tail)
            continue;
        const auto defined = m_tail->lines.find(label);
        if (defined != m_tail->lines.end())
            add_used(text, out, defined->second.candidate, defined->second.line);
    }
    return out;
}

ReferenceDefinitions::Used ReferenceDefinitions::used_after(std::string_view text, const TopBlocks& blocks,
                                                           std::size_t from)
{
    using namespace markdown_impl;
    const std::size_t closed = closed_before(text, blocks, from);
    if (m_candidates.empty() || m_candidates.front().colon >= closed)
        return {};
    std::unordered_set<std::string> used;
    bool inexact = false;
    for_each_use(text, from, text.size(), [&](const Label& label, std::size_t) {
        if (!label.exact)
            inexact = true;
        else
            used.insert(label.folded);
    });
    if (used.empty() && !inexact)
        return {};
    // Each label's first definition, in the order of the text; where a use
    // may fold beyond ASCII, every definition, and a label that may fold
    // beyond ASCII is always written (the parser takes the first of each
    // label it matches).
    std::vector<std::size_t> wanted;
    if (inexact) {
        for (std::size_t i = 0; i < m_candidates.size() && m_candidates[i].colon < closed; ++i)
            wanted.push_back(i);
    } else {
        for (const std::string& label : used) {
            const auto same = m_by_label.find(label);
            if (same == m_by_label.end())
                continue;
            for (std::size_t i : same->second) {
                if (m_candidates[i].colon >= closed)
                    break;
                if (defined_by(text, blocks, i, closed)) {
                    wanted.push_back(i);
                    break;
                }
            }
        }
        for (std::size_t i : m_inexact)
            if (m_candidates[i].colon < closed)
                wanted.push_back(i);
        std::sort(wanted.begin(), wanted.end());
    }
    Used out;
    for (std::size_t i : wanted) {
        const std::optional<std::string>& line = defined_by(text, blocks, i, closed);
        if (!line)
            continue;
        const Definition& d = m_candidates[i];
        if (line->empty())
            out.footnotes.push_back(collapsed_label(text.substr(d.open + 2, d.colon - d.open - 2)));
        else
            out.definitions += *line;
    }
    return out;
}

// What a unit of closed text parsed alone reads from the rest: the
// destination of each label it links, and the footnotes it may cite. Link
// titles show nowhere but on pictures, so they are left out.
struct UnitContext {
    std::map<std::string, std::string> links;
    std::vector<std::string> footnotes;
    bool operator==(const UnitContext&) const = default;
};

// The records of a unit of closed text parsed with a context: its blocks'
// record indices and rich offsets from the unit's start.
struct UnitRecords {
    UnitContext context;
    RichTextMarkups records;
    std::vector<TopBlock> blocks;
    std::uint64_t rich_start = 0;
    std::uint64_t rich_size = 0;
};

// A unit of closed text that a definition written later changed: the
// context of what the list holds for it, and the records it held before.
// While a definition line is written its label comes and goes (a title
// that has not closed yet voids the line), and the unit turns back into
// what it was.
struct CitingUnit {
    std::size_t end = 0;
    std::optional<UnitContext> shown;
    std::vector<UnitRecords> earlier;
};

} // namespace markdown_impl

struct IncrementalMarkdown::Blocks {
    std::vector<markdown_impl::TopBlock> list;
    markdown_impl::ReferenceDefinitions definitions;
    // By source start; only units without pictures, whose titles show.
    std::map<std::size_t, markdown_impl::CitingUnit> citing;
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
    // What the last relink of a label changed, while no update has built
    // those records again: a destination being written changes the same
    // links at every chunk, which need not be looked for each time.
    struct Relinked {
        std::string label;
        std::vector<std::size_t> uses;
        std::size_t restart = 0;
        // The link records, the first record of their units, and each
        // unit's start and end in the source.
        std::vector<std::size_t> links;
        std::size_t first = 0;
        std::vector<std::pair<std::size_t, std::size_t>> units;
    };
    std::optional<Relinked> relinked;

    // Records from `from` on were built again.
    void rebuilt(std::size_t from)
    {
        if (relinked && !relinked->links.empty() && relinked->links.back() >= from)
            relinked.reset();
    }

    // The start of the line that `end`, the end of `text` or of an earlier
    // text it extends, closes.
    std::size_t last_line_start(std::string_view text, std::size_t end);
    // Turns the uses of footnotes that just became defined into references
    // in `records`, those of `text` up to block `j`; false, changing
    // nothing, where one is not the plain text a parse gives an undefined
    // reference.
    bool patch_footnotes(RichTextMarkups& records, std::string_view text, std::size_t j,
                         const std::vector<std::size_t>& uses, const std::vector<std::size_t>& candidates,
                         std::size_t& first_changed);
};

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

bool IncrementalMarkdown::starts_afresh(std::size_t j) const
{
    using namespace markdown_impl;
    const auto& blocks = m_blocks->list;
    if (j == 0 || j >= blocks.size())
        return false;
    if (blocks[j].after_definitions)
        return true;
    // A block that starts after a blank line with its first line complete:
    // the blocks before it are closed, and no appended text can make that
    // line continue them.
    const std::string_view old = m_text;
    const std::size_t start = line_start(old, blocks[j].source);
    // A block before another has a line end before that one's line.
    const bool whole_line = j + 1 < blocks.size() ? line_start(old, blocks[j + 1].source) > blocks[j].source
                                                   : old.find_first_of("\r\n", blocks[j].source) != std::string_view::npos;
    if (!whole_line && old.find_first_of("\r\n", blocks[j].source) == std::string_view::npos)
        return false;
    // A container that holds only definitions has no content to place it:
    // one placed on the line of the block before it would be read twice.
    if (start <= line_start(old, blocks[j - 1].source))
        return false;
    // A block right after a definition list may still turn into one and
    // join it.
    if (follows_blank_line(old, start))
        return !is_definition_list(*m_records, blocks[j - 1].records);
    return blocks[j].footnote_restart;
}

std::size_t IncrementalMarkdown::restart_point(std::string_view markdown, bool extends, std::size_t before) const
{
    using namespace markdown_impl;
    if (!m_blocks || !extends || m_blocks->list.empty() || front_matter_may_close(m_text))
        return 0;
    const auto& blocks = m_blocks->list;
    std::optional<bool> remade;
    for (std::size_t j = std::min(blocks.size() - 1, before) + 1; j-- > 1;) {
        if (!starts_afresh(j))
            continue;
        // A footnote definition under other lines of its paragraph holds
        // while nothing after it remakes the whole paragraph.
        const std::size_t start = line_start(m_text, blocks[j].source);
        if (blocks[j].footnote_restart && !follows_blank_line(m_text, start)) {
            if (!remade)
                remade = may_remake_paragraph(markdown, start);
            if (*remade)
                continue;
        }
        return j;
    }
    return 0;
}

const RichTextMarkups& IncrementalMarkdown::update(std::string_view markdown)
{
    const bool extends =
        markdown.size() >= m_text.size() && markdown.compare(0, m_text.size(), m_text.view()) == 0;
    parse(markdown, extends);
    forget_citing_from(m_reparsed_from);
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
    forget_citing_from(m_reparsed_from);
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
    m_reparsed_bytes = markdown.size() - from;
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
    // A pipe after a restart inside a line may make the whole line a
    // table's head.
    if (restart.at != RestartAt::Line) {
        const std::size_t line_end = std::min(markdown.size(), markdown.find_first_of("\r\n", restart.source));
        if (markdown.substr(restart.source, line_end - restart.source).find('|') != std::string_view::npos)
            return false;
    }
    // The text from the restart is read with the definitions it uses from
    // before it.
    auto& definitions = m_blocks->definitions;
    const ReferenceDefinitions::Used used = definitions.used_after(markdown, m_blocks->list, restart.source);
    md::Context context = used.context();
    md::Probe probe;
    if (definitions.probe_tail(markdown, restart.source, probe))
        context.probe = &probe;
    std::vector<md::MdEvent> events =
        md::parse_markdown(markdown.substr(restart.source), md::TextStart::InsideDocument, context);
    // Anything but one paragraph (a setext underline, a table, a definition
    // or a footnote line, a new block) may change it from its start; so
    // may a definition after a blank line that changes its links.
    if (!one_paragraph(events)
        || !definitions.changes(markdown, m_blocks->list, restart.source, context.probe).none())
        return false;
    definitions.commit();
    m_records->resize(restart.records);
    Converter converter(markdown, std::move(*m_records), restart.rich);
    *m_records = converter.continue_paragraph(std::move(events), restart);
    m_blocks->line_restarts = converter.take_line_restarts();
    m_blocks->code_scanned = 0;
    m_kept_records = restart.records - (restart.at == RestartAt::Word || converter.joined() ? 1 : 0);
    m_reparsed_from = restart.source;
    m_reparsed_bytes = markdown.size() - restart.source;
    return true;
}

namespace markdown_impl {

// A parse from a line inside a run of definitions puts a block with nothing
// of its own to show (a quote of definitions alone) at its first byte, where
// the records from `first` hold an empty range; a whole parse puts it where
// the run starts, the first byte after the content before.
void start_empty_blocks_at_run(RichTextMarkups& records, std::size_t first, std::size_t from, std::size_t run_start)
{
    for (std::size_t i = first; i < records.size(); ++i) {
        auto* tag = std::get_if<RichTextTag>(&records[i]);
        if (!tag)
            continue;
        std::visit(
            [&](auto& alternative) {
                auto& unboxed_tag = [&]() -> auto& {
                    if constexpr (requires { *alternative; })
                        return *alternative;
                    else
                        return alternative;
                }();
                if constexpr (requires { unboxed_tag.rich_text_range; }) {
                    RichTextRange& range = unboxed_tag.rich_text_range;
                    if (range.start.source == from && range.end.source == from)
                        range.start.source = range.end.source = run_start;
                }
            },
            *tag);
    }
}

} // namespace markdown_impl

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
    }
    definitions.scan(markdown, extends && !m_text.empty() ? m_text.size() - 1 : 0);
    if (extends && !front_matter_may_close(m_text)) {
        if (grow_open_code(markdown)) {
            definitions.forget_tail();
            m_blocks->rebuilt(m_kept_records);
            return;
        }
        if (continue_paragraph(markdown)) {
            m_blocks->rebuilt(m_kept_records);
            return;
        }
    }
    m_blocks->code_scanned = 0;
    std::size_t j = restart_point(markdown, extends);
    // A definition after the restart that changes how a closed block reads
    // parses that block again.
    std::size_t first_changed = static_cast<std::size_t>(-1);
    m_reparsed_bytes = 0;
    // The tail is parsed once, with the references that tell what its
    // definitions define, while the restart stays where it is.
    std::size_t tail_from = 0;
    std::optional<std::vector<md::MdEvent>> tail;
    if (j > 0) {
        tail_from = line_start(m_text, blocks[j].source);
        md::Probe probe;
        if (definitions.probe_tail(markdown, tail_from, probe)) {
            const ReferenceDefinitions::Used used = definitions.used_after(markdown, blocks, tail_from);
            md::Context context = used.context();
            context.probe = &probe;
            tail = md::parse_markdown(markdown.substr(tail_from), md::TextStart::InsideDocument, context);
        }
        const ReferenceDefinitions::Changes changes =
            definitions.changes(markdown, blocks, tail_from, tail ? &probe : nullptr);
        definitions.commit();
        if (changes.everything) {
            j = 0;
        } else if (!changes.uses.empty() || !changes.relinks.empty()) {
            std::vector<std::size_t> uses = changes.uses;
            if (!uses.empty() && changes.footnotes
                && m_blocks->patch_footnotes(*m_records, markdown, j, uses, *changes.footnotes, first_changed)) {
                uses.clear();
                m_blocks->relinked.reset();
            }
            for (const ReferenceDefinitions::Relink& relink : changes.relinks)
                relink_uses(markdown, j, relink.label, relink.url, relink.uses, uses, first_changed);
            std::sort(uses.begin(), uses.end());
            // The records of the units parsed again move.
            if (!uses.empty())
                m_blocks->relinked.reset();
            const std::optional<std::size_t> changed =
                uses.empty() ? std::optional<std::size_t>(first_changed)
                             : reparse_citing(markdown, j, uses,
                                              uses.size() == changes.uses.size() ? changes.appeared : std::nullopt);
            if (changed)
                first_changed = std::min(first_changed, *changed);
            else
                j = 0;
        }
    } else {
        // Without a comparison now, the next has nothing to compare with.
        definitions.forget_tail();
    }
    if (j == 0) {
        m_blocks->relinked.reset();
        Converter converter(markdown);
        *m_records = converter.run();
        blocks = converter.take_blocks();
        m_blocks->line_restarts = converter.take_line_restarts();
        m_reparsed_from = 0;
        m_kept_records = 0;
        m_reparsed_bytes = markdown.size();
        note_definition_run(markdown, 0, converter.content_end(), converter.rich_end());
    } else {
        const TopBlock restart = blocks[j];
        const std::size_t from = line_start(m_text, restart.source);
        m_blocks->rebuilt(restart.records);
        m_records->resize(restart.records);
        Converter converter(markdown, std::move(*m_records), restart.rich);
        if (tail && from == tail_from) {
            *m_records = converter.run_parsed(std::move(*tail), from);
        } else {
            const ReferenceDefinitions::Used used = definitions.used_after(markdown, blocks, from);
            *m_records = converter.run(from, used.context());
        }
        m_kept_records = std::min(restart.records, first_changed);
        if (restart.after_definitions) {
            std::size_t run = j;
            while (run > 0 && blocks[run - 1].after_definitions)
                --run;
            if (blocks[run].source < from)
                start_empty_blocks_at_run(*m_records, restart.records, from, blocks[run].source);
        }
        // A line after definitions is no block the parse finds again.
        blocks.resize(restart.after_definitions ? j + 1 : j);
        for (const TopBlock& block : converter.take_blocks())
            blocks.push_back(block);
        m_blocks->line_restarts = converter.take_line_restarts();
        m_reparsed_from = from;
        m_reparsed_bytes += markdown.size() - from;
        note_definition_run(markdown, from, converter.content_end(), converter.rich_end());
    }
}

namespace markdown_impl {

void shift_rich(RichTextIx& ix, std::uint64_t by)
{
    ix.rich += by;
}

void shift_rich(RichTextRange& range, std::uint64_t by)
{
    shift_rich(range.start, by);
    shift_rich(range.end, by);
}

template <typename... Ts>
void shift_record(std::variant<Ts...>& record, std::uint64_t by);

// Every rich-text offset a record holds moves by `by` (modulo 2^64, so that
// it may move back).
template <typename T>
void shift_record(T& record, std::uint64_t by)
{
    if constexpr (requires { record.rich_text_range; })
        shift_rich(record.rich_text_range, by);
    if constexpr (requires { record.rich_text_ix; })
        shift_rich(record.rich_text_ix, by);
    // A code block without text keeps its empty range.
    if constexpr (requires { record.text_rich_text_range; })
        if (record.text_rich_text_range.start.source != 0)
            shift_rich(record.text_rich_text_range, by);
}

template <typename T>
void shift_record(Boxed<T>& record, std::uint64_t by)
{
    shift_record(*record, by);
}

template <typename... Ts>
void shift_record(std::variant<Ts...>& record, std::uint64_t by)
{
    // Most records are text: they skip the visit.
    if constexpr ((std::is_same_v<Ts, Text> || ...)) {
        if (auto* text = std::get_if<Text>(&record)) {
            shift_rich(text->rich_text_range, by);
            return;
        }
    }
    std::visit([by](auto& alternative) { shift_record(alternative, by); }, record);
}

template <typename... Ts>
RichTextRange* range_of(std::variant<Ts...>& record);

// The range of a record that holds one, tags and spans included.
template <typename T>
RichTextRange* range_of(T& record)
{
    if constexpr (requires { record.rich_text_range; })
        return &record.rich_text_range;
    else
        return nullptr;
}

template <typename T>
RichTextRange* range_of(Boxed<T>& record)
{
    return range_of(*record);
}

template <typename... Ts>
RichTextRange* range_of(std::variant<Ts...>& record)
{
    return std::visit([](auto& alternative) { return range_of(alternative); }, record);
}

} // namespace markdown_impl

namespace markdown_impl {

// Whether `raw` may fold to the label `folded`: their bytes other than
// blanks agree but for ASCII case. Spares folding the labels that cannot.
bool may_fold_to(std::string_view raw, std::string_view folded)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t j = 0;
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        while (j < folded.size() && folded[j] == ' ')
            ++j;
        if (j == folded.size() || lower(c) != lower(folded[j]))
            return false;
        ++j;
    }
    while (j < folded.size() && folded[j] == ' ')
        ++j;
    return j == folded.size();
}

bool ascii_only(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The links among `records` from `begin` to `end` that use the label
// `label`; false where that cannot be told (a picture, a link whose label
// its source does not show).
bool links_using(std::string_view markdown, RichTextMarkups& records, std::size_t begin, std::size_t end,
                 const std::string& label, std::vector<LinkSpan*>& links, std::vector<std::size_t>* at = nullptr)
{
    for (std::size_t k = begin; k < end; ++k) {
        if (const auto* tag = std::get_if<RichTextTag>(&records[k]); tag && kind_if<ImageTag>(tag))
            return false;
        auto* span = std::get_if<RichTextSpan>(&records[k]);
        LinkSpan* link = kind_if<LinkSpan>(span);
        if (!link)
            continue;
        const RichTextRange& range = link->rich_text_range;
        if (range.end.source <= range.start.source || range.end.source > markdown.size())
            continue;
        const std::string_view source = markdown.substr(range.start.source, range.end.source - range.start.source);
        if (source.front() != '[')
            continue;
        // "[label](text)" may be the label's link and text after it.
        if (source.back() != ']') {
            const std::size_t close = source.find(']');
            const std::string_view inner = source.substr(1, std::min(close, source.size()) - 1);
            if (!ascii_only(inner) || (may_fold_to(inner, label) && fold_label(inner).folded == label))
                return false;
            continue;
        }
        const std::optional<std::string_view> named = reference_label(source);
        if (!named || !ascii_only(*named))
            return false;
        if (may_fold_to(*named, label) && fold_label(*named).folded == label) {
            links.push_back(link);
            if (at)
                at->push_back(k);
        }
    }
    return true;
}

// Whether the records `had` made with another context read as records made
// with `context` once the destinations of the labels they differ in change:
// the same labels defined, the same footnotes. Changes them if so.
bool relink_to(std::string_view markdown, UnitRecords& had, const UnitContext& context)
{
    if (had.context.footnotes != context.footnotes || had.context.links.size() != context.links.size())
        return false;
    std::vector<std::pair<LinkSpan*, const std::string*>> moves;
    auto b = context.links.begin();
    for (auto a = had.context.links.begin(); a != had.context.links.end(); ++a, ++b) {
        if (a->first != b->first)
            return false;
        if (a->second == b->second)
            continue;
        std::vector<LinkSpan*> links;
        if (!links_using(markdown, had.records, 0, had.records.size(), a->first, links))
            return false;
        for (LinkSpan* link : links)
            moves.emplace_back(link, &b->second);
    }
    for (const auto& [link, url] : moves)
        link->url = rizu::SharedString(*url);
    had.context = context;
    return true;
}

UnitContext unit_context(const ReferenceDefinitions::Used& used)
{
    UnitContext context;
    for (const auto& [label, url] : used.links)
        context.links.try_emplace(label, url);
    context.footnotes = used.footnotes;
    std::sort(context.footnotes.begin(), context.footnotes.end());
    return context;
}

bool shows_picture(const RichTextMarkups& records, std::size_t begin, std::size_t end)
{
    for (std::size_t k = begin; k < end; ++k)
        if (const auto* tag = std::get_if<RichTextTag>(&records[k]); tag && kind_if<ImageTag>(tag))
            return true;
    return false;
}

// Where a reference link starts and ends in the source, and its text.
struct LinkSource {
    std::size_t start = 0;
    std::size_t text_start = 0;
    std::size_t text_end = 0;
    std::size_t end = 0;
};

// Letters and digits with single blanks between: text in which no other
// construct can start or end, whatever its brackets become.
bool plain_words(std::string_view text)
{
    auto word = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !word(text.front()) || !word(text.back()))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!word(text[i]) && (text[i] != ' ' || text[i - 1] == ' '))
            return false;
    return true;
}

// The reference link that the bracket at `open` makes once its label is
// defined, where the brackets hold plain words, stand between blanks or
// plain punctuation, and no other link form (a destination, another label
// after it) can take them; nothing otherwise.
std::optional<LinkSource> plain_reference(std::string_view text, std::size_t open)
{
    const std::size_t close = text.find(']', open);
    if (close == std::string_view::npos || !plain_words(text.substr(open + 1, close - open - 1)))
        return std::nullopt;
    LinkSource link{open, open + 1, close, close + 1};
    if (open > 0 && text[open - 1] == ']') {
        // "[text][label]": the text's brackets hold plain words too.
        const std::size_t text_open = text.rfind('[', open - 1);
        if (text_open == std::string_view::npos
            || !plain_words(text.substr(text_open + 1, open - 1 - text_open - 1)))
            return std::nullopt;
        link = {text_open, text_open + 1, open - 1, close + 1};
    } else if (text.substr(close + 1, 2) == "[]") {
        link.end = close + 3;
    }
    // Emphasis delimiters beside the brackets pair as they did: none
    // stands inside them.
    const bool before =
        link.start == 0 || std::string_view(" \t\r\n(*_~").find(text[link.start - 1]) != std::string_view::npos;
    const bool after =
        link.end < text.size() && std::string_view(" \t\r\n,.;!?)*_~").find(text[link.end]) != std::string_view::npos;
    if (!before || !after)
        return std::nullopt;
    return link;
}

// The records of a unit of closed text, `records` from `begin` to `end`,
// once the labels used at `uses` (sorted) that nothing defined are defined
// with the destinations in `links`: each use in plain text becomes a link
// where it stands, as a parse gives it, and the records after it move back
// in the rich text by the brackets it no longer shows. The records move by
// `by` in the rich text besides. Nothing where a use is not plain text
// that plainly links (code, a link's text, a picture, other forms).
std::optional<RichTextMarkups> link_in_place(std::string_view markdown, const RichTextMarkups& records,
                                             std::size_t begin, std::size_t end, const std::vector<std::size_t>& uses,
                                             const std::map<std::string, std::string>& links, std::uint64_t by,
                                             std::vector<std::size_t>& moved_to,
                                             std::vector<std::pair<std::size_t, std::int64_t>>& shrinks)
{
    struct Patch {
        LinkSource source;
        const std::string* url = nullptr;
        std::size_t record = 0; // the first text record it covers
        std::size_t last = 0;   // the last one
    };
    std::vector<Patch> patches;
    for (std::size_t use : uses) {
        const std::optional<LinkSource> source = plain_reference(markdown, use);
        if (!source)
            return std::nullopt;
        const std::size_t label_open = use;
        const std::size_t label_close = markdown.find(']', use);
        const auto url = links.find(fold_label(markdown.substr(label_open + 1, label_close - label_open - 1)).folded);
        if (url == links.end())
            return std::nullopt;
        if (!patches.empty() && patches.back().source.end > source->start)
            return std::nullopt;
        patches.push_back({*source, &url->second});
    }
    // Each use lies in plain text records, outside every link and code
    // span, with no picture in the unit.
    std::size_t p = 0;
    bool in_link = false;
    bool in_code = false;
    for (std::size_t k = begin; k < end && p < patches.size(); ++k) {
        const RichTextMarkup& record = records[k];
        if (const auto* tag = std::get_if<RichTextTag>(&record); tag && kind_if<ImageTag>(tag))
            return std::nullopt;
        if (const auto* span = std::get_if<RichTextSpan>(&record)) {
            in_link = in_link || kind_if<LinkSpan>(span);
            in_code = in_code || kind_if<CodeSpan>(span);
        }
        if (const auto* span_end = std::get_if<RichTextSpanEnd>(&record)) {
            in_link = in_link && !std::holds_alternative<LinkSpanEnd>(*span_end);
            in_code = in_code && !std::holds_alternative<CodeSpanEnd>(*span_end);
        }
        const Text* text = std::get_if<Text>(&record);
        while (text && p < patches.size() && text->rich_text_range.start.source <= patches[p].source.start
               && patches[p].source.start < text->rich_text_range.end.source) {
            if (in_link || in_code || text->shown)
                return std::nullopt;
            // The texts that cover the link, one after another.
            std::size_t last = k;
            while (std::get<Text>(records[last]).rich_text_range.end.source < patches[p].source.end) {
                const std::size_t at = std::get<Text>(records[last]).rich_text_range.end.source;
                if (last + 1 >= end)
                    return std::nullopt;
                const auto* next = std::get_if<Text>(&records[last + 1]);
                if (!next || next->shown || next->rich_text_range.start.source != at)
                    return std::nullopt;
                ++last;
            }
            patches[p].record = k;
            patches[p].last = last;
            ++p;
            // The next use may start in the last of them.
            k = last;
            text = &std::get<Text>(records[k]);
        }
    }
    if (p < patches.size())
        return std::nullopt;

    // How far the rich text after each link moves.
    auto shrink = [](const LinkSource& s) {
        return static_cast<std::int64_t>(s.text_end - s.text_start) - static_cast<std::int64_t>(s.end - s.start);
    };
    RichTextMarkups out;
    moved_to.assign(end - begin + 1, 0);
    shrinks.clear();
    std::int64_t delta = 0;
    p = 0;
    for (std::size_t k = begin; k < end;) {
        moved_to[k - begin] = out.size();
        if (p < patches.size() && k == patches[p].record) {
            // The covered texts, cut around each link that starts in them.
            const Text& first = std::get<Text>(records[k]);
            std::size_t cut = first.rich_text_range.start.source;
            std::uint64_t cut_rich = first.rich_text_range.start.rich + by + static_cast<std::uint64_t>(delta);
            std::size_t last = k;
            do {
                const LinkSource& s = patches[p].source;
                const std::uint64_t at = cut_rich + (s.start - cut);
                const std::uint64_t text_end = at + (s.text_end - s.text_start);
                if (cut < s.start)
                    out.push_back(Text{{{cut, cut_rich}, {s.start, at}}});
                out.push_back(RichTextSpan(LinkSpan{rizu::ElementId(static_cast<std::uint64_t>(s.start)),
                                                    rizu::SharedString(*patches[p].url),
                                                    {{s.start, at}, {s.end, text_end}},
                                                    std::nullopt,
                                                    {s.text_start, s.text_end}}));
                out.push_back(Text{{{s.text_start, at}, {s.text_end, text_end}}});
                out.push_back(RichTextSpanEnd(LinkSpanEnd{{s.end, text_end}}));
                delta += shrink(s);
                shrinks.emplace_back(s.start, shrink(s));
                cut = s.end;
                cut_rich = text_end;
                last = patches[p].last;
                ++p;
            } while (p < patches.size() && patches[p].record == last);
            const std::size_t text_end = std::get<Text>(records[last]).rich_text_range.end.source;
            if (cut < text_end)
                out.push_back(Text{{{cut, cut_rich}, {text_end, cut_rich + (text_end - cut)}}});
            for (std::size_t i = k + 1; i <= last; ++i)
                moved_to[i - begin] = out.size();
            k = last + 1;
            continue;
        }
        RichTextMarkup record = records[k];
        shift_record(record, by + static_cast<std::uint64_t>(delta));
        // A tag or span that holds later links ends sooner by what they
        // no longer show.
        if (!std::holds_alternative<Text>(record))
            if (RichTextRange* range = range_of(record))
                for (std::size_t q = p; q < patches.size() && patches[q].source.end <= range->end.source; ++q)
                    range->end.rich += static_cast<std::uint64_t>(shrink(patches[q].source));
        out.push_back(std::move(record));
        ++k;
    }
    moved_to[end - begin] = out.size();
    return out;
}

} // namespace markdown_impl

void IncrementalMarkdown::forget_citing_from(std::size_t from)
{
    auto& citing = m_blocks->citing;
    auto at = citing.lower_bound(from);
    if (at != citing.begin() && std::prev(at)->second.end > from)
        --at;
    citing.erase(at, citing.end());
}

// The unit of closed blocks before block `j` that holds `use`: from the
// block before it that a parse may start from to the next such block.
std::pair<std::size_t, std::size_t> IncrementalMarkdown::unit_of(std::size_t use, std::size_t j) const
{
    using namespace markdown_impl;
    const auto& blocks = m_blocks->list;
    const std::string_view old = m_text;
    const auto holder = std::upper_bound(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(j), use,
                                         [&](std::size_t at, const TopBlock& block) {
                                             return at < line_start(old, block.source);
                                         });
    std::size_t first = holder == blocks.begin() ? 0 : static_cast<std::size_t>(holder - blocks.begin()) - 1;
    while (first > 0 && !starts_afresh(first))
        --first;
    std::size_t last = first + 1;
    while (last < j && !starts_afresh(last))
        ++last;
    return {first, last};
}

// A definition whose destination changed changes only the destination of
// the links that use its label: those of the units that hold its uses
// (`relinked`) take the new one in place. A unit where that cannot be told (a picture, a
// link whose label its source does not show) leaves its uses in `uses`.
void IncrementalMarkdown::relink_uses(std::string_view markdown, std::size_t j, const std::string& label,
                                      const std::string& url, const std::vector<std::size_t>& relinked,
                                      std::vector<std::size_t>& uses, std::size_t& first_changed)
{
    using namespace markdown_impl;
    auto& records = *m_records;
    const auto& blocks = m_blocks->list;
    const rizu::SharedString shared(url);
    auto set_shown = [&](std::size_t start, std::size_t done) {
        if (const auto unit = m_blocks->citing.find(start); unit != m_blocks->citing.end()) {
            std::optional<UnitContext>& shown = unit->second.shown;
            if (shown && unit->second.end == done && shown->links.contains(label))
                shown->links[label] = url;
            else
                shown.reset();
        }
    };
    auto& known = m_blocks->relinked;
    if (known && known->label == label && known->uses == relinked && known->restart == blocks[j].records) {
        bool same = true;
        for (std::size_t at : known->links) {
            auto* span = at < records.size() ? std::get_if<RichTextSpan>(&records[at]) : nullptr;
            LinkSpan* link = kind_if<LinkSpan>(span);
            if (!link) {
                same = false;
                break;
            }
            link->url = shared;
        }
        if (same) {
            if (!known->links.empty())
                first_changed = std::min(first_changed, known->first);
            for (const auto& [start, done] : known->units)
                set_shown(start, done);
            return;
        }
    }
    Blocks::Relinked found{label, relinked, blocks[j].records, {}, static_cast<std::size_t>(-1), {}};
    bool cached = true;
    std::size_t done = 0;
    for (std::size_t use : relinked) {
        if (use < done)
            continue;
        const auto [first, last] = unit_of(use, j);
        const std::size_t begin = first == 0 ? 0 : blocks[first].records;
        const std::size_t end = blocks[last].records;
        std::vector<LinkSpan*> links;
        const std::size_t found_before = found.links.size();
        const bool found_all = links_using(markdown, records, begin, end, label, links, &found.links);
        done = line_start(m_text, blocks[last].source);
        if (!found_all) {
            cached = false;
            found.links.resize(found_before);
            for (std::size_t at : relinked)
                if (at >= use && at < done)
                    uses.push_back(at);
            continue;
        }
        for (LinkSpan* link : links)
            link->url = shared;
        if (!links.empty()) {
            first_changed = std::min(first_changed, begin);
            found.first = std::min(found.first, begin);
            const std::size_t start = first == 0 ? 0 : line_start(m_text, blocks[first].source);
            set_shown(start, done);
            found.units.emplace_back(start, done);
        }
    }
    if (cached)
        known = std::move(found);
    else
        known.reset();
}

// Each use lies in a unit of closed blocks: from the block before it that a
// parse may start from to the next such block. Each unit is parsed again
// alone, with the definitions it uses from the whole text, and its records
// take the place of the old ones; the records after it move in the rich text
// by what its text grew or shrank. `j`, the restart block, becomes its index
// in the new list of blocks. Where the units make up most of the text from
// the first of them, the parse starts there instead (`j` moves back). Gives
// the first record changed; nothing where only a whole parse will do.
std::optional<std::size_t> IncrementalMarkdown::reparse_citing(std::string_view markdown, std::size_t& j,
                                                               const std::vector<std::size_t>& uses,
                                                               const std::optional<std::vector<std::string>>& appeared)
{
    using namespace markdown_impl;
    auto& blocks = m_blocks->list;
    auto& records = *m_records;
    const std::string_view old = m_text;
    const std::size_t from = line_start(old, blocks[j].source);
    auto start_of = [&](std::size_t k) { return k == 0 ? std::size_t{0} : line_start(old, blocks[k].source); };
    auto records_at = [&](std::size_t k) { return k == 0 ? std::size_t{0} : blocks[k].records; };
    auto rich_at = [&](std::size_t k) { return k == 0 ? std::uint64_t{0} : blocks[k].rich; };

    struct Unit {
        std::size_t first = 0; // block index
        std::size_t last = 0;  // block index after it
        RichTextMarkups records;
        std::vector<TopBlock> blocks;
        std::uint64_t rich_end = 0;
    };
    std::vector<Unit> units;
    for (std::size_t use : uses) {
        const auto [first, last] = unit_of(use, j);
        if (units.empty() || units.back().last <= first)
            units.push_back({first, last, {}, {}, 0});
    }
    std::size_t unit_bytes = 0;
    for (const Unit& unit : units)
        unit_bytes += start_of(unit.last) - start_of(unit.first);
    if (2 * unit_bytes > from - start_of(units.front().first)) {
        j = units.front().first;
        return static_cast<std::size_t>(-1);
    }
    // The units in order, each from the rich-text offset the units before
    // it leave. A unit whose context it held before takes those records
    // back instead of being parsed.
    auto& citing = m_blocks->citing;
    if (citing.size() > 4096)
        citing.clear();
    std::vector<std::optional<UnitContext>> held(units.size());
    std::uint64_t moved = 0;
    std::vector<std::size_t> moved_to;
    std::vector<std::pair<std::size_t, std::int64_t>> shrinks;
    auto unit_uses = [&](std::size_t start, std::size_t end) {
        std::vector<std::size_t> in;
        for (auto at = std::lower_bound(uses.begin(), uses.end(), start); at != uses.end() && *at < end; ++at)
            in.push_back(*at);
        return in;
    };
    for (std::size_t u = 0; u < units.size(); ++u) {
        Unit& unit = units[u];
        const std::size_t start = start_of(unit.first);
        const std::size_t end = start_of(unit.last);
        const std::optional<ReferenceDefinitions::Used> used =
            m_blocks->definitions.used_between(markdown, blocks, start, end, from);
        if (!used)
            return std::nullopt;
        const std::uint64_t rich = rich_at(unit.first) + moved;
        UnitContext context = unit_context(*used);
        CitingUnit& known = citing[start];
        if (known.end != end)
            known = CitingUnit{end, std::nullopt, {}};
        held[u] = known.shown;
        if (!held[u] && appeared) {
            held[u] = context;
            for (const std::string& label : *appeared)
                held[u]->links.erase(label);
        }
        auto earlier = std::find_if(known.earlier.begin(), known.earlier.end(),
                                    [&](const UnitRecords& had) { return had.context == context; });
        // Records whose links only point elsewhere take the new
        // destinations.
        if (earlier == known.earlier.end())
            earlier = std::find_if(known.earlier.begin(), known.earlier.end(),
                                   [&](UnitRecords& had) { return relink_to(markdown, had, context); });
        if (earlier != known.earlier.end()) {
            unit.records = std::move(earlier->records);
            if (rich != earlier->rich_start)
                for (std::size_t k = 0; k < unit.records.size(); ++k)
                    shift_record(unit.records[k], rich - earlier->rich_start);
            unit.blocks = std::move(earlier->blocks);
            for (TopBlock& block : unit.blocks)
                block.rich += rich;
            unit.rich_end = rich + earlier->rich_size;
            known.earlier.erase(earlier);
        } else if (std::optional<RichTextMarkups> linked =
                       appeared ? link_in_place(markdown, records, records_at(unit.first), records_at(unit.last),
                                                unit_uses(start, end), context.links, rich - rich_at(unit.first),
                                                moved_to, shrinks)
                                : std::nullopt) {
            // Labels that only became defined link where they stand.
            unit.records = std::move(*linked);
            std::int64_t grown = 0;
            for (const auto& [at, by] : shrinks)
                grown += by;
            for (std::size_t k = unit.first; k < unit.last; ++k) {
                TopBlock block = blocks[k];
                std::int64_t before = 0;
                for (const auto& [at, by] : shrinks)
                    if (at < block.source)
                        before += by;
                block.records = moved_to[block.records - records_at(unit.first)];
                block.rich += rich - rich_at(unit.first) + static_cast<std::uint64_t>(before);
                unit.blocks.push_back(block);
            }
            unit.rich_end = rich_at(unit.last) + (rich - rich_at(unit.first)) + static_cast<std::uint64_t>(grown);
        } else {
            Converter converter(markdown.substr(0, end), RichTextMarkups(), rich);
            unit.records = converter.run(start, used->context());
            unit.blocks = converter.take_blocks();
            unit.rich_end = converter.rich_end();
            m_reparsed_bytes += end - start;
        }
        known.shown = shows_picture(unit.records, 0, unit.records.size()) ? std::nullopt
                                                                           : std::optional(std::move(context));
        moved = unit.rich_end - rich_at(unit.last);
    }
    // What the list held for each unit is kept, for when its context comes
    // back.
    for (std::size_t u = 0; u < units.size(); ++u) {
        const std::size_t begin = records_at(units[u].first);
        const std::size_t end = records_at(units[u].last);
        if (!held[u] || shows_picture(records, begin, end))
            continue;
        UnitRecords had{std::move(*held[u]), {}, {}, rich_at(units[u].first),
                        rich_at(units[u].last) - rich_at(units[u].first)};
        for (std::size_t k = begin; k < end; ++k)
            had.records.push_back(std::move(records[k]));
        for (std::size_t k = units[u].first; k < units[u].last; ++k) {
            TopBlock block = blocks[k];
            block.records -= begin;
            block.rich -= had.rich_start;
            had.blocks.push_back(block);
        }
        std::vector<UnitRecords>& earlier = citing[start_of(units[u].first)].earlier;
        if (earlier.size() >= 2)
            earlier.erase(earlier.begin());
        earlier.push_back(std::move(had));
    }
    const std::size_t kept = records_at(units.front().first);
    const std::size_t restart = blocks[j].records;
    // How far the records after each unit move in the list: where all move
    // the same way they move in place, each once; otherwise they are put
    // together again.
    std::vector<std::ptrdiff_t> offsets;
    std::ptrdiff_t offset = 0;
    bool later = true;
    bool earlier = true;
    for (const Unit& unit : units) {
        offset += static_cast<std::ptrdiff_t>(unit.records.size())
                  - static_cast<std::ptrdiff_t>(records_at(unit.last) - records_at(unit.first));
        offsets.push_back(offset);
        later = later && offset >= 0;
        earlier = earlier && offset <= 0;
    }
    // The blocks from the first unit on; those before it stay. Where every
    // unit parsed again has as many blocks as before, they change in place
    // (a run of definition lines has a block per line), and `j` stays.
    const std::size_t first_block = units.front().first;
    const bool same_blocks = std::all_of(units.begin(), units.end(), [](const Unit& unit) {
        return unit.blocks.size() == unit.last - unit.first;
    });
    std::vector<TopBlock> new_blocks;
    // The blocks from `block` to `block_end`, between units, keep their
    // place in the source and move in the list and the rich text.
    std::size_t block = units.front().first;
    auto keep_blocks = [&](std::size_t block_end, std::ptrdiff_t by, std::uint64_t rich_by) {
        for (; block < block_end; ++block) {
            if (block == j)
                j = first_block + new_blocks.size();
            TopBlock moved_block = blocks[block];
            moved_block.records = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(moved_block.records) + by);
            moved_block.rich += rich_by;
            new_blocks.push_back(moved_block);
        }
    };
    for (std::size_t u = 0; u < units.size() && !same_blocks; ++u) {
        Unit& unit = units[u];
        keep_blocks(unit.first, u == 0 ? 0 : offsets[u - 1],
                    u == 0 ? 0 : units[u - 1].rich_end - rich_at(units[u - 1].last));
        const std::size_t base = records_at(unit.first) + static_cast<std::size_t>(u == 0 ? 0 : offsets[u - 1]);
        for (TopBlock found : unit.blocks) {
            found.records += base;
            new_blocks.push_back(found);
        }
        block = unit.last;
    }
    if (!same_blocks)
        keep_blocks(blocks.size(), offsets.back(), units.back().rich_end - rich_at(units.back().last));

    // The records after unit `u`, up to the next unit or the restart.
    auto gap_end = [&](std::size_t u) { return u + 1 < units.size() ? records_at(units[u + 1].first) : restart; };
    auto move_gap = [&](std::size_t u) {
        const std::size_t from_ix = records_at(units[u].last);
        const std::size_t to_ix = gap_end(u);
        const std::ptrdiff_t by = offsets[u];
        const std::uint64_t rich_by = units[u].rich_end - rich_at(units[u].last);
        auto move_one = [&](std::size_t i) {
            const std::size_t to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + by);
            RichTextMarkup& target = records[to];
            if (to != i) {
                RichTextMarkup& source = records[i];
                auto* text = std::get_if<Text>(&source);
                auto* over = std::get_if<Text>(&target);
                if (text && over)
                    *over = std::move(*text);
                else
                    target = std::move(source);
            }
            if (rich_by != 0)
                shift_record(target, rich_by);
        };
        if (by > 0)
            for (std::size_t i = to_ix; i-- > from_ix;)
                move_one(i);
        else if (by < 0 || rich_by != 0)
            for (std::size_t i = from_ix; i < to_ix; ++i)
                move_one(i);
    };
    auto place_unit = [&](std::size_t u) {
        const std::size_t base = records_at(units[u].first) + static_cast<std::size_t>(u == 0 ? 0 : offsets[u - 1]);
        for (std::size_t k = 0; k < units[u].records.size(); ++k)
            records[base + k] = std::move(units[u].records[k]);
    };
    const std::size_t size = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(restart) + offsets.back());
    if (later) {
        records.resize(std::max(records.size(), size));
        for (std::size_t u = units.size(); u-- > 0;) {
            move_gap(u);
            place_unit(u);
        }
        records.resize(size);
    } else if (earlier) {
        for (std::size_t u = 0; u < units.size(); ++u) {
            place_unit(u);
            move_gap(u);
        }
        records.resize(size);
    } else {
        std::vector<RichTextMarkup> old_records;
        old_records.reserve(restart - kept);
        for (std::size_t k = kept; k < restart; ++k)
            old_records.push_back(std::move(records[k]));
        records.resize(kept);
        for (std::size_t u = 0; u < units.size(); ++u) {
            for (RichTextMarkup& record : units[u].records)
                records.push_back(std::move(record));
            const std::uint64_t rich_by = units[u].rich_end - rich_at(units[u].last);
            for (std::size_t k = records_at(units[u].last); k < gap_end(u); ++k) {
                shift_record(old_records[k - kept], rich_by);
                records.push_back(std::move(old_records[k - kept]));
            }
        }
    }
    if (!same_blocks) {
        blocks.resize(first_block);
        blocks.insert(blocks.end(), new_blocks.begin(), new_blocks.end());
        return kept;
    }
    // Each block is read before it is written: the offsets of those after a
    // unit come from the unit's old end.
    block = first_block;
    for (std::size_t u = 0; u <= units.size(); ++u) {
        const std::size_t stop = u < units.size() ? units[u].first : blocks.size();
        const std::ptrdiff_t by = u == 0 ? 0 : offsets[u - 1];
        const std::uint64_t rich_by = u == 0 ? 0 : units[u - 1].rich_end - rich_at(units[u - 1].last);
        for (; block < stop; ++block) {
            blocks[block].records = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(blocks[block].records) + by);
            blocks[block].rich += rich_by;
        }
        if (u == units.size())
            break;
        const std::size_t base = records_at(units[u].first) + static_cast<std::size_t>(by);
        for (std::size_t k = 0; k < units[u].blocks.size(); ++k) {
            TopBlock found = units[u].blocks[k];
            found.records += base;
            blocks[units[u].first + k] = found;
        }
        block = units[u].last;
    }
    return kept;
}

namespace markdown_impl {

// Where a record starts in the source; nothing for one that holds no range.
std::optional<std::size_t> record_source(const RichTextMarkup& record)
{
    return std::visit(
        [](const auto& alternative) -> std::optional<std::size_t> {
            if constexpr (requires { alternative.rich_text_range; })
                return alternative.rich_text_range.start.source;
            else
                return std::nullopt;
        },
        record);
}

} // namespace markdown_impl

// A reference to a footnote that nothing defines is one plain text record of
// its source; once the footnote is defined a parse gives the reference and
// its label in brackets, one character shorter. Each such record is replaced
// so, and the records after it move one place on and one character back.
bool IncrementalMarkdown::Blocks::patch_footnotes(RichTextMarkups& records, std::string_view old, std::size_t j,
                                                  const std::vector<std::size_t>& uses,
                                                  const std::vector<std::size_t>& candidates,
                                                  std::size_t& first_changed)
{
    using namespace markdown_impl;
    auto& blocks = list;
    std::unordered_set<std::string_view> defined;
    for (std::size_t candidate : candidates)
        defined.insert(definitions.footnote_label(old, candidate));
    const std::size_t end = blocks[j].records;
    std::vector<std::size_t> patched;
    // Where the block of each patched record starts.
    std::vector<std::size_t> block_starts;
    for (std::size_t use : uses) {
        // The parser reads "[^label]" as a reference unless escaped or
        // followed by a destination or another label.
        std::size_t close = use + 2;
        while (close < old.size() && std::string_view("[] \t\r\n").find(old[close]) == std::string_view::npos)
            ++close;
        if (use + 2 >= old.size() || old[use + 1] != '^' || close >= old.size() || old[close] != ']'
            || close == use + 2 || (use > 0 && old[use - 1] == '\\') || close + 1 >= old.size()
            || old[close + 1] == '(' || old[close + 1] == '['
            || !defined.contains(old.substr(use + 2, close - use - 2)))
            return false;
        const auto holder = std::upper_bound(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(j), use,
                                             [&](std::size_t at, const TopBlock& block) {
                                                 return at < line_start(old, block.source);
                                             });
        const std::size_t begin = holder == blocks.begin() ? 0 : std::prev(holder)->records;
        const std::size_t stop = holder == blocks.begin() + static_cast<std::ptrdiff_t>(j) ? end : holder->records;
        // Records of a block hold their sources in order, whatever holds
        // none between them.
        std::size_t low = begin;
        std::size_t high = stop;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            std::size_t probe = mid;
            std::optional<std::size_t> at;
            while (probe < high && !(at = record_source(records[probe])))
                ++probe;
            if (!at || *at >= use)
                high = mid;
            else
                low = probe + 1;
        }
        std::size_t k = low;
        while (k < stop && record_source(records[k]) != use)
            ++k;
        if (k >= stop || k == 0)
            return false;
        const auto* text = std::get_if<Text>(&records[k]);
        const auto* span = std::get_if<RichTextSpan>(&records[k - 1]);
        if (!text || text->shown || text->rich_text_range.end.source != close + 1 || kind_if<CodeSpan>(span))
            return false;
        if (patched.empty() || patched.back() < k) {
            patched.push_back(k);
            block_starts.push_back(begin);
        }
    }
    // The units that held the uses read otherwise now.
    for (std::size_t use : uses) {
        auto unit = citing.upper_bound(use);
        if (unit != citing.begin() && std::prev(unit)->second.end > use)
            citing.erase(std::prev(unit));
    }
    // The tags and spans before a patched record that hold it end one
    // character sooner.
    for (std::size_t p = 0; p < patched.size(); ++p) {
        const std::size_t e = std::get<Text>(records[patched[p]]).rich_text_range.end.source;
        for (std::size_t i = patched[p]; i-- > block_starts[p];) {
            if (std::holds_alternative<Text>(records[i]))
                continue;
            if (RichTextRange* range = range_of(records[i]); range && range->end.source >= e)
                range->end.rich -= 1;
        }
    }
    // From the last patched record back, each stretch moves as far as the
    // patches before it make it.
    const std::size_t count = patched.size();
    records.resize(std::max(records.size(), end + count));
    for (std::size_t p = count; p-- > 0;) {
        const std::size_t k = patched[p];
        const std::size_t stretch_end = p + 1 < count ? patched[p + 1] : end;
        const std::uint64_t back = ~std::uint64_t{p}; // -(p + 1), modulo 2^64
        for (std::size_t i = stretch_end; i-- > k + 1;) {
            records[i + p + 1] = std::move(records[i]);
            shift_record(records[i + p + 1], back);
        }
        const Text old_text = std::get<Text>(records[k]);
        const std::size_t s = old_text.rich_text_range.start.source;
        const std::size_t e = old_text.rich_text_range.end.source;
        const std::uint64_t rich = old_text.rich_text_range.start.rich - p;
        const std::string_view label = old.substr(s + 2, e - s - 3);
        records[k + p] = FootnoteReference{};
        records[k + p + 1] = Text{{{s, rich}, {e, rich + label.size() + 2}},
                                  rizu::SharedString("[" + std::string(label) + "]")};
    }
    for (std::size_t b = 1; b <= j; ++b) {
        const std::size_t before = static_cast<std::size_t>(
            std::lower_bound(patched.begin(), patched.end(), blocks[b].records) - patched.begin());
        blocks[b].records += before;
        blocks[b].rich -= before;
    }
    // The tag of the block that holds the first changed too.
    first_changed = std::min(first_changed, block_starts.front());
    return true;
}

// A run of reference definitions shows nothing, so a parse may start at any
// line of it that opens with a bracket once the lines before it, parsed
// alone, read as definitions alone: such a line cannot continue them. The
// run starts after the last content, and its lines are checked as they
// complete, each once.
void IncrementalMarkdown::note_definition_run(std::string_view markdown, std::size_t from, std::size_t content_end,
                                              std::uint64_t rich)
{
    using namespace markdown_impl;
    auto& blocks = m_blocks->list;
    if (blocks.empty() || front_matter_may_close(markdown))
        return;
    const std::size_t records = m_records->size();
    std::size_t line = 0;
    if (blocks.back().after_definitions && content_end <= from && blocks.back().source == from) {
        line = from;
    } else {
        // After a block whose end is known (a container of definitions
        // alone has none) and a blank line.
        if (is_definition_list(*m_records, blocks.back().records)
            || content_end <= line_start(markdown, blocks.back().source))
            return;
        line = std::max(from, content_end);
        while (line < markdown.size() && std::string_view(" \t\n").find(markdown[line]) != std::string_view::npos)
            ++line;
        if (line >= markdown.size() || markdown[line] != '[' || !follows_blank_line(markdown, line))
            return;
        blocks.push_back({line, records, rich, true});
    }
    for (std::size_t next = markdown.find('\n', line); next != std::string_view::npos;
         next = markdown.find('\n', next + 1)) {
        if (next + 1 >= markdown.size() || markdown[next + 1] != '[')
            continue;
        if (!md::parse_markdown(markdown.substr(line, next + 1 - line), md::TextStart::InsideDocument).empty())
            return;
        line = next + 1;
        blocks.push_back({line, records, rich, true});
    }
}

} // namespace headless::rich_text
