#pragma once

// The top-level blocks of a rich text and what the frames before learnt of
// them: a block laid out once at the text's width keeps its place and height,
// and a later frame lays out and paints only the blocks near what shows; the
// runs of blocks around them stand in as empty boxes of their height. Private
// to the rich-text module; main thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <rizu/element.hpp>
#include <rizu/geometry.hpp>
#include <rizu/shared_string.hpp>

#include "headless/rich_text/rich_text.hpp"
#include "headless/rich_text/rich_text_layout.hpp"

namespace headless::rich_text {

// The records of a top-level block, or of an item or row in one, the text
// they cover, and what a frame that laid it out learnt of it.
struct BlockSpan {
    // Its records.
    std::size_t begin = 0;
    std::size_t end = 0;
    // The rich-text and source range its text covers.
    std::size_t rich_start = 0;
    std::size_t rich_end = 0;
    std::size_t source_start = 0;
    std::size_t source_end = 0;
    // Known from a frame that laid it out at the plan's width: its top,
    // relative to the rich text, and its height with its margins.
    bool measured = false;
    float top = 0;
    float height = 0;

    bool same_records(const BlockSpan& other) const
    {
        return begin == other.begin && end == other.end && rich_start == other.rich_start &&
               rich_end == other.rich_end && source_start == other.source_start && source_end == other.source_end;
    }

    // Takes what a frame learnt of `before`, the same records found again.
    void keep_measure(const BlockSpan& before)
    {
        measured = before.measured;
        top = before.top;
        height = before.height;
    }
};

// An item of a top-level list or a row of a top-level table: skipped in
// runs as the top-level blocks are. Its height reaches to the next part's
// top, so that a run's height holds whatever lies between its parts.
using BlockPart = BlockSpan;

struct TopBlock : BlockSpan {
    // Where its text ranges end in the plan's list.
    std::size_t ranges_end = 0;
    // The items of a list or the rows of a table (none for other blocks),
    // and the gap its component leaves between them: seen after a spacer,
    // or else the least space found after a part's box.
    std::vector<BlockPart> parts;
    float part_gap = 0;
    bool part_gap_seen = false;
    // Made into more than one box: laid out in every frame, never skipped.
    bool loose = false;
    // Lines its text takes at `lines_width`, for an estimated height.
    float lines = 0;
    float lines_width = -1;

