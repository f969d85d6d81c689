// Layout of a chat-like column: 1,000 messages of 10 nodes each (avatar,
// header row with name and time, text, reaction row), laid out from scratch,
// again after one text changes, and compared with one walk over the tree.

#include <vector>

#include <benchmark/benchmark.h>
#include <xlayout/layout_tree.hpp>

namespace xlayout {
namespace {

constexpr int messages = 1000;

// Measures text as words of 7 by 16 units, wrapped to the width. The count is read through a
// pointer, so a change to it shows at the next measuring without a new leaf.
struct Text {
    const int* words;
    Size<float> operator()(Size<OptionalFloat> known, Size<AvailableSpace> avail) const
    {
        float w = 7, h = 16, full = w * static_cast<float>(*words);
        // A known width wins; a definite available one is held between one word and the full line;
        // min-content gives one word, and what remains the full line. For 42 words with 100
        // available, full is 294 and width 100, which makes 14 words a line, 3 lines and a height
        // of 48.
        float width = known.width ? *known.width
            : avail.width.is_definite() ? std::min(std::max(avail.width.value, w), full)
            : avail.width.kind == AvailableSpace::Kind::MinContent ? w : full;
        // At least 1, so that a width under 7, such as a known 0, does not lead to a division by
        // zero.
        int per_line = std::max(1, static_cast<int>(width / w));
        return {width, known.height ? *known.height : h * static_cast<float>((*words + per_line - 1) / per_line)};
    }
};

struct ChatTree {
    LayoutTree tree{messages * 10 + 1};
    NodeId root;
    std::vector<NodeId> texts;
    // The measured leaves hold pointers into this vector, so it must not reallocate while tree is
    // in use; build resizes it to the same length each time.
    std::vector<int> words;

    ChatTree() { build(); }

    // Builds the nodes, reusing the storage of a cleared tree as the window
    // does every frame.
    void build()
    {
        tree.clear();
        texts.clear();
        words.resize(messages);
        Style column;
        column.display = Display::Flex;
        column.flex_direction = FlexDirection::Column;
        column.gap.height = LengthPercentage::points(8);
        column.padding = {LengthPercentage::points(12), LengthPercentage::points(12), LengthPercentage::points(12),
                          LengthPercentage::points(12)};
        Style row;
        row.display = Display::Flex;
        row.gap.width = LengthPercentage::points(8);
        Style avatar;
        avatar.size = {Dimension::points(32), Dimension::points(32)};
        avatar.flex_shrink = 0;
        Style body;
        body.display = Display::Flex;
        body.flex_direction = FlexDirection::Column;
        body.flex_grow = 1;
        // Overrides flexbox's automatic minimum, which would stop the body from shrinking below
        // its content's minimum width.
        body.min_size.width = Dimension::points(0);
        Style header;
        header.display = Display::Flex;
        header.justify_content = AlignContent::SpaceBetween;
        Style chip;
        chip.size = {Dimension::points(24), Dimension::points(16)};
        Style text_style;
        std::vector<NodeId> rows;
        for (int i = 0; i < messages; ++i) {
            // Spreads the lengths over 5 to 124 words: 5, 42, 79, 116, then 33.
            words[i] = 5 + (i * 37) % 120;
            NodeId name = tree.new_leaf_with_measure(text_style, Text{&words[0]});
            NodeId time = tree.new_leaf_with_measure(text_style, Text{&words[0]});
            NodeId head = tree.new_with_children(header, std::vector<NodeId>{name, time});
            NodeId text = tree.new_leaf_with_measure(text_style, Text{&words[i]});
            texts.push_back(text);
            NodeId reactions = tree.new_with_children(
                row, std::vector<NodeId>{tree.new_leaf(chip), tree.new_leaf(chip), tree.new_leaf(chip)});
            NodeId b = tree.new_with_children(body, std::vector<NodeId>{head, text, reactions});
            rows.push_back(tree.new_with_children(row, std::vector<NodeId>{tree.new_leaf(avatar), b}));
        }
        root = tree.new_with_children(column, rows);
    }

    void layout()
    {
        tree.compute_layout(root, {AvailableSpace::definite(800), AvailableSpace::definite(600)});
    }
};

// Adds to sum and count, so the caller has to zero them first.
void walk(const LayoutTree& tree, NodeId node, float& sum, std::size_t& count)
{
    sum += tree.layout(node).size.height;
    ++count;
    for (NodeId c : tree.children(node))
        walk(tree, c, sum, count);
}

void BM_LayoutFromScratch(benchmark::State& state)
{
    ChatTree chat;
    for (auto _ : state) {
        // Rebuilding gives new nodes with no earlier results to reuse, and is kept out of the
        // measured time.
        state.PauseTiming();
        chat.build();
        state.ResumeTiming();
        chat.layout();
        benchmark::DoNotOptimize(chat.tree.layout(chat.root));
    }
    state.counters["nodes"] = static_cast<double>(chat.tree.size());
}
BENCHMARK(BM_LayoutFromScratch)->Unit(benchmark::kMicrosecond);

void BM_LayoutAfterOneLeafChanges(benchmark::State& state)
{
    ChatTree chat;
    chat.layout();
    int i = 0;
    for (auto _ : state) {
        // 131 and 1000 share no factor, so the steps 0, 131, 262 and on reach each message once in
        // 1,000 passes.
        std::size_t at = static_cast<std::size_t>((i++ * 131) % messages);
        chat.words[at] += (i % 2) ? 9 : -9;
        // The tree cannot see a write made through the pointer, so the leaf has to be marked for
        // the next layout to measure it again.
        chat.tree.mark_dirty(chat.texts[at]);
        chat.layout();
        benchmark::DoNotOptimize(chat.tree.layout(chat.root));
    }
}
BENCHMARK(BM_LayoutAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

void BM_LayoutUnchanged(benchmark::State& state)
{
    ChatTree chat;
    // The first layout runs before timing; the loop then repeats it with nothing changed.
    chat.layout();
    for (auto _ : state) {
        chat.layout();
        benchmark::DoNotOptimize(chat.tree.layout(chat.root));
    }
}
BENCHMARK(BM_LayoutUnchanged)->Unit(benchmark::kMicrosecond);

// A baseline for the other timings: it visits the nodes of a finished layout and computes none.
void BM_WalkTreeOnce(benchmark::State& state)
{
    ChatTree chat;
    chat.layout();
    for (auto _ : state) {
        float sum = 0;
        std::size_t count = 0;
        walk(chat.tree, chat.root, sum, count);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_WalkTreeOnce)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace xlayout
