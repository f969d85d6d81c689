/*
 * Turns message content into markdown for display, with HTML tags for images and PDFs. content_md
 * walks the parts in order and passes links to link_content_md, which labels each with the title
 * found in the link's content or, failing that, its URL. Each value is escaped for the place it
 * lands in, since link text, link destinations and HTML attributes break on different characters.
 */
#include "vovud-ai-chat/engine/display_markdown.hpp"

#include <fmt/format.h>

// Has to come before the include: it makes the unsuffixed pcre2 names mean the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "../providers/files.hpp"
#include "ai/json.hpp"
#include "xlog/log.hpp"
#include "xstd/encoding.hpp"
#include "xstd/text.hpp"

namespace vovud_ai_chat::xerod::content {

namespace files = xai::files;

namespace {

// Searches only between the first "<head" and the first "</head>", both in lower case; without
// them the result is nullopt and the caller falls back to the URL.
std::optional<std::string> page_title(std::string_view page)
{
    auto head_start = page.find("<head");
    auto head_end = page.find("</head>");
    if (head_start == std::string_view::npos || head_end == std::string_view::npos || head_start >= head_end)
        return std::nullopt;
    auto head = page.substr(head_start, head_end - head_start);

    int error = 0;
    PCRE2_SIZE offset = 0;
    constexpr std::string_view pattern = "<title.*>(.*?)</title>";
    // DOTALL lets a title span lines. With MATCH_INVALID_UTF, bytes that are not valid UTF-8 fail
    // to match instead of making the whole call fail.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error,
                                     &offset, nullptr);
    if (!code)
        return std::nullopt;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    std::optional<std::string> title;
    // The result is one more than the highest group set, so 2 means group 1, the title text, was
    // captured; its bounds are ov[2] and ov[3].
    if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(head.data()), head.size(), 0, 0, match, nullptr) >= 2) {
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match);
        std::string_view group = head.substr(ov[2], ov[3] - ov[2]);
        auto is_ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (!group.empty() && is_ws(group.front()))
            group.remove_prefix(1);
        while (!group.empty() && is_ws(group.back()))
            group.remove_suffix(1);
        title = std::string(group);
    }
    pcre2_match_data_free(match);
    pcre2_code_free(code);
    return title;
}

// A link destination that ends only at its closing parenthesis.
std::string link_destination(std::string_view url)
{
    // "a (b)" becomes "a%20%28b%29". A '%' passes unchanged, so an already encoded URL is not
    // encoded twice.
    std::string out;
    for (char c : url) {
        switch (c) {
        case ' ': out += "%20"; break;
        case '(': out += "%28"; break;
        case ')': out += "%29"; break;
        case '<': out += "%3C"; break;
        case '>': out += "%3E"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

rizu::SharedString link_content_md(const ai::Link& link)
{
    auto title = page_title(link.content.view());
    // The order matters: decoded first, "&amp;" counts as one character towards the 50, and
    // escaping last keeps the cut from splitting an escape.
    auto text = files::decode_html_entities(title ? *title : std::string(link.url.view()));
    text = xstd::truncate_chars(text, 50);
    return rizu::SharedString(
        fmt::format("[{}]({})\n", files::escape_markdown(text), link_destination(link.url.view())));
}

rizu::SharedString content_md(const ai::Content& content, xmodels::Role role)
{
    if (const auto* text = content.as_text())
        return *text;
    const std::string_view class_name = role == xmodels::Role::Assistant ? "assistant-content" : "user-content";
    std::string out;
    for (const auto& part : *content.as_parts()) {
        if (const auto* text = std::get_if<ai::TextPart>(&part)) {
            out += text->text.view();
            out += "\n\n";
        } else if (const auto* file = std::get_if<ai::File>(&part)) {
            if (XLOG_ENABLED(xlog::Level::Debug)) {
                std::string debug;
                xstd::json::Codec<ai::Part>::debug(debug, part);
                XLOG_DEBUG("vovud_ai_chat::xerod::content::content_md", "file={}", debug);
            }
            const auto name = files::escape_html(file->name ? file->name->view() : std::string_view());
            const auto src = "file://" + files::escape_html(xstd::percent_encode(file->path.view(), "/:"));
            // Files of other types add nothing to the output.
            if (file->file_type == ai::FileType::Jpg || file->file_type == ai::FileType::Png)
                out += fmt::format("<img title=\"{}\" src=\"{}\" class=\"{}\" />\n\n", name, src, class_name);
            else if (file->file_type == ai::FileType::Pdf)
                out += fmt::format("<embed name=\"{}\" src=\"{}\" class=\"{}\" />\n", name, src, class_name);
        } else if (const auto* link = std::get_if<ai::Link>(&part)) {
            out += link_content_md(*link).view();
        }
    }
    return rizu::SharedString(out);
}

} // namespace vovud_ai_chat::xerod::content