    // What a frame learnt of `before`, the same block found again, or the
    // same list or table grown.
    void keep_gap(const TopBlock& before)
    {
        part_gap = before.part_gap;
        part_gap_seen = before.part_gap_seen;
    }
};

struct BlockPlan {
    std::shared_ptr<const RichTextMarkups> markups;
    rizu::SharedString text;
    std::vector<TopBlock> blocks;
    // Changed in place, as the records are.
    std::shared_ptr<std::vector<RichTextRange>> text_ranges = std::make_shared<std::vector<RichTextRange>>();
    // Set when the owner changed the list in place: the records before it
    // are the ones the blocks were found in.
    std::optional<std::size_t> kept_records;
    // What the measurements hold for: the width, the text's size and the
    // look, whose block styles differ.
    float width = -1;
    float rem = 0;
    float line_height = 0;
    int look = -1;
    // The rows of the rich text that showed in the last frame, relative to
    // its top; none before its first prepaint.
    std::optional<std::pair<float, float>> shown;
    // Blocks, and list items and table rows, built in the last frame.
    std::size_t built = 0;
    std::size_t built_parts = 0;
    // The longest words of each column of the table whose tag is at a
    // record index, found once per record list.
    std::map<std::size_t, std::vector<std::string>> table_words;
    // Learnt from the blocks laid out, for the height of those not yet laid
    // out: the space between two blocks, and what a block takes beyond its
    // lines of text.
    float block_gap = 0;
    double extra_sum = 0;
    std::size_t extra_count = 0;
    // Blocks never laid out are laid out a few per frame; `budget_frame`
    // is the window frame the spent amounts count for.
    std::uint64_t budget_frame = ~std::uint64_t(0);
    std::size_t budget_blocks = 0;
    std::size_t budget_bytes = 0;
    // Blocks left that no frame has laid out yet.
    std::size_t unmeasured = 0;
    // The block under the top of what showed, and its top then: what shows
    // stays in place while blocks above it take their measured heights.
    std::optional<std::pair<std::size_t, float>> view_anchor;
};

// At most this many blocks, or bytes of their text, that no frame laid out
// before are laid out in one frame besides those near what shows; the rest
// stand in at an estimated height until a later frame.
inline constexpr std::size_t unmeasured_blocks_per_frame = 1024;
inline constexpr std::size_t unmeasured_bytes_per_frame = 64 * 1024;

// Gives the blocks no frame has laid out an estimated height, and every
// block after one of them the top that follows from the heights before it.
void estimate_blocks(BlockPlan& plan, float rem, float line_height);

// Whether block `b`, never laid out, may stand in at its estimated height
// in this frame: it lies far from what shows and this frame's budget of
// such blocks is spent. Counts it against the budget when it may not.
bool may_estimate(BlockPlan& plan, const TopBlock& b, std::uint64_t frame);

// The longest words (by characters, a few) of each column of the table
// whose tag is record `at`, each column's joined by blanks.
const std::vector<std::string>& table_words(BlockPlan& plan, const RichTextMarkups& markups, std::string_view text,
                                            std::size_t at);

// Splits the records from `from` (a block boundary) at the top-level block
// boundaries, a tag or a rule outside every other tag and span, onto
// `blocks`, and their text ranges onto `ranges`.
void find_top_blocks(const RichTextMarkups& markups, std::size_t from, std::vector<TopBlock>& blocks,
                     std::vector<RichTextRange>& ranges);

// Brings the plan to a new record list, or to the list changed in place,
// keeping what is known of the blocks that did not change (the text grew at
// its end past them). The work follows the records that changed.
void update_block_plan(BlockPlan& plan, const std::shared_ptr<const RichTextMarkups>& markups,
                       const rizu::SharedString& text);

// One top-level block in its frame, or a run of skipped ones; or parts of
// block `owner`.
struct BlockSlotRecord {
    std::size_t first = 0;
    std::size_t last = 0;
    bool skipped = false;
    std::optional<rizu::Bounds<rizu::Pixels>> bounds;
    std::optional<std::size_t> owner;
};
using BlockSlotRecords = std::shared_ptr<std::vector<BlockSlotRecord>>;

// A box around one block in a column, or an empty box of a skipped run's
// height in its place. Its bounds go to its record at prepaint.
class BlockSlot {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    BlockSlot(std::optional<rizu::AnyElement> content, float height, BlockSlotRecords records, std::size_t index)
        : m_content(std::move(content)), m_height(height), m_records(std::move(records)), m_index(index)
    {
    }

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, RequestLayoutState> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                 rizu::Window& window, rizu::App& app);
    PrepaintState prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                           RequestLayoutState& state, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
               RequestLayoutState& state, PrepaintState& prepaint, rizu::Window& window, rizu::App& app);

private:
    std::optional<rizu::AnyElement> m_content;
    float m_height = 0;
    BlockSlotRecords m_records;
    std::size_t m_index = 0;
};

struct LearntPlaces {
    // A skipped run shows: the frame must be drawn again.
    bool redraw = false;
    // What shows is a run of blocks never laid out: drawn as it stands, the
    // frame would show nothing there.
    bool blank = false;
    // How far what showed at the top moved down within the rich text.
    float shift = 0;
};

// After the slots' prepaint: takes the places and heights they found, and
// the rows that show now.
LearntPlaces learn_block_places(BlockPlan& plan, const std::vector<BlockSlotRecord>& slots,
                                rizu::Bounds<rizu::Pixels> bounds, rizu::Window& window, rizu::App& app);

// Whether block `b`, or part `p` of a block, may stay out of the next frame.
bool may_skip(const BlockPlan& plan, const TopBlock& b);
bool may_skip_part(const BlockPlan& plan, const TopBlock& b, std::size_t p);

// The skipped runs of a frame, for caret places.
std::vector<SkippedBlock> skipped_blocks(const BlockPlan& plan, const std::vector<BlockSlotRecord>& slots);

} // namespace headless::rich_text
