/*
 * Describes the JSON body of a responses-style request and how it is written. A caller fills a
 * Request, whose input is either one string or a list of messages, item references and other
 * items, and passes it to write_request, which returns the compact text or an error. The tables
 * after the namespace supply keys, enumerator texts and tags, with a hand-written codec for the
 * list items because not all of them follow one tagging scheme.
 */
#pragma once

// The body of a responses-style request (POST "/v1/responses") and its writer.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/provider/open_ai/open_ai_model.hpp"
#include "ai/responses/tools.hpp"

namespace ai::responses {

// A request names one of the catalogue's OpenAI language models; the writer
// keeps its own table of their ids (below).
using OpenAIModel = provider::open_ai::OpenAIModel;

// The model's id as the request writes it.
std::string_view model_id(OpenAIModel model);
// Exact, case-sensitive match with the 28 ids.
std::optional<OpenAIModel> model_from_id(std::string_view id);

// Asks for reply data that is otherwise left out. FileSearchCallResults, for example, is what
// makes a FileSearchCall arrive with its results filled in.
enum class Include { FileSearchCallResults, MessageInputImageURL, ComputerCallOutputOutputImageURL };
// None is a value that is sent as "none"; leaving the effort to the provider is an empty optional
// instead. High is declared before Medium, so < does not order the levels.
enum class Effort { None, Low, High, Medium };
enum class SummaryMode { Concise, Detailed };
enum class ServiceTier { Auto, Flex, Default };
enum class Truncation { Auto, Disabled };
enum class ResponseStatus { Failed, Completed, Incomplete, InProgress };

struct ItemReference {
    SharedString id;
};

// A message (tag "message"), a reference to a stored item ("item_reference"),
// or any input item written as itself.
struct InputListItem : std::variant<InputMessage, ItemReference, InputItem> {
    using variant::variant;
};

// Default construction gives the string form with empty text, not an empty list.
struct RequestInput : std::variant<SharedString, std::vector<InputListItem>> {
    using variant::variant;
};

// Both keys are always written, null when absent.
struct ReasoningConfig {
    std::optional<Effort> effort;
    std::optional<SummaryMode> summary;
};

struct JsonSchema {
    xstd::json::Value schema;
    SharedString description;
    SharedString name;
    // Written as null when absent, unlike the optional members of Request, which drop their keys.
    std::optional<bool> strict;
};
struct TextFormatText {};
struct JsonObject {};
// Starts as TextFormatText, so a default TextConfig asks for plain text explicitly, while an empty
// Request::text leaves the whole setting out of the body.
struct TextFormat : std::variant<TextFormatText, JsonSchema, JsonObject> {
    using variant::variant;
};

struct TextConfig {
    TextFormat format;
};

// Absent optional fields are left out of the body.
struct Request {
    // Has a default, so a request built without choosing a model goes to "gpt-5" instead of
    // failing.
    OpenAIModel model = OpenAIModel::Gpt5;
    RequestInput input;
    // An empty vector is not the same as no value: it writes the key with an empty list, where no
    // value omits the key. The same goes for tools.
    std::optional<std::vector<Include>> include;
    std::optional<SharedString> instructions;
    std::optional<std::int64_t> max_output_tokens;
    std::optional<xstd::json::Map<SharedString>> metadata;
    std::optional<bool> parallel_tool_calls;
    // The id of an earlier response that this one continues, so the provider takes up that context
    // and input need hold only what is new.
    std::optional<SharedString> previous_response_id;
    std::optional<ReasoningConfig> reasoning;
    std::optional<ServiceTier> service_tier;
    std::optional<bool> store;
    std::optional<bool> stream;
    // Written as null when present but not finite.
    std::optional<double> temperature;
    std::optional<TextConfig> text;
    std::optional<ToolChoice> tool_choice;
    std::optional<std::vector<Tool>> tools;
    std::optional<double> top_p;
    std::optional<Truncation> truncation;
    std::optional<SharedString> user;
};

// The compact JSON body.
xstd::Result<std::string> write_request(const Request& request);

} // namespace ai::responses

