/*
 * Builds the ordered list of SQL steps that takes an empty database to the current schema and
 * hands it to the migration runner. A step's version is its position in the list, so new steps go
 * at the end: inserting, removing or moving one would renumber those after it. The create
 * functions describe the tables as of their first step, and later columns come from separate
 * add_column steps, so a new column needs a new step and not an edit of the old table.
 */
#include "vovud-ai-chat/store/migrate.hpp"

#include "schema_sql.hpp"
#include "vovud-ai-chat/store/iden.hpp"
#include "vovud-ai-chat/store/seed_prompts.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb {

namespace {

using conversation::ConversationIden;
using message::MessageIden;
using prompt::PromptIden;
using schema::Attr;
using schema::ColumnDef;
using schema::ColumnType;
using thread::ThreadIden;

// Ids grow with each insert, and AUTOINCREMENT keeps SQLite from reusing those of deleted rows.
// read_messages relies on this when it takes the highest ids as the newest messages.
ColumnDef id_column()
{
    return {"id", ColumnType::Integer, {Attr::NotNull, Attr::AutoIncrement, Attr::PrimaryKey}};
}

// The default applies on insert only; an UPDATE that does not name the column leaves the old time
// in place.
ColumnDef timestamp_column(std::string_view name)
{
    return {name, ColumnType::DateTime, {Attr::DefaultCurrentTimestamp}};
}

std::string create_conversations()
{
    using I = ConversationIden;
    // The pinned, temporary and web search flags are left out here because later steps add them;
    // listing them here too would make those steps fail on a duplicate column.
    const ColumnDef columns[] = {
        id_column(),
        {to_string(I::Name), ColumnType::String, {}},
        {to_string(I::ProviderId), ColumnType::String, {}},
        timestamp_column(to_string(I::UpdatedAt)),
        timestamp_column(to_string(I::CreatedAt)),
    };
    return schema::create_table(to_string(I::Table), columns);
}

std::string create_threads()
{
    using I = ThreadIden;
    // Model settings such as temperature and the token limit are added by later steps.
    const ColumnDef columns[] = {
        id_column(),
        {to_string(I::ConversationId), ColumnType::Integer, {Attr::NotNull}},
        {to_string(I::ProviderId), ColumnType::String, {}},
        {to_string(I::ModelId), ColumnType::String, {}},
        timestamp_column(to_string(I::UpdatedAt)),
        timestamp_column(to_string(I::CreatedAt)),
    };
    // Ties each thread to an existing conversation: own column, then parent table and parent
    // column.
    const schema::ForeignKey fks[] = {
        {to_string(I::ConversationId), to_string(ConversationIden::Table), to_string(ConversationIden::Id)},
    };
    return schema::create_table(to_string(I::Table), columns, fks);
}

std::string create_messages()
{
    using I = MessageIden;
    // Content may be NULL, which stands for a message without content; role and thread are
    // required.
    const ColumnDef columns[] = {
        id_column(),
        {to_string(I::ThreadId), ColumnType::Integer, {Attr::NotNull}},
        {to_string(I::Role), ColumnType::String, {Attr::NotNull}},
        {to_string(I::Content), ColumnType::String, {}},
        timestamp_column(to_string(I::UpdatedAt)),
        timestamp_column(to_string(I::CreatedAt)),
    };
    const schema::ForeignKey fks[] = {
        {to_string(I::ThreadId), to_string(ThreadIden::Table), to_string(ThreadIden::Id)},
    };
    return schema::create_table(to_string(I::Table), columns, fks);
}

std::string create_prompts()
{
    using I = PromptIden;
    const ColumnDef columns[] = {
        id_column(),
        {to_string(I::Name), ColumnType::String, {}},
        {to_string(I::Content), ColumnType::String, {}},
        timestamp_column(to_string(I::UpdatedAt)),
        timestamp_column(to_string(I::CreatedAt)),
    };
    return schema::create_table(to_string(I::Table), columns);
}

// Added columns have no attributes, so they are nullable and rows that already exist hold NULL in
// them. SQLite would reject a NOT NULL column added without a default. Table and column share one
// Iden type, so naming a column of another table's enum does not compile.
template <typename Iden>
std::string add_column(Iden table, Iden column, ColumnType type)
{
    return schema::add_column(to_string(table), {to_string(column), type, {}});
}

} // namespace

