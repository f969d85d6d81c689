/*
 * Describes the JSON a Google content-generation request is built from, and the pieces its replies
 * share. Chat content enters through Content::from_message_content, which keeps the parts that
 * from_message_part can turn into a Part. The structs hold the data; the Record, Enum and Untagged
 * specialisations further down give the codec their wire keys and names. A member added to a
 * struct therefore has no place in the JSON until its field list names it too. The reply records
 * reuse Content and HarmCategory, so a change to those affects reading as well as writing.
 */
#pragma once

// Content-generation records: contents with their roles and untagged parts,
// the request's system instruction and safety settings, and the reply records.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/content.hpp"
#include "ai/json.hpp"

namespace ai::google_ai {

// Sent where the provider expects a thought signature of its own issuing.
inline constexpr std::string_view placeholder_thought_signature = "xgjx_gqkrcao_qaiwrkywh_jbjhjhsgy";

// There is no system role: instructions that stand above the conversation go into
// SystemInstruction, whose record has no role at all.
enum class Role { User, Model };

struct InlineData {
    // Tells how the bytes in data are to be read once decoded; a converted Base64File part is
    // marked as PNG here.
    SharedString mime_type;
    // The bytes in Base64.
    SharedString data;
    // Lies inside the inlineData object. InlineDataPart has another one beside that object, so
    // these are two keys at different depths, and setting one does not set the other.
    std::optional<SharedString> thought_signature;
};

// Neither a call nor a response carries an id, so the name is what links a FunctionResponse to its
// FunctionCall.
struct FunctionCall {
    std::string name;
    // A JSON value, not text that holds JSON: an argument object is nested directly under "args".
    xstd::json::Value args;
};

struct FunctionResponse {
    std::string name;
    xstd::json::Value response;
};

// The signature is optional, so {"text":"hi"} is already a complete part, and this kind, being
// first, takes it.
struct TextPart {
    SharedString text;
    std::optional<SharedString> thought_signature;
};
struct InlineDataPart {
    InlineData inline_data;
    std::optional<SharedString> thought_signature;
};
struct FunctionCallPart {
    FunctionCall function_call;
    std::optional<SharedString> thought_signature;
};
struct FunctionResponsePart {
    FunctionResponse function_response;
    std::optional<SharedString> thought_signature;
};
// Last of the kinds, so it takes an object only after the four before it have refused it. An
// object with both "text" and "thoughtSignature" fits TextPart, which has both fields, and does
// not get this far.
struct ThoughtPart {
    bool thought = false;
    // Not optional, unlike the signature of the four other kinds, so code that holds a ThoughtPart
    // needs no presence test.
    SharedString thought_signature;
};

// Untagged: read by trying the kinds in this order.
struct Part : std::variant<TextPart, InlineDataPart, FunctionCallPart, FunctionResponsePart, ThoughtPart> {
    using variant::variant;

    // Text parts and Base64File parts (as PNG inline data with the placeholder
    // signature) convert; the others give nothing.
    static std::optional<Part> from_message_part(ai::Part part);
};

// One turn of the conversation, in the request and, through Candidate, in the reply. The
// conversion below gives Role User, so a caller converting a model turn has to set the role
// afterwards.
struct Content {
    // A missing "parts" reads as an empty list; null is refused.
    std::vector<Part> parts;
    Role role = Role::User;

    // Role User and the converted parts.
    static Content from_message_content(ai::Content content);
};

// Holds the same parts as a Content but no role. Its list is not marked default_if_missing(), so
// the leniency Content has for absent parts is not asked for here.
struct SystemInstruction {
    std::vector<Part> parts;
};

// Used by the request's SafetySetting and by the reply's SafetyRating. A category has to be listed
// even if no request sets it, because the set of names is closed and a rejected name costs the
// whole reply chunk.
enum class HarmCategory {
    Unspecified,
    Derogatory,
    Toxicity,
    Violence,
    Sexual,
    Medical,
    Dangerous,
    Harassment,
    HateSpeech,
    SexuallyExplicit,
    DangerousContent,
};

// Unspecified and BlockNone are different values on the wire: the first is
// HARM_BLOCK_THRESHOLD_UNSPECIFIED, the second BLOCK_NONE.
enum class HarmBlockThreshold { Unspecified, BlockLowAndAbove, BlockMediumAndAbove, BlockOnlyHigh, BlockNone };

// A setting left at its defaults stands for HARM_CATEGORY_UNSPECIFIED with
// HARM_BLOCK_THRESHOLD_UNSPECIFIED, so both members must be set for it to name a real category and
// limit.
struct SafetySetting {
    HarmCategory category = HarmCategory::Unspecified;
    HarmBlockThreshold threshold = HarmBlockThreshold::Unspecified;
};

// Error bodies of this provider; the same wire shape as xresponse::ResponseError.
struct Error {
    std::string message;
};
// The outer wrapper: the text lies two levels down, as in {"error":{"message":"quota exceeded"}},
// and is reached as error.message.
struct ResponseError {
    Error error;
};

} // namespace ai::google_ai

