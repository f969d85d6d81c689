/*
 * Data types for what goes into and comes back from a responses-style conversation, followed by
 * the tables that tie them to JSON. Content parts sit inside messages, messages and tool-call
 * records become alternatives of InputItem or OutputItem, and the active alternative of each union
 * decides the tag that is written. The macros and specialisations after the namespace hold the
 * JSON key of each field, the text of each enumerator and the tag of each alternative, so a change
 * to a struct, enum or union needs the matching change there. OutputItem's types are all
 * alternatives of InputItem too, which lets an item of a reply go back in a later request.
 */
#pragma once

// Items of a responses-style conversation: input and output messages with
// their content parts and annotations, the tool-call records and their
// outputs, and the unions through which items enter a request (InputItem)
// or arrive in a reply (OutputItem).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/content.hpp"
#include "ai/json.hpp"

namespace ai::responses {

// ---------------------------------------------------------------------------
// Message items.

enum class ItemStatus { InProgress, Completed, Incomplete };
enum class ItemRole { User, Assistant };
// The declaration order is not a scale: High comes before Medium, so comparing enumerators with <
// does not compare levels of detail.
enum class ImageDetail { Auto, Low, High, Medium };

struct InputText {
    SharedString text;
};
// The image is given by a file id or by a URL, which can be a data URL carrying the image itself,
// as input_content_from_content builds it. An absent one leaves its key out, while detail is
// written even when nobody set it, as "auto".
struct InputImage {
    ImageDetail detail = ImageDetail::Auto;
    std::optional<SharedString> file_id;
    std::optional<SharedString> image_url;
};
// The contents come inline in file_data or by reference in file_id. Absent members leave their
// keys out, so a default-constructed part writes nothing beyond its tag.
struct InputFile {
    std::optional<SharedString> file_data;
    std::optional<SharedString> file_id;
    std::optional<SharedString> filename;
};
// A default-constructed part is an empty InputText, since a std::variant starts with its first
// alternative. Reordering the alternatives changes that default as well as the pairing with the
// tag table.
struct InputContent : std::variant<InputText, InputImage, InputFile> {
    using variant::variant;
};

// Text parts and Base64File parts (as PNG data URLs, detail "auto"); other
// parts give nothing.
std::vector<InputContent> input_content_from_content(Content content);

// Tag "message"; written only.
struct InputMessage {
    ItemRole role = ItemRole::User;
    std::vector<InputContent> content;
    // Written as null when absent, unlike the optionals of InputImage, whose keys are dropped.
    std::optional<ItemStatus> status;
};

struct FileCitation {
    SharedString file_id;
    std::uint64_t index = 0;
};
// The end is declared before the start, so positional initialisation reads backwards:
// URLCitation{12, 4, title, url} runs from 4 to 12. Designated initialisers must follow the same
// order.
struct URLCitation {
    std::uint64_t end_index = 0;
    std::uint64_t start_index = 0;
    SharedString title;
    SharedString url;
};
// Same members as FileCitation, but a type of its own: the union picks the tag by type, so merging
// the two would lose the difference between "file_citation" and "file_path".
struct FilePath {
    SharedString file_id;
    std::uint64_t index = 0;
};
struct Annotation : std::variant<FileCitation, URLCitation, FilePath> {
    using variant::variant;
};

struct OutputText {
    SharedString text;
    std::vector<Annotation> annotations;
};
struct Refusal {
    SharedString refusal;
};
// Hides ai::Content for the rest of this namespace. The parameter of input_content_from_content is
// still ai::Content only because that function is declared earlier; moving this struct above it
// would silently change the signature.
struct Content : std::variant<OutputText, Refusal> {
    using variant::variant;
};

// Tag "message"; written, and read as the message of a reply.
struct OutputMessage {
    // One message can mix texts and refusals, so code that wants the whole answer has to walk
    // every part and check its kind rather than read the first.
    std::vector<Content> content;
    SharedString id;
    ItemRole role = ItemRole::Assistant;
    ItemStatus status = ItemStatus::Completed;
};

// ---------------------------------------------------------------------------
// Tool-call items.

enum class FileSearchCallStatus { Completed, InProgress, Searching, Incomplete, Failed };
// Each tool has its own status type because the sets of states differ: an image can be Queued or
// Cancelled, a file search can be Searching, and ItemStatus knows none of these. Converting
// between them needs an explicit mapping.
enum class ImageGenerationStatus { Generating, Completed, Failed, InProgress, Cancelled, Queued, Incomplete };
enum class ClickButton { Left, Right, Wheel, Back, Forward };
// The leading underscore is there because an identifier cannot begin with a digit; the JSON text,
// such as "1024x1536", has none.
enum class ImageResolution { _1024x1024, _1024x1536, _1536x1024, Auto };
enum class ImageOutputFormat { Png, Webp, Jpeg };
enum class ImageQuality { Low, Medium, High, Auto };

struct FileSearchResult {
    xstd::json::Map<SharedString> attributes;
    SharedString file_id;
    SharedString filename;
    float score = 0;
    SharedString text;
};

struct FileSearchCall {
    SharedString id;
    std::vector<SharedString> queries;
    FileSearchCallStatus status = FileSearchCallStatus::Completed;
    // Absent and empty mean different things: no value says that the reply carried no result list
    // and drops the key when written, while an empty vector says that the search found nothing and
    // is written as an empty list.
    std::optional<std::vector<FileSearchResult>> results;
};

// Of the optional members only quality is written as null when absent; the others drop their keys.
// The Base64 result is cut short in debug text, so that printing an item does not dump a whole
// image.
struct ImageGenerationCall {
    SharedString id;
    ImageGenerationStatus status = ImageGenerationStatus::Completed;
    // The image in Base64.
    std::optional<SharedString> result;
    std::optional<SharedString> revised_prompt;
    std::optional<ImageResolution> size;
    std::optional<ImageOutputFormat> output_format;
    std::optional<ImageQuality> quality;
};

struct DragCoordinate {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};

struct Click {
    ClickButton button = ClickButton::Left;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};
// Has no button, unlike Click, and the same members as Move. Only the type tells these two apart,
// so code handling a ComputerAction must test the alternative and not the shape of its data.
struct DoubleClick {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};
struct Drag {
    std::vector<DragCoordinate> path;
};
struct KeyPress {
    std::vector<SharedString> keys;
};
struct Move {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};
// Carries no data; the tag alone says what to do. Wait is the same, and both have a hand-written
// record with no fields further down.
struct Screenshot {};
struct Scroll {
    std::uint64_t scroll_x = 0;
    std::uint64_t scroll_y = 0;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};
struct Type {
    SharedString text;
};
struct Wait {};

// Default construction gives a Click with the left button at (0, 0), not an empty action. A
// ComputerCall whose action was never set therefore looks like a real click.
struct ComputerAction : std::variant<Click, DoubleClick, Drag, KeyPress, Move, Screenshot, Scroll, Type, Wait> {
    using variant::variant;
};

struct SafetyCheck {
    SharedString code;
    SharedString id;
    SharedString message;
};

struct ComputerCall {
    ComputerAction action;
    // Links the call to its answer: the ComputerCallOutput that reports the result has to repeat
    // this value in its own call_id.
    SharedString call_id;
    // Checks the provider raised for this action. The ones that were accepted go back in
    // acknowledged_safety_checks of the matching ComputerCallOutput, which uses the same record
    // type so they can be copied over unchanged.
    std::vector<SafetyCheck> pending_safety_checks;
    ItemStatus status = ItemStatus::Completed;
};

// Both keys are always written, null when absent, whereas InputImage with the same two members
// leaves absent ones out.
struct ComputerScreenshot {
    std::optional<SharedString> file_id;
    std::optional<SharedString> image_url;
};
// Tag "computer_screenshot", its only kind.
struct ComputerOutput : std::variant<ComputerScreenshot> {
    using variant::variant;
};

struct ComputerCallOutput {
    std::optional<SharedString> id;
    std::optional<ItemStatus> status;
    SharedString call_id;
    ComputerOutput output;
    std::optional<std::vector<SafetyCheck>> acknowledged_safety_checks;
};

struct WebSearchCall {
    SharedString id;
    // Free text, kept as received.
    SharedString status;
};

// Three of the strings are easy to swap in positional initialisation, as the order is arguments,
// call_id, id, name. call_id is what the answer must quote; id names the item itself and may be
// absent, in which case null is written.
struct FunctionCall {
    // The arguments as one string of JSON text, not as a parsed value. Whoever runs the function
    // has to parse it and handle text that does not parse.
    SharedString arguments;
    SharedString call_id;
    std::optional<SharedString> id;
    SharedString name;
    std::optional<ItemStatus> status;
};

// Answers the FunctionCall with the same call_id. The id here belongs to this output item, so
// copying the call's id into it does not make the link.
struct FunctionCallOutput {
    std::optional<SharedString> id;
    std::optional<ItemStatus> status;
    SharedString call_id;
    SharedString output;
};

struct SummaryText {
    SharedString text;
};
// A union of one alternative rather than a plain struct, because the "summary_text" tag comes from
// the union's table and not from the record.
struct ReasoningSummary : std::variant<SummaryText> {
    using variant::variant;
};

struct Reasoning {
    SharedString id;
    std::vector<ReasoningSummary> summary;
    std::optional<ItemStatus> status;
};

// Any item that can be sent back as request input, written as its record.
struct InputItem : std::variant<InputMessage, OutputMessage, FileSearchCall, ImageGenerationCall, ComputerCall,
                                ComputerCallOutput, WebSearchCall, FunctionCall, FunctionCallOutput, Reasoning> {
    using variant::variant;
};

// An item of a reply.
struct OutputItem : std::variant<OutputMessage, FileSearchCall, FunctionCall, WebSearchCall, ComputerCall,
                                 ImageGenerationCall, Reasoning> {
    using variant::variant;
};

} // namespace ai::responses