// OpenAIModel is an alias, so this table attaches to the catalogue's own enum and a second one for
// that enum elsewhere would be a redefinition. Matching must be on the whole id, as many are
// prefixes of others: "gpt-5" also begins "gpt-5-mini" and "gpt-5.1". A model added to the
// catalogue's enum needs an entry here as well.
AI_JSON_ENUM(ai::responses::OpenAIModel, "OpenAIModel",
    EnumValue<V>{V::Gpt5_4Pro, "gpt-5.4-pro", "Gpt5_4Pro"},
    EnumValue<V>{V::Gpt5_4, "gpt-5.4", "Gpt5_4"},
    EnumValue<V>{V::Gpt5_3Codex, "gpt-5.3-codex", "Gpt5_3Codex"},
    EnumValue<V>{V::Gpt5_2Pro, "gpt-5.2-pro", "Gpt5_2Pro"},
    EnumValue<V>{V::Gpt5_2Codex, "gpt-5.2-codex", "Gpt5_2Codex"},
    EnumValue<V>{V::Gpt5_2, "gpt-5.2", "Gpt5_2"},
    EnumValue<V>{V::Gpt5_2ChatLatest, "gpt-5.2-chat-latest", "Gpt5_2ChatLatest"},
    EnumValue<V>{V::Gpt5_1CodexMax, "gpt-5.1-codex-max", "Gpt5_1CodexMax"},
    EnumValue<V>{V::Gpt5_1Codex, "gpt-5.1-codex", "Gpt5_1Codex"},
    EnumValue<V>{V::Gpt5_1CodexMini, "gpt-5.1-codex-mini", "Gpt5_1CodexMini"},
    EnumValue<V>{V::Gpt5_1, "gpt-5.1", "Gpt5_1"},
    EnumValue<V>{V::Gpt5_1ChatLatest, "gpt-5.1-chat-latest", "Gpt5_1ChatLatest"},
    EnumValue<V>{V::Gpt5Pro, "gpt-5-pro", "Gpt5Pro"},
    EnumValue<V>{V::Gpt5Codex, "gpt-5-codex", "Gpt5Codex"},
    EnumValue<V>{V::Gpt5, "gpt-5", "Gpt5"},
    EnumValue<V>{V::Gpt5ChatLatest, "gpt-5-chat-latest", "Gpt5ChatLatest"},
    EnumValue<V>{V::Gpt5Mini, "gpt-5-mini", "Gpt5Mini"},
    EnumValue<V>{V::Gpt5Nano, "gpt-5-nano", "Gpt5Nano"},
    EnumValue<V>{V::Gpt4_1, "gpt-4.1", "Gpt4_1"},
    EnumValue<V>{V::Gpt4_1Mini, "gpt-4.1-mini", "Gpt4_1Mini"},
    EnumValue<V>{V::Gpt4_1Nano, "gpt-4.1-nano", "Gpt4_1Nano"},
    EnumValue<V>{V::Gpt4o, "gpt-4o", "Gpt4o"},
    EnumValue<V>{V::Gpt4oMini, "gpt-4o-mini", "Gpt4oMini"},
    EnumValue<V>{V::Gpt3_5Turbo, "gpt-3.5-turbo", "Gpt3_5Turbo"},
    EnumValue<V>{V::O4Mini, "o4-mini", "O4Mini"},
    EnumValue<V>{V::O3Mini, "o3-mini", "O3Mini"},
    EnumValue<V>{V::O3, "o3", "O3"},
    EnumValue<V>{V::O1, "o1", "O1"})
AI_JSON_ENUM(ai::responses::Include, "Include",
    EnumValue<V>{V::FileSearchCallResults, "file_search_call.results", "FileSearchCallResults"},
    EnumValue<V>{V::MessageInputImageURL, "message.input_image.image_url", "MessageInputImageURL"},
    EnumValue<V>{V::ComputerCallOutputOutputImageURL, "computer_call_output.output.image_url",
                 "ComputerCallOutputOutputImageURL"})
AI_JSON_ENUM(ai::responses::Effort, "Effort",
    EnumValue<V>{V::None, "none", "None"},
    EnumValue<V>{V::Low, "low", "Low"},
    EnumValue<V>{V::High, "high", "High"},
    EnumValue<V>{V::Medium, "medium", "Medium"})
