/*
 * Turns markdown text into a flat list of start, end and content events, each with its byte range
 * in the source. md4c does the parsing, but its callbacks tell little about where an element
 * begins or ends, so `Builder` works that out from a stack of open elements and a cursor at the
 * end of the last content placed. `parse_markdown` readies the text, runs the builder and passes
 * the events to `apply_extensions`. When reference definitions or a probe come with the text, they
 * are parsed in front of it and the offsets shifted back afterwards. Event lists are reused per
 * thread through `event_list` and `recycle`.
 */
#include "rich_text/markdown_events.hpp"

#include <algorithm>

#include <gumbo.h>
#include <md4c.h>
#include <utf8proc.h>

namespace headless::rich_text::md {

namespace events_impl {

// Marks an offset that is not known yet, in a waiting start event as well as in the first-piece
// offsets of code spans and formulas. Zero would not do, as it is a real offset.
constexpr std::size_t unresolved = static_cast<std::size_t>(-1);

// Line ends are not blanks here, so a loop that steps over blanks stays on its line.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Named references through the HTML parser's own table; only a whole name
// counts ("&notit;" is no reference, though HTML reads "&not" in it).
std::string decode_named(std::string_view entity)
{
    // The reference is parsed as a whole HTML document. Gumbo builds the html and body elements
    // itself, so the decoded characters are found as the text inside body.
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, entity.data(), entity.size());
    if (!parsed)
        return std::string(entity);
    // The reference as written is the fallback: it is returned whenever the tree does not have the
    // expected shape.
    std::string out(entity);
    const GumboNode* root = parsed->root;
    if (root && root->type == GUMBO_NODE_ELEMENT) {
        const GumboVector& children = root->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* body = static_cast<const GumboNode*>(children.data[i]);
            if (body->type != GUMBO_NODE_ELEMENT || body->v.element.tag != GUMBO_TAG_BODY)
                continue;
            const GumboVector& inner = body->v.element.children;
            // One text node and nothing else is what a plain reference gives.
            if (inner.length == 1) {
                const auto* text = static_cast<const GumboNode*>(inner.data[0]);
                if (text->type == GUMBO_NODE_TEXT && text->v.text.text) {
                    std::string_view decoded(text->v.text.text);
                    // A ';' left in the decoded text is taken as the sign that only a prefix was
                    // read: "&notit;" comes back as "¬it;" and so stays as written.
                    if (decoded != entity && decoded.find(';') == std::string_view::npos)
                        out = std::string(decoded);
                }
            }
        }
    }
    // The node's text belongs to the parse output, so it has to be copied into `out` before this
    // call.
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    return out;
}

} // namespace events_impl

