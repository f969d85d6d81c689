/*
 * Builds SQL text for tables, columns, indexes and rows of text by plain string concatenation,
 * without touching a database. Names go through quote_identifier and values through quote_text,
 * while column_definition supplies the column syntax shared by create_table and add_column. Output
 * follows the order of the given spans, so the same input gives the same text.
 */
#include "schema_sql.hpp"

#include <algorithm>

namespace vovud_ai_chat::xdb::schema {

namespace {

// The word decides SQLite's column affinity, and with it the storage class that get_column later
// checks. "double" gives REAL affinity, so a whole number bound to such a column is still stored
// as Real; "varchar" and "datetime_text" give TEXT.
std::string_view type_word(ColumnType type)
{
    switch (type) {
    case ColumnType::String:
        return "varchar";
    case ColumnType::Integer:
        return "integer";
    case ColumnType::Double:
        return "double";
    case ColumnType::DateTime:
        return "datetime_text";
    case ColumnType::Boolean:
        return "boolean";
    }
    return "";
}

// NOT NULL and the default keep their order in attrs, while the key words are held back to the
// end. An Integer column "id" with {PrimaryKey, AutoIncrement, NotNull} gives "id" integer NOT
// NULL PRIMARY KEY AUTOINCREMENT.
std::string column_definition(const ColumnDef& column)
{
    std::string out = quote_identifier(column.name);
    out += ' ';
    out += type_word(column.type);
    auto has = [&](Attr a) { return std::ranges::find(column.attrs, a) != column.attrs.end(); };
    for (Attr attr : column.attrs) {
        if (attr == Attr::NotNull)
            out += " NOT NULL";
        else if (attr == Attr::DefaultCurrentTimestamp)
            out += " DEFAULT CURRENT_TIMESTAMP";
    }
    // SQLite accepts AUTOINCREMENT only right after PRIMARY KEY, whatever order
    // the attributes were given in.
    if (has(Attr::PrimaryKey))
        out += " PRIMARY KEY";
    // AutoIncrement needs PrimaryKey beside it in attrs; alone it would give a statement that
    // SQLite rejects.
    if (has(Attr::AutoIncrement))
        out += " AUTOINCREMENT";
    return out;
}

} // namespace

// An inner double quote is doubled so that it cannot end the identifier early: a"b becomes "a""b".
std::string quote_identifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string quote_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string create_table(std::string_view table, std::span<const ColumnDef> columns,
                         std::span<const ForeignKey> foreign_keys)
{
    std::string out = "CREATE TABLE IF NOT EXISTS " + quote_identifier(table) + " ( ";
    bool first = true;
    auto separate = [&] {
        if (!first)
            out += ", ";
        first = false;
    };
    for (const auto& column : columns) {
        separate();
        out += column_definition(column);
    }
    for (const auto& fk : foreign_keys) {
        separate();
        out += "FOREIGN KEY (" + quote_identifier(fk.column) + ") REFERENCES " +
               quote_identifier(fk.ref_table) + " (" + quote_identifier(fk.ref_column) +
               ") ON DELETE CASCADE ON UPDATE CASCADE";
    }
    out += " )";
    return out;
}

// SQLite cannot add a primary key column this way, so the column must not carry PrimaryKey.
std::string add_column(std::string_view table, const ColumnDef& column)
{
    return "ALTER TABLE " + quote_identifier(table) + " ADD COLUMN " + column_definition(column);
}

// There is no IF NOT EXISTS here, unlike in create_table, so running the statement again while the
// index exists fails.
std::string create_index(std::string_view index, std::string_view table, std::string_view column)
{
    return "CREATE INDEX " + quote_identifier(index) + " ON " + quote_identifier(table) + " (" +
           quote_identifier(column) + ")";
}

// Needs at least one row, because VALUES with nothing after it is not valid SQL, and as many
// values in each row as there are columns, in the same order.
std::string insert_text_rows(std::string_view table, std::span<const std::string_view> columns,
                             std::span<const TextRow> rows)
{
    std::string out = "INSERT INTO " + quote_identifier(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += quote_identifier(columns[i]);
    }
    out += ") VALUES ";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += ", ";
        out += '(';
        for (std::size_t i = 0; i < rows[r].values.size(); ++i) {
            if (i > 0)
                out += ", ";
            out += quote_text(rows[r].values[i]);
        }
        out += ')';
    }
    return out;
}

} // namespace vovud_ai_chat::xdb::schema
