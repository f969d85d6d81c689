/*
 * Reads, writes and prints the tool choice of a request. On the wire it is either a bare string or
 * an object with a "type", and one table of kinds serves both forms and the diagnostic names. The
 * first three rows are the string kinds and the rest are the object kinds.
 */
#include "ai/responses/tools.hpp"

namespace {

using Kind = ai::responses::ToolChoice::Kind;

struct KindName {
    Kind kind;
    std::string_view wire;
    std::string_view name;
};

// Row order carries meaning twice: entry() indexes by the Kind value, and read() splits the table
// at row 3. A new string kind must go before that split, with both loops and the name lists
// adjusted.
constexpr std::array<KindName, 8> kinds = {{
    {Kind::None, "none", "None"},
    {Kind::Auto, "auto", "Auto"},
    {Kind::Required, "required", "Required"},
    {Kind::FileSearch, "file_search", "FileSearch"},
    {Kind::WebSearchPreview, "web_search_preview", "WebSearchPreview"},
    {Kind::ComputerUsePreview, "computer_use_preview", "ComputerUsePreview"},
    {Kind::ImageGeneration, "image_generation", "ImageGeneration"},
    {Kind::Function, "function", "Function"},
}};

const KindName& entry(Kind kind) { return kinds[static_cast<std::size_t>(kind)]; }

} // namespace

namespace xstd::json {

// Each form accepts just its own kinds: "auto" is valid, but {"type":"auto"} and the bare string
// "file_search" are unknown variants.
Result<ai::responses::ToolChoice> Codec<ai::responses::ToolChoice>::read(const Value& v)
{
    using ai::responses::ToolChoice;
    if (v.is_string()) {
        for (std::size_t i = 0; i < 3; ++i)
            if (kinds[i].wire == v.as_string())
                return ToolChoice{kinds[i].kind, {}};
        static constexpr std::array<std::string_view, 3> names = {"none", "auto", "required"};
        return std::unexpected(unknown_variant(v.as_string(), names));
    }
    if (!v.is_object())
        return std::unexpected(invalid_type(v, "string or struct"));
    // Every member must hold text; a key given twice keeps its later value.
    const std::string* type = nullptr;
    const std::string* name = nullptr;
    for (const auto& [key, member] : v.as_object()) {
        if (!member.is_string())
            return std::unexpected(invalid_type(member, "a string"));
        if (key == "type")
            type = &member.as_string();
        else if (key == "name")
            name = &member.as_string();
    }
    if (!type)
        return std::unexpected(missing_field("type"));
    static constexpr std::array<std::string_view, 5> object_names = {
        "file_search", "web_search_preview", "computer_use_preview", "image_generation", "function"};
    for (std::size_t i = 3; i < kinds.size(); ++i) {
        if (kinds[i].wire != *type)
            continue;
        // A "name" given with a kind other than function is ignored.
        if (kinds[i].kind != Kind::Function)
            return ToolChoice{kinds[i].kind, {}};
        if (!name)
            return std::unexpected(missing_field("name"));
        return ToolChoice::function(rizu::SharedString(*name));
    }
    return std::unexpected(unknown_variant(*type, object_names));
}

// The inverse of read(): a bare string for the first three kinds, an object for the others, with
// the function's name added for Function.
Result<Value> Codec<ai::responses::ToolChoice>::write(const ai::responses::ToolChoice& choice)
{
    const auto& e = entry(choice.kind);
    switch (choice.kind) {
    case Kind::None:
    case Kind::Auto:
    case Kind::Required:
        return Value(e.wire);
    case Kind::Function: {
        Value out = Value::object();
        out.insert("name", Value(choice.function_name.view()));
        out.insert("type", Value(e.wire));
        return out;
    }
    default: {
        Value out = Value::object();
        out.insert("type", Value(e.wire));
        return out;
    }
    }
}

// Function alone carries data, so it alone gets parentheses, with the quoted function name inside.
void Codec<ai::responses::ToolChoice>::debug(std::string& out, const ai::responses::ToolChoice& choice)
{
    out += entry(choice.kind).name;
    if (choice.kind == Kind::Function) {
        out += '(';
        debug_quoted(out, choice.function_name.view());
        out += ')';
    }
}

} // namespace xstd::json
