/*
 * Turns a stretch of HTML into a flat list of rich text records, and reads sizes and styles from
 * attributes and class names. compute_html lets limit_nesting leave out tags nested too deep, has
 * Gumbo parse the result and sends a Walk through the tree. The Walk gives its records a source
 * offset and a rich text position. That position lives in the caller's counter and moves on as
 * text is written, so successive calls can continue from one another. The style helpers match
 * class names against a fixed set of compiled patterns.
 */
#include "headless/rich_text/compute_html.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <gumbo.h>
#include <pcre2.h>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

namespace headless::rich_text {

namespace compute_html_impl {

constexpr const char* target = "headless::rich_text::compute_html";

// A pattern compiled on first use and kept for the process; the JIT's
// match data is made per search, so threads share the compiled code.
class ClassPattern {
public:
    explicit ClassPattern(std::string_view pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error,
                               &offset, nullptr);
        if (!m_code)
            xstd::panic("class pattern should compile");
        // The result is not needed: where the JIT is unavailable, pcre2_match runs the same code
        // in its interpreter, only slower.
        pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
    }
    // The object owns m_code and frees it once, so a copy would free the same code twice.
    ClassPattern(const ClassPattern&) = delete;
    ClassPattern& operator=(const ClassPattern&) = delete;
    ~ClassPattern() { pcre2_code_free(m_code); }