// Each entry gives the enumerator, its JSON text and its own name. The two strings can differ in
// more than case, as InProgress and "in_progress" do, so the second must not be used for the
// first. A new enumerator needs an entry here, since nothing derives its text.
AI_JSON_ENUM(ai::responses::ItemStatus, "ItemStatus",
    EnumValue<V>{V::InProgress, "in_progress", "InProgress"},
    EnumValue<V>{V::Completed, "completed", "Completed"},
    EnumValue<V>{V::Incomplete, "incomplete", "Incomplete"})
AI_JSON_ENUM(ai::responses::ItemRole, "ItemRole",
    EnumValue<V>{V::User, "user", "User"},
    EnumValue<V>{V::Assistant, "assistant", "Assistant"})
AI_JSON_ENUM(ai::responses::ImageDetail, "ImageDetail",
    EnumValue<V>{V::Auto, "auto", "Auto"},
    EnumValue<V>{V::Low, "low", "Low"},
    EnumValue<V>{V::High, "high", "High"},
    EnumValue<V>{V::Medium, "medium", "Medium"})
AI_JSON_ENUM(ai::responses::FileSearchCallStatus, "FileSearchCallStatus",
    EnumValue<V>{V::Completed, "completed", "Completed"},
    EnumValue<V>{V::InProgress, "in_progress", "InProgress"},
    EnumValue<V>{V::Searching, "searching", "Searching"},
    EnumValue<V>{V::Incomplete, "incomplete", "Incomplete"},
    EnumValue<V>{V::Failed, "failed", "Failed"})
