#pragma once

namespace vovud_ai_chat::xdb::detail {

// Empties the once-cell so a test can publish again. Only for tests that no
// other thread is waiting in.
void reset_main_db_for_testing();

} // namespace vovud_ai_chat::xdb::detail
