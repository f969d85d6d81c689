/*
 * Turns a message role into text; any role other than Assistant gives "User".
 */
#include "vovud-ai-chat/xmodels/message.hpp"

namespace vovud_ai_chat::xmodels {

std::string_view to_string(Role role)
{
    return role == Role::Assistant ? "Assistant" : "User";
}

} // namespace vovud_ai_chat::xmodels
