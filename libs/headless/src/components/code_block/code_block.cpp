#include "headless/components/code_block/code_block.hpp"

#include <algorithm>
#include <cstdint>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <rizu/app.hpp>
#include <rizu/components/span/span.hpp>
#include <rizu/div.hpp>
#include <rizu/task.hpp>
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

using Segments = std::shared_ptr<const syntax::HighlightRuns>;

// Highlights of recent texts under one code theme; a new theme empties it. A
// streaming block adds one entry per change of its text, so the cache is
// bounded by the bytes it keeps (texts and segments) and by its entries; the
// least recently used entries go first.
class HighlightCache {
public:
    Segments find(const syntax::SyntaxTheme& theme, syntax::Language language, const rizu::SharedString& code)
    {
        if (!(theme == m_theme)) {
            m_entries.clear();
            m_bytes = 0;
            m_theme = theme;
        }
        ++m_clock;
        if (auto it = m_entries.find(key_of(language, code)); it != m_entries.end() && it->second.text.view() == code.view()) {
            it->second.used = m_clock;
            return it->second.segments;
        }
        return nullptr;
    }

    // Dropped when the cache has moved on to another theme meanwhile.
    void put(const syntax::SyntaxTheme& theme, syntax::Language language, const rizu::SharedString& code,
             Segments segments)
    {
        if (!(theme == m_theme))
            return;
        erase(language, code);
        const std::size_t bytes = entry_bytes(code, *segments);
        m_entries.emplace(key_of(language, code), Entry{code, std::move(segments), ++m_clock, bytes});
        m_bytes += bytes;
        if (m_bytes > max_bytes || m_entries.size() > max_entries)
            evict();
    }

    void erase(syntax::Language language, const rizu::SharedString& code)
    {
        if (auto it = m_entries.find(key_of(language, code)); it != m_entries.end()) {
            m_bytes -= it->second.bytes;
            m_entries.erase(it);
        }
    }

    // A hit, or a highlight on this thread that is kept.
    Segments get(const syntax::SyntaxManager& manager, syntax::Language language, const rizu::SharedString& code)
    {
        if (auto hit = find(manager.syntax_theme, language, code))
            return hit;
        auto segments = std::make_shared<const syntax::HighlightRuns>(syntax::highlight_runs(manager, language, code.view()));
        put(manager.syntax_theme, language, code, segments);
        return segments;
    }

private:
    // About a megabyte of highlighted code: a highlight weighs a few times its text.
    static constexpr std::size_t max_bytes = 4u << 20;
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
        std::size_t bytes = 0;
    };

    static Key key_of(syntax::Language language, const rizu::SharedString& code)
    {
        return Key{absl::HashOf(code.view()), code.size(), language};
    }

    static std::size_t entry_bytes(const rizu::SharedString& code, const syntax::HighlightRuns& highlight)
    {
        return code.size() + highlight.runs.capacity() * sizeof(rizu::IndexedStyleRun) +
               highlight.styles.capacity() * sizeof(rizu::SpanStyle) + sizeof(Entry);
    }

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
            m_bytes -= it->second.bytes;
            m_entries.erase(it);
        }
    }

    syntax::SyntaxTheme m_theme;
    absl::flat_hash_map<Key, Entry> m_entries;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
};

HighlightCache& thread_cache()
{
    static thread_local HighlightCache cache;
    return cache;
}

std::size_t shared_prefix(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
}

rizu::Task<Segments> highlight_on_worker(std::shared_ptr<const syntax::SyntaxManager> manager,
                                         syntax::Language language, rizu::SharedString code)
{
    co_return std::make_shared<const syntax::HighlightRuns>(syntax::highlight_runs(*manager, language, code.view()));
}

// Large blocks highlighted on a worker. A block is followed through the
// changes of its text: a streaming block's next text keeps its previous one
// as a prefix, so a new text joins the followed block whose latest text it
// shares the most with. Each followed block has at most one highlight in
// flight; until the colours of its current text arrive it shows those of an
// earlier text over the prefix the two share, and its new tail plain. Main
// thread only: the worker gets copies of the text and of the highlighters.
class BackgroundHighlights {
public:
    BackgroundHighlights() : m_state(std::make_shared<State>()) {}

