/*
 * Builds and reads message content, which is either one text or a list of parts, finds web links
 * in text, and gives parts and content their JSON and debug forms. Only text, file and link parts
 * can be stored as JSON; the other kinds can be printed for debugging, but writing them is an
 * error. Link search runs one shared compiled pattern over the text and then trims sentence
 * punctuation from each match.
 */
#include "ai/content.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <mutex>

#include "ai/provider_response.hpp"
#include "xstd/panic.hpp"
#include "xstd/text.hpp"

namespace ai {

std::optional<SharedString> Part::text() const
{
    if (const auto* t = std::get_if<TextPart>(this))
        return t->text;
    return std::nullopt;
}

void Content::push_part(Part part)
{
    if (const auto* text = as_text()) {
        // The text is copied into the new list before emplace destroys the string that `text`
        // points to. Pushing an image onto the text "hi" gives two parts, "hi" and the image.
        std::vector<Part> parts;
        parts.emplace_back(TextPart{*text});
        parts.push_back(std::move(part));
        emplace<1>(std::move(parts));
        return;
    }
    as_parts()->push_back(std::move(part));
}

SharedString join_text_parts(const Content& content)
{
    if (const auto* text = content.as_text())
        return *text;
    std::string out;
    // A flag rather than out.empty() decides on the separator, so an empty first text still
    // counts: "" and "b" join to "\n\nb". Parts without text add no separator.
    bool first = true;
    for (const auto& part : *content.as_parts()) {
        auto text = part.text();
        if (!text)
            continue;
        if (!first)
            out += "\n\n";
        out += text->view();
        first = false;
    }
    return SharedString(out);
}

SharedString file_url(std::string_view path)
{
    std::string out = "file://";
    out.reserve(out.size() + path.size());
    for (char c : path) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return SharedString(out);
}

// The argument must already be the base64 form of a PNG; nothing is encoded or checked here.
SharedString png_data_url(std::string_view base64)
{
    std::string out = "data:image/png;base64,";
    out += base64;
    return SharedString(out);
}

ProviderResponse image_reply_item(http_client::HttpBody body)
{
    std::vector<Part> parts;
    // The body is moved into the part without being read here.
    parts.emplace_back(BytesFile(std::move(body)));
    return ProviderResponse{std::nullopt, Content(std::move(parts))};
}

namespace {

// An address with a scheme runs to the next white space; one without needs a
// dotted host name ending in a label of letters (or a punycode label). The
// look-arounds keep the host from being the tail or the head of an e-mail
// address or of a longer word.
constexpr std::string_view link_pattern =
    R"((?<![@\p{L}\p{N}._%+-]))"
    R"((?:)"
    R"((?:https?|ftp)://[^\s<>"]+)"
    R"(|)"
    R"((?:www\.)?(?:[\p{L}\p{N}](?:[\p{L}\p{N}-]{0,61}[\p{L}\p{N}])?\.)+(?:\p{L}{2,63}|xn--[a-z0-9-]{1,59}))"
    R"((?![@\p{L}\p{N}_-]))"
    R"((?::\d{1,5})?(?:[/?#][^\s<>"]*)?)"
    R"())";

// Owns the compiled pattern and frees it. A copy would free the same pattern twice, so callers get
// a const reference.
struct CompiledLinkPattern {
    pcre2_code* code = nullptr;

    CompiledLinkPattern()
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // PCRE2_MATCH_INVALID_UTF lets text with malformed UTF-8 be searched instead of failing
        // the match, and PCRE2_UCP makes \s and \d follow Unicode properties.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(link_pattern.data()), link_pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        if (!code)
            xstd::panic("link pattern should compile");
        // The result is ignored because pcre2_match falls back to the interpreter when there is no
        // JIT code.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
    ~CompiledLinkPattern() { pcre2_code_free(code); }
};

const CompiledLinkPattern& link_regex()
{
    // Compiled once, on first use; the language makes this initialization thread-safe.
    static const CompiledLinkPattern compiled;
    return compiled;
}

// Punctuation that ends a sentence rather than an address.
std::string_view trim_link(std::string_view link)
{
    while (!link.empty()) {
        char last = link.back();
        if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' || last == '?'
            || last == '\'' || last == '"') {
            link.remove_suffix(1);
            continue;
        }
        if (last == ')' || last == ']') {
            char open = last == ')' ? '(' : '[';
            auto opens = std::count(link.begin(), link.end(), open);
            auto closes = std::count(link.begin(), link.end(), last);
            if (closes > opens) {
                link.remove_suffix(1);
                continue;
            }
        }
        break;
    }
    return link;
}

} // namespace

std::vector<SharedString> find_links(std::string_view text)
{
    std::vector<SharedString> links;
    const auto& regex = link_regex();
    // Match data is created per call because a match writes to it, whereas the compiled pattern is
    // only read and can be shared.
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(regex.code, nullptr), &pcre2_match_data_free);
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    PCRE2_SIZE start = 0;
    while (start <= text.size()) {
        // Passing the whole text with an offset, not a substring, lets the look-behind see the
        // character before `start`.
        int rc = pcre2_match(regex.code, subject, text.size(), start, 0, match.get(), nullptr);
        // No match and a matching error both end the search; links found so far are kept.
        if (rc < 0)
            break;
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
        auto link = trim_link(text.substr(ovector[0], ovector[1] - ovector[0]));
        if (!link.empty())
            links.emplace_back(link);
        // Resume after the untrimmed match. An empty match would not advance, hence the extra step
        // of one.
        start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    return links;
}

} // namespace ai

