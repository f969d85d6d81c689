#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <span>
#include <unordered_set>

#include "rich_text/markdown_events.hpp"

// Footnotes, GitHub-style alerts and definition lists on top of a CommonMark
// parser that has none of them: the parser sees footnote brackets masked (so
// "[^1]: note" is no link reference definition and "[^1]" no link), and its
// paragraphs are rewritten afterwards. Every event keeps exact source ranges.

namespace headless::rich_text::md {

namespace extensions_impl {

// Stands in for the "[" of a footnote bracket: plain text to the parser.
constexpr char footnote_mark = '\x1a';

bool blank(char c) { return c == ' ' || c == '\t'; }

// The end of a footnote bracket "[^label]" at `pos`, if one is there.
std::optional<std::size_t> footnote_end(std::string_view text, std::size_t pos)
{
    if (pos + 3 >= text.size() || text[pos + 1] != '^')
        return std::nullopt;
    std::size_t p = pos + 2;
    while (p < text.size() && text[p] != ']') {
        const char c = text[p];
        if (c == '[' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
            return std::nullopt;
        ++p;
    }
    if (p >= text.size() || p == pos + 2)
        return std::nullopt;
    return p + 1;
}

// Whether `pos` is the first thing on its line, past blanks and quote marks.
bool at_line_start(std::string_view text, std::size_t pos)
{
    while (pos > 0 && (blank(text[pos - 1]) || text[pos - 1] == '>'))
        --pos;
    return pos == 0 || text[pos - 1] == '\n';
}

// The cells of a table row: split at pipes that no backslash escapes, an
// outer pipe on either side dropped.
std::vector<std::string_view> table_cells(std::string_view line)
{
    while (!line.empty() && (blank(line.back()) || line.back() == '\r'))
        line.remove_suffix(1);
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    if (line.starts_with('|'))
        line.remove_prefix(1);
    if (line.ends_with('|') && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
        line.remove_suffix(1);
    std::vector<std::string_view> cells;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || (line[i] == '|' && !(i > 0 && line[i - 1] == '\\'))) {
            cells.push_back(line.substr(from, i - from));
            from = i + 1;
        }
    }
    return cells;
}

// A delimiter row: cells of hyphens with an optional colon on either side,
// a pipe somewhere; answers the row with cells of at least three characters,
// which the parser takes.
std::optional<std::string> delimiter_row(std::string_view line)
{
    if (line.find('|') == std::string_view::npos)
        return std::nullopt;
    std::string row = "|";
    for (std::string_view cell : table_cells(line)) {
        while (!cell.empty() && blank(cell.front()))
            cell.remove_prefix(1);
        while (!cell.empty() && blank(cell.back()))
            cell.remove_suffix(1);
        const bool left = cell.starts_with(':');
        const bool right = cell.size() > 1 && cell.ends_with(':');
        const std::string_view dashes = cell.substr(left ? 1 : 0, cell.size() - (left ? 1 : 0) - (right ? 1 : 0));
        if (dashes.empty() || dashes.find_first_not_of('-') != std::string_view::npos)
            return std::nullopt;
        row += std::string(left ? ":" : "") + "---" + (right ? ":" : "") + "|";
    }
    return row;
}

class Rewriter {
public:
    Rewriter(std::string_view markdown, std::string_view masked, const Context& context)
        : m_md(markdown), m_masked(masked), m_context(context)
    {
    }

    std::vector<MdEvent> run(std::vector<MdEvent> events)
    {
        events = references(std::move(events));
        note_footnote_definitions(events);
        // Every event moves on: a reply of many footnotes has millions, and
        // each copy of the list would cost as much as the list.
        // A definition adds five events for its reference and a paragraph
        // split two: room made once spares a copy of the list as it grows.
        std::vector<MdEvent> out = event_list();
        out.reserve(events.size() + 7 * m_definitions + 16);
        for (std::size_t i = 0; i < events.size(); ++i) {
            MdEvent& ev = events[i];
            if (ev.kind != EventKind::Start || ev.tag != TagKind::Paragraph) {
                out.push_back(std::move(ev));
                continue;
            }
            std::size_t j = i + 1;
            while (j < events.size() && !(events[j].kind == EventKind::End && events[j].tag == TagKind::Paragraph))
                ++j;
            if (j >= events.size()) {
                out.push_back(std::move(ev));
                continue;
            }
            paragraph(out, events[i], std::span<MdEvent>(events.data() + i + 1, j - i - 1), events[j]);
            i = j;
        }
        recycle(std::move(events));
        merge_definition_lists(out);
        undefined_references_as_written(out);
        return out;
    }

private:
    using Line = std::vector<MdEvent>;

