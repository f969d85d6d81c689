/*
 * Defines the tool, filter and tool-choice types first, then the tables that map them to JSON.
 * Enums get a row per value and structs a record of their fields; variants get either an untagged
 * description, where the shape of the data picks the alternative, or, for Tool, a table of tags.
 * ToolChoice has a hand-written codec instead, since its wire form is sometimes a bare string and
 * sometimes an object. A change to a type is complete only when its table below changes with it.
 */
#pragma once

// Tools a responses-style request offers the model, the tool choice, and the
// file-search filters.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/responses/items.hpp"

namespace ai::responses {

// The wire uses short forms set in the table below, such as "gte" for GreaterThanOrEqual, so a new
// value needs a row there as well.
enum class ComparisonType { Equals, NotEqual, GreaterThan, GreaterThanOrEqual, LessThan, LessThanOrEqual };
enum class CompoundType { And, Or };
enum class ComputerEnvironment { Mac, Ubuntu, Browser, Windows };
// The order is not by size: High comes before Medium, so comparing values with < does not rank
// them.
enum class SearchContextSize { Low, High, Medium };
enum class UserLocationType { Approximate };
enum class ImageBackground { Transparent, Opaque, Auto };
enum class ImageModeration { Auto, Low };

// Untagged: a number, else a boolean, else a string.
struct ComparisonFilterValue : std::variant<double, bool, SharedString> {
    using variant::variant;
};

// One test on one key. For example, {"key": "year", "type": "gte", "value": 2020} gives
// GreaterThanOrEqual with the value held as the double 2020.0, while "2020" in quotes would be
// held as a string.
struct ComparisonFilter {
    SharedString key;
    ComparisonType type = ComparisonType::Equals;
    ComparisonFilterValue value;
};

// Declared ahead because the filter types are recursive: a compound filter holds filters that may
// be compound themselves. The vector in CompoundFilter breaks the cycle, as it may name an
// incomplete element type; a direct FileSearchFilters member would need a size not yet known.
struct FileSearchFilters;

struct CompoundFilter {
    // Nothing in this type refuses an empty list, and nesting has no depth limit here.
    std::vector<FileSearchFilters> filters;
    CompoundType type = CompoundType::And;
};

// Untagged: read as a comparison first, then as a compound filter.
struct FileSearchFilters : std::variant<ComparisonFilter, CompoundFilter> {
    using variant::variant;
};

struct RankingOptions {
    SharedString ranker;
    float score_threshold = 0;
};

struct FileSearch {
    std::vector<SharedString> vector_store_ids;
    // Not optional: a default-constructed FileSearch still holds a filter, namely the first
    // variant alternative, a ComparisonFilter with Equals and the value 0.0.
    FileSearchFilters filters;
    // Eight bits wide, so it can hold 0 to 255; a wider count must be checked before it is
    // assigned, or it wraps: 300 would become 44.
    std::uint8_t max_num_results = 0;
    RankingOptions ranking_options;
};

struct ComputerUse {
    std::uint64_t display_height = 0;
    std::uint64_t display_width = 0;
    ComputerEnvironment environment = ComputerEnvironment::Browser;
};

struct UserLocation {
    // The wire name is "type", without the underscore; the record below makes that link. The enum
    // has a single value, so the default is also the one named choice.
    UserLocationType type_ = UserLocationType::Approximate;
    std::optional<SharedString> city;
    std::optional<SharedString> country;
    std::optional<SharedString> region;
    std::optional<SharedString> timezone;
};

struct WebSearch {
    std::optional<SearchContextSize> search_context_size;
    std::optional<UserLocation> user_location;
};

struct InputImageMask {
    std::optional<SharedString> image_url;
    std::optional<SharedString> file_id;
};

// Every option is optional, so a default-constructed value sets none of them and differs from one
// that picks Auto explicitly.
struct ImageGeneration {
    std::optional<ImageBackground> background;
    std::optional<InputImageMask> input_image_mask;
    std::optional<SharedString> model;
    std::optional<ImageModeration> moderation;
    std::optional<std::uint8_t> output_compression;
    std::optional<ImageOutputFormat> output_format;
    std::optional<std::uint8_t> partial_images;
    std::optional<ImageQuality> quality;
    std::optional<ImageResolution> size;
};

struct FunctionTool {
    SharedString name;
    // The parameters' schema, written unchanged.
    xstd::json::Value parameters;
    bool strict = false;
    std::optional<SharedString> description;
};

// The order of the alternatives must match the rows of the Tagged table below, which names no C++
// types and lines up by position. A default-constructed Tool is a FunctionTool with default
// fields, not an empty state.
struct Tool : std::variant<FunctionTool, FileSearch, ComputerUse, WebSearch, ImageGeneration> {
    using variant::variant;
};

// Stays an aggregate, with no constructors, so function() can fill it by position; swapping the
// two data members would break that.
struct ToolChoice {
    enum class Kind { None, Auto, Required, FileSearch, WebSearchPreview, ComputerUsePreview, ImageGeneration, Function };

