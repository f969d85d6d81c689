/*
 * Searches the web for a text and gives the direct addresses of the first few results. The results
 * page is fetched from the engine, read up to a size limit and parsed as HTML; collect_hrefs then
 * gathers the link targets and result_address unwraps or rejects each one. A missing client, a
 * failed request or an oversized page ends in an empty list and not in an error, so the caller
 * cannot tell these from a search that found nothing.
 */
#include "ai/xmessage_content/compute_content_web_search_urls.hpp"

#include <gumbo.h>

#include <fmt/format.h>

#include "../provider/request_helpers.hpp"
#include "ai/xresponse/reply_stream.hpp"
#include "rizu/app_core.hpp"
#include "xlog/log.hpp"
#include "xstd/encoding.hpp"

namespace ai::xmessage_content {

namespace {

constexpr std::string_view compute_content_web_search_urls_log = "ai::xmessage_content::compute_content_web_search_urls";
constexpr std::size_t max_urls = 3;
constexpr std::size_t max_page_bytes = 5 * 1024 * 1024;

// Compares whole names in the space-separated class list: "result__a" is found in "link result__a"
// but not in "result__a2".
bool has_class(const GumboElement& element, std::string_view name)
{
    const GumboAttribute* attr = gumbo_get_attribute(&element.attributes, "class");
    if (!attr)
        return false;
    std::string_view classes = attr->value;
    constexpr std::string_view space = " \t\n\f\r";
    std::size_t pos = 0;
    while (pos < classes.size()) {
        auto start = classes.find_first_not_of(space, pos);
        if (start == std::string_view::npos)
            break;
        auto end = classes.find_first_of(space, start);
        if (end == std::string_view::npos)
            end = classes.size();
        if (classes.substr(start, end - start) == name)
            return true;
        pos = end;
    }
    return false;
}

// The href values of the matching elements, in document order. Walked with
// a stack of its own: a results page may nest deeper than the call stack.
void collect_hrefs(const GumboNode* root, std::vector<std::optional<std::string>>& out)
{
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        // Only element and template nodes keep their data in v.element; for text or comments that
        // member of the union would be the wrong one to read.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement& element = node->v.element;
        if (has_class(element, "result__a")) {
            const GumboAttribute* href = gumbo_get_attribute(&element.attributes, "href");
            // The value is copied because the parsed tree is destroyed before the addresses are
            // used.
            out.push_back(href ? std::optional<std::string>(href->value) : std::nullopt);
        }
        // Pushed last to first, so that the first child is popped next and document order holds.
        for (unsigned i = element.children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(element.children.data[i - 1]));
    }
}

// The direct address of one result link; none for a link to skip.
std::optional<std::string> result_address(std::string_view href, const SearchEngine& engine)
{
    std::string address(provider::detail::trim(href));
    std::string prefix = fmt::format("//{}/l/?uddg=", engine.domain);
    if (address.starts_with(prefix)) {
        // The engine's own parameters follow the encoded target after the
        // first raw "&"; the target's own "&"s are encoded and survive.
        std::string_view encoded = std::string_view(address).substr(prefix.size());
        encoded = encoded.substr(0, encoded.find('&'));
        std::string decoded = xstd::percent_decode(encoded);
        // If the decoded bytes are not UTF-8 the wrapped address stays; it then gets "https:" in
        // front and is dropped by the domain test at the end.
        if (xresponse::is_utf8(decoded))
            address = std::move(decoded);
    }
    // The double slash must be tested first, since such an address also starts with a single one
    // and would get the engine's domain put in front.
    if (address.starts_with("//"))
        address = "https:" + address;
    else if (address.starts_with("/"))
        address = fmt::format("https://{}{}", engine.domain, address);
    if (!address.starts_with("http://") && !address.starts_with("https://") && address.starts_with("www."))
        address = "https://" + address;
    // Only web pages are fetched afterwards: no other scheme, no relative text.
    if (!address.starts_with("http://") && !address.starts_with("https://"))
        return std::nullopt;
    // Drops the engine's own pages. The domain is looked for anywhere in the address, so one that
    // merely carries it in its path or query is skipped too.
    if (address.find(engine.domain) != std::string::npos)
        return std::nullopt;
    return address;
}

} // namespace

rizu::Task<std::vector<rizu::SharedString>> compute_content_web_search_urls(
    std::shared_ptr<http_client::HttpClient> client, rizu::SharedString text, SearchEngine engine)
{
    std::vector<rizu::SharedString> urls;
    // Encoding keeps an "&" or "#" in the text from ending the query parameter early.
    std::string link = fmt::format("{}?q={}", engine.results_address, xstd::percent_encode(text.view()));
    XLOG_DEBUG(compute_content_web_search_urls_log, "web search, link={}", link);
    if (!client)
        co_return urls;
    auto response = co_await client->get(link, http_client::HttpBody(), true);
    if (!response) {
        rizu::log_error_at(response.error(), std::source_location::current());
        co_return urls;
    }
    // Whatever arrived before a broken read still counts.
    std::string page;
    std::vector<std::uint8_t> buffer(8192);
    for (;;) {
        auto n = co_await response->body.read(std::span(buffer));
        if (!n || *n == 0)
            break;
        // Written as a subtraction because page.size() never passes the limit, so it cannot wrap.
        // An oversized page is given up entirely, not cut.
        if (*n > max_page_bytes - page.size()) {
            XLOG_ERROR(compute_content_web_search_urls_log, "web search, results page larger than {} bytes", max_page_bytes);
            co_return urls;
        }
        page.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    // Checked once the page is complete, since a character may be split between two reads. An
    // emptied page still parses, but has no result links.
    if (!xresponse::is_utf8(page))
        page.clear();

    std::vector<std::optional<std::string>> hrefs;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    collect_hrefs(output->root, hrefs);
    // Frees the tree, after which no node may be touched; hrefs holds copies.
    gumbo_destroy_output(&kGumboDefaultOptions, output);

    for (const auto& href : hrefs) {
        if (!href)
            continue;
        auto address = result_address(*href, engine);
        if (!address)
            continue;
        XLOG_DEBUG(compute_content_web_search_urls_log, "web search, url={}", *address);
        urls.emplace_back(std::move(*address));
        // Counts accepted addresses, so skipped links do not use up the limit.
        if (urls.size() == max_urls)
            break;
    }
    co_return urls;
}

} // namespace ai::xmessage_content