    // Splits text pieces around masked footnote brackets; each bracket becomes
    // one reference event.
    std::vector<MdEvent> references(std::vector<MdEvent> events)
    {
        if (m_masked.data() == m_md.data())
            return events;
        // Each bracket adds its reference and the text after it.
        std::vector<MdEvent> out = event_list();
        out.reserve(events.size() + 2 * static_cast<std::size_t>(std::count(m_masked.begin(), m_masked.end(), footnote_mark)));
        std::size_t covered = 0; // the end of the last reference made
        // Code shows as written: "[^a-z]" in a regular expression is no
        // footnote.
        std::size_t in_code = 0;
        for (MdEvent& ev : events) {
            if (ev.tag == TagKind::CodeBlock && ev.kind == EventKind::Start)
                ++in_code;
            else if (ev.tag == TagKind::CodeBlock && ev.kind == EventKind::End && in_code > 0)
                --in_code;
            // What code and formulas show comes from the masked text: a
            // bracket there is a bracket.
            if (ev.kind == EventKind::Code || ev.kind == EventKind::InlineMath || ev.kind == EventKind::DisplayMath)
                std::replace(ev.value.begin(), ev.value.end(), footnote_mark, '[');
            if (ev.kind != EventKind::Text || ev.shown || in_code > 0) {
                out.push_back(std::move(ev));
                continue;
            }
            std::size_t s = ev.s;
            const std::size_t e = ev.e;
            bool split = false;
            std::size_t scan = s;
            while (s < e) {
                if (s < covered) {
                    // The rest of a bracket that began in an earlier piece.
                    s = std::min(covered, e);
                    scan = s;
                    split = true;
                    continue;
                }
                const std::size_t mark = m_masked.find(footnote_mark, scan);
                if (mark == std::string_view::npos || mark >= e)
                    break;
                const std::optional<std::size_t> end = footnote_end(m_md, mark);
                if (!end || m_md[mark] != '[') {
                    scan = mark + 1;
                    continue;
                }
                split = true;
                if (mark > s)
                    out.push_back(piece(s, mark));
                MdEvent ref(EventKind::FootnoteReference, TagKind::Paragraph, mark, *end);
                ref.value = std::string(m_md.substr(mark + 2, *end - mark - 3));
                out.push_back(std::move(ref));
                covered = *end;
                s = *end;
                scan = s;
            }
            if (!split) {
                out.push_back(std::move(ev));
            } else if (s < e) {
                out.push_back(piece(s, e));
            }
        }
        recycle(std::move(events));
        return out;
    }

    MdEvent piece(std::size_t s, std::size_t e) const
    {
        MdEvent ev(EventKind::Text, TagKind::Paragraph, s, e);
        ev.value = std::string(m_md.substr(s, e - s));
        return ev;
    }

    // Each line sized once: a paragraph of a thousand footnote lines would
    // otherwise move its events again at every growth.
    static std::vector<Line> lines_of(std::span<MdEvent> content, std::vector<MdEvent>& breaks)
    {
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < content.size(); ++i)
            if (content[i].kind == EventKind::SoftBreak)
                ends.push_back(i);
        ends.push_back(content.size());
        std::vector<Line> lines(ends.size());
        breaks.reserve(ends.size() - 1);
        std::size_t from = 0;
        for (std::size_t k = 0; k < ends.size(); ++k) {
            lines[k].reserve(ends[k] - from);
            for (std::size_t i = from; i < ends[k]; ++i)
                lines[k].push_back(std::move(content[i]));
            if (ends[k] < content.size())
                breaks.push_back(std::move(content[ends[k]]));
            from = ends[k] + 1;
        }
        return lines;
    }