std::vector<::xdb::Migration> migrations()
{
    using C = ConversationIden;
    using T = ThreadIden;
    using M = MessageIden;
    std::vector<::xdb::Migration> list;
    // Matches the number of steps below; it only saves reallocations, so a longer list still
    // works.
    list.reserve(22);
    auto add = [&](std::string_view description, std::string sql) {
        // The size is read before the push, so the first step gets version 0 and the last of the
        // 22 gets 21.
        list.push_back(::xdb::migration(static_cast<std::int64_t>(list.size()), description, std::move(sql)));
    };
    add("Create conversations table", create_conversations());
    add("Create threads table", create_threads());
    add("Create messages table", create_messages());
    add("Create thread message context limit column", add_column(T::Table, T::MessageContextLimit, ColumnType::Integer));
    add("Create thread output token limit column", add_column(T::Table, T::OutputTokenLimit, ColumnType::Integer));
    add("Create thread temperature column", add_column(T::Table, T::Temperature, ColumnType::Double));
    add("Create thread presence penalty column", add_column(T::Table, T::PresencePenalty, ColumnType::Double));
    add("Create thread frequency penalty column", add_column(T::Table, T::FrequencyPenalty, ColumnType::Double));
    add("Create thread top p column", add_column(T::Table, T::TopP, ColumnType::Double));
    add("Create thread top k column", add_column(T::Table, T::TopK, ColumnType::Integer));
    // SQLite does not index foreign key columns by itself; without this, finding the threads of a
    // conversation scans the table.
    add("Create thread conversation id index",
        schema::create_index("threads_conversation_id_idx", to_string(T::Table), to_string(T::ConversationId)));
    // Serves the per-thread select in read_messages. SQLite index entries end in the rowid, here
    // the id, so the newest messages of a thread are found without a sort.
    add("Create message thread id index",
        schema::create_index("messages_thread_id_idx", to_string(M::Table), to_string(M::ThreadId)));
    add("Create prompts table", create_prompts());
    // Has to follow the step that creates the table. As a migration step it does not bring back
    // prompts the user deleted later.
    add("Insert prompts", insert_prompts_sql());
    add("Create thread system prompt", add_column(T::Table, T::SystemPrompt, ColumnType::String));
    add("Create thread reasoning effort", add_column(T::Table, T::ReasoningEffort, ColumnType::String));
    add("Create conversation is pinned", add_column(C::Table, C::IsPinned, ColumnType::Boolean));
    add("Create message is pinned", add_column(M::Table, M::IsPinned, ColumnType::Boolean));
    add("Create conversation is temporary", add_column(C::Table, C::IsTemporary, ColumnType::Boolean));
    // Must come after the step that adds the column it indexes.
    add("Create conversation is temporary index",
        schema::create_index("conversations_is_temporary_idx", to_string(C::Table), to_string(C::IsTemporary)));
    add("Create conversation is web search enabled", add_column(C::Table, C::IsWebSearchEnabled, ColumnType::Boolean));
    // Declared boolean although it holds provider ids: the text is stored
    // format, so the type stays.
    add("Create message provider message id", add_column(M::Table, M::ProviderMessageId, ColumnType::Boolean));
    return list;
}

// Run this before the message reads: read_messages selects "is_pinned" and "provider_message_id",
// which exist only from versions 17 and 21 on.
xstd::Result<void> migrate(const ::xdb::Pool& pool)
{
    auto list = migrations();
    return ::xdb::migrate(pool, list);
}

} // namespace vovud_ai_chat::xdb