    // Every match in order: the whole match, then the groups.
    template <typename F>
    void for_each_match(std::string_view text, F&& f) const
    {
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_code, nullptr);
        std::size_t start = 0;
        while (start <= text.size()) {
            int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, data,
                                 nullptr);
            // A negative code means no match or an error. Text that is not valid UTF-8 is such an
            // error under PCRE2_UTF, so it yields no matches at all.
            if (rc <= 0)
                break;
            PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
            std::vector<std::string_view> groups;
            // rc is one more than the highest group that took part, so optional groups at the end
            // of a pattern would be missing from the list. The patterns below have no optional
            // groups, which is why their callbacks can index g directly.
            for (int i = 0; i < rc; ++i) {
                if (ov[2 * i] == PCRE2_UNSET)
                    groups.emplace_back();
                else
                    groups.push_back(text.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
            }
            f(groups);
            // An empty match would leave start where it was and repeat forever, so the search then
            // steps one unit past it.
            start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
        pcre2_match_data_free(data);
    }

private:
    pcre2_code* m_code = nullptr;
};

// The first call compiles all the patterns, and C++ runs that initialization once even when
// several threads arrive together. Callers pass the place in the array below, 0 to 8, so its order
// and the numbers used in the style functions must change together.
const ClassPattern& pattern(int which)
{
    static const ClassPattern position("(relative|absolute)");
    static const ClassPattern display("(flex|grid|block)");
    static const ClassPattern rounded("rounded-(sm|md|lg|xl)");
    static const ClassPattern items("items-(center|start|end|baseline)");
    static const ClassPattern gap("gap-(\\d+)");
    static const ClassPattern padding("p-(\\d+)");
    static const ClassPattern border("border-(1|2|3)");
    static const ClassPattern size("(w|h|min-w|min-h|max-w|max-h)-\\[(\\d+(?:\\.\\d+)?)(px|rem|%)\\]");
    static const ClassPattern fit("\\bobject-(contain|cover|fill|none|scale-down)\\b");
    const ClassPattern* all[] = {&position, &display, &rounded, &items, &gap, &padding, &border, &size, &fit};
    return *all[which];
}

// Accepts the text only if the number fills it to the end: "12.5" gives 12.5, while "12em", an
// empty text, a leading blank or a leading plus sign give nothing. The decimal point does not
// depend on the locale.
std::optional<float> parse_float(std::string_view text)
{
    float value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A step is a quarter of a rem, and only 1 to 4 are known. Other digits such as "12" give nothing,
// and the caller then leaves the style unset.
std::optional<rizu::DefiniteLength> step_length(std::string_view digits)
{
    if (digits == "1")
        return rizu::DefiniteLength(rizu::Rems(0.25f));
    if (digits == "2")
        return rizu::DefiniteLength(rizu::Rems(0.5f));
    if (digits == "3")
        return rizu::DefiniteLength(rizu::Rems(0.75f));
    if (digits == "4")
        return rizu::DefiniteLength(rizu::Rems(1.0f));
    return std::nullopt;
}

// Tells a missing attribute from one without a value: the first gives nothing, the second an empty
// string. The name must be lowercase, as Gumbo stores attribute names. The value is copied, so it
// outlives the parsed tree.
std::optional<rizu::SharedString> attribute(const GumboElement& element, std::string_view name)
{
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attr = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        if (attr->name && name == attr->name)
            return rizu::SharedString(std::string(attr->value ? attr->value : ""));
    }
    return std::nullopt;
}

// Gumbo checks scopes by scanning its stack of open elements, so its time
// grows with the square of the nesting depth. Start tags past `max_open` open
// elements are left out with their end tags; their text and void elements
// (images) stay. The count is an estimate (implied ends are not modelled),
// which is enough for a bound.
constexpr std::size_t max_open = 256;

bool is_void_tag(std::string_view name)
{
    static constexpr std::string_view names[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                                 "input", "link", "meta", "param", "source", "track", "wbr"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Copies the text through byte for byte and leaves out whole tags only, so a result of the same
// size is the same text; compute_html relies on this. With 257 nested divs the first 256 are
// copied and the last is dropped. The first end tag then matches the dropped name and goes too,
// and the other 256 are copied while open falls back to 0.
std::string limit_nesting(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    std::size_t open = 0;
    std::vector<std::string> dropped;
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, lt - i));
        i = lt;
        // Comments are copied in one piece so that tags written inside them are not counted. One
        // that is never closed runs to the end of the text.
        if (html.substr(i, 4) == "<!--") {
            const std::size_t close = html.find("-->", i + 4);
            const std::size_t end = close == std::string_view::npos ? html.size() : close + 3;
            out.append(html.substr(i, end - i));
            i = end;
            continue;
        }
        const bool closing = i + 1 < html.size() && html[i + 1] == '/';
        std::size_t j = i + 1 + (closing ? 1 : 0);
        // A "<" with no letter after it, or after its slash, opens no tag here, as in "a < b".
        // Only that one character is copied, and the scan goes on right behind it.
        if (j >= html.size() || !is_ascii_alpha(html[j])) {
            out.push_back('<');
            ++i;
            continue;
        }
        std::string name;
        while (j < html.size() && html[j] != '>' && html[j] != '/' && html[j] != ' ' && html[j] != '\t'
               && html[j] != '\n' && html[j] != '\r' && html[j] != '\f') {
            const char c = html[j++];
            name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        char quote = 0;
        // A ">" inside a quoted attribute value does not end the tag, so the open quote is tracked
        // until the same quote character returns.
        while (j < html.size() && (quote || html[j] != '>')) {
            if (quote && html[j] == quote)
                quote = 0;
            else if (!quote && (html[j] == '"' || html[j] == '\''))
                quote = html[j];
            ++j;
        }
        // The text ended inside a tag, so the rest is copied as it stands for the parser to deal
        // with.
        if (j >= html.size()) {
            out.append(html.substr(i));
            break;
        }
        const std::size_t end = j + 1;
        const bool self_closing = html[j - 1] == '/';
        if (closing) {
            // Dropped names form a stack of their own, and an end tag is left out only when it
            // matches the latest of them. Any other end tag is copied and lowers the count, which
            // stops at 0 so that stray end tags cannot wrap the unsigned value.
            if (!dropped.empty() && dropped.back() == name) {
                dropped.pop_back();
                i = end;
                continue;
            }
            if (open > 0)
                --open;
        } else if (!is_void_tag(name)) {
            // "<div/>" opens a div all the same: HTML ignores the slash.
            if (open >= max_open) {
                // A tag written as "<div/>" is not expected to have an end tag, so no name is kept
                // to wait for one.
                if (!self_closing)
                    dropped.push_back(std::move(name));
                i = end;
                continue;
            }
            ++open;
        }
        out.append(html.substr(i, end - i));
        i = end;
    }
    return out;
}

// Elements whose content a reader never sees.
bool hides_content(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
        return true;
    default:
        return false;
    }
}