    // The first event of each line of a paragraph's content, where the line
    // has one.
    template <typename Visit>
    static bool any_line_front(std::span<const MdEvent> content, Visit visit)
    {
        for (std::size_t i = 0; i < content.size(); ++i) {
            const bool front = i == 0 || content[i - 1].kind == EventKind::SoftBreak;
            if (front && content[i].kind != EventKind::SoftBreak && visit(content[i]))
                return true;
        }
        return false;
    }

    // A footnote definition opens a line: "[^label]:".
    bool opens_footnote(const Line& line) const { return !line.empty() && opens_footnote(line.front()); }
    bool opens_footnote(const MdEvent& front) const
    {
        return front.kind == EventKind::FootnoteReference && front.e < m_md.size() && m_md[front.e] == ':'
               && at_line_start(m_md, front.s);
    }

    // A definition opens a line: ": text".
    bool opens_definition(const Line& line) const { return !line.empty() && opens_definition(line.front()); }
    bool opens_definition(const MdEvent& front) const
    {
        if (front.kind != EventKind::Text)
            return false;
        const std::size_t s = front.s;
        return s + 1 < m_md.size() && m_md[s] == ':' && blank(m_md[s + 1]) && at_line_start(m_md, s);
    }

    // The length of an alert marker "[!NOTE]" ending its line at `s`, or 0.
    std::size_t alert_marker(std::size_t s) const
    {
        static constexpr std::array<std::string_view, 5> kinds = {"NOTE", "TIP", "IMPORTANT", "WARNING", "CAUTION"};
        if (s + 2 >= m_md.size() || m_md[s] != '[' || m_md[s + 1] != '!')
            return 0;
        const std::size_t close = m_md.find(']', s);
        if (close == std::string_view::npos)
            return 0;
        std::string kind(m_md.substr(s + 2, close - s - 2));
        for (char& c : kind)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            return 0;
        std::size_t p = close + 1;
        while (p < m_md.size() && blank(m_md[p]))
            ++p;
        if (p < m_md.size() && m_md[p] != '\n' && m_md[p] != '\r')
            return 0;
        return close + 1 - s;
    }

    // Drops the content of a line that lies before `cut`, and trims a text
    // piece that starts before it.
    static void cut_front(Line& line, std::size_t cut)
    {
        Line kept;
        kept.reserve(line.size());
        for (MdEvent& ev : line) {
            if (ev.kind == EventKind::Text && ev.s < cut) {
                if (ev.e <= cut)
                    continue;
                ev.value = ev.value.substr(std::min(ev.value.size(), cut - ev.s));
                ev.s = cut;
            } else if (ev.e <= cut && ev.s < cut && ev.kind != EventKind::Start && ev.kind != EventKind::End) {
                continue;
            }
            kept.push_back(std::move(ev));
        }
        line = std::move(kept);
    }

    static void append(std::vector<MdEvent>& out, Line line)
    {
        for (MdEvent& ev : line)
            out.push_back(std::move(ev));
    }

    // Lines joined with the soft breaks between them.
    static void append_lines(std::vector<MdEvent>& out, std::vector<Line>& lines, std::vector<MdEvent>& breaks,
                             std::size_t from, std::size_t to)
    {
        for (std::size_t k = from; k < to; ++k) {
            if (k > from && k - 1 < breaks.size())
                out.push_back(std::move(breaks[k - 1]));
            append(out, std::move(lines[k]));
        }
    }

    static std::size_t end_of(const std::vector<Line>& lines, std::size_t from, std::size_t to, std::size_t fallback)
    {
        for (std::size_t k = to; k > from; --k)
            if (!lines[k - 1].empty())
                return lines[k - 1].back().e;
        return fallback;
    }

    // The labels of the footnotes the text defines, and those defined
    // outside it.
    void note_footnote_definitions(const std::vector<MdEvent>& events)
    {
        m_defined.insert(m_context.footnotes.begin(), m_context.footnotes.end());
        for (const MdEvent& ev : events) {
            if (ev.kind == EventKind::FootnoteReference && ev.e < m_md.size() && m_md[ev.e] == ':'
                && at_line_start(m_md, ev.s)) {
                m_defined.insert(ev.value);
                ++m_definitions;
            }
        }
    }

