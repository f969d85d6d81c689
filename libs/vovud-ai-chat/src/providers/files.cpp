#include "files.hpp"

#include <gumbo.h>

#include <array>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "xfile/checks.hpp"
#include "xfile/regular_file.hpp"
#include "xlog/log.hpp"
#include "xstd/shared_library.hpp"

#include "pdf_text_entry.hpp"
#include "vovud_pdf_module_path.hpp"

namespace vovud_ai_chat::xai::files {

namespace fs = std::filesystem;

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0)
{
    return bytes.size() >= at + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string_view detected_extension(std::span<const std::uint8_t> head)
{
    if (starts_with(head, "GIF8"))
        return "gif";
    if (starts_with(head, "RIFF") && starts_with(head, "WEBP", 8))
        return "webp";
    if (starts_with(head, "PK\x03\x04"))
        return "zip";
    if (starts_with(head, "BM"))
        return "bmp";
    return "bin";
}

} // namespace

xstd::Result<WrittenFile> write_bytes_file(const fs::path& base, std::span<const std::uint8_t> bytes)
{
    auto head = bytes.first(std::min<std::size_t>(bytes.size(), 36870));
    std::string_view extension;
    ai::FileType type = ai::FileType::Unknown;
    if (starts_with(head, "%PDF-")) {
        extension = "pdf", type = ai::FileType::Pdf;
    } else if (starts_with(head, "\xFF\xD8\xFF")) {
        extension = "jpg", type = ai::FileType::Jpg;
    } else if (starts_with(head, "RIFF") && starts_with(head, "WAVE", 8)) {
        extension = "wav", type = ai::FileType::Wav;
    } else if (starts_with(head, "\x89PNG\r\n\x1A\n")) {
        extension = "png", type = ai::FileType::Png;
    } else if (xfile::is_text_file(bytes)) {
        extension = "txt", type = ai::FileType::Txt;
    } else {
        return xstd::errf("Unsupported file format: {}", detected_extension(head));
    }
    fs::path path = base;
    path += ".";
    path += extension;
    // A fresh profile has no files folder until the first file is written.
    std::error_code made;
    fs::create_directories(path.parent_path(), made);
    if (made)
        return xstd::errf("Unable to create folder {}: {}", path.parent_path().string(), made.message());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return xstd::errf("Unable to create file {}", path.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        return xstd::errf("Unable to write file {}", path.string());
    return WrittenFile{std::move(path), type};
}

xstd::Result<std::vector<std::uint8_t>> read_file(const fs::path& path, std::uint64_t max_bytes)
{
    return xfile::read_regular_file(path, max_bytes);
}

xstd::Result<std::string> pdf_text(std::span<const std::uint8_t> bytes)
{
    static const xstd::Result<PdfTextEntry> entry = []() -> xstd::Result<PdfTextEntry> {
        auto module = XSTD_TRY(xstd::SharedLibrary::open_module(VOVUD_PDF_MODULE_NAME, VOVUD_PDF_MODULE_BUILT));
        return module.symbol<PdfTextEntry>(VOVUD_PDF_TEXT_ENTRY);
    }();
    if (!entry)
        return xstd::err(xstd::Error(entry.error()).context("Unable to read PDF document"));
    std::string text;
    if (!(*entry)(bytes.data(), bytes.size(), text))
        return xstd::err("Unable to read PDF document");
    return text;
}

namespace {

bool is_dropped(GumboTag tag)
{
    return tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_NAV || tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_NOSCRIPT ||
           tag == GUMBO_TAG_STYLE;
}

bool is_block(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_UL:
    case GUMBO_TAG_OL: case GUMBO_TAG_TABLE: case GUMBO_TAG_TR: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE:
    case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_MAIN:
        return true;
    default:
        return false;
    }
}

// The markdown of an element around its children's markdown.
void wrap_markdown(const GumboNode* node, const std::string& inner, std::string& out)
{
    GumboTag tag = node->type == GUMBO_NODE_ELEMENT ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
    switch (tag) {
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
        out += "\n\n" + std::string(static_cast<std::size_t>(tag - GUMBO_TAG_H1 + 1), '#') + " " + inner + "\n\n";
        return;
    case GUMBO_TAG_A: {
        const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href");
        out += href ? fmt::format("[{}]({})", inner, href->value) : inner;
        return;
    }
    case GUMBO_TAG_LI:
        out += "\n- " + inner + "\n";
        return;
    case GUMBO_TAG_BR:
        out += "\n";
        return;
    case GUMBO_TAG_STRONG: case GUMBO_TAG_B:
        out += "**" + inner + "**";
        return;
    case GUMBO_TAG_EM: case GUMBO_TAG_I:
        out += "*" + inner + "*";
        return;
    default:
        break;
    }
    if (is_block(tag))
        out += "\n\n" + inner + "\n\n";
    else
        out += inner;
}

const GumboVector* children_of(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    if (node->type == GUMBO_NODE_ELEMENT && !is_dropped(node->v.element.tag))
        return &node->v.element.children;
    return nullptr;
}

// Deeper elements are left out: every level copies its children's text
// once more, so a hostile page would cost time quadratic in its depth.
constexpr std::size_t max_markdown_depth = 1000;

// Depth first with a stack of its own: outside pages may nest elements
// deeper than the call stack reaches.
void to_markdown(const GumboNode* root, std::string& out)
{
    struct Open {
        const GumboNode* node;
        const GumboVector* children;
        unsigned next = 0;
        std::string inner;
    };
    const GumboVector* root_children = children_of(root);
    if (!root_children)
        return;
    std::vector<Open> stack;
    stack.push_back(Open{root, root_children});
    bool cut = false;
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.next < top.children->length) {
            const auto* child = static_cast<const GumboNode*>(top.children->data[top.next++]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
                child->type == GUMBO_NODE_CDATA)
                top.inner += child->v.text.text;
            else if (const auto* children = children_of(child); children && stack.size() < max_markdown_depth)
                stack.push_back(Open{child, children});
            else if (children)
                cut = true;
            continue;
        }
        Open done = std::move(top);
        stack.pop_back();
        wrap_markdown(done.node, done.inner, stack.empty() ? out : stack.back().inner);
    }
    if (cut)
        XLOG_WARN("vovud_ai_chat::xai::files::html_to_markdown",
                  "page nested deeper than {} elements: the deeper elements are left out", max_markdown_depth);
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

} // namespace

