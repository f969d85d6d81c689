/*
 * Carries the lookups of a single paragraph over to a stack of them, laid out top to bottom. Each
 * function finds the paragraph, lets its state do the lookup in local terms, and shifts the answer
 * by what lies above or before it.
 */
#include "rizu/line/line_box_hit_test.hpp"

namespace rizu {

std::optional<std::size_t> utf8_ix_for_position(std::span<const LineBox> paragraphs, Point<Pixels> position,
                                                Pixels available_width, TextAlign align)
{
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const LineBox& box = paragraphs[i];
        const Pixels height = box.state->size().height;
        // The last paragraph also takes points below it, where its own lookup decides whether
        // there is a result.
        if (height > position.y || i + 1 == paragraphs.size()) {
            auto ix = box.state->utf8_ix_for_position(position, available_width, align);
            if (!ix)
                return std::nullopt;
            return *ix + box.utf8_ix;
        }
        position.y -= height;
    }
    return std::nullopt;
}

std::optional<LineBoxState::Position> position_for_utf8_ix(std::span<const LineBox> paragraphs, std::size_t utf8_ix,
                                                           Pixels available_width, TextAlign align,
                                                           bool prefer_next_segment)
{
    std::size_t total_len = 0;
    // One byte separates neighbouring paragraphs: lengths 5 and 3 make 9.
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        total_len += paragraphs[i].state->len() + (i + 1 < paragraphs.size() ? 1 : 0);
    if (utf8_ix > total_len)
        return std::nullopt;

    Pixels y;
    std::size_t offset = 0;
    for (const LineBox& box : paragraphs) {
        const std::size_t len = box.state->len();
        // Both ends count: with those lengths, index 5 ends the first paragraph and 6 starts the
        // second.
        if (utf8_ix >= offset && utf8_ix <= offset + len) {
            auto found = box.state->position_for_utf8_ix(utf8_ix - offset, available_width, align,
                                                         prefer_next_segment);
            if (found) {
                found->point.y += y;
                return found;
            }
        }
        y += box.state->size().height;
        offset += len + 1;
    }
    // Index 0 with no paragraphs ends up here and gets the origin with a height of 0.
    Pixels last_height;
    if (!paragraphs.empty() && !paragraphs.back().state->segments().empty())
        last_height = paragraphs.back().state->segments().back().height;
    return LineBoxState::Position{{Pixels(0), y}, last_height};
}

} // namespace rizu