    // A reference to a footnote that nothing defines shows as written.
    void undefined_references_as_written(std::vector<MdEvent>& events) const
    {
        for (MdEvent& ev : events) {
            if (ev.kind != EventKind::FootnoteReference || m_defined.contains(ev.value))
                continue;
            ev.kind = EventKind::Text;
            ev.value = std::string(m_md.substr(ev.s, ev.e - ev.s));
        }
    }

    // Where a line of a paragraph starts and ends in the source, without
    // the quote markers and blanks before it; `anchor` is the source offset
    // of its first content.
    std::pair<std::size_t, std::size_t> line_span(std::size_t anchor) const
    {
        if (anchor > 0 && m_md[anchor - 1] == '\\')
            --anchor;
        std::size_t start = anchor;
        while (start > 0 && m_md[start - 1] != '\n')
            --start;
        while (start < anchor && (blank(m_md[start]) || m_md[start] == '>'))
            ++start;
        if (start < anchor)
            start = anchor;
        const std::size_t end = std::min(m_md.size(), m_md.find('\n', anchor));
        return {start, end};
    }

    // The first line of a paragraph that heads a table: it has a pipe and
    // as many cells as the delimiter row under it.
    std::optional<std::size_t> table_head(const std::vector<Line>& lines,
                                          const std::vector<std::pair<std::size_t, std::size_t>>& spans) const
    {
        for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
            const std::string_view head = m_md.substr(spans[k].first, spans[k].second - spans[k].first);
            const std::string_view under = m_md.substr(spans[k + 1].first, spans[k + 1].second - spans[k + 1].first);
            if (head.find('|') == std::string_view::npos || !delimiter_row(under))
                continue;
            if (table_cells(head).size() == table_cells(under).size())
                return k;
        }
        return std::nullopt;
    }

    // Lines `k` on of a paragraph read as a table: the parser reads them
    // alone, with a delimiter row it takes, and its offsets are mapped back.
    void table(std::vector<MdEvent>& out, const std::vector<std::pair<std::size_t, std::size_t>>& spans,
               std::size_t k) const
    {
        struct Piece {
            std::size_t at;     // in the document read
            std::size_t length; // there
            std::size_t source;
            std::size_t source_length;
        };
        std::string document;
        std::vector<Piece> pieces;
        for (std::size_t i = k; i < spans.size(); ++i) {
            const auto [start, end] = spans[i];
            const std::string_view line = m_md.substr(start, end - start);
            const std::string text = i == k + 1 ? *delimiter_row(line) : std::string(line);
            pieces.push_back({document.size(), text.size() + 1, start, end - start + 1});
            document += text;
            document += '\n';
        }
        auto source_of = [&](std::size_t at) {
            for (const Piece& piece : pieces)
                if (at < piece.at + piece.length)
                    return std::min(m_md.size(), piece.source + std::min(at - piece.at, piece.source_length - 1));
            return std::min(m_md.size(), pieces.back().source + pieces.back().source_length - 1);
        };
        Context inner;
        inner.footnotes.assign(m_defined.begin(), m_defined.end());
        inner.split_tables = false;
        for (MdEvent& ev : parse_markdown(document, TextStart::InsideDocument, inner)) {
            ev.s = source_of(ev.s);
            ev.e = std::max(ev.s, source_of(ev.e));
            ev.inner_s = source_of(ev.inner_s);
            ev.inner_e = source_of(ev.inner_e);
            out.push_back(std::move(ev));
        }
    }

