// The sidebar of the real program under Xvfb, driven with xdotool: a seeded
// database's rows, a row's context menu, renaming by typing, starring, and
// the search field.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "program_fixture.hpp"
#include "vovud-ai-chat/xdb/conversation.hpp"
#include "vovud-ai-chat/xdb/main_db.hpp"
#include "xdb/pool.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

class SidebarProgram : public AppWindow {
protected:
    fs::path data_folder() const { return m_root / "data" / "Vovud-AI-Chat"; }

    // Conversations stored before the start, the last one most recent.
    std::vector<std::int64_t> seed(const std::vector<std::string>& names)
    {
        std::vector<std::int64_t> ids;
        auto pool = xdb::open_main_db(data_folder());
        EXPECT_TRUE(pool) << (pool ? "" : pool.error().message());
        if (!pool)
            return ids;
        auto connection = pool->acquire();
        EXPECT_TRUE(connection);
        if (!connection)
            return ids;
        for (const auto& name : names) {
            auto id = xdb::conversation::create_conversation(**connection, std::nullopt, false, false);
            EXPECT_TRUE(id);
            EXPECT_TRUE(xdb::conversation::update_conversation_name(**connection, *id, name));
            ids.push_back(*id);
            // Distinct update times give a fixed order.
            sleep_for(20ms);
        }
        return ids;
    }
    // The stored preview of a conversation, as the next start reads it.
    std::optional<xmodels::ConversationPreview> stored(std::int64_t id)
    {
        auto pool = xdb::open_main_db(data_folder());
        if (!pool)
            return std::nullopt;
        auto previews = xdb::conversation::read_conversation_previews(*pool);
        if (!previews)
            return std::nullopt;
        for (const auto& p : *previews)
            if (p.id == id)
                return p;
        return std::nullopt;
    }
};

} // namespace
} // namespace vovud_ai_chat