// Gives the characters a reference stands for as UTF-8, or the reference unchanged if it cannot be
// read. The builder's `text` compares the result with its input to learn whether anything was
// decoded.
std::string decode_entity(std::string_view entity)
{
    // The shortest form let through is '&', one character and ';'. This also makes sure
    // `entity[1]` exists and the subtraction below cannot wrap.
    if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';')
        return std::string(entity);
    if (entity[1] != '#')
        return events_impl::decode_named(entity);
    // Drops "&#" in front and ";" at the end: "&#65;" has five bytes and leaves "65", "&#x41;"
    // leaves "x41", whose 'x' then selects base 16.
    std::string_view digits = entity.substr(2, entity.size() - 3);
    int base = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 8)
        return std::string(entity);
    std::uint32_t cp = 0;
    for (char c : digits) {
        // 99 is above both bases, so a character that is no digit fails the test below, just as
        // 'a' (10) does in a decimal number.
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (v >= base)
            return std::string(entity);
        cp = cp * base + v;
        // Stopping here keeps the sum within 32 bits: `cp` is at most 0x10FFFF before each step,
        // and that times 16 plus 15 still fits.
        if (cp > 0x10FFFF)
            break;
    }
    // Zero, surrogates and numbers beyond Unicode have no character of their own and show as the
    // replacement character U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    // UTF-8 needs at most four bytes. The encoder returns how many it wrote and the rest is cut
    // off: "&#8364;" gives three.
    std::string out(4, '\0');
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), reinterpret_cast<utf8proc_uint8_t*>(out.data()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

namespace events_impl {

ColumnAlignment alignment_of(MD_ALIGN align)
{
    switch (align) {
    case MD_ALIGN_LEFT:
        return ColumnAlignment::Left;
    case MD_ALIGN_CENTER:
        return ColumnAlignment::Center;
    case MD_ALIGN_RIGHT:
        return ColumnAlignment::Right;
    default:
        return ColumnAlignment::None;
    }
}

// Walks md4c's callbacks and rebuilds the source ranges of blocks and spans:
// a start is placed when the first content inside it arrives (by stepping
// back over its opening delimiter), an end by stepping forward over the
// closing delimiter from the end of the last content.
class Builder {
public:
    // `whole` is only viewed, so its text must outlive the builder. `base` is the first place
    // where the search for an element without content may look.
    Builder(std::string_view whole, std::size_t base) : m_src(whole), m_cursor(base) {}

    // The events in reading order. An open start already has its place here, but its `s` stays
    // `unresolved` until `resolve` or `finish` sets it.
    std::vector<MdEvent> out;

    // Runs md4c over `part`, which begins at offset `base` of the whole text. With 20 bytes of
    // front matter cut off, a piece at offset 5 of the part is at 25 in the events.
    void parse(std::string_view part, std::size_t base)
    {
        // The parser library may read the byte just past its input: a copy
        // ends in a NUL there, so that byte is the same wherever the part
        // came from, and the same text always parses the same.
        m_copy.assign(part);
        // The view must be of the copy, because `offset_of` compares the pointers md4c hands back
        // with it.
        m_part = m_copy;
        m_base = base;
        MD_PARSER parser{};
        parser.abi_version = 0;
        // The underline extension stays off, so '_' marks emphasis as '*' does; `start_of` and
        // `end_of` accept both for that reason.
        parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_LATEXMATHSPANS;
        // md4c passes the last argument of `md_parse` back as `self`, which leads from these plain
        // functions to the builder. Returning 0 lets the parse go on; another value would stop it.
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            static_cast<Builder*>(self)->enter_block(type, detail);
            return 0;
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            static_cast<Builder*>(self)->leave_block(type, detail);
            return 0;
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            static_cast<Builder*>(self)->enter_span(type, detail);
            return 0;
        };
        parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
            static_cast<Builder*>(self)->leave_span(type);
            return 0;
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
            static_cast<Builder*>(self)->text(type, text, size);
            return 0;
        };
        md_parse(m_part.data(), static_cast<MD_SIZE>(m_part.size()), &parser, this);
    }

    // A front-matter block at the very start: the parser does not know it.
    std::size_t front_matter()
    {
        // Too short for an opening fence with its line feed. The return value is the length of the
        // front matter, and 0 means that the whole text is markdown.
        if (m_src.size() < 4)
            return 0;
        // The line feed is part of the comparison, so a fence with trailing blanks or a carriage
        // return after it opens no front matter.
        const std::string_view open = m_src.substr(0, 4);
        MetadataBlockKind kind;
        std::string_view fence;
        if (open == "---\n") {
            kind = MetadataBlockKind::YamlStyle;
            fence = "---";
        } else if (open == "+++\n") {
            kind = MetadataBlockKind::PlusesStyle;
            fence = "+++";
        } else {
            return 0;
        }
        std::size_t line = 4;
        while (line < m_src.size()) {
            std::size_t next = m_src.find('\n', line);
            std::size_t line_end = next == std::string_view::npos ? m_src.size() : next;
            std::string_view text = m_src.substr(line, line_end - line);
            if (text == fence || (kind == MetadataBlockKind::YamlStyle && text == "...")) {
                if (line == 4)
                    return 0; // "---" twice is a rule and a setext underline
                // The line feed after the closing fence belongs to the block, so the text parsed
                // next begins at a line start.
                std::size_t end = next == std::string_view::npos ? m_src.size() : next + 1;
                MdEvent start(EventKind::Start, TagKind::MetadataBlock, 0, end);
                start.metadata = kind;
                out.push_back(start);
                // Without the line feed before the closing fence, which
                // would show as an empty last line.
                MdEvent content(EventKind::Text, TagKind::Paragraph, 4, line - 1);
                // In "---\na: 1\n---\n" the closing fence is at 9: the content runs from 4 to 8
                // and is 9 - 5 = 4 bytes long. `line` is at least 5 here, since 4 has returned
                // above, so the length cannot wrap.
                content.value = std::string(m_src.substr(4, line - 5));
                out.push_back(std::move(content));
                MdEvent finish = start;
                finish.kind = EventKind::End;
                out.push_back(std::move(finish));
                // Elements without content are searched for from the cursor, which must not find
                // them inside the front matter.
                m_cursor = end;
                return end;
            }
            // The last line was no closing fence. Nothing has been pushed up to here, so returning
            // 0 leaves the builder as it was.
            if (next == std::string_view::npos)
                break;
            line = next + 1;
        }
        return 0;
    }

private:
    // An element whose end has not come yet. `ix` is the place of its start event in `out`; an
    // index stays good when the list grows, where a pointer would not.
    struct Open {
        std::size_t ix = 0;
        bool resolved = false;
        // Where the element's own content ended, for the closing delimiter.
    };

    // Reads as NUL past the end, which is none of the delimiters looked for, so the stepping loops
    // can look ahead without a bounds test.
    char at(std::size_t pos) const { return pos < m_src.size() ? m_src[pos] : '\0'; }

    // md4c passes some pieces, such as line feeds and indentation in code, as pointers to its own
    // constants. These lie outside the copy and have no source offset; the callers treat them
    // apart.
    std::optional<std::size_t> offset_of(const char* text, std::size_t size) const
    {
        const char* begin = m_part.data();
        if (text < begin || text + size > begin + m_part.size())
            return std::nullopt;
        return static_cast<std::size_t>(text - begin) + m_base;
    }

    std::size_t line_start(std::size_t pos) const
    {
        while (pos > 0 && m_src[pos - 1] != '\n')
            --pos;
        return pos;
    }

    // Whether the line at `pos` holds only blanks and quote markers.
    bool blank_line_at(std::size_t pos) const
    {
        while (pos < m_src.size() && (is_blank(m_src[pos]) || m_src[pos] == '>'))
            ++pos;
        return pos == m_src.size() || m_src[pos] == '\n' || m_src[pos] == '\r';
    }

    // Past trailing blanks and one line feed.
    std::size_t past_line_end(std::size_t pos) const
    {
        // `pos` comes back unchanged if no line feed follows the blanks, so that blanks before
        // other text or at the very end stay outside the range.
        std::size_t p = pos;
        while (is_blank(at(p)))
            ++p;
        if (at(p) == '\n')
            return p + 1;
        return pos;
    }

    // Steps back from `pos`, where the content of an element begins, over its opening delimiter.
    // If the delimiter is not there, `pos` itself is the start. In "> **a**" the content is at 4,
    // the strong span starts at 2, the paragraph stays at 2 and the quote starts at 0.
    std::size_t start_of(TagKind tag, std::size_t pos) const
    {
        std::size_t q = pos;
        switch (tag) {
        case TagKind::Heading:
            // Takes in the blanks before the hashes too, so "  ## T" starts at 0; `end_of` allows
            // for that when it looks for the hashes.
            while (q > 0 && (is_blank(m_src[q - 1]) || m_src[q - 1] == '#'))
                --q;
            return q;
        case TagKind::BlockQuote:
            while (q > 0 && (is_blank(m_src[q - 1]) || m_src[q - 1] == '>'))
                --q;
            // The loop above may have gone past the marker into the line's indentation. Coming
            // forward again, "  > a" starts at 2 and not at 0.
            while (q < pos && m_src[q] != '>')
                ++q;
            return q;
        case TagKind::Item:
        case TagKind::List:
            while (q > 0 && is_blank(m_src[q - 1]))
                --q;
            // A bullet or a number counts only if nothing but blanks stands between it and the
            // content.
            if (q > 0 && (m_src[q - 1] == '-' || m_src[q - 1] == '*' || m_src[q - 1] == '+'))
                return q - 1;
            if (q > 0 && (m_src[q - 1] == '.' || m_src[q - 1] == ')')) {
                std::size_t d = q - 1;
                while (d > 0 && m_src[d - 1] >= '0' && m_src[d - 1] <= '9')
                    --d;
                // At least one digit must precede the '.' or ')', otherwise it is ordinary text.
                // In "12. a" the content is at 4, the dot at 2 and the digits lead back to 0.
                if (d < q - 1)
                    return d;
            }
            return pos;
        // The opening fence is on another line, and only `resolve` knows whether there is one, so
        // it does that step.
        case TagKind::CodeBlock:
            return pos;
        case TagKind::Table:
        case TagKind::TableHead:
        case TagKind::TableRow: {
            // A row starts at the first character of its line that is not blank, which takes in a
            // leading pipe; the first cell's content comes after it.
            q = line_start(pos);
            while (q < pos && is_blank(m_src[q]))
                ++q;
            return q;
        }
        case TagKind::Emphasis:
            return q > 0 && (m_src[q - 1] == '*' || m_src[q - 1] == '_') ? q - 1 : q;
        case TagKind::Strong:
            // At most two markers are taken, so that an enclosing emphasis keeps its own: in
            // "***a***" with the strong span inside, strong goes from 3 to 1 and emphasis from 1
            // to 0.
            for (int i = 0; i < 2 && q > 0 && (m_src[q - 1] == '*' || m_src[q - 1] == '_'); ++i)
                --q;
            return q;
        case TagKind::Strikethrough:
            // Strikethrough may be written with one tilde or two.
            for (int i = 0; i < 2 && q > 0 && m_src[q - 1] == '~'; ++i)
                --q;
            return q;
        // '<' opens an autolink, '[' the other kinds.
        case TagKind::Link:
            return q > 0 && (m_src[q - 1] == '[' || m_src[q - 1] == '<') ? q - 1 : q;
        case TagKind::Image:
            return q > 1 && m_src[q - 1] == '[' && m_src[q - 2] == '!' ? q - 2 : q;
        default:
            return pos;
        }
    }

    // Past a link's tail: "](destination "title")", "][label]" or "]".
    std::size_t link_tail(std::size_t pos) const
    {
        // An autolink ends at its '>' and has no tail.
        if (at(pos) == '>')
            return pos + 1;
        if (at(pos) != ']')
            return pos;
        ++pos;
        if (at(pos) == '(') {
            // Brackets in the destination are counted. The opening one makes the depth 1, so in
            // "](a(b)c)" the inner pair goes to 2 and back, and only the last bracket ends the
            // link.
            int depth = 0;
            char quote = 0;
            for (std::size_t p = pos; p < m_src.size(); ++p) {
                char c = m_src[p];
                if (quote) {
                    // A backslash takes the next character with it, so an escaped quote does not
                    // close the title.
                    if (c == '\\')
                        ++p;
                    else if (c == quote)
                        quote = 0;
                    continue;
                }
                if (c == '\\') {
                    ++p;
                } else if ((c == '"' || c == '\'') && p > pos + 1
                           && (is_blank(m_src[p - 1]) || m_src[p - 1] == '\n')) {
                    // Only a title opens with a quote, after a blank; in the
                    // destination a quote is a character.
                    quote = c;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')' && --depth == 0) {
                    return p + 1;
                }
            }
            // The opening bracket is never closed, so only the "]" before it counts as the link's
            // end.
            return pos;
        }
        if (at(pos) == '[') {
            // Finds the end of "[label]" as well as of an empty "[]", where the closing bracket
            // comes right after the opening one.
            std::size_t close = m_src.find(']', pos);
            if (close != std::string_view::npos)
                return close + 1;
        }
        return pos;
    }

    // The counterpart of `start_of`: steps forward from `pos`, the end of the content, over the
    // closing delimiter. `start` must already have its final `s`, which the heading and row cases
    // read.
    std::size_t end_of(const MdEvent& start, std::size_t pos) const
    {
        switch (start.tag) {
        case TagKind::Paragraph:
        case TagKind::Item:
        case TagKind::TableHead:
        case TagKind::TableRow:
            if (start.tag != TagKind::Paragraph) {
                // Content that ended its line ends the element there; an
                // empty one still covers its own line.
                if (pos > start.s && m_src[pos - 1] == '\n')
                    return pos;
                // The rest of the line belongs to the element, so a row takes in its closing pipe
                // and the line feed.
                std::size_t p = pos;
                while (p < m_src.size() && m_src[p] != '\n')
                    ++p;
                return p < m_src.size() ? p + 1 : p;
            }
            return past_line_end(pos);
        case TagKind::Heading: {
            std::size_t p = pos;
            // The start may stand on the blanks before the hashes.
            std::size_t hashes = start.s;
            while (is_blank(at(hashes)))
                ++hashes;
            // With hashes in front, closing hashes and blanks are part of the heading, and so is
            // the line feed after them.
            if (at(hashes) == '#') {
                while (is_blank(at(p)) || at(p) == '#')
                    ++p;
                return at(p) == '\n' ? p + 1 : p;
            }
            // A heading underlined on the next line: in "Title\n---\n" the content ends at 5, the
            // line feed leads to 6, the underline to 9 and its line feed to 10.
            p = past_line_end(p);
            while (is_blank(at(p)))
                ++p;
            while (at(p) == '=' || at(p) == '-')
                ++p;
            return past_line_end(p);
        }
        case TagKind::CodeBlock: {
            // An indented block has no fence to step over and ends with its content.
            if (!start.rare().info)
                return pos;
            std::size_t p = pos;
            // Inside a quote the closing fence has markers before it. A block that is ended by its
            // container or by the end of the text has no closing fence, and then `pos` stays the
            // end.
            while (is_blank(at(p)) || at(p) == '>')
                ++p;
            if (at(p) == '`' || at(p) == '~') {
                while (at(p) == '`' || at(p) == '~')
                    ++p;
                while (p < m_src.size() && m_src[p] != '\n')
                    ++p;
                return at(p) == '\n' ? p + 1 : p;
            }
            return pos;
        }
        case TagKind::Emphasis:
            return at(pos) == '*' || at(pos) == '_' ? pos + 1 : pos;
        case TagKind::Strong: {
            std::size_t p = pos;
            // Stops after two markers, as `start_of` does, and leaves a third one to the enclosing
            // emphasis.
            for (int i = 0; i < 2 && (at(p) == '*' || at(p) == '_'); ++i)
                ++p;
            return p;
        }
        case TagKind::Strikethrough: {
            std::size_t p = pos;
            for (int i = 0; i < 2 && at(p) == '~'; ++i)
                ++p;
            return p;
        }
        case TagKind::Link:
        case TagKind::Image:
            return link_tail(pos);
        default:
            return pos;
        }
    }

    // Places the starts still waiting for their first content, innermost
    // first: each outer start steps back from the inner one.
    void resolve(std::size_t pos)
    {
        // The waiting starts are a run at the top of the stack: placing one places all waiting
        // ones below it, and new ones go on top. So the first resolved entry from the top ends the
        // search.
        std::size_t k = m_stack.size();
        while (k > 0 && !m_stack[k - 1].resolved)
            --k;
        // `pos` carries over from each element to the one around it. In "- **a**" the content is
        // at 4, the strong span gets 2, and the item and its list get 0.
        for (std::size_t i = m_stack.size(); i > k; --i) {
            Open& open = m_stack[i - 1];
            MdEvent& ev = out[open.ix];
            pos = start_of(ev.tag, pos);
            if (ev.tag == TagKind::CodeBlock && ev.rare().info) {
                // The fence is the line before the code, above any blank
                // lines the code opens with; the first content may stand
                // inside its line (a NUL after blanks).
                std::size_t q = line_start(pos);
                if (q > 0 && m_src[q - 1] == '\n')
                    q = line_start(q - 1);
                // In "```\n\n\nx" the code is at 6. The line above it starts at 5 and is blank, so
                // the search goes on to 4 and then to 0, where the fence is.
                while (q > 0 && m_src[q - 1] == '\n' && blank_line_at(q))
                    q = line_start(q - 1);
                // Indentation and quote markers before the fence are not part of the code block.
                while (q < pos && (is_blank(m_src[q]) || m_src[q] == '>'))
                    ++q;
                pos = q;
            }
            ev.s = pos;
            open.resolved = true;
        }
    }

    // The way content enters the list. The waiting starts are placed first, because the content's
    // own offset is what places them. The cursor takes the larger value, so it never moves back.
    void push_content(MdEvent ev)
    {
        resolve(ev.s);
        m_cursor = std::max(m_cursor, ev.e);
        out.push_back(std::move(ev));
    }

    // Callers give only the tag and details; any range they pass is replaced. The index is taken
    // before the event is appended, so it names the event's own place.
    void start(MdEvent ev)
    {
        ev.kind = EventKind::Start;
        ev.s = unresolved;
        m_stack.push_back({out.size(), false});
        out.push_back(std::move(ev));
    }

    // Closes the innermost open element: works out the end, stores it in the start event too, and
    // appends the matching end event. Calls must come in the reverse order of `start`, since a
    // start with another tag gets no end.
    void finish(TagKind tag)
    {
        if (m_stack.empty())
            return;
        Open open = m_stack.back();
        m_stack.pop_back();
        MdEvent& started = out[open.ix];
        if (started.tag != tag)
            return;
        std::size_t content_end = m_cursor;
        if (!open.resolved) {
            // Nothing inside: find the opening delimiter after the cursor.
            // Inside a quote the markers before it are not its own.
            const bool quoted = tag != TagKind::BlockQuote
                                && std::any_of(m_stack.begin(), m_stack.end(),
                                               [&](const Open& o) { return out[o.ix].tag == TagKind::BlockQuote; });
            // An empty cell stays on its row's line; the first of a row
            // with nothing before it finds that line past the cursor.
            const bool one_line = tag == TagKind::TableCell && !m_stack.empty() && m_stack.back().resolved;
            std::size_t p = m_cursor;
            while (p < m_src.size()
                   && (is_blank(m_src[p]) || (!one_line && (m_src[p] == '\n' || m_src[p] == '\r'))
                       || (quoted && m_src[p] == '>')))
                ++p;
            if (tag == TagKind::Link || tag == TagKind::Image) {
                std::size_t found = m_src.find(tag == TagKind::Image ? "![" : "[", m_cursor);
                if (found != std::string_view::npos) {
                    p = found;
                    // Just past the opening bracket, where `link_tail` expects the "]": for
                    // "[](u)" at 0 this is 1, for "![](u)" it is 2.
                    content_end = found + (tag == TagKind::Image ? 2 : 1);
                }
            }
            started.s = std::min(p, m_src.size());
            // The cursor may still be on the block before, and an element must not end ahead of
            // its own start.
            if (content_end < started.s)
                content_end = started.s;
            if (tag == TagKind::BlockQuote)
                content_end = empty_quote_end(started.s);
            // Ancestors waiting for content start here too.
            resolve(started.s);
        }
        // `content_end` was taken earlier, from a cursor beyond the attributes. So only the shown
        // text gets shorter, and the heading's range still covers the attribute block.
        if (tag == TagKind::Heading)
            trim_heading_attributes(open.ix);
        std::size_t e = std::max(end_of(started, content_end), started.s);
        started.e = e;
        // A copy is needed because `started` refers into `out`, and the `push_back` below may move
        // the list. The end event keeps the tag, range and details of its start.
        MdEvent ended = started;
        ended.kind = EventKind::End;
        ended.value.clear();
        out.push_back(std::move(ended));
        m_cursor = std::max(m_cursor, e);
    }

    // An empty quote is its run of lines holding only markers and blanks,
    // with the first marker in the same column: the next block starts after
    // them, not on them.
    std::size_t empty_quote_end(std::size_t s) const
    {
        // Traced on ">\n>\nx": the column is 0, the first line moves the end to 2, the second has
        // its marker in column 0 and moves it to 4, and the "x" stops the search there.
        const std::size_t column = s - line_start(s);
        std::size_t end = s;
        std::size_t p = s;
        for (;;) {
            while (p < m_src.size() && (is_blank(m_src[p]) || m_src[p] == '>'))
                ++p;
            // Something else stands on this line after the markers, so the quote ends with the
            // line before it.
            if (p < m_src.size() && m_src[p] != '\n')
                return end;
            end = p < m_src.size() ? p + 1 : p;
            const std::size_t line = end;
            p = line;
            while (p < m_src.size() && is_blank(m_src[p]))
                ++p;
            if (p == m_src.size() || p - line != column || m_src[p] != '>')
                return end;
        }
    }

    // "# Title {#id .class}": the attribute block is not shown.
    void trim_heading_attributes(std::size_t start_ix)
    {
        // Only a heading that ends in plain text can carry attributes; one without content, or
        // ending in a code span or a closed element, is left alone.
        if (out.size() <= start_ix + 1 || out.back().kind != EventKind::Text)
            return;
        MdEvent& last = out.back();
        std::string_view text = m_src.substr(last.s, last.e - last.s);
        std::size_t end = text.size();
        while (end > 0 && is_blank(text[end - 1]))
            --end;
        if (end == 0 || text[end - 1] != '}')
            return;
        std::size_t open = text.rfind('{', end - 1);
        // The brace must open the text piece or follow a blank, so "a{b}" remains part of the
        // title.
        if (open == std::string_view::npos || (open > 0 && !is_blank(text[open - 1])))
            return;
        std::size_t cut = open;
        while (cut > 0 && is_blank(text[cut - 1]))
            --cut;
        // The piece holds nothing but attributes, so its event goes away entirely instead of
        // staying as an empty text.
        if (cut == 0) {
            out.pop_back();
            return;
        }
        last.e = last.s + cut;
        // The value must match the shorter range. For "Title {#id}" the brace is at 6 and the
        // blank before it is dropped too, which leaves a cut of 5 and "Title".
        last.value = std::string(m_src.substr(last.s, cut));
    }

    // Opens an event for a block, except that the document and the head and body groups of a table
    // get none. The head group only sets `m_in_head`, which decides what its row is called and
    // whether its cells record alignments.
    void enter_block(MD_BLOCKTYPE type, void* detail)
    {
        switch (type) {
        case MD_BLOCK_DOC:
            return;
        case MD_BLOCK_QUOTE:
            return start(MdEvent(EventKind::Start, TagKind::BlockQuote, 0, 0));
        case MD_BLOCK_UL:
            return start(MdEvent(EventKind::Start, TagKind::List, 0, 0));
        case MD_BLOCK_OL: {
            MdEvent ev(EventKind::Start, TagKind::List, 0, 0);
            // Set for ordered lists only; a bullet list leaves it alone.
            ev.edit_rare().start_number = static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start;
            return start(std::move(ev));
        }
        case MD_BLOCK_LI: {
            start(MdEvent(EventKind::Start, TagKind::Item, 0, 0));
            const auto* li = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
            if (li->is_task) {
                // md4c counts from the start of the parsed part, hence the base. The offset is
                // that of the character between the brackets: in "- [x] a" it is 3, and the
                // marker's range is 2 to 5, "[x]". Pushing it as content also places the item and
                // its list.
                const std::size_t mark = static_cast<std::size_t>(li->task_mark_offset) + m_base;
                MdEvent marker(EventKind::TaskListMarker, TagKind::Item, mark > 0 ? mark - 1 : 0, mark + 2);
                marker.checked = li->task_mark == 'x' || li->task_mark == 'X';
                push_content(std::move(marker));
            }
            return;
        }
        case MD_BLOCK_HR: {
            // The callback gives no position, so the rule is taken to begin at the next rule
            // character from the cursor on and to run through its line feed.
            std::size_t p = m_cursor;
            while (p < m_src.size() && m_src[p] != '-' && m_src[p] != '*' && m_src[p] != '_')
                ++p;
            std::size_t e = p;
            while (e < m_src.size() && m_src[e] != '\n')
                ++e;
            if (e < m_src.size())
                ++e;
            return push_content(MdEvent(EventKind::Rule, TagKind::Paragraph, p, e));
        }
        case MD_BLOCK_H: {
            MdEvent ev(EventKind::Start, TagKind::Heading, 0, 0);
            ev.heading_level = static_cast<std::uint8_t>(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level);
            return start(std::move(ev));
        }
        case MD_BLOCK_CODE: {
            MdEvent ev(EventKind::Start, TagKind::CodeBlock, 0, 0);
            const auto* code = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail);
            // Set for a fenced block even if its info string is empty. `resolve`, `end_of` and
            // `null_char` tell fenced from indented code by whether it is set.
            if (code->fence_char != 0)
                ev.edit_rare().info = std::string(code->info.text ? code->info.text : "", code->info.size);
            m_in_code_block = true;
            return start(std::move(ev));
        }
        case MD_BLOCK_HTML:
            m_in_html_block = true;
            // Forgets the block before, so that the first line of this one begins a new event.
            m_html_block_event.reset();
            return start(MdEvent(EventKind::Start, TagKind::HtmlBlock, 0, 0));
        case MD_BLOCK_P:
            return start(MdEvent(EventKind::Start, TagKind::Paragraph, 0, 0));
        case MD_BLOCK_TABLE:
            // Taken before `start` appends the event, so it is the table's own index. The head
            // cells, which come later, add their alignments there.
            m_table_ix = out.size();
            return start(MdEvent(EventKind::Start, TagKind::Table, 0, 0));
        case MD_BLOCK_THEAD:
            m_in_head = true;
            return;
        case MD_BLOCK_TBODY:
            return;
        case MD_BLOCK_TR:
            return start(MdEvent(EventKind::Start, m_in_head ? TagKind::TableHead : TagKind::TableRow, 0, 0));
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            // Each head cell adds one entry, in column order. Body cells would repeat the same
            // columns, so they add none.
            if (m_in_head && m_table_ix && *m_table_ix < out.size())
                out[*m_table_ix].edit_rare().alignments.push_back(
                    alignment_of(static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align));
            return start(MdEvent(EventKind::Start, TagKind::TableCell, 0, 0));
        }
    }

    void leave_block(MD_BLOCKTYPE type, void*)
    {
        switch (type) {
        case MD_BLOCK_DOC:
        case MD_BLOCK_HR:
        case MD_BLOCK_TBODY:
            return;
        case MD_BLOCK_QUOTE:
            return finish(TagKind::BlockQuote);
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            return finish(TagKind::List);
        case MD_BLOCK_LI:
            return finish(TagKind::Item);
        case MD_BLOCK_H:
            return finish(TagKind::Heading);
        case MD_BLOCK_CODE:
            m_in_code_block = false;
            // Spaces left over at the end of this block must not count as indentation in the next
            // one.
            m_pending_indent = 0;
            return finish(TagKind::CodeBlock);
        case MD_BLOCK_HTML:
            m_in_html_block = false;
            return finish(TagKind::HtmlBlock);
        case MD_BLOCK_P:
            return finish(TagKind::Paragraph);
        case MD_BLOCK_TABLE:
            m_table_ix.reset();
            return finish(TagKind::Table);
        case MD_BLOCK_THEAD:
            m_in_head = false;
            return;
        case MD_BLOCK_TR:
            // The head group is left after its row, so the flag is still what it was when the row
            // opened, and the tag is the one `finish` compares with.
            return finish(m_in_head ? TagKind::TableHead : TagKind::TableRow);
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            return finish(TagKind::TableCell);
        }
    }

    void enter_span(MD_SPANTYPE type, void* detail)
    {
        switch (type) {
        case MD_SPAN_EM:
            return start(MdEvent(EventKind::Start, TagKind::Emphasis, 0, 0));
        case MD_SPAN_STRONG:
            return start(MdEvent(EventKind::Start, TagKind::Strong, 0, 0));
        case MD_SPAN_DEL:
            return start(MdEvent(EventKind::Start, TagKind::Strikethrough, 0, 0));
        case MD_SPAN_A: {
            const auto* a = static_cast<const MD_SPAN_A_DETAIL*>(detail);
            MdEvent ev(EventKind::Start, TagKind::Link, 0, 0);
            // md4c strings come with a length and need not end in a NUL, so the size is passed
            // along; an absent text becomes an empty string.
            ev.edit_rare().url = std::string(a->href.text ? a->href.text : "", a->href.size);
            ev.edit_rare().title = std::string(a->title.text ? a->title.text : "", a->title.size);
            return start(std::move(ev));
        }
        case MD_SPAN_IMG: {
            const auto* img = static_cast<const MD_SPAN_IMG_DETAIL*>(detail);
            MdEvent ev(EventKind::Start, TagKind::Image, 0, 0);
            ev.edit_rare().url = std::string(img->src.text ? img->src.text : "", img->src.size);
            ev.edit_rare().title = std::string(img->title.text ? img->title.text : "", img->title.size);
            return start(std::move(ev));
        }
        case MD_SPAN_CODE:
            // A code span does not go on the stack. Its pieces are gathered by `text` and become
            // one event when the span is left.
            m_code_span = true;
            m_code_first = unresolved;
            m_code_last = m_cursor;
            m_code_text.clear();
            return;
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
            // Only the outermost formula clears the buffers; one inside it adds to the same text.
            if (m_math_depth++ == 0) {
                m_math_first = unresolved;
                m_math_last = m_cursor;
                m_math_text.clear();
            }
            return;
        default:
            return;
        }
    }

    void leave_span(MD_SPANTYPE type)
    {
        switch (type) {
        case MD_SPAN_EM:
            return finish(TagKind::Emphasis);
        case MD_SPAN_STRONG:
            return finish(TagKind::Strong);
        case MD_SPAN_DEL:
            return finish(TagKind::Strikethrough);
        case MD_SPAN_A:
            return finish(TagKind::Link);
        case MD_SPAN_IMG:
            return finish(TagKind::Image);
        case MD_SPAN_CODE: {
            m_code_span = false;
            std::size_t first = m_code_first;
            std::size_t last = m_code_last;
            if (first == unresolved) {
                // Only blanks inside: the backtick runs are where the cursor is.
                first = m_cursor;
                while (first < m_src.size() && m_src[first] != '`')
                    ++first;
                while (at(first) == '`')
                    ++first;
                last = first;
            }
            // In "`` a ``" the text is at 3 to 4. One padding space is stepped over on each side
            // because a backtick stands behind it, then the runs themselves, which gives the range
            // 0 to 7.
            std::size_t s = first;
            if (s > 0 && m_src[s - 1] == ' ' && s > 1 && m_src[s - 2] == '`')
                --s;
            while (s > 0 && m_src[s - 1] == '`')
                --s;
            std::size_t e = last;
            if (at(e) == ' ' && at(e + 1) == '`')
                ++e;
            while (at(e) == '`')
                ++e;
            MdEvent ev(EventKind::Code, TagKind::Paragraph, s, e);
            ev.inner_s = first;
            ev.inner_e = last;
            // What the span shows: its text without the padding the parser
            // strips, each line end a space.
            ev.value = std::move(m_code_text);
            return push_content(std::move(ev));
        }
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY: {
            if (m_math_depth == 0 || --m_math_depth > 0)
                return;
            const std::size_t dollars = type == MD_SPAN_LATEXMATH ? 1 : 2;
            // Either no piece had a source offset, or there is no room for the dollars before the
            // first one and the subtraction below would wrap. No event is made; the cursor just
            // moves past any dollars it stands on.
            if (m_math_first == unresolved || m_math_first < dollars) {
                while (at(m_cursor) == '$')
                    ++m_cursor;
                return;
            }
            // In "$x$" the text is at 1 to 2, so the formula runs from 0 to 3.
            const std::size_t s = m_math_first - dollars;
            const std::size_t e = m_math_last + dollars;
            // A closing dollar right before a digit closes no formula ("$5
            // and $10"): the amounts stay text.
            if (type == MD_SPAN_LATEXMATH && at(e) >= '0' && at(e) <= '9') {
                MdEvent ev(EventKind::Text, TagKind::Paragraph, s, e);
                ev.value = std::string(m_src.substr(s, e - s));
                return push_content(std::move(ev));
            }
            // A formula shows as its source, dollars and all.
            MdEvent ev(type == MD_SPAN_LATEXMATH ? EventKind::InlineMath : EventKind::DisplayMath,
                       TagKind::Paragraph, s, e);
            ev.inner_s = m_math_first;
            ev.inner_e = m_math_last;
            const std::string marks(dollars, '$');
            ev.value = marks + m_math_text + marks;
            return push_content(std::move(ev));
        }
        default:
            return;
        }
    }

    // Formulas are tested first and code spans next, because inside either a piece goes to the
    // buffer whatever its type. Pieces without a source offset still add to the shown text but do
    // not widen the range.
    void text(MD_TEXTTYPE type, const char* text, MD_SIZE size)
    {
        std::optional<std::size_t> off = offset_of(text, size);
        if (m_math_depth > 0) {
            m_math_text.append(text, size);
            if (off) {
                if (m_math_first == unresolved)
                    m_math_first = *off;
                m_math_last = *off + size;
            }
            return;
        }
        if (m_code_span) {
            m_code_text.append(text, size);
            if (off) {
                if (m_code_first == unresolved)
                    m_code_first = *off;
                m_code_last = *off + size;
            }
            return;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR:
            return null_char();
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR: {
            // Breaks come without a position, so the next line feed from the cursor is used. A
            // hard break also covers what made it hard: in "a  \nb" it runs from 1 to 4, blanks
            // included, while a soft break is the line feed alone.
            std::size_t s = m_cursor;
            std::size_t nl = s;
            while (nl < m_src.size() && m_src[nl] != '\n')
                ++nl;
            if (type == MD_TEXT_SOFTBR)
                s = nl;
            MdEvent ev(type == MD_TEXT_BR ? EventKind::HardBreak : EventKind::SoftBreak, TagKind::Paragraph, s,
                       std::min(nl + 1, m_src.size()));
            return push_content(std::move(ev));
        }
        case MD_TEXT_CODE:
            return code_text(off, text, size);
        case MD_TEXT_HTML:
            return html_text(off, text, size);
        default:
            break;
        }
        // Without an offset there is no range to give the event, so the piece is left out.
        if (!off)
            return;
        MdEvent ev(EventKind::Text, TagKind::Paragraph, *off, *off + size);
        // The range stays that of the reference while the value is decoded: "&amp;" covers five
        // bytes and has the value "&". `shown` is set only if decoding changed something.
        ev.value = type == MD_TEXT_ENTITY ? decode_entity(std::string_view(text, size)) : std::string(text, size);
        if (type == MD_TEXT_ENTITY && ev.value != std::string_view(text, size))
            ev.shown = ev.value;
        push_content(std::move(ev));
    }

    // A NUL shows nothing, but it is content: the blocks waiting for their
    // first content start at it, not back at the cursor, which may still be
    // on an earlier block's line. The parser hands it over without a source
    // pointer; it is the next NUL after the cursor.
    void null_char()
    {
        std::size_t from = m_cursor;
        // This holds while the innermost block is fenced code without any content yet; later NULs
        // are simply looked for from the cursor.
        if (m_in_code_block && !m_stack.empty() && !m_stack.back().resolved && out[m_stack.back().ix].rare().info) {
            // A fenced block's first content comes after its fence line,
            // whose info string may hold NULs too.
            while (from < m_src.size()) {
                std::size_t p = from;
                while (p < m_src.size() && (is_blank(m_src[p]) || m_src[p] == '>'))
                    ++p;
                const bool fence = at(p) == '`' || at(p) == '~';
                const std::size_t next = m_src.find('\n', from);
                // Moves to the next line before the fence test ends the loop, so the search for
                // the NUL starts on the first line of code.
                from = next == std::string_view::npos ? m_src.size() : next + 1;
                if (fence)
                    break;
            }
        }
        const std::size_t nul = m_src.find('\0', from);
        if (nul == std::string_view::npos)
            return;
        // Places the waiting starts and moves the cursor as `push_content` would, but adds no
        // event, since there is nothing to show.
        resolve(nul);
        m_cursor = std::max(m_cursor, nul + 1);
    }

    // Code text is the source slice; contiguous pieces are one event.
    void code_text(std::optional<std::size_t> off, const char* text, std::size_t size)
    {
        if (!off) {
            // A line feed md4c passes without an offset is added to the last text event if the
            // source has one right there. Spaces are counted instead, and the next piece with an
            // offset takes them in front of it.
            if (size == 1 && text[0] == '\n' && !out.empty() && out.back().kind == EventKind::Text
                && at(out.back().e) == '\n') {
                out.back().e += 1;
                out.back().value += '\n';
                m_cursor = std::max(m_cursor, out.back().e);
            } else if (std::all_of(text, text + size, [](char c) { return c == ' '; })) {
                m_pending_indent += size;
            }
            return;
        }
        std::size_t s = *off;
        // The limit keeps `s - indent` from going below zero.
        std::size_t indent = std::min(m_pending_indent, s);
        m_pending_indent = 0;
        // The range is widened only over bytes that really are spaces in the source; where a tab
        // stands there, the piece begins at its own offset.
        if (std::all_of(m_src.begin() + static_cast<std::ptrdiff_t>(s - indent), m_src.begin() + static_cast<std::ptrdiff_t>(s),
                        [](char c) { return c == ' '; }))
            s -= indent;
        // A piece that begins where the last text event ends is added to it, so the lines of a
        // plain code block make up one event. In a quote the markers lie between the lines, and
        // each line becomes an event of its own.
        if (!out.empty() && out.back().kind == EventKind::Text && out.back().e == s && !m_stack.empty()
            && m_stack.back().ix < out.size() - 1) {
            out.back().e = *off + size;
            out.back().value.append(m_src.substr(s, *off + size - s));
            m_cursor = std::max(m_cursor, out.back().e);
            return;
        }
        MdEvent ev(EventKind::Text, TagKind::Paragraph, s, *off + size);
        ev.value = std::string(m_src.substr(s, *off + size - s));
        push_content(std::move(ev));
    }

    // An HTML block is one event whose value is its text: a script or an
    // element that spans its lines is parsed whole. Inside a quote or a list
    // its lines stand apart in the source, and the value is their text
    // without the markers.
    void html_text(std::optional<std::size_t> off, const char* text, std::size_t size)
    {
        if (m_in_html_block) {
            // Holds only if the last event is the one this block began, so a line is never added
            // to the HTML of another block.
            const bool joins = !out.empty() && out.back().kind == EventKind::Html && m_html_block_event
                               && *m_html_block_event == out.size() - 1;
            if (!off) {
                // The line feed after a line joins that line.
                if (size == 1 && text[0] == '\n' && joins) {
                    out.back().value += '\n';
                    if (at(out.back().e) == '\n')
                        out.back().e += 1;
                    m_cursor = std::max(m_cursor, out.back().e);
                }
                return;
            }
            if (joins) {
                // Indentation between two lines is the block's own text.
                MdEvent& block = out.back();
                // Between lines in a quote the gap holds a '>', which fails this test: the marker
                // stays out of the value, although the range reaches across it.
                if (*off >= block.e
                    && m_src.substr(block.e, *off - block.e).find_first_not_of(" \t") == std::string_view::npos)
                    block.value.append(m_src.substr(block.e, *off - block.e));
                block.e = std::max(block.e, *off + size);
                block.value.append(text, size);
                m_cursor = std::max(m_cursor, out.back().e);
                return;
            }
            MdEvent ev(EventKind::Html, TagKind::HtmlBlock, *off, *off + size);
            ev.value.assign(text, size);
            // `push_content` appends exactly one event, so the size before the call is the index
            // it will have.
            m_html_block_event = out.size();
            return push_content(std::move(ev));
        }
        // A tag across lines is one event, its line feed included.
        if (!off) {
            if (size == 1 && text[0] == '\n' && !out.empty() && out.back().kind == EventKind::InlineHtml
                && at(out.back().e) == '\n') {
                out.back().e += 1;
                m_cursor = std::max(m_cursor, out.back().e);
            }
            return;
        }
        // Pieces that touch are merged by stretching the range, so "<b><i>" is one event too. No
        // value is kept for inline HTML here; the range alone says what it is.
        if (!out.empty() && out.back().kind == EventKind::InlineHtml && out.back().e == *off) {
            out.back().e = *off + size;
            m_cursor = std::max(m_cursor, out.back().e);
            return;
        }
        push_content(MdEvent(EventKind::InlineHtml, TagKind::Paragraph, *off, *off + size));
    }

    // The whole text, which the event offsets refer to. md4c's pointers lead into `m_copy`
    // instead, and `m_part` and `m_base` turn one into the other.
    std::string_view m_src;
    std::string m_copy;
    std::string_view m_part;
    std::size_t m_base = 0;
    // The end of the last content or element placed. Closing delimiters are looked for from here,
    // as are breaks, rules and elements that come without a position.
    std::size_t m_cursor = 0;
    std::vector<Open> m_stack;
    std::optional<std::size_t> m_table_ix;
    bool m_in_head = false;
    bool m_in_code_block = false;
    bool m_in_html_block = false;
    // The event of the HTML block being read.
    std::optional<std::size_t> m_html_block_event;
    bool m_code_span = false;
    std::size_t m_code_first = unresolved;
    std::size_t m_code_last = 0;
    std::string m_code_text;
    // Spaces of code passed without an offset, waiting for the piece that follows them.
    std::size_t m_pending_indent = 0;
    int m_math_depth = 0;
    std::size_t m_math_first = unresolved;
    std::size_t m_math_last = 0;
    std::string m_math_text;
};

} // namespace events_impl

