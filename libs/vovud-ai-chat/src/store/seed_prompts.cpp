/*
 * Splits the embedded prompt data into name and text pairs once, on first use, and renders them as
 * one INSERT statement. The pairs are views into the embedded array, which lives as long as the
 * process, so neither the span nor the rows built from it copy any text.
 */
#include "vovud-ai-chat/store/seed_prompts.hpp"

#include <cstddef>
#include <vector>

#include "schema_sql.hpp"
#include "vovud-ai-chat/store/iden.hpp"
#include "xstd/panic.hpp"

extern const unsigned char vovud_seed_prompts_data[];
extern const std::size_t vovud_seed_prompts_data_size;

namespace vovud_ai_chat::xdb {

namespace {

constexpr std::string_view header = "=== ";

// The data file holds one record per prompt: a line "=== " followed by the
// name, then the text up to the line feed before the next header (or the last
// line feed of the file).
std::vector<SeedPrompt> parse(std::string_view data)
{
    // For "=== A\nhi\n=== B\nyo\n" the first record has name_end 5 and text_end 8, giving "hi";
    // pos then becomes 9, the start of the next header.
    std::vector<SeedPrompt> prompts;
    if (!data.starts_with(header) || !data.ends_with('\n'))
        xstd::panic("seeded prompt data is malformed");
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t name_end = data.find('\n', pos);
        std::string_view name = data.substr(pos + header.size(), name_end - pos - header.size());
        std::size_t text_start = name_end + 1;
        // The search starts at the name's own line feed, so a header directly below another is
        // found there. That puts text_end before text_start and panics; an empty text needs a
        // blank line.
        std::size_t next = data.find(std::string("\n") + std::string(header), name_end);
        std::size_t text_end = next == std::string_view::npos ? data.size() - 1 : next;
        if (text_end < text_start)
            xstd::panic("seeded prompt data is malformed");
        prompts.push_back({name, data.substr(text_start, text_end - text_start)});
        pos = text_end + 1;
    }
    return prompts;
}

} // namespace

std::span<const SeedPrompt> seed_prompts()
{
    static const std::vector<SeedPrompt> prompts = parse(std::string_view(
        reinterpret_cast<const char*>(vovud_seed_prompts_data), vovud_seed_prompts_data_size));
    return prompts;
}

std::string insert_prompts_sql()
{
    using prompt::PromptIden;
    std::vector<schema::TextRow> rows;
    rows.reserve(seed_prompts().size());
    for (const auto& p : seed_prompts())
        rows.push_back({{p.name, p.content}});
    // The column order must match the {name, content} order of the rows above.
    const std::string_view columns[] = {to_string(PromptIden::Name), to_string(PromptIden::Content)};
    return schema::insert_text_rows(to_string(PromptIden::Table), columns, rows);
}

} // namespace vovud_ai_chat::xdb
