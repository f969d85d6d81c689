#include "rich_text/rich_text_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <rizu/app.hpp>
#include <rizu/window.hpp>

#include "theme/theme.hpp"

namespace headless::rich_text {

namespace blocks_impl {

// Blocks this far above and below what shows are laid out too, so that a
// scroll step finds them ready.
float reach(const std::pair<float, float>& shown) { return std::max(shown.second - shown.first, 256.0f); }

void extend(BlockSpan& block, const RichTextRange& range, bool& has_text)
{
    if (!has_text) {
        block.rich_start = range.start.rich;
        block.source_start = range.start.source;
        has_text = true;
    }
    block.rich_start = std::min(block.rich_start, range.start.rich);
    block.source_start = std::min(block.source_start, range.start.source);
    block.rich_end = std::max(block.rich_end, range.end.rich);
    block.source_end = std::max(block.source_end, range.end.source);
}

bool is_prefix(const rizu::SharedString& before, const rizu::SharedString& now)
{
    if (before.size() > now.size())
        return false;
    // A text grown in place starts where it did, and the bytes it held
    // never change: no need to compare a long reply on every update.
    return before.data() == now.data() || std::memcmp(before.data(), now.data(), before.size()) == 0;
}

bool is_part(const RichTextTag& tag)
{
    return std::holds_alternative<ListItemTag>(tag) || std::holds_alternative<TableHeadTag>(tag) ||
           std::holds_alternative<TableRowTag>(tag);
}

// What was learnt of the first `count` parts, while they are the same.
void keep_parts(const TopBlock& before, TopBlock& now, std::size_t count)
{
    for (std::size_t j = 0; j < count && j < before.parts.size() && j < now.parts.size(); ++j) {
        if (!before.parts[j].same_records(now.parts[j]))
            return;
        now.parts[j].keep_measure(before.parts[j]);
    }
}

void shift(TopBlock& block, float delta)
{
    block.top += delta;
    for (BlockPart& part : block.parts)
        part.top += delta;
}

// A block never laid out is taken as lines of average glyphs at the
// text's width, plus what laid-out blocks took beyond their lines.
constexpr float glyph_ems = 0.5f;

float text_lines(TopBlock& b, std::string_view text, float width, float rem)
{
    if (b.lines_width == width)
        return b.lines;
    const float per_line = std::max(1.0f, std::floor(width / (glyph_ems * rem)));
    float lines = 0;
    const std::size_t end = std::min(b.source_end, text.size());
    for (std::size_t from = std::min(b.source_start, end); from < end;) {
        const std::size_t stop = std::min(end, text.find('\n', from));
        lines += std::max(1.0f, std::ceil(static_cast<float>(stop - from) / per_line));
        from = stop + 1;
    }
    b.lines = std::max(1.0f, lines);
    b.lines_width = width;
    return b.lines;
}

float assumed_width(const BlockPlan& plan, float rem) { return plan.width > 0 ? plan.width : 40 * rem; }

} // namespace blocks_impl

void estimate_blocks(BlockPlan& plan, float rem, float line_height)
{
    using namespace blocks_impl;
    rem = plan.rem > 0 ? plan.rem : rem;
    line_height = plan.line_height > 0 ? plan.line_height : line_height;
    const float width = assumed_width(plan, rem);
    const float extra = plan.extra_count > 0 ? static_cast<float>(plan.extra_sum / static_cast<double>(plan.extra_count))
                                             : rem;
    plan.unmeasured = 0;
    // Blocks this frame lays out anyway keep the places they had: an
    // estimate would only move them, and what shows with them, for a frame.
    std::size_t bytes = 0;
    for (const TopBlock& b : plan.blocks)
        if (!b.measured && !b.loose) {
            ++plan.unmeasured;
            bytes += b.source_end - b.source_start;
        }
    if (plan.unmeasured <= unmeasured_blocks_per_frame && bytes <= unmeasured_bytes_per_frame)
        return;
    bool following = false;
    float cursor = 0;
    for (std::size_t i = 0; i < plan.blocks.size(); ++i) {
        TopBlock& b = plan.blocks[i];
        if (!b.measured) {
            if (!following) {
                following = true;
                cursor = i == 0 ? 0 : plan.blocks[i - 1].top + plan.blocks[i - 1].height + plan.block_gap;
            }
            b.height = text_lines(b, plan.text.view(), width, rem) * line_height + extra;
        }
        if (following) {
            shift(b, cursor - b.top);
            cursor = b.top + b.height + plan.block_gap;
        }
    }
}

bool may_estimate(BlockPlan& plan, const TopBlock& b, std::uint64_t frame)
{
    using namespace blocks_impl;
    if (b.measured || b.loose)
        return false;
    if (plan.budget_frame != frame) {
        plan.budget_frame = frame;
        plan.budget_blocks = 0;
        plan.budget_bytes = 0;
    }
    // Near what shows: laid out whatever the budget, so that what shows is
    // drawn as it is.
    if (plan.shown) {
        const float r = reach(*plan.shown);
        if (b.top < plan.shown->second + r && b.top + b.height > plan.shown->first - r)
            return false;
    }
    if (plan.budget_blocks >= unmeasured_blocks_per_frame || plan.budget_bytes >= unmeasured_bytes_per_frame)
        return true;
    ++plan.budget_blocks;
    plan.budget_bytes += b.source_end - b.source_start;
    return false;
}

void find_top_blocks(const RichTextMarkups& markups, std::size_t from, std::vector<TopBlock>& blocks,
                     std::vector<RichTextRange>& ranges)
{
    using namespace blocks_impl;
    std::size_t depth = 0;
    std::size_t spans = 0;
    bool has_text = false;
    bool open = false;
    // The open block is a list or a table; one of its parts is open.
    bool parted = false;
    bool part_open = false;
    bool part_has_text = false;
    for (std::size_t i = from; i < markups.size(); ++i) {
        const RichTextMarkup& markup = markups[i];
        const bool opens = std::holds_alternative<RichTextTag>(markup) || std::holds_alternative<Rule>(markup);
        if (!open || (opens && depth == 0 && spans == 0)) {
            if (open)
                blocks.back().end = i;
            TopBlock next;
            next.begin = i;
            if (!blocks.empty()) {
                const TopBlock& before = blocks.back();
                next.rich_start = next.rich_end = before.rich_end;
                next.source_start = next.source_end = before.source_end;
            }
            blocks.push_back(next);
            open = true;
            has_text = false;
            parted = false;
            part_open = false;
        }
        TopBlock& block = blocks.back();
        const RichTextRange* range = nullptr;
        if (const auto* tag = std::get_if<RichTextTag>(&markup)) {
            if (depth == 0 && spans == 0) {
                parted = std::holds_alternative<ListTag>(*tag) || std::holds_alternative<TableTag>(*tag);
            } else if (depth == 1 && parted && is_part(*tag)) {
                BlockPart part{.begin = i, .end = i};
                part.rich_start = part.rich_end = block.rich_end;
                part.source_start = part.source_end = block.source_end;
                block.parts.push_back(part);
                part_open = true;
                part_has_text = false;
            }
            ++depth;
            const auto* code = kind_if<CodeBlockTag>(tag);
            if (code && code->text_rich_text_range.end.source > code->text_rich_text_range.start.source)
                range = &code->text_rich_text_range;
        } else if (std::holds_alternative<RichTextTagEnd>(markup)) {
            depth = depth > 0 ? depth - 1 : 0;
            if (depth == 1 && part_open) {
                block.parts.back().end = i + 1;
                part_open = false;
            }
        } else if (std::holds_alternative<RichTextSpan>(markup)) {
            ++spans;
        } else if (std::holds_alternative<RichTextSpanEnd>(markup)) {
            spans = spans > 0 ? spans - 1 : 0;
        } else if (const auto* text = std::get_if<Text>(&markup)) {
            range = &text->rich_text_range;
        }
        if (range) {
            extend(block, *range, has_text);
            if (part_open)
                extend(block.parts.back(), *range, part_has_text);
            ranges.push_back(*range);
        }
        block.ranges_end = ranges.size();
    }
    if (open)
        blocks.back().end = markups.size();
    if (part_open)
        blocks.back().parts.back().end = markups.size();
}

void update_block_plan(BlockPlan& plan, const std::shared_ptr<const RichTextMarkups>& markups,
                       const rizu::SharedString& text)
{
    using namespace blocks_impl;
    std::size_t k = 0;
    if (plan.markups == markups) {
        if (!plan.kept_records)
            return;
        // Changed in place: the blocks wholly inside the kept records stay.
        const std::size_t kept = *std::exchange(plan.kept_records, std::nullopt);
        k = static_cast<std::size_t>(
            std::partition_point(plan.blocks.begin(), plan.blocks.end(),
                                 [kept](const TopBlock& block) { return block.end <= kept; }) -
            plan.blocks.begin());
    }
    plan.kept_records.reset();
    // What was found of tables whose records may have changed goes.
    const std::size_t unchanged = k > 0 ? plan.blocks[k - 1].end : 0;
    plan.table_words.erase(plan.table_words.lower_bound(unchanged), plan.table_words.end());
    std::vector<TopBlock>& blocks = plan.blocks;
    // The blocks found before from the first one found again.
    const std::vector<TopBlock> before(blocks.begin() + static_cast<std::ptrdiff_t>(k), blocks.end());
    blocks.resize(k);
    std::vector<RichTextRange>& ranges = *plan.text_ranges;
    ranges.resize(k > 0 ? blocks.back().ranges_end : 0);
    if (markups)
        find_top_blocks(*markups, k > 0 ? blocks.back().end : 0, blocks, ranges);
    // A block found again keeps what was learnt of it while its records are
    // the same and the text before its end did not change. The last block
    // is open while the text grows: never kept.
    if (!before.empty() && k < blocks.size() && is_prefix(plan.text, text)) {
        std::size_t i = 0;
        for (; i + 1 < before.size() && k + i < blocks.size() && before[i].same_records(blocks[k + i]); ++i) {
            blocks[k + i].keep_measure(before[i]);
            blocks[k + i].keep_gap(before[i]);
            keep_parts(before[i], blocks[k + i], before[i].parts.size());
        }
        // A list or table that grows keeps its items or rows but the last,
        // which may still be open.
        if (i < before.size() && k + i < blocks.size() && before[i].begin == blocks[k + i].begin &&
            !before[i].parts.empty()) {
            keep_parts(before[i], blocks[k + i], before[i].parts.size() - 1);
            blocks[k + i].keep_gap(before[i]);
        }
    }
    plan.markups = markups;
    plan.text = text;
    // What showed is held in place only by a block known before.
    if (plan.view_anchor && (plan.view_anchor->first >= blocks.size() || !blocks[plan.view_anchor->first].measured))
        plan.view_anchor.reset();
}

const std::vector<std::string>& table_words(BlockPlan& plan, const RichTextMarkups& markups, std::string_view text,
                                            std::size_t at)
{
    const auto known = plan.table_words.find(at);
    if (known != plan.table_words.end())
        return known->second;
    // Up to three words per column: a word of more characters is most
    // often the wider one, and the layout measures all three.
    constexpr std::size_t kept = 3;
    std::vector<std::vector<std::string>> longest;
    std::size_t column = 0;
    std::size_t depth = 0;
    for (std::size_t i = at; i < markups.size(); ++i) {
        const RichTextMarkup& markup = markups[i];
        if (const auto* tag = std::get_if<RichTextTag>(&markup)) {
            if (std::holds_alternative<TableTag>(*tag))
                ++depth;
            else if (const auto* cell = std::get_if<TableCellTag>(tag))
                column = static_cast<std::size_t>(cell->column_ix);
            continue;
        }
        if (const auto* end = std::get_if<RichTextTagEnd>(&markup)) {
            if (std::holds_alternative<TableTagEnd>(*end) && --depth == 0)
                break;
            continue;
        }
        const auto* piece = std::get_if<Text>(&markup);
        if (!piece || depth != 1)
            continue;
        if (longest.size() <= column)
            longest.resize(column + 1);
        std::vector<std::string>& words = longest[column];
        const std::string_view shown = shown_text(text, *piece);
        auto characters = [](std::string_view word) {
            return static_cast<std::size_t>(
                std::count_if(word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
        };
        for (std::size_t from = 0; from < shown.size();) {
            const std::size_t start = shown.find_first_not_of(" \t\n", from);
            if (start == std::string_view::npos)
                break;
            const std::size_t stop = std::min(shown.size(), shown.find_first_of(" \t\n", start));
            const std::string_view word = shown.substr(start, stop - start);
            from = stop;
            if (std::find(words.begin(), words.end(), word) != words.end())
                continue;
            words.emplace_back(word);
            std::sort(words.begin(), words.end(),
                      [&](const std::string& a, const std::string& b) { return characters(a) > characters(b); });
            if (words.size() > kept)
                words.pop_back();
        }
    }
    std::vector<std::string> joined;
    for (const std::vector<std::string>& words : longest) {
        std::string line;
        for (const std::string& word : words)
            line += (line.empty() ? "" : " ") + word;
        joined.push_back(std::move(line));
    }
    return plan.table_words.emplace(at, std::move(joined)).first->second;
}

bool may_skip(const BlockPlan& plan, const TopBlock& b)
{
    using namespace blocks_impl;
    if (!b.measured || b.loose || !plan.shown)
        return false;
    const float r = reach(*plan.shown);
    return b.top + b.height < plan.shown->first - r || b.top > plan.shown->second + r;
}

bool may_skip_part(const BlockPlan& plan, const TopBlock& b, std::size_t p)
{
    using namespace blocks_impl;
    // The last part stays: a run always ends before a part that is laid out.
    if (p + 1 >= b.parts.size() || !b.parts[p].measured || !plan.shown)
        return false;
    const BlockPart& part = b.parts[p];
    const float r = reach(*plan.shown);
    return part.top + part.height < plan.shown->first - r || part.top > plan.shown->second + r;
}

std::pair<rizu::LayoutId, BlockSlot::RequestLayoutState>
BlockSlot::request_layout(const std::optional<rizu::UniqueElementId>&, rizu::Window& window, rizu::App& app)
{
    rizu::Style style = rizu::Style::default_style();
    if (!m_content) {
        style.size.height = rizu::Length(rizu::Pixels(m_height));
        return {window.request_layout(style, {}), {}};
    }
    rizu::LayoutId child = m_content->request_layout(window, app);
    return {window.request_layout(style, std::span<const rizu::LayoutId>(&child, 1)), {}};
}

BlockSlot::PrepaintState BlockSlot::prepaint(const std::optional<rizu::UniqueElementId>&,
                                             rizu::Bounds<rizu::Pixels> bounds, RequestLayoutState&,
                                             rizu::Window& window, rizu::App& app)
{
    (*m_records)[m_index].bounds = bounds;
    if (m_content)
        (void)m_content->prepaint(window, app);
    return {};
}

void BlockSlot::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, RequestLayoutState&,
                      PrepaintState&, rizu::Window& window, rizu::App& app)
{
    if (m_content)
        m_content->paint(window, app);
}

LearntPlaces learn_block_places(BlockPlan& plan, const std::vector<BlockSlotRecord>& slots,
                                rizu::Bounds<rizu::Pixels> bounds, rizu::Window& window, rizu::App& app)
{
    const float width = bounds.size.width.value;
    const float rem = window.rem_size().value;
    const float line_height = window.paint_context().line_height().value;
    const theme::Theme* theme = app.try_global<theme::Theme>();
    const int look = theme ? static_cast<int>(theme->variant) : -1;
    const bool relaid =
        width != plan.width || rem != plan.rem || line_height != plan.line_height || look != plan.look;
    if (relaid) {
        for (TopBlock& b : plan.blocks) {
            b.measured = false;
            b.part_gap_seen = false;
            for (BlockPart& part : b.parts)
                part.measured = false;
        }
        plan.width = width;
        plan.rem = rem;
        plan.line_height = line_height;
        plan.look = look;
        plan.extra_sum = 0;
        plan.extra_count = 0;
        plan.view_anchor.reset();
    }
    const float origin = bounds.origin.y.value;
    const rizu::Bounds<rizu::Pixels> mask = window.paint_context().content_mask().bounds;
    const float shown_top = std::max(mask.origin.y.value, origin);
    const float shown_bottom = std::min(mask.origin.y.value + mask.size.height.value, origin + bounds.size.height.value);
    plan.shown = std::pair(shown_top - origin, std::max(shown_top, shown_bottom) - origin);

    bool redraw = false;
    bool blank = false;
    // A skipped run that shows, or one whose height was taken at another
    // width, leaves the frame wrong: draw again.
    auto shows = [&](float top, float height) {
        return relaid || (top < plan.shown->second && top + height > plan.shown->first);
    };
    // The blocks first: a block that moved takes its parts along, and the
    // parts laid out in this frame then set their own places.
    const BlockSlotRecord* before = nullptr;
    for (const BlockSlotRecord& slot : slots) {
        if (slot.owner || !slot.bounds || slot.first >= plan.blocks.size())
            continue;
        const float top = slot.bounds->origin.y.value - origin;
        const float height = slot.bounds->size.height.value;
        if (!slot.skipped) {
            TopBlock& b = plan.blocks[slot.first];
            if (b.measured && !relaid)
                blocks_impl::shift(b, top - b.top);
            if (!b.measured && !b.loose) {
                // What a block takes beyond its lines, for the estimates.
                const float lines =
                    blocks_impl::text_lines(b, plan.text.view(), blocks_impl::assumed_width(plan, rem), rem);
                plan.extra_sum += height - lines * line_height;
                ++plan.extra_count;
                plan.unmeasured -= plan.unmeasured > 0 ? 1 : 0;
            }
            if (before && !before->skipped && before->first + 1 == slot.first) {
                const rizu::Bounds<rizu::Pixels>& above = *before->bounds;
                plan.block_gap = std::max(0.0f, slot.bounds->origin.y.value - above.origin.y.value - above.size.height.value);
            }
            b.top = top;
            b.height = height;
            b.measured = true;
            before = &slot;
            continue;
        }
        before = &slot;
        redraw = redraw || shows(top, height);
        if (!blank && top < plan.shown->second && top + height > plan.shown->first)
            for (std::size_t i = slot.first; i <= slot.last && i < plan.blocks.size() && !blank; ++i)
                blank = !plan.blocks[i].measured;
        if (relaid)
            continue;
        const float delta = top - plan.blocks[slot.first].top;
        if (delta != 0)
            for (std::size_t i = slot.first; i <= slot.last && i < plan.blocks.size(); ++i)
                blocks_impl::shift(plan.blocks[i], delta);
    }
    // The space after a spacer is the component's gap between parts. Before
    // one was seen, the least space between a part's box and the next part
    // stands in for it; an item's box may be shorter than its row (an empty
    // item beside its marker), so that may be more than the gap.
    std::optional<std::size_t> gap_owner;
    std::optional<float> gap;
    bool spaced = false;
    auto take_gap = [&] {
        if (gap_owner && gap) {
            TopBlock& block = plan.blocks[*gap_owner];
            const float now = std::max(0.0f, *gap);
            if (spaced) {
                // This frame's spacers took another gap off than the one
                // that follows them.
                redraw = redraw || std::abs(now - block.part_gap) > 0.5f;
                block.part_gap = now;
                block.part_gap_seen = true;
            } else if (!block.part_gap_seen) {
                block.part_gap = now;
            }
        }
        gap.reset();
        spaced = false;
    };
    auto next_top = [&](std::size_t s) -> std::optional<float> {
        if (s + 1 < slots.size() && slots[s + 1].owner == slots[s].owner && slots[s + 1].bounds)
            return slots[s + 1].bounds->origin.y.value - origin;
        return std::nullopt;
    };
    for (std::size_t s = 0; s < slots.size(); ++s) {
        const BlockSlotRecord& slot = slots[s];
        if (!slot.owner || !slot.bounds || *slot.owner >= plan.blocks.size())
            continue;
        if (slot.owner != gap_owner) {
            take_gap();
            gap_owner = slot.owner;
        }
        TopBlock& block = plan.blocks[*slot.owner];
        std::vector<BlockPart>& parts = block.parts;
        if (slot.first >= parts.size())
            continue;
        const float top = slot.bounds->origin.y.value - origin;
        if (!slot.skipped) {
            // Down to the next part's top; the block's last part is as tall
            // as its box.
            float height = slot.bounds->size.height.value;
            if (const auto next = next_top(s)) {
                gap = std::min(gap.value_or(*next - top - height), *next - top - height);
                height = *next - top;
            }
            BlockPart& part = parts[slot.first];
            part.top = top;
            part.height = height;
            part.measured = true;
            continue;
        }
        redraw = redraw || shows(top, slot.bounds->size.height.value);
        if (const auto next = next_top(s)) {
            const float after = *next - top - slot.bounds->size.height.value;
            gap = std::min(gap.value_or(after), after);
            spaced = true;
        }
        if (relaid)
            continue;
        const float delta = top - parts[slot.first].top;
        if (delta != 0)
            for (std::size_t i = slot.first; i <= slot.last && i < parts.size(); ++i)
                parts[i].top += delta;
    }
    take_gap();

    // What showed at the top of the last frame, and where it stands now.
    float moved = 0;
    if (plan.view_anchor && plan.view_anchor->first < plan.blocks.size())
        moved = plan.blocks[plan.view_anchor->first].top - plan.view_anchor->second;
    plan.view_anchor.reset();
    const auto under = std::partition_point(plan.blocks.begin(), plan.blocks.end(), [&](const TopBlock& b) {
        return b.top + b.height <= plan.shown->first;
    });
    if (under != plan.blocks.end() && under->measured)
        plan.view_anchor = std::pair(static_cast<std::size_t>(under - plan.blocks.begin()), under->top);
    return {redraw, blank, moved};
}

std::vector<SkippedBlock> skipped_blocks(const BlockPlan& plan, const std::vector<BlockSlotRecord>& slots)
{
    std::vector<SkippedBlock> out;
    for (const BlockSlotRecord& slot : slots) {
        if (!slot.skipped || !slot.bounds)
            continue;
        if (!slot.owner) {
            if (slot.last < plan.blocks.size())
                out.push_back({plan.blocks[slot.first].rich_start, plan.blocks[slot.last].rich_end, *slot.bounds});
        } else if (*slot.owner < plan.blocks.size() && slot.last < plan.blocks[*slot.owner].parts.size()) {
            const std::vector<BlockPart>& parts = plan.blocks[*slot.owner].parts;
            out.push_back({parts[slot.first].rich_start, parts[slot.last].rich_end, *slot.bounds});
        }
    }
    return out;
}

} // namespace headless::rich_text