// Gives a start or end the name of its tag and other events the name of their kind. The names are
// literals, so the view stays valid.
std::string_view event_name(const MdEvent& event)
{
    // Indexed by the numeric value of the tag, so the order here must follow `TagKind`; a tag
    // added in between would shift the names after it.
    static constexpr std::string_view tags[] = {
        "Paragraph",  "Heading",   "BlockQuote", "CodeBlock", "HtmlBlock",     "List",   "Item",
        "FootnoteDefinition", "DefinitionList", "DefinitionListTitle", "DefinitionListDefinition",
        "Table",      "TableHead", "TableRow",   "TableCell", "Emphasis",      "Strong", "Strikethrough",
        "Link",       "Image",     "MetadataBlock"};
    switch (event.kind) {
    case EventKind::Start:
    case EventKind::End:
        return tags[static_cast<std::size_t>(event.tag)];
    case EventKind::Text:
        return "Text";
    case EventKind::Code:
        return "Code";
    case EventKind::Html:
        return "Html";
    case EventKind::InlineHtml:
        return "InlineHtml";
    case EventKind::InlineMath:
        return "InlineMath";
    case EventKind::DisplayMath:
        return "DisplayMath";
    case EventKind::FootnoteReference:
        return "FootnoteReference";
    case EventKind::SoftBreak:
        return "SoftBreak";
    case EventKind::HardBreak:
        return "HardBreak";
    case EventKind::Rule:
        return "Rule";
    case EventKind::TaskListMarker:
        return "TaskListMarker";
    }
    return "?";
}