// Elements that stand on lines of their own: text on either side of them
// is not one paragraph.
bool breaks_lines(GumboTag tag)
{
    // Table rows are listed but cells are not: node leaves a blank between cells instead, so a row
    // with the cells "a" and "b" reads as one paragraph, "a b".
    switch (tag) {
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
        return true;
    default:
        return false;
    }
}

// Elements whose text is taken as written. Walk counts how many of them are open and collapses
// blanks only while that count is zero.
bool keeps_blanks(GumboTag tag)
{
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_TEXTAREA || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_PLAINTEXT;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Walks the parsed tree with a stack of its own: the depth of the HTML in a
// reply is the author's to choose. Text shows as a browser shows it: blanks
// collapsed outside preformatted elements, paragraphs broken at block
// elements, nothing of scripts and styles.
struct Walk {
    std::size_t s;
    std::size_t e;
    // A reference to the caller's counter, so every advance made during the walk is seen by the
    // caller afterwards. compute_html fills this struct by position, which ties it to the order of
    // the members.
    std::uint64_t& rt;
    HtmlPlace place;
    // Whether a node's offset in the parsed text is its offset from `s`.
    bool exact;
    std::vector<RichTextMarkup> out;
    // The paragraph being filled, and a blank waiting for the text after it.
    bool in_paragraph = false;
    bool pending_blank = false;
    // The furthest source offset given to a record, so that records keep
    // their order whatever the parser moved.
    std::size_t reached = 0;
    // A count rather than a flag, so that leaving an inner preformatted element does not end the
    // outer one.
    std::size_t preformatted = 0;

    void run(const GumboNode& root)
    {
        reached = s;
        struct Open {
            const GumboVector* children;
            unsigned next;
            bool div;
            GumboTag tag;
        };
        std::vector<Open> stack;
        auto enter = [&](const GumboNode& n) {
            bool div = false;
            const GumboVector* children = node(n, div);
            const GumboTag tag = n.type == GUMBO_NODE_ELEMENT ? n.v.element.tag : GUMBO_TAG_UNKNOWN;
            if (!children)
                return;
            if (keeps_blanks(tag))
                ++preformatted;
            stack.push_back({children, 0, div, tag});
        };
        enter(root);
        while (!stack.empty()) {
            Open& top = stack.back();
            if (top.next < top.children->length) {
                // enter may push onto the stack and so invalidate top. The index is therefore
                // advanced before the call, and the loop fetches top afresh afterwards.
                enter(*static_cast<const GumboNode*>(top.children->data[top.next++]));
                continue;
            }
            // The paragraph has to end before the div's end record is written, or it would close
            // outside the div that holds it.
            if (breaks_lines(top.tag))
                end_paragraph();
            if (keeps_blanks(top.tag) && preformatted > 0)
                --preformatted;
            if (top.div)
                out.emplace_back(RichTextTagEnd(DivTagEnd{RichTextIx{e, rt}}));
            stack.pop_back();
        }
        end_paragraph();
    }

    // Maps an offset in the parsed text to the source and never goes back. With s at 100, a text
    // at offset 5 of length 3 spans 105 to 108; a later node that the parser moved from offset 2
    // still gets 108. When offsets are not exact, the answer stays at s.
    std::size_t source_of(std::size_t offset)
    {
        const std::size_t at = exact ? std::clamp(s + offset, s, e) : s;
        reached = std::max(reached, at);
        return reached;
    }

    void end_paragraph()
    {
        // A blank at the end of a paragraph is dropped here, since no text follows it on the same
        // line.
        pending_blank = false;
        if (!in_paragraph)
            return;
        in_paragraph = false;
        if (place == HtmlPlace::Block) {
            out.emplace_back(RichTextTagEnd(ParagraphTagEnd{RichTextIx{reached, rt}}));
            // The break between two paragraphs takes one position of its own, so the next
            // paragraph starts one past the end of this one. Outside block place neither the
            // record nor the step is made.
            rt += 1;
        }
    }

    void text(const GumboText& node)
    {
        const std::string_view raw = node.text ? node.text : "";
        std::string shown;
        if (preformatted > 0) {
            shown = raw;
        } else {
            for (char c : raw) {
                if (is_blank(c)) {
                    // Blanks before the first text of a paragraph are dropped, and any later run
                    // becomes one space, written only when more text follows. "  a  b " shows as
                    // "a b" with a blank left pending; a next node "c" then shows as " c", so
                    // words in neighbouring elements stay apart.
                    pending_blank = in_paragraph || !shown.empty();
                    continue;
                }
                if (pending_blank && (in_paragraph || !shown.empty()))
                    shown += ' ';
                pending_blank = false;
                shown += c;
            }
        }
        // A node of blanks alone writes no record and opens no paragraph, but it may have left a
        // blank pending for the next node.
        if (shown.empty())
            return;
        XLOG_DEBUG(target, "contents={:?}", shown);
        // The start must be asked for before the end, because source_of raises reached and would
        // otherwise push the start up to the end.
        const std::size_t start = source_of(node.start_pos.offset);
        const std::size_t end = source_of(node.start_pos.offset + node.original_text.length);
        if (!in_paragraph) {
            in_paragraph = true;
            if (place == HtmlPlace::Block)
                out.emplace_back(RichTextTag(ParagraphTag{{{start, rt}, {start, rt}}}));
        }
        // Taken before shown is moved away below. It counts bytes of the shown text, which can
        // differ from the source span: "&amp;" covers five source bytes but advances rt by one.
        const std::uint64_t length = shown.size();
        out.emplace_back(Text{{{start, rt}, {end, rt + length}}, rizu::SharedString(std::move(shown))});
        rt += length;
    }

    // Writes the node's own records; answers the children to walk, and
    // whether a div end follows them.
    const GumboVector* node(const GumboNode& n, bool& div)
    {
        switch (n.type) {
        case GUMBO_NODE_DOCUMENT:
            return &n.v.document.children;
        case GUMBO_NODE_COMMENT:
        case GUMBO_NODE_CDATA:
            return nullptr;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            text(n.v.text);
            return nullptr;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            // Tested before the paragraph is ended, so a script in the middle of a sentence does
            // not split it.
            if (hides_content(n.v.element.tag))
                return nullptr;
            if (breaks_lines(n.v.element.tag))
                end_paragraph();
            // A line break or a table cell separates words with a blank and does not end the
            // paragraph. Outside a paragraph there is nothing to separate, so no blank is left.
            if (n.v.element.tag == GUMBO_TAG_BR || n.v.element.tag == GUMBO_TAG_TD || n.v.element.tag == GUMBO_TAG_TH)
                pending_blank = in_paragraph;
            return element(n.v.element, div);
        }
        return nullptr;
    }

    const GumboVector* element(const GumboElement& el, bool& div_open)
    {
        // The source offsets in these records are those of the whole stretch, s and e, not of the
        // single element.
        const RichTextIx here{s, rt};
        const RichTextIx end{e, rt};
        switch (el.tag) {
        case GUMBO_TAG_IMG: {
            auto src = attribute(el, "src");
            if (!src)
                return nullptr;
            auto class_text = attribute(el, "class");
            ImageTag image;
            image.url = *src;
            image.title = attribute(el, "title");
            image.alt_text = attribute(el, "alt");
            image.rich_text_ix = here;
            image.class_ = class_text;
            rizu::StyleRefinement style = style_from_class(class_text ? std::optional(class_text->view()) : std::nullopt);
            auto height = attribute(el, "height");
            // Runs after the class has been read, so the attribute wins: a class "h-[50px]" with
            // height="80" gives 80 pixels. A height that cannot be read leaves the class value in
            // place.
            if (auto length = length_from_attribute(height ? std::optional(height->view()) : std::nullopt))
                style.size.height = *length;
            auto width = attribute(el, "width");
            if (auto length = length_from_attribute(width ? std::optional(width->view()) : std::nullopt))
                style.size.width = *length;
            image.style = SharedStyle(std::move(style));
            image.image_style.object_fit =
                class_text ? image_style_from_class(class_text->view()) : rizu::ObjectFit::Contain;
            // An image is not among the elements that break lines, so node has not ended the
            // paragraph and it is done here, before the image's records.
            end_paragraph();
            out.emplace_back(RichTextTag(std::move(image)));
            out.emplace_back(RichTextTagEnd(ImageTagEnd{end}));
            return nullptr;
        }
        case GUMBO_TAG_DIV: {
            DivTag div;
            div.rich_text_ix = here;
            auto class_text = attribute(el, "class");
            div.style = SharedStyle(style_from_class(class_text ? std::optional(class_text->view()) : std::nullopt));
            out.emplace_back(RichTextTag(std::move(div)));
            // Tells run to write the matching end record once the children have been walked.
            div_open = true;
            return &el.children;
        }
        case GUMBO_TAG_EMBED: {
            auto src = attribute(el, "src");
            if (!src)
                return nullptr;
            EmbedTag embed;
            embed.rich_text_ix = here;
            embed.url = *src;
            embed.name = attribute(el, "name");
            embed.mine_type = attribute(el, "type");
            auto class_text = attribute(el, "class");
            embed.style = SharedStyle(style_from_class(class_text ? std::optional(class_text->view()) : std::nullopt));
            end_paragraph();
            out.emplace_back(RichTextTag(std::move(embed)));
            out.emplace_back(RichTextTagEnd(EmbedTagEnd{end}));
            return nullptr;
        }
        // The children are not walked, so fallback text inside the element is not shown.
        case GUMBO_TAG_AUDIO:
            end_paragraph();
            out.emplace_back(RichTextTag(AudioTag{{}, here}));
            out.emplace_back(RichTextTagEnd(AudioTagEnd{end}));
            return nullptr;
        default:
            return &el.children;
        }
    }
};

} // namespace compute_html_impl