    Segments ask(rizu::Window& window, rizu::App& app, const syntax::SyntaxManager& manager,
                 syntax::Language language, const rizu::SharedString& code)
    {
        State& state = *m_state;
        if (!(manager.syntax_theme == state.theme)) {
            // Results still in flight were made under the old theme.
            state.blocks.clear();
            state.theme = manager.syntax_theme;
            state.worker_manager.reset();
            ++state.generation;
        }
        Block& block = follow(language, code);
        block.used = ++state.clock;
        if (block.done_text.view() == code.view() && block.done) {
            thread_cache().put(state.theme, language, code, block.done);
            return block.done;
        }
        block.wanted = code;
        wait_for(block, window, app);
        if (!block.in_flight)
            start(block, app, manager);
        if (block.shown_text.view() != code.view() || !block.shown) {
            block.shown_text = code;
            block.shown = block.done ? std::make_shared<const syntax::HighlightRuns>(syntax::highlight_runs_before(
                                           *block.done, shared_prefix(block.done_text.view(), code.view())))
                                     : nullptr;
        }
        return block.shown;
    }

private:
    struct Waiting {
        rizu::WeakWindow window;
        std::optional<rizu::EntityId> view;
    };
    struct Block {
        std::uint64_t id = 0;
        syntax::Language language = syntax::Language::Plain;
        // The latest text a render asked for.
        rizu::SharedString wanted;
        // The latest text whose colours arrived, and those colours.
        rizu::SharedString done_text;
        Segments done;
        // `done` over the prefix it shares with `shown_text`, kept between frames.
        rizu::SharedString shown_text;
        Segments shown;
        bool in_flight = false;
        // Windows that drew the block without its colours. The highlight in
        // flight holds the list too, so they are drawn again even when the
        // block is no longer followed by then.
        std::shared_ptr<std::vector<Waiting>> waiting = std::make_shared<std::vector<Waiting>>();
        std::uint64_t used = 0;
    };
    struct State {
        syntax::SyntaxTheme theme;
        std::uint64_t generation = 0;
        std::shared_ptr<const syntax::SyntaxManager> worker_manager;
        std::vector<Block> blocks;
        std::uint64_t next_id = 0;
        std::uint64_t clock = 0;
    };
    // Followed blocks kept; each may hold a large block's segments twice.
    static constexpr std::size_t max_blocks = 8;

    Block& follow(syntax::Language language, const rizu::SharedString& code)
    {
        State& state = *m_state;
        Block* best = nullptr;
        std::size_t best_shared = 0;
        for (auto& block : state.blocks) {
            if (block.language != language)
                continue;
            const std::size_t shared = shared_prefix(block.wanted.view(), code.view());
            if (shared == code.size() && shared == block.wanted.size())
                return block;
            // Most of the shorter text in common: the same block, grown or edited.
            if (shared * 2 >= std::min(block.wanted.size(), code.size()) && shared > best_shared) {
                best = &block;
                best_shared = shared;
            }
        }
        if (best)
            return *best;
        if (state.blocks.size() >= max_blocks) {
            // The least recently shown, one with nothing in flight first.
            auto oldest = std::min_element(state.blocks.begin(), state.blocks.end(), [](const Block& a, const Block& b) {
                return std::pair(a.in_flight, a.used) < std::pair(b.in_flight, b.used);
            });
            state.blocks.erase(oldest);
        }
        Block& block = state.blocks.emplace_back();
        block.id = ++state.next_id;
        block.language = language;
        block.wanted = code;
        return block;
    }

    static void wait_for(Block& block, rizu::Window& window, rizu::App& app)
    {
        const std::optional<rizu::EntityId> view = window.current_view();
        for (const auto& waiting : *block.waiting) {
            if (waiting.window.handle().id == window.handle().id && waiting.view == view)
                return;
        }
        block.waiting->push_back({window.to_async(app), view});
    }

    void start(Block& block, rizu::App& app, const syntax::SyntaxManager& manager)
    {
        State& state = *m_state;
        // Highlighters are built per language when first needed: a copy made
        // before this block's language was built would give it no colours.
        if (!state.worker_manager || !state.worker_manager->syntax(block.language))
            state.worker_manager = manager.share_for_worker();
        block.in_flight = true;
        auto work = app.background_executor().spawn(highlight_on_worker(state.worker_manager, block.language, block.wanted));
        app.foreground_executor()
            .spawn(receive(m_state, block.id, state.generation, block.language, block.wanted, block.waiting,
                           std::move(work), app.to_async()))
            .detach();
    }

