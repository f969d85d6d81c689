/*
 * Gives three image-generation replies their own body type, since they differ in how an image is
 * delivered and in what surrounds the list. Response and DALLEResponse hold addresses, so the
 * image itself has to be fetched separately, while GptImageResponse carries the image data in the
 * body. The caller must pick the type that suits the model it asked. The wire keys equal the
 * member names, so renaming a member leaves the JSON alone as long as the string in its field list
 * stays.
 */
#pragma once

// The bodies of successful image-generation replies. Read only.

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/json.hpp"

namespace ai::images {

using rizu::SharedString;

// The revised prompt is optional and belongs to one image, so two images of the same reply can
// have different ones.
struct Image {
    std::optional<SharedString> revised_prompt;
    SharedString url;
};

// xAI: images given by address.
struct Response {
    std::vector<Image> data;
};

struct GptImageImage {
    // Base64 text, to be decoded before use; the record does not say what image format results,
    // which output_format of the enclosing reply does.
    SharedString b64_json;
    std::optional<SharedString> revised_prompt;
};

// Splits the input count by kind; nothing here checks the two against input_tokens in Usage.
struct InputTokensDetails {
    std::int64_t image_tokens = 0;
    std::int64_t text_tokens = 0;
};

// The counts are signed and start at 0, so unlike optional ones they cannot show that a value was
// never filled in.
struct Usage {
    std::int64_t input_tokens = 0;
    InputTokensDetails input_tokens_details;
    std::int64_t output_tokens = 0;
    std::int64_t total_tokens = 0;
};

// OpenAI's GPT image models: images as Base64 data.
struct GptImageResponse {
    std::vector<GptImageImage> data;
    // Format and size are given once, beside the list, and so hold for the reply as a whole and
    // not for a single image.
    SharedString output_format;
    SharedString size;
    Usage usage;
};

// Has the same two fields as Image but is a type of its own, so a change to one reply's images
// leaves the other's alone.
struct DALLEImage {
    std::optional<SharedString> revised_prompt;
    SharedString url;
};

// OpenAI's DALL-E models.
struct DALLEResponse {
    std::int64_t created = 0;
    std::vector<DALLEImage> data;
};

} // namespace ai::images

namespace xstd::json {

template <>
struct Record<ai::images::Image> {
    using T = ai::images::Image;
    static constexpr std::string_view name = "Image";
    static constexpr auto fields = std::tuple{field("revised_prompt", &T::revised_prompt), field("url", &T::url)};
};
template <>
struct Record<ai::images::Response> {
    static constexpr std::string_view name = "Response";
    static constexpr auto fields = std::tuple{field("data", &ai::images::Response::data)};
};
template <>
struct Record<ai::images::GptImageImage> {
    using T = ai::images::GptImageImage;
    static constexpr std::string_view name = "GptImageImage";
    static constexpr auto fields = std::tuple{field("b64_json", &T::b64_json), field("revised_prompt", &T::revised_prompt)};
};
template <>
struct Record<ai::images::InputTokensDetails> {
    using T = ai::images::InputTokensDetails;
    static constexpr std::string_view name = "InputTokensDetails";
    static constexpr auto fields = std::tuple{field("image_tokens", &T::image_tokens), field("text_tokens", &T::text_tokens)};
};
template <>
struct Record<ai::images::Usage> {
    using T = ai::images::Usage;
    static constexpr std::string_view name = "Usage";
    static constexpr auto fields = std::tuple{
        field("input_tokens", &T::input_tokens),
        field("input_tokens_details", &T::input_tokens_details),
        field("output_tokens", &T::output_tokens),
        field("total_tokens", &T::total_tokens),
    };
};
template <>
struct Record<ai::images::GptImageResponse> {
    using T = ai::images::GptImageResponse;
    static constexpr std::string_view name = "GptImageResponse";
    static constexpr auto fields = std::tuple{
        field("data", &T::data),
        field("output_format", &T::output_format),
        field("size", &T::size),
        field("usage", &T::usage),
    };
};
template <>
struct Record<ai::images::DALLEImage> {
    using T = ai::images::DALLEImage;
    static constexpr std::string_view name = "DALLEImage";
    static constexpr auto fields = std::tuple{field("revised_prompt", &T::revised_prompt), field("url", &T::url)};
};
template <>
struct Record<ai::images::DALLEResponse> {
    using T = ai::images::DALLEResponse;
    static constexpr std::string_view name = "DALLEResponse";
    static constexpr auto fields = std::tuple{field("created", &T::created), field("data", &T::data)};
};

} // namespace xstd::json
