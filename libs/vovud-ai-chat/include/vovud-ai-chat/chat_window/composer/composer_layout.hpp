#pragma once

#include <cstdint>

// The composer's geometry and its entrance, as numbers: what the views place
// and animate. Lengths in logical pixels unless named in rem.
namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section {

inline constexpr float title_bar_height = 48.0f;
inline constexpr float message_row_height = 26.0f;
inline constexpr std::uint64_t max_message_rows = 5;

// The rows the text area reports, kept within 1 to 5.
std::uint64_t message_row_count(std::uint64_t wrapped_lines);
// rows x 26 + 130: 156 for one row, 260 for five.
float composer_card_height(std::uint64_t row_count, float row_height = message_row_height);
// The band the conversation view keeps free for the horizontal composer.
float composer_reserve(bool horizontal, std::uint64_t row_count, float row_height = message_row_height);

enum class EntranceAnimatorStep { EntrancePositionMiddle, EntrancePositionBottom, EntranceBorderVisible };

struct EntranceFrame {
    float top = 0.0f;
    float max_width_rem = 32.0f;
    // The top border's alpha, 0 to 1.
    float border_alpha = 0.0f;
};

// 1 - cos(p * pi / 2).
float entrance_easing(float progress);
// The band's top, the card's width and the border's alpha for a step at a
// linear progress (0 to 1) in a viewport `viewport_height` high.
EntranceFrame entrance_frame(EntranceAnimatorStep step, float progress, float viewport_height, float card_height);

// The welcome title's bottom padding: 20 px to 0, linearly over 500 ms.
float welcome_title_padding(float progress);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section