    Kind kind = Kind::Auto;
    // The function's name, for Kind::Function.
    SharedString function_name;

    static ToolChoice function(SharedString name) { return ToolChoice{Kind::Function, std::move(name)}; }
    // Compares both members, so two Auto choices with different leftover function_name texts are
    // unequal. Leave the name empty for the other kinds.
    bool operator==(const ToolChoice&) const = default;
};

} // namespace ai::responses

// Each row gives the value, its wire text and its C++ name. The wire text is what peers see, so
// changing it alters the protocol, while the C++ name can differ freely from it.
AI_JSON_ENUM(ai::responses::ComparisonType, "ComparisonType",
    EnumValue<V>{V::Equals, "eq", "Equals"},
    EnumValue<V>{V::NotEqual, "ne", "NotEqual"},
    EnumValue<V>{V::GreaterThan, "gt", "GreaterThan"},
    EnumValue<V>{V::GreaterThanOrEqual, "gte", "GreaterThanOrEqual"},
    EnumValue<V>{V::LessThan, "lt", "LessThan"},
    EnumValue<V>{V::LessThanOrEqual, "lte", "LessThanOrEqual"})
AI_JSON_ENUM(ai::responses::CompoundType, "CompoundType",
    EnumValue<V>{V::And, "and", "And"},
    EnumValue<V>{V::Or, "or", "Or"})
AI_JSON_ENUM(ai::responses::ComputerEnvironment, "ComputerEnvironment",
    EnumValue<V>{V::Mac, "mac", "Mac"},
    EnumValue<V>{V::Ubuntu, "ubuntu", "Ubuntu"},
    EnumValue<V>{V::Browser, "browser", "Browser"},
    EnumValue<V>{V::Windows, "windows", "Windows"})
AI_JSON_ENUM(ai::responses::SearchContextSize, "SearchContextSize",
    EnumValue<V>{V::Low, "low", "Low"},
    EnumValue<V>{V::High, "high", "High"},
    EnumValue<V>{V::Medium, "medium", "Medium"})
AI_JSON_ENUM(ai::responses::UserLocationType, "UserLocationType",
    EnumValue<V>{V::Approximate, "approximate", "Approximate"})
AI_JSON_ENUM(ai::responses::ImageBackground, "ImageBackground",
    EnumValue<V>{V::Transparent, "transparent", "Transparent"},
    EnumValue<V>{V::Opaque, "opaque", "Opaque"},
    EnumValue<V>{V::Auto, "auto", "Auto"})
AI_JSON_ENUM(ai::responses::ImageModeration, "ImageModeration",
    EnumValue<V>{V::Auto, "auto", "Auto"},
    EnumValue<V>{V::Low, "low", "Low"})

template <>
struct xstd::json::Untagged<ai::responses::ComparisonFilterValue> {
    static constexpr std::string_view name = "ComparisonFilterValue";
    // Names for double, bool and SharedString, in the order of the variant's alternatives; a new
    // alternative needs its name at the same position.
    static constexpr std::array kinds = {std::string_view("Number"), std::string_view("Boolean"),
                                         std::string_view("SharedString")};
};
AI_JSON_RECORD(ai::responses::ComparisonFilter, "ComparisonFilter",
    field("key", &R::key), field("type", &R::type), field("value", &R::value))