    // On the main thread once the worker is done: keeps the colours and draws
    // again the windows that showed the block without them. The block's text
    // may have changed meanwhile; its next render starts the next highlight.
    static rizu::Task<void> receive(std::weak_ptr<State> weak, std::uint64_t id, std::uint64_t generation,
                                    syntax::Language language, rizu::SharedString code,
                                    std::shared_ptr<std::vector<Waiting>> waiting, rizu::Task<Segments> work,
                                    rizu::AsyncApp async_app)
    {
        Segments segments = co_await std::move(work);
        auto state = weak.lock();
        if (!state || state->generation != generation || !segments)
            co_return;
        auto& cache = thread_cache();
        cache.put(state->theme, language, code, segments);
        auto block = std::find_if(state->blocks.begin(), state->blocks.end(), [id](const Block& b) { return b.id == id; });
        // A large block's parse and query leave megabytes freed in the
        // worker's heap: handed back once its colours have caught up with its
        // text, not after every chunk of a stream.
        if (block == state->blocks.end() || block->wanted.view() == code.view()) {
            if (auto app = async_app.upgrade())
                app->platform().heap_may_shrink();
        }
        if (block != state->blocks.end()) {
            // The block's earlier text will not be asked for again once it has grown.
            if (block->done && code.view().starts_with(block->done_text.view()) &&
                block->done_text.view() != code.view())
                cache.erase(language, block->done_text);
            block->done_text = code;
            block->done = std::move(segments);
            block->shown.reset();
            block->in_flight = false;
            block->waiting = std::make_shared<std::vector<Waiting>>();
        }
        for (const auto& w : *waiting) {
            // A window or view that is gone by now is passed over.
            (void)w.window.update([view = w.view](rizu::Window& window, rizu::App& app) {
                if (view)
                    app.notify(*view);
                else
                    window.refresh();
            });
        }
    }

    std::shared_ptr<State> m_state;
};

BackgroundHighlights& background_highlights(rizu::App& app)
{
    if (!app.has_global<BackgroundHighlights>())
        app.set_global(BackgroundHighlights());
    return app.global<BackgroundHighlights>();
}

// The colours of `code` now: from the cache, from a highlight on this thread
// for a small block, or for a large one whatever is known so far (null when
// nothing is) while a worker highlights it. The language's highlighter is
// built; another language's may still be building.
Segments code_block_segments(rizu::Window& window, rizu::App& app, const syntax::SyntaxManager& manager,
                             syntax::Language language, const rizu::SharedString& code)
{
    auto& cache = thread_cache();
    if (auto hit = cache.find(manager.syntax_theme, language, code))
        return hit;
    if (code.size() < code_block_background_highlight_bytes)
        return cache.get(manager, language, code);
    return background_highlights(app).ask(window, app, manager, language, code);
}

} // namespace code_block_cpp

std::shared_ptr<const syntax::HighlightRuns> cached_highlight(const syntax::SyntaxManager& manager,
                                                             syntax::Language language, const rizu::SharedString& code)
{
    if (!manager.highlighters_ready())
        return nullptr;
    return code_block_cpp::thread_cache().get(manager, language, code);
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
    auto code_style = [&] {
        rizu::TextStyle base = window.paint_context().text_style();
        base.font_size = rizu::Rems(0.75f);
        if (theme.color)
            base.color = *theme.color;
        base.font_family = manager.code_font_family;
        return rizu::SpanStyle::from_text_style(base);
    };
    // The runs come shared from the highlight, so a block whose text and
    // colours stay the same is not laid out again. A language whose
    // highlighter failed at start-up shows its code in the inherited text
    // style. While the highlighters are still being built the code keeps
    // its font and size, so their arrival only adds colour.
    std::vector<rizu::SpanStyle> styles;
    std::shared_ptr<const std::vector<rizu::IndexedStyleRun>> runs;
    if (manager.syntax(language)) {
        const rizu::SpanStyle base = code_style();
        if (auto highlight = code_block_segments(window, app, manager, language, m_code)) {
            styles.reserve(highlight->styles.size());
            for (const auto& style : highlight->styles) {
                styles.push_back(base);
                syntax::overlay_span_style(styles.back(), style);
            }
            runs = std::shared_ptr<const std::vector<rizu::IndexedStyleRun>>(highlight, &highlight->runs);
        } else {
            styles.push_back(base);
        }
    } else if (!manager.highlighters_ready()) {
        styles.push_back(code_style());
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
    body.child(rich_text::underlaid_span(rizu::Span(m_code, std::move(styles), std::move(runs), m_layout)));

    auto outer = rizu::Div::with_interactivity(std::move(m_interactivity));
    outer.style().refine_opt(rizu::fold_style_fns(m_style));
    outer.child(std::move(header)).child(std::move(body));
    return std::move(outer).into_any_element();
}

} // namespace headless