std::vector<RichTextMarkup> compute_html(std::size_t s, std::size_t e, std::uint64_t& rich_ix, std::string_view html,
                                         HtmlPlace place)
{
    using namespace compute_html_impl;
    XLOG_DEBUG(target, "html={:?}, utf8_range={}..{}", html, s, e);
    // Each parse error keeps a copy of the open-element stack: with errors
    // recorded, unclosed tags cost memory by the square of their number.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    const std::string limited = limit_nesting(html);
    // Gumbo's nodes point into the buffer they were parsed from, so limited must live until the
    // output is destroyed.
    GumboOutput* parsed = gumbo_parse_with_options(&options, limited.data(), limited.size());
    // Offsets into the parsed text are offsets from `s` only while nothing
    // was left out of it and it is the source's own stretch.
    const bool exact = limited.size() == html.size() && html.size() == (e > s ? e - s : 0);
    Walk walk{s, e, rich_ix, place, exact, {}};
    // With no parse result the list stays empty and the caller's counter is unchanged.
    if (parsed) {
        walk.run(*parsed->document);
        gumbo_destroy_output(&options, parsed);
    }
    // A member of a local is not moved on return by itself, so without std::move the whole list
    // would be copied.
    return std::move(walk.out);
}

rizu::StyleRefinement style_from_class(std::optional<std::string_view> class_text)
{
    using namespace compute_html_impl;
    rizu::StyleRefinement style;
    if (!class_text)
        return style;
    const std::string_view text = *class_text;
    // Each pattern runs over the whole text and every match overwrites the one before, so the last
    // class of a kind wins: "relative absolute" gives Absolute.
    pattern(0).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        style.position = g[1] == "absolute" ? rizu::Position::Absolute : rizu::Position::Relative;
    });
    pattern(1).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        style.display = g[1] == "flex" ? rizu::Display::Flex : g[1] == "grid" ? rizu::Display::Grid : rizu::Display::Block;
    });
    pattern(2).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        // The pattern admits only four names, so the last branch stands for "xl".
        const float rem = g[1] == "sm" ? 0.125f : g[1] == "md" ? 0.25f : g[1] == "lg" ? 0.5f : 0.75f;
        const rizu::AbsoluteLength r{rizu::Rems(rem)};
        style.corner_radii = {r, r, r, r};
    });
    pattern(3).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        style.align_items = g[1] == "center" ? rizu::AlignItems::Center
                            : g[1] == "start" ? rizu::AlignItems::FlexStart
                            : g[1] == "end"   ? rizu::AlignItems::FlexEnd
                                              : rizu::AlignItems::Baseline;
    });
    pattern(4).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        if (auto length = step_length(g[1])) {
            style.gap.width = *length;
            style.gap.height = *length;
        }
    });
    pattern(5).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        if (auto length = step_length(g[1]))
            style.padding = {*length, *length, *length, *length};
    });
    pattern(6).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        // The pattern admits a single digit from 1 to 3, so subtracting '0' gives the width:
        // "border-2" is 2 pixels on each side.
        const rizu::AbsoluteLength w{rizu::Pixels(static_cast<float>(g[1][0] - '0'))};
        style.border_widths = {w, w, w, w};
    });
    // The leftmost match is taken, so "min-w-[10px]" is read as "min-w" and the "w" inside it is
    // not matched on its own. A percentage becomes a fraction, so "w-[50%]" sets a width of 0.5.
    pattern(7).for_each_match(text, [&](const std::vector<std::string_view>& g) {
        auto value = parse_float(g[2]);
        if (!value)
            return;
        rizu::Length length = g[3] == "px"    ? rizu::Length(rizu::Pixels(*value))
                              : g[3] == "rem" ? rizu::Length(rizu::Rems(*value))
                                              : rizu::Length(rizu::DefiniteLength::fraction(*value / 100.0f));
        if (g[1] == "w")
            style.size.width = length;
        else if (g[1] == "h")
            style.size.height = length;
        else if (g[1] == "min-w")
            style.min_size.width = length;
        else if (g[1] == "min-h")
            style.min_size.height = length;
        else if (g[1] == "max-w")
            style.max_size.width = length;
        else
            style.max_size.height = length;
    });
    return style;
}

