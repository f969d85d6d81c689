/*
 * Maps model names to and from their wire ids, writes requests as JSON, and tags the entries of
 * the input list.
 */
#include "ai/responses/request.hpp"

namespace ai::responses {

// Gives an empty view when the model has no table entry, so callers must check for that before
// sending it.
std::string_view model_id(OpenAIModel model)
{
    const auto* entry = xstd::json::enum_entry(model);
    return entry ? entry->wire : std::string_view();
}

std::optional<OpenAIModel> model_from_id(std::string_view id)
{
    return xstd::json::enum_from_wire<OpenAIModel>(id);
}

xstd::Result<std::string> write_request(const Request& request)
{
    return xstd::json::to_string(request);
}

} // namespace ai::responses

namespace xstd::json {

// The cases follow the order of the variant's alternatives. The first two get their "type" tag
// here; the third is left to InputItem's own codec.
Result<Value> Codec<ai::responses::InputListItem>::write(const ai::responses::InputListItem& item)
{
    switch (item.index()) {
    case 0: return write_with_tag("type", "message", std::get<0>(item));
    case 1: return write_with_tag("type", "item_reference", std::get<1>(item));
    default: return Codec<ai::responses::InputItem>::write(std::get<2>(item));
    }
}

// Wraps the inner value in its variant's name; the closing parenthesis is shared by the three
// cases.
void Codec<ai::responses::InputListItem>::debug(std::string& out, const ai::responses::InputListItem& item)
{
    switch (item.index()) {
    case 0:
        out += "Message(";
        Codec<ai::responses::InputMessage>::debug(out, std::get<0>(item));
        break;
    case 1:
        out += "ItemReference(";
        Codec<ai::responses::ItemReference>::debug(out, std::get<1>(item));
        break;
    default:
        out += "Item(";
        Codec<ai::responses::InputItem>::debug(out, std::get<2>(item));
        break;
    }
    out += ')';
}

} // namespace xstd::json