namespace xstd::json {

template <>
struct Enum<ai::google_ai::Role> {
    static constexpr std::string_view name = "Role";
    static constexpr std::array values = {
        EnumValue<ai::google_ai::Role>{ai::google_ai::Role::User, "user", "User"},
        EnumValue<ai::google_ai::Role>{ai::google_ai::Role::Model, "model", "Model"},
    };
};
template <>
struct Record<ai::google_ai::InlineData> {
    using T = ai::google_ai::InlineData;
    static constexpr std::string_view name = "InlineData";
    // The first string is the camelCase key, and as() adds the snake_case name of the member;
    // "data" needs no as() because the two are the same.
    static constexpr auto fields = std::tuple{
        field("mimeType", &T::mime_type).as("mime_type"),
        field("data", &T::data),
        field("thoughtSignature", &T::thought_signature).as("thought_signature"),
    };
};
template <>
struct Record<ai::google_ai::FunctionCall> {
    using T = ai::google_ai::FunctionCall;
    static constexpr std::string_view name = "FunctionCall";
    static constexpr auto fields = std::tuple{field("name", &T::name), field("args", &T::args)};
};
template <>
struct Record<ai::google_ai::FunctionResponse> {
    using T = ai::google_ai::FunctionResponse;
    static constexpr std::string_view name = "FunctionResponse";
    static constexpr auto fields = std::tuple{field("name", &T::name), field("response", &T::response)};
};
template <>
struct Record<ai::google_ai::TextPart> {
    using T = ai::google_ai::TextPart;
    static constexpr std::string_view name = "TextPart";
    static constexpr auto fields = std::tuple{
        field("text", &T::text),
        field("thoughtSignature", &T::thought_signature).as("thought_signature"),
    };
};
template <>
struct Record<ai::google_ai::InlineDataPart> {
    using T = ai::google_ai::InlineDataPart;
    static constexpr std::string_view name = "InlineDataPart";
    static constexpr auto fields = std::tuple{
        field("inlineData", &T::inline_data).as("inline_data"),
        field("thoughtSignature", &T::thought_signature).as("thought_signature"),
    };
};
template <>
struct Record<ai::google_ai::FunctionCallPart> {
    using T = ai::google_ai::FunctionCallPart;
    static constexpr std::string_view name = "FunctionCallPart";
    static constexpr auto fields = std::tuple{
        field("functionCall", &T::function_call).as("function_call"),
        field("thoughtSignature", &T::thought_signature).as("thought_signature"),
    };
};
template <>
struct Record<ai::google_ai::FunctionResponsePart> {
    using T = ai::google_ai::FunctionResponsePart;
    static constexpr std::string_view name = "FunctionResponsePart";
    static constexpr auto fields = std::tuple{
        field("functionResponse", &T::function_response).as("function_response"),
        field("thoughtSignature", &T::thought_signature).as("thought_signature"),
    };
};
template <>
struct Record<ai::google_ai::ThoughtPart> {
    using T = ai::google_ai::ThoughtPart;
    static constexpr std::string_view name = "ThoughtPart";
    static constexpr auto fields = std::tuple{
        field("thought", &T::thought),
        field("thoughtSignature", &T::thought_signature).as("thought_signature"),
    };
};
template <>
struct Untagged<ai::google_ai::Part> {
    static constexpr std::string_view name = "Part";
    // Same order as the variant's alternatives. A new kind must go in at the same position in
    // both, and that position decides what it captures: a loose record placed early would take
    // objects meant for a later kind.
    static constexpr std::array kinds = {std::string_view("TextPart"), std::string_view("InlineDataPart"),
                                         std::string_view("FunctionCallPart"), std::string_view("FunctionResponsePart"),
                                         std::string_view("ThoughtPart")};
};
template <>
struct Record<ai::google_ai::Content> {
    using T = ai::google_ai::Content;
    static constexpr std::string_view name = "Content";
    // Only parts is marked default_if_missing(); the User that role starts with in the struct is
    // not declared as a fallback for absent JSON.
    static constexpr auto fields = std::tuple{field("parts", &T::parts).default_if_missing(), field("role", &T::role)};
};
template <>
struct Record<ai::google_ai::SystemInstruction> {
    static constexpr std::string_view name = "SystemInstruction";
    static constexpr auto fields = std::tuple{field("parts", &ai::google_ai::SystemInstruction::parts)};
};
template <>
struct Enum<ai::google_ai::HarmCategory> {
    using E = ai::google_ai::HarmCategory;
    static constexpr std::string_view name = "HarmCategory";
    static constexpr std::array values = {
        EnumValue<E>{E::Unspecified, "HARM_CATEGORY_UNSPECIFIED", "Unspecified"},
        EnumValue<E>{E::Derogatory, "HARM_CATEGORY_DEROGATORY", "Derogatory"},
        EnumValue<E>{E::Toxicity, "HARM_CATEGORY_TOXICITY", "Toxicity"},
        EnumValue<E>{E::Violence, "HARM_CATEGORY_VIOLENCE", "Violence"},
        EnumValue<E>{E::Sexual, "HARM_CATEGORY_SEXUAL", "Sexual"},
        EnumValue<E>{E::Medical, "HARM_CATEGORY_MEDICAL", "Medical"},
        EnumValue<E>{E::Dangerous, "HARM_CATEGORY_DANGEROUS", "Dangerous"},
        EnumValue<E>{E::Harassment, "HARM_CATEGORY_HARASSMENT", "Harassment"},
        EnumValue<E>{E::HateSpeech, "HARM_CATEGORY_HATE_SPEECH", "HateSpeech"},
        EnumValue<E>{E::SexuallyExplicit, "HARM_CATEGORY_SEXUALLY_EXPLICIT", "SexuallyExplicit"},
        EnumValue<E>{E::DangerousContent, "HARM_CATEGORY_DANGEROUS_CONTENT", "DangerousContent"},
    };
};
template <>
struct Enum<ai::google_ai::HarmBlockThreshold> {
    using E = ai::google_ai::HarmBlockThreshold;
    static constexpr std::string_view name = "HarmBlockThreshold";
    // Only the first name carries the HARM_BLOCK_THRESHOLD_ prefix, so the wire names cannot be
    // derived from the enumerators by one rule.
    static constexpr std::array values = {
        EnumValue<E>{E::Unspecified, "HARM_BLOCK_THRESHOLD_UNSPECIFIED", "Unspecified"},
        EnumValue<E>{E::BlockLowAndAbove, "BLOCK_LOW_AND_ABOVE", "BlockLowAndAbove"},
        EnumValue<E>{E::BlockMediumAndAbove, "BLOCK_MEDIUM_AND_ABOVE", "BlockMediumAndAbove"},
        EnumValue<E>{E::BlockOnlyHigh, "BLOCK_ONLY_HIGH", "BlockOnlyHigh"},
        EnumValue<E>{E::BlockNone, "BLOCK_NONE", "BlockNone"},
    };
};
template <>
struct Record<ai::google_ai::SafetySetting> {
    using T = ai::google_ai::SafetySetting;
    static constexpr std::string_view name = "SafetySetting";
    static constexpr auto fields = std::tuple{field("category", &T::category), field("threshold", &T::threshold)};
};
template <>
struct Record<ai::google_ai::Error> {
    static constexpr std::string_view name = "Error";
    static constexpr auto fields = std::tuple{field("message", &ai::google_ai::Error::message)};
};
template <>
struct Record<ai::google_ai::ResponseError> {
    static constexpr std::string_view name = "ResponseError";
    static constexpr auto fields = std::tuple{field("error", &ai::google_ai::ResponseError::error)};
};

} // namespace xstd::json