std::string html_to_markdown(std::string_view html)
{
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string raw;
    to_markdown(parsed->document, raw);
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);

    std::string out;
    std::size_t begin = 0;
    std::size_t end = raw.size();
    while (begin < end && is_space(raw[begin]))
        ++begin;
    while (end > begin && is_space(raw[end - 1]))
        --end;
    for (std::size_t i = begin; i < end; ++i) {
        if (is_space(raw[i]) && !out.empty() && is_space(raw[i - 1]) && i > begin)
            continue;
        out += raw[i];
    }
    return out;
}

std::string decode_html_entities(std::string_view text)
{
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    // The parser's own reference table; markup characters are escaped first
    // so the text stays one text node.
    std::string escaped;
    for (char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else
            escaped += c;
    }
    std::string html = "<title>" + escaped + "</title>";
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string out;
    std::vector<const GumboNode*> stack{parsed->document};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            out += node->v.text.text;
            continue;
        }
        const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT  ? &node->v.document.children
                                      : node->type == GUMBO_NODE_ELEMENT ? &node->v.element.children
                                                                         : nullptr;
        if (!children)
            continue;
        for (unsigned i = children->length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    return out;
}

std::string escape_html(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string escape_markdown(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '[' || c == ']' || c == '(' || c == ')' || c == '*' || c == '_' || c == '`' || c == '<' ||
            c == '>')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace vovud_ai_chat::xai::files
