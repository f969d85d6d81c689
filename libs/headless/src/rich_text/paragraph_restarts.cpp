#include "rich_text/paragraph_restarts.hpp"

#include <algorithm>

namespace headless::rich_text::markdown_impl {

namespace {

bool is_ascii_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_line_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void ParagraphRestarts::on_event(const md::MdEvent& ev, std::size_t s, std::size_t e, const ConvertPlace& at)
{
    m_depth = at.depth;
    const bool block_start = ev.kind == md::EventKind::Start && md::is_block(ev.tag);
    if (at.depth == 0 && (block_start || ev.kind == md::EventKind::Rule)) {
        const bool paragraph = block_start && ev.tag == md::TagKind::Paragraph;
        const bool footnote = block_start && ev.tag == md::TagKind::FootnoteDefinition;
        std::size_t line = s;
        while (line > 0 && m_md[line - 1] != '\n' && m_md[line - 1] != '\r')
            --line;
        const bool fresh = !m_seen_block || follows_blank_line(m_md, line);
        // A footnote definition on the line after a paragraph or another
        // definition is a line of the same paragraph to the parser: later
        // text can change the lines before it only by closing what they
        // left open.
        m_footnote_restart = footnote && (fresh || (m_run_clean && closed_before(s)));
        m_run_clean = (paragraph && fresh) || m_footnote_restart;
        m_seen_block = true;
        m_in_footnote = footnote;
        m_line_restarts.clear();
        m_in_paragraph = paragraph;
        m_inline_depth = 0;
        m_brackets = 0;
        m_paragraph_open_ended = false;
        m_paragraph_end = s;
        m_pipe_in_line = false;
        m_pipe_scanned = s;
        m_label_scanned.reset();
        if (m_in_paragraph)
            note_definition_start(s);
    } else if (m_in_paragraph && at.depth == 1 && ev.kind == md::EventKind::End
               && ev.tag == md::TagKind::Paragraph) {
        m_in_paragraph = false;
    } else if (m_in_footnote) {
        follow_footnote(ev, s, e);
    } else {
        follow_paragraph(ev, s, e, at);
    }
}

void ParagraphRestarts::after_text(const RichTextMarkups& list, std::size_t first,
                                   const std::optional<std::size_t>& paragraph)
{
    if (m_word_cut && paragraph)
        note_word_cut(list, first, paragraph);
}

void ParagraphRestarts::resume(const LineRestart& restart)
{
    m_depth = 1;
    m_in_paragraph = true;
    // What the paragraph left open before the restart is not known here.
    m_seen_block = true;
    m_run_clean = false;
    m_paragraph_end = restart.source;
    // What its line held before it had no pipe.
    m_pipe_in_line = false;
    m_pipe_scanned = restart.source;
    // The restart itself stays good while later text opens something.
    m_line_restarts = {restart};
}

void ParagraphRestarts::joined_at(const LineRestart& restart)
{
    // The joined record now spans the restart: a later parse cuts it
    // there again.
    for (LineRestart& same : m_line_restarts)
        if (same.source == restart.source)
            same.at = RestartAt::Word;
    for (LineRestart& later : m_line_restarts)
        if (later.records > restart.records)
            later.records -= 1;
}

// Follows the inline content of a top-level paragraph and notes the
// soft line breaks a later parse may restart after.
void ParagraphRestarts::follow_paragraph(const md::MdEvent& ev, std::size_t s, std::size_t e, const ConvertPlace& at)
{
    if (!m_in_paragraph || !at.paragraph)
        return;
    m_word_cut.reset();
    note_uncovered(s);
    const bool span = (ev.kind == md::EventKind::Start && !md::is_block(ev.tag)) || ev.kind == md::EventKind::Code;
    if (ev.kind == md::EventKind::SoftBreak) {
        // The break's record is appended after this.
        if (e < m_md.size() && e > 0 && m_md[e - 1] == '\n' && may_restart(s))
            add_restart({e, at.records + 1, at.rich + 1, *at.paragraph, RestartAt::Line});
    } else if (span && s > 0 && m_md[s - 1] == ' ' && !m_md.substr(s).starts_with("```") && may_restart(s)) {
        add_restart({s, at.records, at.rich, *at.paragraph, RestartAt::Span});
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
    }
    note_unclosed(ev, s, e);
    if (ev.kind == md::EventKind::SoftBreak || ev.kind == md::EventKind::HardBreak) {
        m_pipe_in_line = false;
        m_pipe_scanned = std::max(m_pipe_scanned, e);
    }
}

void ParagraphRestarts::follow_footnote(const md::MdEvent& ev, std::size_t s, std::size_t e)
{
    // Its paragraph's start and end reach to the end of the parser's
    // paragraph; any other block inside is left to a parse of the whole.
    if ((ev.kind == md::EventKind::Start || ev.kind == md::EventKind::End) && md::is_block(ev.tag)) {
        if (ev.tag != md::TagKind::Paragraph && ev.tag != md::TagKind::FootnoteDefinition)
            m_paragraph_open_ended = true;
        return;
    }
    note_uncovered(s);
    if (ev.kind == md::EventKind::Text)
        note_openers(s, e);
    note_unclosed(ev, s, e);
}

// Source no event covers (a formula, a code span the parser gave no range
// for) may reach past a restart.
void ParagraphRestarts::note_uncovered(std::size_t s)
{
    const bool covered = m_paragraph_end >= s
                         || m_md.substr(m_paragraph_end, s - m_paragraph_end).find_first_not_of(" \t\r")
                                == std::string_view::npos;
    if (!covered)
        m_paragraph_open_ended = true;
}

// Follows the nesting of inline constructs, and those whose source later
// text may still undo.
void ParagraphRestarts::note_unclosed(const md::MdEvent& ev, std::size_t s, std::size_t e)
{
    if (ev.kind == md::EventKind::InlineHtml && (e == s || m_md[e - 1] != '>')) {
        m_paragraph_open_ended = true;
    } else if (ev.kind == md::EventKind::End && (ev.tag == md::TagKind::Link || ev.tag == md::TagKind::Image)
               && m_md.substr(s, e - s).find_first_of("`$<") != std::string_view::npos) {
        // A code span, formula or tag opened in a destination or title
        // and closed by later text undoes the link.
        m_paragraph_open_ended = true;
    }
    m_paragraph_end = std::max(m_paragraph_end, e);
    if (ev.kind == md::EventKind::Start && !md::is_block(ev.tag))
        ++m_inline_depth;
    else if (ev.kind == md::EventKind::End && !md::is_block(ev.tag))
        m_inline_depth = m_inline_depth > 0 ? m_inline_depth - 1 : 0;
}

bool ParagraphRestarts::closed_before(std::size_t at)
{
    if (m_inline_depth != 0 || m_paragraph_open_ended || m_brackets != 0 || m_paragraph_end > at)
        return false;
    if (m_label_scanned && !definition_ruled_out(at))
        return false;
    return m_md.substr(m_paragraph_end, at - m_paragraph_end).find_first_not_of(" \t\r\n")
           == std::string_view::npos;
}

// Whether a parse may restart at `at`, given what came before it in the
// paragraph. A pipe before it on its line may make that line a table's
// head once a delimiter row follows, whose cells a parse from `at` would
// not see.
bool ParagraphRestarts::may_restart(std::size_t at)
{
    if (m_depth != 1 || m_inline_depth != 0 || m_paragraph_open_ended || m_brackets != 0 || m_paragraph_end > at)
        return false;
    if (m_label_scanned && !definition_ruled_out(at))
        return false;
    if (!m_pipe_in_line && m_pipe_scanned < at) {
        m_pipe_in_line = m_md.substr(m_pipe_scanned, at - m_pipe_scanned).find('|') != std::string_view::npos;
        m_pipe_scanned = at;
    }
    return !m_pipe_in_line;
}

// A paragraph that opens with a bracket may yet be a link reference
// definition that later text completes (a title still open, a destination
// on the next line): a parse of its end alone would not see that. So may
// one that opens with a quote or parenthesis right under another line,
// which may be the title of a definition on that line.
void ParagraphRestarts::note_definition_start(std::size_t s)
{
    if (s >= m_md.size())
        return;
    const char c = m_md[s];
    if (c == '[' && !md::escaped_at(m_md, s)) {
        m_label_start = s + 1;
        m_label_scanned = s + 1;
        return;
    }
    if (c != '"' && c != '\'' && c != '(')
        return;
    std::size_t line = s;
    while (line > 0 && m_md[line - 1] != '\n' && m_md[line - 1] != '\r')
        --line;
    if (line == 0)
        return;
    std::size_t previous = line - 1;
    if (previous > 0 && m_md[previous] == '\n' && m_md[previous - 1] == '\r')
        --previous;
    while (previous > 0 && (m_md[previous - 1] == ' ' || m_md[previous - 1] == '\t'))
        --previous;
    if (previous > 0 && m_md[previous - 1] != '\n' && m_md[previous - 1] != '\r')
        m_paragraph_open_ended = true;
}

// Whether the text before `at` shows that the paragraph's opening bracket
// starts no definition: the label it opens ends in a bracket not followed
// by a colon, holds another bracket, or is longer than any label.
bool ParagraphRestarts::definition_ruled_out(std::size_t at)
{
    constexpr std::size_t label_limit = 1000;
    for (std::size_t& i = *m_label_scanned; i < at; ++i) {
        const char c = m_md[i];
        if ((c != '[' && c != ']') || md::escaped_at(m_md, i))
            continue;
        if (c == ']' && i + 1 >= at)
            return false;
        if (c == ']' && m_md[i + 1] == ':') {
            // It may define: nothing in the paragraph is a restart.
            m_paragraph_open_ended = true;
            return false;
        }
        m_label_scanned.reset();
        return true;
    }
    if (at - m_label_start <= label_limit)
        return false;
    m_label_scanned.reset();
    return true;
}

void ParagraphRestarts::add_restart(const LineRestart& restart)
{
    if (m_line_restarts.size() == 2)
        m_line_restarts.erase(m_line_restarts.begin());
    m_line_restarts.push_back(restart);
}

// The word restart noted for the text piece whose records start at
// `first`: the plain text record that holds its start is cut there.
void ParagraphRestarts::note_word_cut(const RichTextMarkups& list, std::size_t first,
                                      const std::optional<std::size_t>& paragraph)
{
    const std::size_t cut = *std::exchange(m_word_cut, std::nullopt);
    for (std::size_t i = first; i < list.size(); ++i) {
        const auto* piece = std::get_if<Text>(&list[i]);
        if (!piece || piece->shown)
            continue;
        const RichTextRange& range = piece->rich_text_range;
        if (range.start.source < cut && cut < range.end.source) {
            add_restart({cut, i + 1, range.start.rich + (cut - range.start.source), *paragraph,
                         RestartAt::Word});
            return;
        }
    }
}

// Literal characters that a later line could still pair with: an
// unmatched backtick or dollar, a delimiter run that may open emphasis,
// an unclosed bracket or one that may yet take a destination, a `<` that
// may start HTML. Over-cautious: any of them ends the restarts of the
// paragraph.
void ParagraphRestarts::note_openers(std::size_t s, std::size_t e)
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
            if (!md::escaped_at(m_md, i))
                ++m_brackets;
            break;
        case ']':
            if (md::escaped_at(m_md, i))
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

} // namespace headless::rich_text::markdown_impl