AI_JSON_RECORD(ai::responses::CompoundFilter, "CompoundFilter",
    field("filters", &R::filters), field("type", &R::type))
template <>
struct xstd::json::Untagged<ai::responses::FileSearchFilters> {
    static constexpr std::string_view name = "FileSearchFilters";
    // "Single" stands for ComparisonFilter and "Compound" for CompoundFilter. Their "type" words
    // do not overlap: "and" and "or" are not comparison words, and "eq" or "lt" are not compound
    // ones. Keep them disjoint, since no separate tag tells the two apart.
    static constexpr std::array kinds = {std::string_view("Single"), std::string_view("Compound")};
};
AI_JSON_RECORD(ai::responses::RankingOptions, "RankingOptions",
    field("ranker", &R::ranker), field("score_threshold", &R::score_threshold))
AI_JSON_RECORD(ai::responses::FileSearch, "FileSearch",
    field("vector_store_ids", &R::vector_store_ids), field("filters", &R::filters),
    field("max_num_results", &R::max_num_results), field("ranking_options", &R::ranking_options))
AI_JSON_RECORD(ai::responses::ComputerUse, "ComputerUse",
    field("display_height", &R::display_height), field("display_width", &R::display_width),
    field("environment", &R::environment))
AI_JSON_RECORD(ai::responses::UserLocation, "UserLocation",
    field("type", &R::type_).as("type_"), field("city", &R::city), field("country", &R::country),
    field("region", &R::region), field("timezone", &R::timezone))
AI_JSON_RECORD(ai::responses::WebSearch, "WebSearch",
    field("search_context_size", &R::search_context_size), field("user_location", &R::user_location))
AI_JSON_RECORD(ai::responses::InputImageMask, "InputImageMask",
    field("image_url", &R::image_url), field("file_id", &R::file_id))
AI_JSON_RECORD(ai::responses::ImageGeneration, "ImageGeneration",
    field("background", &R::background), field("input_image_mask", &R::input_image_mask),
    field("model", &R::model), field("moderation", &R::moderation),
    field("output_compression", &R::output_compression), field("output_format", &R::output_format),
    field("partial_images", &R::partial_images), field("quality", &R::quality), field("size", &R::size))
AI_JSON_RECORD(ai::responses::FunctionTool, "Function",
    field("name", &R::name), field("parameters", &R::parameters), field("strict", &R::strict),
    field("description", &R::description).write_null())

template <>
struct xstd::json::Tagged<ai::responses::Tool> {
    static constexpr std::string_view name = "Tool";
    // The tag is not always the type's name: ComputerUse goes out as "computer_use_preview" and
    // WebSearch as "web_search_preview". The function row alone uses the default form; the four
    // hosted tools are marked Newtype.
    static constexpr std::array alternatives = {
        Alternative{"function", "Function"},
        Alternative{"file_search", "FileSearch", AltForm::Newtype},
        Alternative{"computer_use_preview", "ComputerUse", AltForm::Newtype},
        Alternative{"web_search_preview", "WebSearch", AltForm::Newtype},
        Alternative{"image_generation", "ImageGeneration", AltForm::Newtype},
    };
    static constexpr bool index_tags = true;
    static constexpr bool array_form = true;
};

// "none", "auto", "required"; {"type": hosted tool}; {"name": ..., "type": "function"}.
template <>
struct xstd::json::Codec<ai::responses::ToolChoice> {
    // Only declared here, and not templates themselves, so their definitions belong in one source
    // file; defining them in this header without inline would clash between the files that include
    // it.
    static xstd::Result<ai::responses::ToolChoice> read(const Value& v);
    // For example, ToolChoice::function("get_weather") becomes {"name": "get_weather", "type":
    // "function"}, while Kind::Auto becomes the bare string "auto".
    static xstd::Result<Value> write(const ai::responses::ToolChoice& choice);
    static void debug(std::string& out, const ai::responses::ToolChoice& choice);
};