AI_JSON_ENUM(ai::responses::ImageGenerationStatus, "ImageGenerationStatus",
    EnumValue<V>{V::Generating, "generating", "Generating"},
    EnumValue<V>{V::Completed, "completed", "Completed"},
    EnumValue<V>{V::Failed, "failed", "Failed"},
    EnumValue<V>{V::InProgress, "in_progress", "InProgress"},
    EnumValue<V>{V::Cancelled, "cancelled", "Cancelled"},
    EnumValue<V>{V::Queued, "queued", "Queued"},
    EnumValue<V>{V::Incomplete, "incomplete", "Incomplete"})
AI_JSON_ENUM(ai::responses::ClickButton, "ClickButton",
    EnumValue<V>{V::Left, "left", "Left"},
    EnumValue<V>{V::Right, "right", "Right"},
    EnumValue<V>{V::Wheel, "wheel", "Wheel"},
    EnumValue<V>{V::Back, "back", "Back"},
    EnumValue<V>{V::Forward, "forward", "Forward"})
AI_JSON_ENUM(ai::responses::ImageResolution, "ImageResolution",
    EnumValue<V>{V::_1024x1024, "1024x1024", "_1024x1024"},
    EnumValue<V>{V::_1024x1536, "1024x1536", "_1024x1536"},
    EnumValue<V>{V::_1536x1024, "1536x1024", "_1536x1024"},
    EnumValue<V>{V::Auto, "auto", "Auto"})
