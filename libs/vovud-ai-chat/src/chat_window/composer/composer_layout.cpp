/*
 * Works out the composer's size and its entrance from plain numbers, holding no state: row counts
 * give a card height, and step, progress and heights give a top offset, a width and a border
 * alpha.
 */
#include "vovud-ai-chat/chat_window/composer/composer_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section {

std::uint64_t message_row_count(std::uint64_t wrapped_lines)
{
    return std::clamp<std::uint64_t>(wrapped_lines, 1, max_message_rows);
}

float composer_card_height(std::uint64_t row_count, float row_height)
{
    // Three rows of 24 give 3 * 24 + 130 = 202.
    return static_cast<float>(row_count) * row_height + 130.0f;
}

float composer_reserve(bool horizontal, std::uint64_t row_count, float row_height)
{
    return horizontal ? composer_card_height(row_count, row_height) : 0.0f;
}

float entrance_easing(float progress)
{
    // Starts slowly and ends fast: 0 gives 0, 0.5 gives about 0.29, and 1 gives 1.
    return 1.0f - std::cos(progress * std::numbers::pi_v<float> / 2.0f);
}

EntranceFrame entrance_frame(EntranceAnimatorStep step, float progress, float viewport_height, float card_height)
{
    const float middle = (viewport_height - title_bar_height - card_height) / 2.0f;
    const float bottom = viewport_height - title_bar_height - card_height;
    const float p = std::clamp(progress, 0.0f, 1.0f);
    switch (step) {
    case EntranceAnimatorStep::EntrancePositionMiddle:
        return {middle, 32.0f, 0.0f};
    case EntranceAnimatorStep::EntrancePositionBottom: {
        const float eased = entrance_easing(p);
        // With middle 200, bottom 400 and p 0.5, top is about 258.6 and the width about 36.7 rem.
        return {middle + (bottom - middle) * eased, 32.0f + 16.0f * eased, 0.0f};
    }
    case EntranceAnimatorStep::EntranceBorderVisible:
        break;
    }
    // Position and width stay at their end values while the border fades in.
    return {bottom, 48.0f, std::clamp(entrance_easing(p), 0.0f, 1.0f)};
}

float welcome_title_padding(float progress)
{
    return 20.0f * (1.0f - std::clamp(progress, 0.0f, 1.0f));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section