AI_JSON_ENUM(ai::responses::SummaryMode, "SummaryMode",
    EnumValue<V>{V::Concise, "concise", "Concise"},
    EnumValue<V>{V::Detailed, "detailed", "Detailed"})
AI_JSON_ENUM(ai::responses::ServiceTier, "ServiceTier",
    EnumValue<V>{V::Auto, "auto", "Auto"},
    EnumValue<V>{V::Flex, "flex", "Flex"},
    EnumValue<V>{V::Default, "default", "Default"})
AI_JSON_ENUM(ai::responses::Truncation, "Truncation",
    EnumValue<V>{V::Auto, "auto", "Auto"},
    EnumValue<V>{V::Disabled, "disabled", "Disabled"})
AI_JSON_ENUM(ai::responses::ResponseStatus, "ResponseStatus",
    EnumValue<V>{V::Failed, "failed", "Failed"},
    EnumValue<V>{V::Completed, "completed", "Completed"},
    EnumValue<V>{V::Incomplete, "incomplete", "Incomplete"},
    EnumValue<V>{V::InProgress, "in_progress", "InProgress"})

AI_JSON_RECORD(ai::responses::ItemReference, "ItemReference", field("id", &R::id))
AI_JSON_RECORD(ai::responses::ReasoningConfig, "Reasoning",
    field("effort", &R::effort).write_null(), field("summary", &R::summary).write_null())
AI_JSON_RECORD(ai::responses::JsonSchema, "JsonSchema",
    field("schema", &R::schema), field("description", &R::description), field("name", &R::name),
    field("strict", &R::strict).write_null())
AI_JSON_RECORD(ai::responses::TextFormatText, "Text")
AI_JSON_RECORD(ai::responses::JsonObject, "JsonObject")
template <>
struct xstd::json::Tagged<ai::responses::TextFormat> {
    static constexpr std::string_view name = "TextFormat";
    // In the order of the variant's alternatives, which is what pairs a type with its tag. The two
    // formats without members use AltForm::Unit; only JsonSchema has fields to write.
    static constexpr std::array alternatives = {
        Alternative{"text", "Text", AltForm::Unit},
        Alternative{"json_schema", "JsonSchema"},
        Alternative{"json_object", "JsonObject", AltForm::Unit},
    };
    static constexpr bool index_tags = true;
    static constexpr bool array_form = true;
};
AI_JSON_RECORD(ai::responses::TextConfig, "TextConfig", field("format", &R::format))

template <>
struct xstd::json::Codec<ai::responses::InputListItem> {
    // Written by hand because the alternatives differ in kind: a message and a reference get their
    // tags here, while an InputItem already brings its own and must not be wrapped in a second
    // one. The same InputMessage can be held directly or inside an InputItem, with the tag
    // "message" either way.
    static xstd::Result<Value> write(const ai::responses::InputListItem& item);
    static void debug(std::string& out, const ai::responses::InputListItem& item);
};
template <>
struct xstd::json::Untagged<ai::responses::RequestInput> {
    static constexpr std::string_view name = "RequestInput";
    // Labels in the order of the variant: the string, then the list. No tag goes into the body,
    // since a JSON string and a JSON array are already distinguishable.
    static constexpr std::array kinds = {std::string_view("Text"), std::string_view("List")};
};
// A member added to Request is not sent until it has a field here. None of the optional ones is
// marked write_null, which is what keeps unset options out of the body.
AI_JSON_RECORD(ai::responses::Request, "Request",
    field("model", &R::model), field("input", &R::input), field("include", &R::include),
    field("instructions", &R::instructions), field("max_output_tokens", &R::max_output_tokens),
    field("metadata", &R::metadata), field("parallel_tool_calls", &R::parallel_tool_calls),
    field("previous_response_id", &R::previous_response_id), field("reasoning", &R::reasoning),
    field("service_tier", &R::service_tier), field("store", &R::store), field("stream", &R::stream),
    field("temperature", &R::temperature), field("text", &R::text), field("tool_choice", &R::tool_choice),
    field("tools", &R::tools), field("top_p", &R::top_p), field("truncation", &R::truncation),
    field("user", &R::user))