namespace events_impl {

// A few lists of room for the events of a short text (a streamed tail, a
// paragraph): about 0.5 MB per thread at most.
constexpr std::size_t spare_lists = 4;
// Counted in events of capacity. A list that grew larger is not kept, so one long text does not
// hold on to its memory.
constexpr std::size_t spare_room = 1024;
// Each thread has its own lists, so taking and returning one needs no lock.
thread_local std::vector<std::vector<MdEvent>> spare;

} // namespace events_impl

// Returns an empty list, with room left from earlier use if this thread has a spare one. Handing
// it back through `recycle` is optional.
std::vector<MdEvent> event_list()
{
    auto& spare = events_impl::spare;
    if (spare.empty())
        return {};
    std::vector<MdEvent> out = std::move(spare.back());
    spare.pop_back();
    return out;
}

void recycle(std::vector<MdEvent>&& events)
{
    auto& spare = events_impl::spare;
    // A list without room is not worth keeping. If the list is refused, it is not moved from and
    // remains the caller's.
    if (events.capacity() == 0 || events.capacity() > events_impl::spare_room
        || spare.size() >= events_impl::spare_lists)
        return;
    // Destroys the events but keeps the room, which is the point of keeping the list.
    events.clear();
    spare.push_back(std::move(events));
}

