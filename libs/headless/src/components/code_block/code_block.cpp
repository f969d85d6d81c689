#include "headless/components/code_block/code_block.hpp"

#include <algorithm>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <rizu/app.hpp>
#include <rizu/components/span/span.hpp>
#include <rizu/div.hpp>
#include <rizu/window.hpp>

#include "rich_text/span_underlay.hpp"
#include "syntax/syntax_manager.hpp"
#include "syntax/syntax_parser.hpp"
#include "xlog/log.hpp"

namespace headless {

namespace code_block_cpp {

constexpr std::string_view target = "headless::components::code_block::code_block";

std::string optional_color(const std::optional<rizu::Hsla>& color)
{
    return color ? fmt::format("Some({})", rizu::record_form(*color)) : "None";
}

// Highlights of recent texts. A streaming block adds one entry per change
// of its text, so the cache is bounded by the bytes of text it keeps; the
// least recently used entries go first.
class HighlightCache {
public:
    using Segments = std::shared_ptr<const std::vector<syntax::StyledSegment>>;

    Segments get(const syntax::SyntaxManager& manager, syntax::Language language, const rizu::SharedString& code)
    {
        if (!(manager.syntax_theme == m_theme)) {
            m_entries.clear();
            m_bytes = 0;
            m_theme = manager.syntax_theme;
        }
        const Key key{absl::HashOf(code.view()), code.size(), language};
        ++m_clock;
        if (auto it = m_entries.find(key); it != m_entries.end() && it->second.text.view() == code.view()) {
            it->second.used = m_clock;
            return it->second.segments;
        }
        auto segments = std::make_shared<const std::vector<syntax::StyledSegment>>(
            syntax::highlight(manager, language, code.view()));
        if (auto it = m_entries.find(key); it != m_entries.end()) {
            m_bytes -= it->second.text.size();
            m_entries.erase(it);
        }
        m_entries.emplace(key, Entry{code, segments, m_clock});
        m_bytes += code.size();
        if (m_bytes > max_bytes || m_entries.size() > max_entries)
            evict();
        return segments;
    }

private:
    static constexpr std::size_t max_bytes = 8u << 20;
    static constexpr std::size_t max_entries = 4096;

    struct Key {
        std::size_t hash = 0;
        std::size_t size = 0;
        syntax::Language language = syntax::Language::Plain;
        bool operator==(const Key&) const = default;
        template <typename H>
        friend H AbslHashValue(H h, const Key& k)
        {
            return H::combine(std::move(h), k.hash, k.size, k.language);
        }
    };
    struct Entry {
        rizu::SharedString text;
        Segments segments;
        std::uint64_t used = 0;
    };

    // Down to half the bounds, oldest first.
    void evict()
    {
        std::vector<std::pair<std::uint64_t, Key>> order;
        order.reserve(m_entries.size());
        for (const auto& [key, entry] : m_entries)
            order.emplace_back(entry.used, key);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [used, key] : order) {
            if (m_bytes <= max_bytes / 2 && m_entries.size() <= max_entries / 2)
                break;
            auto it = m_entries.find(key);
            m_bytes -= it->second.text.size();
            m_entries.erase(it);
        }
    }

    syntax::SyntaxTheme m_theme;
    absl::flat_hash_map<Key, Entry> m_entries;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
};

} // namespace code_block_cpp

std::shared_ptr<const std::vector<syntax::StyledSegment>> cached_highlight(const syntax::SyntaxManager& manager,
                                                                          syntax::Language language,
                                                                          const rizu::SharedString& code)
{
    if (!manager.highlighters_ready())
        return nullptr;
    static thread_local code_block_cpp::HighlightCache cache;
    return cache.get(manager, language, code);
}

CodeBlock::CodeBlock(rizu::SharedString code, std::optional<syntax::Language> language, rizu::SpanLayout layout)
    : m_code(std::move(code)), m_language(language), m_layout(std::move(layout))
{
}

CodeBlock&& CodeBlock::interactivity(rizu::Interactivity interactivity) &&
{
    m_interactivity = std::move(interactivity);
    return std::move(*this);
}

CodeBlock&& CodeBlock::style(rizu::StyleFns fns) &&
{
    m_style = std::move(fns);
    return std::move(*this);
}

CodeBlock&& CodeBlock::header_style(rizu::StyleFns fns) &&
{
    m_header_style = std::move(fns);
    return std::move(*this);
}

CodeBlock&& CodeBlock::body_style(rizu::StyleFns fns) &&
{
    m_body_style = std::move(fns);
    return std::move(*this);
}

CodeBlock&& CodeBlock::trailing(rizu::AnyElement element) &&
{
    m_trailing = std::move(element);
    return std::move(*this);
}

rizu::AnyElement CodeBlock::render(rizu::Window& window, rizu::App& app) &&
{
    using namespace code_block_cpp;
    const auto& manager = syntax::SyntaxManager::global(app);
    const syntax::SyntaxTheme& theme = manager.syntax_theme;
    XLOG_DEBUG(target, "syntax_theme.name={}", theme.name.view());
    XLOG_DEBUG(target, "background={}", optional_color(theme.background));
    XLOG_DEBUG(target, "color={}", optional_color(theme.color));

    syntax::Language language = m_language.value_or(syntax::Language::Plain);
    std::vector<rizu::SpanStyleRun> runs;
    auto code_style = [&] {
        rizu::TextStyle base = window.paint_context().text_style();
        base.font_size = rizu::Rems(0.75f);
        if (theme.color)
            base.color = *theme.color;
        base.font_family = manager.code_font_family;
        return rizu::SpanStyle::from_text_style(base);
    };
    // A language whose highlighter failed at start-up shows its code in the
    // inherited text style. While the highlighters are still being built the
    // code keeps its font and size, so their arrival only adds colour.
    if (manager.syntax(language)) {
        auto segments = cached_highlight(manager, language, m_code);
        runs = syntax::code_span_runs(segments ? *segments : std::vector<syntax::StyledSegment>(), code_style(),
                                      m_code.size());
    } else if (!manager.highlighters_ready()) {
        runs = syntax::code_span_runs({}, code_style(), m_code.size());
    }

    auto header = rizu::div().flex().flex_row().items_center().justify_between();
    header.style().refine_opt(rizu::fold_style_fns(m_header_style));
    header.child(rizu::SharedString(syntax::display_label(language)));
    if (m_trailing)
        header.child(std::move(*m_trailing));

    auto body = rizu::div();
    body.style().refine_opt(rizu::fold_style_fns(m_body_style));
    if (theme.background)
        body.style().background = rizu::Background(*theme.background);
    // A selection in the code shows above the body's background.
    body.child(rich_text::underlaid_span(rizu::Span(m_code, std::move(runs), m_layout)));

    auto outer = rizu::Div::with_interactivity(std::move(m_interactivity));
    outer.style().refine_opt(rizu::fold_style_fns(m_style));
    outer.child(std::move(header)).child(std::move(body));
    return std::move(outer).into_any_element();
}

} // namespace headless