rizu::ObjectFit image_style_from_class(std::string_view class_text)
{
    using namespace compute_html_impl;
    std::optional<rizu::ObjectFit> fit;
    pattern(8).for_each_match(class_text, [&](const std::vector<std::string_view>& g) {
        // Here the first match wins, unlike in style_from_class: "object-cover object-fill" gives
        // Cover.
        if (fit)
            return;
        fit = g[1] == "cover"        ? rizu::ObjectFit::Cover
              : g[1] == "fill"       ? rizu::ObjectFit::Fill
              : g[1] == "none"       ? rizu::ObjectFit::None
              : g[1] == "scale-down" ? rizu::ObjectFit::ScaleDown
                                     : rizu::ObjectFit::Contain;
    });
    return fit.value_or(rizu::ObjectFit::Contain);
}

// Reads an HTML width or height. "50%" gives a fraction of 0.5, "120px" and a bare "120" both give
// 120 pixels, and "auto" or "12em" give nothing, so the caller keeps what it had.
std::optional<rizu::Length> length_from_attribute(std::optional<std::string_view> value)
{
    using namespace compute_html_impl;
    if (!value)
        return std::nullopt;
    std::string_view text = *value;
    if (!text.empty() && text.back() == '%') {
        // Repeated signs are all removed, so "50%%" reads as "50%". A lone "%" leaves an empty
        // text, which parse_float refuses.
        while (!text.empty() && text.back() == '%')
            text.remove_suffix(1);
        if (auto v = parse_float(text))
            return rizu::Length(rizu::DefiniteLength::fraction(*v / 100.0f));
        return std::nullopt;
    }
    while (text.size() >= 2 && text.substr(text.size() - 2) == "px")
        text.remove_suffix(2);
    if (auto v = parse_float(text))
        return rizu::Length(rizu::Pixels(*v));
    return std::nullopt;
}

} // namespace headless::rich_text
