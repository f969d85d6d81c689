#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Renders the schema statements of the migrations. Their texts are hashed into
// the stored migration checksums, so every space and quote here is part of the
// database format: change nothing in the output.
namespace vovud_ai_chat::xdb::schema {

enum class ColumnType { String, Integer, Double, DateTime, Boolean };

enum class Attr { NotNull, DefaultCurrentTimestamp, PrimaryKey, AutoIncrement };

struct ColumnDef {
    std::string_view name;
    ColumnType type;
    std::vector<Attr> attrs;
};

// Always ON DELETE CASCADE ON UPDATE CASCADE.
struct ForeignKey {
    std::string_view column;
    std::string_view ref_table;
    std::string_view ref_column;
};

std::string quote_identifier(std::string_view name);
// Single quotes, inner single quotes doubled, nothing else escaped.
std::string quote_text(std::string_view text);

std::string create_table(std::string_view table, std::span<const ColumnDef> columns,
                         std::span<const ForeignKey> foreign_keys = {});
std::string add_column(std::string_view table, const ColumnDef& column);
std::string create_index(std::string_view index, std::string_view table, std::string_view column);

struct TextRow {
    std::vector<std::string_view> values;
};
// An INSERT with every value written as a text literal.
std::string insert_text_rows(std::string_view table, std::span<const std::string_view> columns,
                             std::span<const TextRow> rows);

} // namespace vovud_ai_chat::xdb::schema