    void paragraph(std::vector<MdEvent>& out, const MdEvent& start, std::span<MdEvent> content, const MdEvent& end)
    {
        // Most paragraphs read as the parser gave them: their events move
        // on without being split into lines.
        const bool table_candidate =
            m_context.split_tables && m_md.substr(start.s, end.e - std::min(end.e, start.s)).find('|') != std::string_view::npos;
        const bool alert_candidate = !out.empty() && out.back().kind == EventKind::Start
                                     && out.back().tag == TagKind::BlockQuote;
        if (!table_candidate && !alert_candidate
            && !any_line_front(content, [&](const MdEvent& ev) { return opens_footnote(ev) || opens_definition(ev); })) {
            out.push_back(start);
            for (MdEvent& ev : content)
                out.push_back(std::move(ev));
            out.push_back(end);
            return;
        }
        std::vector<MdEvent> breaks;
        std::vector<Line> lines = lines_of(content, breaks);

        if (m_context.split_tables && lines.size() > 1
            && m_md.substr(start.s, end.e - std::min(end.e, start.s)).find('|') != std::string_view::npos) {
            std::vector<std::pair<std::size_t, std::size_t>> spans;
            for (std::size_t k = 0; k < lines.size(); ++k)
                spans.push_back(line_span(k == 0 || lines[k].empty() ? (k == 0 ? start.s : breaks[k - 1].e)
                                                                     : lines[k].front().s));
            if (const std::optional<std::size_t> head = table_head(lines, spans)) {
                if (*head > 0) {
                    // The lines above the table read as a paragraph of
                    // their own: footnote definitions among them stay.
                    MdEvent closed = end;
                    closed.e = end_of(lines, 0, *head, start.s);
                    lines.resize(*head);
                    breaks.resize(*head - 1);
                    lines_as_paragraph(out, start, closed, lines, breaks);
                }
                return table(out, spans, *head);
            }
        }

        // An alert: the quote's first line is the marker alone.
        if (!out.empty() && out.back().kind == EventKind::Start && out.back().tag == TagKind::BlockQuote
            && !lines[0].empty()) {
            if (alert_marker(lines[0].front().s) > 0) {
                lines.erase(lines.begin());
                if (!breaks.empty())
                    breaks.erase(breaks.begin());
                if (lines.empty())
                    return;
                MdEvent opened = start;
                opened.s = lines[0].empty() ? start.s : lines[0].front().s;
                out.push_back(opened);
                append_lines(out, lines, breaks, 0, lines.size());
                out.push_back(end);
                return;
            }
        }

        lines_as_paragraph(out, start, end, lines, breaks);
    }

