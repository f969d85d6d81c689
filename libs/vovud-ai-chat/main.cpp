// Vovud AI Chat: the process entry. Everything the program does starts in the
// launch sequence, which the runner calls once before its event loop. The
// shipped program takes no options: nothing outside it steers where it
// connects or whom it trusts.

#include "vovud-ai-chat/launch/launch_app.hpp"

int main()
{
    return vovud_ai_chat::app::run_program({});
}