AI_JSON_ENUM(ai::responses::ImageOutputFormat, "ImageOutputFormat",
    EnumValue<V>{V::Png, "png", "Png"},
    EnumValue<V>{V::Webp, "webp", "Webp"},
    EnumValue<V>{V::Jpeg, "jpeg", "Jpeg"})
AI_JSON_ENUM(ai::responses::ImageQuality, "ImageQuality",
    EnumValue<V>{V::Low, "low", "Low"},
    EnumValue<V>{V::Medium, "medium", "Medium"},
    EnumValue<V>{V::High, "high", "High"},
    EnumValue<V>{V::Auto, "auto", "Auto"})

AI_JSON_RECORD(ai::responses::InputText, "InputText", field("text", &R::text))
AI_JSON_RECORD(ai::responses::InputImage, "InputImage", field("detail", &R::detail), field("file_id", &R::file_id),
                    field("image_url", &R::image_url))
AI_JSON_RECORD(ai::responses::InputFile, "InputFile", field("file_data", &R::file_data), field("file_id", &R::file_id),
                    field("filename", &R::filename))
AI_JSON_RECORD(ai::responses::InputMessage, "InputMessage", field("role", &R::role), field("content", &R::content),
                    field("status", &R::status).write_null())
AI_JSON_RECORD(ai::responses::FileCitation, "FileCitation", field("file_id", &R::file_id), field("index", &R::index))
AI_JSON_RECORD(ai::responses::URLCitation, "URLCitation", field("end_index", &R::end_index),
                    field("start_index", &R::start_index), field("title", &R::title), field("url", &R::url))
AI_JSON_RECORD(ai::responses::FilePath, "FilePath", field("file_id", &R::file_id), field("index", &R::index))
AI_JSON_RECORD(ai::responses::OutputText, "OutputText", field("text", &R::text), field("annotations", &R::annotations))
AI_JSON_RECORD(ai::responses::Refusal, "Refusal", field("refusal", &R::refusal))
AI_JSON_RECORD(ai::responses::OutputMessage, "OutputMessage", field("content", &R::content), field("id", &R::id),
                    field("role", &R::role), field("status", &R::status))
AI_JSON_RECORD(ai::responses::FileSearchResult, "FileSearchResult", field("attributes", &R::attributes),
                    field("file_id", &R::file_id), field("filename", &R::filename), field("score", &R::score),
                    field("text", &R::text))
AI_JSON_RECORD(ai::responses::FileSearchCall, "FileSearchCall", field("id", &R::id), field("queries", &R::queries),
                    field("status", &R::status), field("results", &R::results))
AI_JSON_RECORD(ai::responses::ImageGenerationCall, "ImageGenerationCall", field("id", &R::id), field("status", &R::status),
                    field("result", &R::result).debug_truncate(8), field("revised_prompt", &R::revised_prompt),
                    field("size", &R::size), field("output_format", &R::output_format),
                    field("quality", &R::quality).write_null())