// Parses `source` into events with offsets into it. Plain text takes the short way; definitions or
// a probe take the longer one, which parses them ahead of the text. `start` matters only on the
// short way, the only one that looks for front matter.
std::vector<MdEvent> parse_markdown(std::string_view source, TextStart start, const Context& context)
{
    const std::string_view definitions = context.definitions;
    // A lone carriage return ends a line as a line feed does; read as one,
    // every offset stays and the ranges rebuilt from line feeds hold.
    std::optional<std::string> lf;
    // Pairs of carriage return and line feed stay as they are. The copy is made at the first lone
    // carriage return, so text without one is read in place.
    for (std::size_t cr = source.find('\r'); cr != std::string_view::npos; cr = source.find('\r', cr + 1)) {
        if (cr + 1 < source.size() && source[cr + 1] == '\n')
            continue;
        if (!lf)
            lf.emplace(source);
        (*lf)[cr] = '\n';
    }
    const std::string_view markdown = lf ? std::string_view(*lf) : source;
    // The builder reads the masked text and `apply_extensions` gets both, so one offset has to
    // mean the same place in each. `lf` and `masked` own the bytes behind these views and must
    // live until the return.
    const std::optional<std::string> masked = mask_footnotes(markdown);
    const std::string_view text = masked ? std::string_view(*masked) : markdown;
    Probe* probe = context.probe;
    if (definitions.empty() && !probe) {
        events_impl::Builder builder(text, 0);
        // About one event per five bytes of a chat reply; growing the list
        // instead costs a copy and fresh pages at every doubling.
        builder.out = event_list();
        builder.out.reserve(markdown.size() / 5 + 16);
        // The parser gets only the text after the front matter, and the same length as base, so
        // its offsets still count from the start of the document.
        const std::size_t body = start == TextStart::Document ? builder.front_matter() : 0;
        builder.parse(text.substr(body), body);
        return apply_extensions(std::move(builder.out), markdown, text, context);
    }
    // The definitions stand in a paragraph of their own before the text,
    // which a blank line starts afresh; the probe's references, each a
    // paragraph of its own, stand between them.
    const std::string_view references = probe ? std::string_view(probe->references) : std::string_view();
    std::string joined;
    joined.reserve(definitions.size() + 1 + references.size() + text.size());
    joined.append(definitions);
    joined.append("\n");
    // With 20 bytes of definitions the references begin at 21, after the added line feed. With 10
    // bytes of references `shift` is 31, and an event at 36 ends up at 5.
    const std::size_t references_at = joined.size();
    joined.append(references);
    const std::size_t shift = joined.size();
    joined.append(text);
    // The definitions show nothing: a block with nothing of its own to
    // show looks for its start after them, not on them.
    events_impl::Builder builder(joined, references_at);
    builder.out = event_list();
    builder.out.reserve(markdown.size() / 5 + 16);
    // The joined text is parsed as a whole, so the base is 0 and the events count from its start
    // until the loop below moves them.
    builder.parse(joined, 0);
    std::vector<MdEvent> events = event_list();
    events.reserve(builder.out.size());
    for (MdEvent& ev : builder.out) {
        if (ev.s < shift) {
            // A reference becomes a link only if a definition matches it, so the links found here
            // tell which references resolve and to what. Their offsets count from the start of the
            // references.
            if (probe && ev.s >= references_at && ev.kind == EventKind::Start && ev.tag == TagKind::Link)
                probe->links.push_back({ev.s - references_at, ev.rare().url, ev.rare().title});
            continue;
        }
        ev.s -= shift;
        // An offset from before the text becomes 0 instead of wrapping around. This includes an
        // inner range that was never set.
        ev.e = ev.e >= shift ? ev.e - shift : 0;
        ev.inner_s = ev.inner_s >= shift ? ev.inner_s - shift : 0;
        ev.inner_e = ev.inner_e >= shift ? ev.inner_e - shift : 0;
        events.push_back(std::move(ev));
    }
    // The events kept have been moved out, so the list can serve the next parse on this thread.
    recycle(std::move(builder.out));
    // The builder makes no footnote definition events; they come out of this call, so the probe's
    // list is filled from its result.
    std::vector<MdEvent> out = apply_extensions(std::move(events), markdown, text, context);
    if (probe)
        for (const MdEvent& ev : out)
            if (ev.kind == EventKind::Start && ev.tag == TagKind::FootnoteDefinition)
                probe->footnotes.push_back(ev.value);
    return out;
}

} // namespace headless::rich_text::md
