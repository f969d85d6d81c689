/*
 * Times filter_conversation_previews over one fixed list of previews, built with the search text
 * before the timed loop, so only the filtering is measured. The captured cases differ just in that
 * text, from empty to one that matches no title.
 */
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar.hpp"

namespace {

namespace sidebar = vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar;
using vovud_ai_chat::xmodels::ConversationPreview;

// 10,000 conversations with titles of the kind models write, every 50th
// starred.
std::vector<ConversationPreview> previews()
{
    const char* words[] = {"Rust", "lifetimes", "Trip", "planning", "Python", "async", "Recipe", "ideas",
                           "Budget", "review", "Garden", "layout", "SQL", "indexes", "Résumé", "feedback"};
    std::vector<ConversationPreview> out;
    for (int i = 0; i < 10000; ++i) {
        // The three divisors pair the words differently along the list, and the number keeps
        // titles distinct: i = 100 gives "Python Recipe Résumé 100".
        auto name = fmt::format("{} {} {} {}", words[i % 16], words[(i / 16) % 16], words[(i / 7) % 16], i);
        out.push_back(ConversationPreview{.id = i,
                                          .name = rizu::SharedString(name),
                                          .is_pinned = i % 50 == 0 ? std::optional(true) : std::nullopt});
    }
    return out;
}

void BM_SidebarFilter(benchmark::State& state, const char* search)
{
    const auto list = previews();
    const auto text = std::optional(rizu::SharedString(search));
    for (auto _ : state)
        benchmark::DoNotOptimize(sidebar::filter_conversation_previews(list, text));
}
BENCHMARK_CAPTURE(BM_SidebarFilter, empty, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarFilter, one_letter, "r")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarFilter, word, "rust")->Unit(benchmark::kMillisecond);
// No title has these four letters side by side, but "Rust planning Recipe 48" has them in order.
BENCHMARK_CAPTURE(BM_SidebarFilter, scattered, "rtpl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SidebarFilter, no_match, "zzz")->Unit(benchmark::kMillisecond);

} // namespace