AI_JSON_RECORD(ai::responses::DragCoordinate, "DragCoordinate", field("x", &R::x), field("y", &R::y))
AI_JSON_RECORD(ai::responses::Click, "Click", field("button", &R::button), field("x", &R::x), field("y", &R::y))
AI_JSON_RECORD(ai::responses::DoubleClick, "DoubleClick", field("x", &R::x), field("y", &R::y))
AI_JSON_RECORD(ai::responses::Drag, "Drag", field("path", &R::path))
AI_JSON_RECORD(ai::responses::KeyPress, "KeyPress", field("keys", &R::keys))
AI_JSON_RECORD(ai::responses::Move, "Move", field("x", &R::x), field("y", &R::y))
AI_JSON_RECORD(ai::responses::Scroll, "Scroll", field("scroll_x", &R::scroll_x), field("scroll_y", &R::scroll_y),
                    field("x", &R::x), field("y", &R::y))
AI_JSON_RECORD(ai::responses::Type, "Type", field("text", &R::text))
AI_JSON_RECORD(ai::responses::SafetyCheck, "SafetyCheck", field("code", &R::code), field("id", &R::id),
                    field("message", &R::message))
AI_JSON_RECORD(ai::responses::ComputerCall, "ComputerCall", field("action", &R::action), field("call_id", &R::call_id),
                    field("pending_safety_checks", &R::pending_safety_checks), field("status", &R::status))
AI_JSON_RECORD(ai::responses::ComputerScreenshot, "ComputerScreenshot", field("file_id", &R::file_id).write_null(),
                    field("image_url", &R::image_url).write_null())
AI_JSON_RECORD(ai::responses::ComputerCallOutput, "ComputerCallOutput", field("id", &R::id).write_null(),
                    field("status", &R::status).write_null(), field("call_id", &R::call_id),
                    field("output", &R::output),
                    field("acknowledged_safety_checks", &R::acknowledged_safety_checks).write_null())
AI_JSON_RECORD(ai::responses::WebSearchCall, "WebSearchCall", field("id", &R::id), field("status", &R::status))
AI_JSON_RECORD(ai::responses::FunctionCall, "FunctionCall", field("arguments", &R::arguments), field("call_id", &R::call_id),
                    field("id", &R::id).write_null(), field("name", &R::name), field("status", &R::status).write_null())
AI_JSON_RECORD(ai::responses::FunctionCallOutput, "FunctionCallOutput", field("id", &R::id).write_null(),
                    field("status", &R::status).write_null(), field("call_id", &R::call_id),
                    field("output", &R::output))
AI_JSON_RECORD(ai::responses::SummaryText, "Text", field("text", &R::text))
AI_JSON_RECORD(ai::responses::Reasoning, "Reasoning", field("id", &R::id), field("summary", &R::summary),
                    field("status", &R::status).write_null())

template <>
struct xstd::json::Record<ai::responses::Screenshot> {
    static constexpr std::string_view name = "Screenshot";
    // No fields to list, hence an empty tuple. The union's table marks this alternative as
    // AltForm::Unit to match; giving the struct a member means changing both places.
    static constexpr auto fields = std::tuple{};
};
template <>
struct xstd::json::Record<ai::responses::Wait> {
    static constexpr std::string_view name = "Wait";
    static constexpr auto fields = std::tuple{};
};