// ---------------------------------------------------------------------------
// JSON and diagnostic forms.

namespace {

// The part kinds that have a JSON form, in the same order as the Tagged alternatives below.
struct StoredPart : std::variant<ai::TextPart, ai::File, ai::Link> {
    using variant::variant;
};

} // namespace

template <>
struct xstd::json::Record<ai::TextPart> {
    static constexpr std::string_view name = "Text";
    static constexpr auto fields = std::tuple{field("text", &ai::TextPart::text)};
};
template <>
struct xstd::json::Record<ai::File> {
    static constexpr std::string_view name = "File";
    static constexpr auto fields = std::tuple{
        field("path", &ai::File::path),
        field("name", &ai::File::name).write_null(),
        field("file_type", &ai::File::file_type),
    };
};
template <>
struct xstd::json::Record<ai::Link> {
    static constexpr std::string_view name = "Link";
    static constexpr auto fields = std::tuple{field("url", &ai::Link::url), field("content", &ai::Link::content)};
};
template <>
struct xstd::json::Tagged<StoredPart> {
    static constexpr std::string_view name = "Part";
    static constexpr std::array alternatives = {
        Alternative{"text", "Text", AltForm::Newtype},
        Alternative{"file", "File", AltForm::Newtype},
        Alternative{"link", "Link", AltForm::Newtype},
    };
};

namespace xstd::json {

Result<ai::Part> Codec<ai::Part>::read(const Value& v)
{
    auto stored = Codec<StoredPart>::read(v);
    if (!stored)
        return std::unexpected(std::move(stored.error()));
    // Moves whichever of the three kinds was read into the wider ai::Part.
    return std::visit([](auto&& p) { return ai::Part(std::move(p)); }, static_cast<StoredPart::variant&&>(*stored));
}

Result<Value> Codec<ai::Part>::write(const ai::Part& part)
{
    // Looked up by variant index, so the names must follow the order of ai::Part's alternatives;
    // index 4 reports Base64File.
    static constexpr std::array<std::string_view, 6> names = {"Text", "File", "Link", "RemoteFile", "Base64File",
                                                              "BytesFile"};
    switch (part.index()) {
    case 0: return Codec<StoredPart>::write(StoredPart(std::get<0>(part)));
    case 1: return Codec<StoredPart>::write(StoredPart(std::get<1>(part)));
    case 2: return Codec<StoredPart>::write(StoredPart(std::get<2>(part)));
    default:
        return std::unexpected(Error::format("the enum variant Part::{} cannot be serialized", names[part.index()]));
    }
}

namespace {

// Shortens before quoting, so base64 data or a long page does not fill the output.
void debug_long_text(std::string& out, std::string_view text)
{
    debug_quoted(out, xstd::truncate_chars(text, 96));
}

} // namespace

void Codec<ai::Part>::debug(std::string& out, const ai::Part& part)
{
    std::visit(
        [&]<typename P>(const P& p) {
            if constexpr (std::is_same_v<P, ai::TextPart>) {
                out += "Text { text: ";
                debug_long_text(out, p.text.view());
                out += " }";
            } else if constexpr (std::is_same_v<P, ai::File>) {
                out += "File { file: ";
                Codec<ai::File>::debug(out, p);
                out += " }";
            } else if constexpr (std::is_same_v<P, ai::Link>) {
                out += "Link { link: Link { url: ";
                debug_quoted(out, p.url.view());
                out += ", content: ";
                debug_long_text(out, p.content.view());
                out += " } }";
            } else if constexpr (std::is_same_v<P, ai::RemoteFile>) {
                out += "RemoteFile { remote_file: File { url: ";
                debug_quoted(out, p.url.view());
                out += " } }";
            } else if constexpr (std::is_same_v<P, ai::Base64File>) {
                out += "Base64File { base64_file: Base64File { base64: ";
                debug_long_text(out, p.base64.view());
                out += " } }";
            } else {
                // The bytes are left out. A part kind added without its own branch above would
                // also be printed as BytesFile.
                out += "BytesFile { bytes_file: BytesFile { bytes: ... } }";
            }
        },
        static_cast<const ai::Part::variant&>(part));
}

Result<ai::Content> Codec<ai::Content>::read(const Value& v)
{
    if (v.is_string())
        return ai::Content(ai::SharedString(v.as_string()));
    if (v.is_array()) {
        auto parts = Codec<std::vector<ai::Part>>::read(v);
        // A failed list falls through to the general error below, the same one that a number or
        // null gets.
        if (parts)
            return ai::Content(std::move(*parts));
    }
    return std::unexpected(no_untagged_match("Content"));
}

Result<Value> Codec<ai::Content>::write(const ai::Content& content)
{
    // Text is written as a bare string and parts as an array, the two shapes that read tells
    // apart.
    if (const auto* text = content.as_text())
        return Value(text->view());
    return Codec<std::vector<ai::Part>>::write(*content.as_parts());
}

void Codec<ai::Content>::debug(std::string& out, const ai::Content& content)
{
    if (const auto* text = content.as_text()) {
        out += "Text(";
        debug_long_text(out, text->view());
        out += ')';
        return;
    }
    out += "Parts(";
    Codec<std::vector<ai::Part>>::debug(out, *content.as_parts());
    out += ')';
}

} // namespace xstd::json