    // A paragraph's lines: plain, footnote definitions or a definition list.
    void lines_as_paragraph(std::vector<MdEvent>& out, const MdEvent& start, const MdEvent& end,
                            std::vector<Line>& lines, std::vector<MdEvent>& breaks)
    {
        const bool footnotes = std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return opens_footnote(l); });
        const bool definitions =
            lines.size() > 1 && !opens_definition(lines[0])
            && std::any_of(lines.begin() + 1, lines.end(), [&](const Line& l) { return opens_definition(l); });
        if (!footnotes && !definitions) {
            out.push_back(start);
            append_lines(out, lines, breaks, 0, lines.size());
            out.push_back(end);
            return;
        }
        if (footnotes)
            return footnote_paragraph(out, start, end, lines, breaks);
        definition_list(out, start, end, lines, breaks);
    }

    // Lines before the first definition stay a paragraph; each "[^label]:"
    // line opens a definition that runs to the next one.
    void footnote_paragraph(std::vector<MdEvent>& out, const MdEvent& start, const MdEvent& end,
                            std::vector<Line>& lines, std::vector<MdEvent>& breaks)
    {
        std::size_t k = 0;
        while (k < lines.size()) {
            std::size_t next = k + 1;
            while (next < lines.size() && !opens_footnote(lines[next]))
                ++next;
            if (!opens_footnote(lines[k])) {
                MdEvent opened = start;
                MdEvent closed = end;
                closed.e = next < lines.size() ? end_of(lines, k, next, end.e) : end.e;
                out.push_back(opened);
                append_lines(out, lines, breaks, k, next);
                out.push_back(closed);
                k = next;
                continue;
            }
            const MdEvent ref = std::move(lines[k].front());
            lines[k].erase(lines[k].begin());
            const std::size_t colon = ref.e;
            MdEvent definition(EventKind::Start, TagKind::FootnoteDefinition, ref.s, end.e);
            definition.value = ref.value;
            out.push_back(definition);
            MdEvent opened(EventKind::Start, TagKind::Paragraph, ref.s, end.e);
            out.push_back(opened);
            // The label shows in brackets, the colon is dropped.
            MdEvent label(EventKind::Text, TagKind::Paragraph, ref.s, colon + 1);
            label.value = "[" + ref.value + "]";
            label.shown = label.value;
            out.push_back(std::move(label));
            cut_front(lines[k], colon + 1);
            append_lines(out, lines, breaks, k, next);
            const std::size_t e = next < lines.size() ? end_of(lines, k, next, colon + 1) : end.e;
            MdEvent closed(EventKind::End, TagKind::Paragraph, ref.s, e);
            out.push_back(closed);
            MdEvent finished = definition;
            finished.kind = EventKind::End;
            finished.e = e;
            out.push_back(std::move(finished));
            k = next;
        }
    }

    // "Term" lines, then ": definition" lines (a line without the colon
    // continues the definition before it).
    void definition_list(std::vector<MdEvent>& out, const MdEvent& start, const MdEvent& end, std::vector<Line>& lines,
                         std::vector<MdEvent>& breaks)
    {
        std::size_t first = 1;
        while (!opens_definition(lines[first]))
            ++first;
        out.push_back(MdEvent(EventKind::Start, TagKind::DefinitionList, start.s, end.e));
        MdEvent title(EventKind::Start, TagKind::DefinitionListTitle, start.s, 0);
        title.e = end_of(lines, 0, first, start.s);
        out.push_back(title);
        append_lines(out, lines, breaks, 0, first);
        MdEvent title_end = title;
        title_end.kind = EventKind::End;
        out.push_back(title_end);
        std::size_t k = first;
        while (k < lines.size()) {
            std::size_t next = k + 1;
            while (next < lines.size() && !opens_definition(lines[next]))
                ++next;
            const std::size_t colon = lines[k].front().s;
            std::size_t text = colon + 1;
            while (text < m_md.size() && blank(m_md[text]))
                ++text;
            cut_front(lines[k], text);
            MdEvent definition(EventKind::Start, TagKind::DefinitionListDefinition, colon, 0);
            definition.e = end_of(lines, k, next, text);
            out.push_back(definition);
            append_lines(out, lines, breaks, k, next);
            MdEvent finished = definition;
            finished.kind = EventKind::End;
            out.push_back(finished);
            k = next;
        }
        MdEvent list_end(EventKind::End, TagKind::DefinitionList, start.s, end.e);
        out.push_back(list_end);
    }

    // Two lists one after the other ("Term\n: a\n\nTerm\n: b") are one.
    static void merge_definition_lists(std::vector<MdEvent>& events)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            MdEvent& ev = events[i];
            if (ev.kind == EventKind::Start && ev.tag == TagKind::DefinitionList && kept > 0
                && events[kept - 1].kind == EventKind::End && events[kept - 1].tag == TagKind::DefinitionList) {
                --kept;
                continue;
            }
            if (kept != i)
                events[kept] = std::move(ev);
            ++kept;
        }
        events.resize(kept);
    }

    std::string_view m_md;
    std::string_view m_masked;
    const Context& m_context;
    std::unordered_set<std::string> m_defined;
    // Definitions written in the text.
    std::size_t m_definitions = 0;
};

} // namespace extensions_impl

std::optional<std::string> mask_footnotes(std::string_view markdown)
{
    using namespace extensions_impl;
    std::optional<std::string> masked;
    std::size_t pos = markdown.find("[^");
    while (pos != std::string_view::npos) {
        const std::optional<std::size_t> end = footnote_end(markdown, pos);
        // "\[^x]" is escaped and "[^x](url)" a link.
        const bool escaped = pos > 0 && markdown[pos - 1] == '\\';
        const bool link = end && *end < markdown.size() && (markdown[*end] == '(' || markdown[*end] == '[');
        if (end && !escaped && !link) {
            if (!masked)
                masked.emplace(markdown);
            (*masked)[pos] = footnote_mark;
        }
        pos = markdown.find("[^", pos + 1);
    }
    return masked;
}

std::vector<MdEvent> apply_extensions(std::vector<MdEvent> events, std::string_view markdown, std::string_view masked,
                                      const Context& context)
{
    return extensions_impl::Rewriter(markdown, masked, context).run(std::move(events));
}

} // namespace headless::rich_text::md