template <>
struct xstd::json::Tagged<ai::responses::InputContent> {
    static constexpr std::string_view name = "InputContent";
    // An entry names no C++ type, so it belongs to the variant's alternative at the same place:
    // InputText, InputImage, InputFile. Inserting or moving an alternative in only one of the two
    // lists would pair types with the wrong tags.
    static constexpr std::array alternatives = {
        Alternative{"input_text", "InputText", AltForm::Newtype},
        Alternative{"input_image", "InputImage", AltForm::Newtype},
        Alternative{"input_file", "InputFile", AltForm::Newtype},
    };
};
template <>
struct xstd::json::Tagged<ai::responses::Annotation> {
    static constexpr std::string_view name = "Annotation";
    static constexpr std::array alternatives = {
        Alternative{"file_citation", "FileCitation"},
        Alternative{"url_citation", "URLCitation"},
        Alternative{"file_path", "FilePath"},
    };
    // Set on the unions that can occur inside an OutputItem, so that nested values accept the same
    // positional forms as the item around them. With positions standing for tags, the order of the
    // entries becomes part of the format: append rather than insert.
    static constexpr bool index_tags = true;
    static constexpr bool array_form = true;
};
template <>
struct xstd::json::Tagged<ai::responses::Content> {
    static constexpr std::string_view name = "Content";
    static constexpr std::array alternatives = {
        Alternative{"output_text", "OutputText"},
        Alternative{"refusal", "Refusal"},
    };
    static constexpr bool index_tags = true;
    static constexpr bool array_form = true;
};
template <>
struct xstd::json::Tagged<ai::responses::ComputerAction> {
    static constexpr std::string_view name = "ComputerAction";
    static constexpr std::array alternatives = {
        Alternative{"click", "Click"},
        Alternative{"double_click", "DoubleClick"},
        Alternative{"drag", "Drag"},
        Alternative{"keypress", "KeyPress"},
        Alternative{"move", "Move"},
        Alternative{"screenshot", "Screenshot", AltForm::Unit},
        Alternative{"scroll", "Scroll"},
        Alternative{"type", "Type"},
        Alternative{"wait", "Wait", AltForm::Unit},
    };
    static constexpr bool index_tags = true;
    static constexpr bool array_form = true;
};
template <>
struct xstd::json::Tagged<ai::responses::ComputerOutput> {
    static constexpr std::string_view name = "ComputerOutput";
    // Without the positional flags, as are InputContent and InputItem: these three occur in
    // requests and not inside an OutputItem.
    static constexpr std::array alternatives = {Alternative{"computer_screenshot", "ComputerScreenshot"}};
};
template <>
struct xstd::json::Tagged<ai::responses::ReasoningSummary> {
    static constexpr std::string_view name = "ReasoningSummary";
    // "Text" is the record name given to SummaryText above, not the C++ type's name.
    static constexpr std::array alternatives = {Alternative{"summary_text", "Text"}};
    static constexpr bool index_tags = true;
    static constexpr bool array_form = true;
};
template <>
struct xstd::json::Tagged<ai::responses::InputItem> {
    static constexpr std::string_view name = "InputItem";
    // The first two entries share the tag "message", so the tag alone cannot tell an InputMessage
    // from an OutputMessage. In the written record the difference shows in the members: an output
    // message has an id and "output_text" or "refusal" parts, an input message has "input_text",
    // "input_image" or "input_file" parts.
    static constexpr std::array alternatives = {
        Alternative{"message", "InputMessage", AltForm::Newtype},
        Alternative{"message", "OutputMessage", AltForm::Newtype},
        Alternative{"file_search_call", "FileSearchCall", AltForm::Newtype},
        Alternative{"image_generation_call", "ImageGenerationCall", AltForm::Newtype},
        Alternative{"computer_call", "ComputerCall", AltForm::Newtype},
        Alternative{"computer_call_output", "ComputerCallOutput", AltForm::Newtype},
        Alternative{"web_search_call", "WebSearchCall", AltForm::Newtype},
        Alternative{"function_call", "FunctionCall", AltForm::Newtype},
        Alternative{"function_call_output", "FunctionCallOutput", AltForm::Newtype},
        Alternative{"reasoning", "Reasoning", AltForm::Newtype},
    };
};
// Replies may name a kind by its position and give a record as an array.
template <>
struct xstd::json::Tagged<ai::responses::OutputItem> {
    static constexpr std::string_view name = "OutputItem";
    // The order differs from InputItem's: counting from 0, place 3 is WebSearchCall here but
    // ImageGenerationCall there. Turn a reply item into an input item by its type, never by its
    // variant index.
    static constexpr std::array alternatives = {
        Alternative{"message", "Message", AltForm::Newtype},
        Alternative{"file_search_call", "FileSearchCall", AltForm::Newtype},
        Alternative{"function_call", "FunctionCall", AltForm::Newtype},
        Alternative{"web_search_call", "WebSearchCall", AltForm::Newtype},
        Alternative{"computer_call", "ComputerCall", AltForm::Newtype},
        Alternative{"image_generation_call", "ImageGenerationCall", AltForm::Newtype},
        Alternative{"reasoning", "Reasoning", AltForm::Newtype},
    };
    static constexpr bool index_tags = true;
    static constexpr bool array_form = true;
};

