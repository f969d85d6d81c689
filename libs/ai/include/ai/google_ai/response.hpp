/*
 * Maps one reply chunk from JSON to structs. The answer is reached from Response through the
 * candidates and their content to the parts, while the prompt feedback and the usage counts stand
 * beside the candidates. Those members are optional, so a chunk can carry usage without
 * candidates, or a candidate without content, and a reader has to test each level before going
 * down. Categories and probabilities come from closed sets of names, whereas the finish and block
 * reasons stay text, so an unfamiliar reason does not cost the chunk.
 */
#pragma once

// One chunk of a streamed content-generation reply. Read only; any rejection
// inside it rejects the whole chunk.

#include "ai/google_ai/content.hpp"

namespace ai::google_ai {

// After Unspecified the enumerators rise from least to most likely, so comparing them orders the
// real levels. Unspecified has the value 0 and sorts below Negligible, so test for it before
// comparing.
enum class HarmProbability { Unspecified, Negligible, Low, Medium, High };

struct SafetyRating {
    HarmCategory category = HarmCategory::Unspecified;
    HarmProbability probability = HarmProbability::Unspecified;
};

// Absent and 0 differ: a start_index of 0 is a position, while an empty optional means there is
// none. The address and the license are optional separately, so one can be present without the
// other.
struct CitationSource {
    std::optional<std::uint64_t> start_index;
    std::optional<std::uint64_t> end_index;
    std::optional<std::string> uri;
    std::optional<std::string> license;
};

struct CitationMetadata {
    std::vector<CitationSource> citation_sources;
};

struct Candidate {
    // The number sent with the candidate, not its place in the vector; an empty value is not the
    // same as 0.
    std::optional<std::uint64_t> index;
    std::optional<Content> content;
    // Kept as received.
    std::optional<std::string> finish_reason;
    // Optional apart from finish_reason, so neither can be taken as a sign that the other is
    // there.
    std::optional<std::string> finish_message;
    // Keeps an absent list apart from an empty one, so test the optional before looping over it.
    std::optional<std::vector<SafetyRating>> safety_ratings;
    std::optional<CitationMetadata> citation_metadata;
};

struct PromptFeedback {
    std::optional<std::string> block_reason;
    // A plain list, unlike the optional one in Candidate, and not marked default_if_missing() in
    // the field list below.
    std::vector<SafetyRating> safety_ratings;
    std::optional<std::string> block_reason_message;
};

// The counts are held as reported. Nothing here adds them up, so total_token_count is a figure of
// its own and not a sum of the others. An empty count means not reported; treating it as 0 would
// hide that difference.
struct UsageMetadata {
    std::optional<std::uint64_t> prompt_token_count;
    std::optional<std::uint64_t> cached_content_token_count;
    std::optional<std::uint64_t> candidates_token_count;
    std::optional<std::uint64_t> tool_use_prompt_token_count;
    std::optional<std::uint64_t> thoughts_token_count;
    std::optional<std::uint64_t> total_token_count;
};

struct Response {
    // An absent list and an empty list are distinct states, and neither has a first candidate to
    // read.
    std::optional<std::vector<Candidate>> candidates;
    std::optional<PromptFeedback> prompt_feedback;
    std::optional<UsageMetadata> usage_metadata;
};

} // namespace ai::google_ai

namespace xstd::json {

template <>
struct Enum<ai::google_ai::HarmProbability> {
    using E = ai::google_ai::HarmProbability;
    static constexpr std::string_view name = "HarmProbability";
    // Only Unspecified has a prefix on the wire; LOW, for instance, stands alone, in contrast to
    // HarmCategory, where every name has its prefix.
    static constexpr std::array values = {
        EnumValue<E>{E::Unspecified, "HARM_PROBABILITY_UNSPECIFIED", "Unspecified"},
        EnumValue<E>{E::Negligible, "NEGLIGIBLE", "Negligible"},
        EnumValue<E>{E::Low, "LOW", "Low"},
        EnumValue<E>{E::Medium, "MEDIUM", "Medium"},
        EnumValue<E>{E::High, "HIGH", "High"},
    };
};
template <>
struct Record<ai::google_ai::SafetyRating> {
    using T = ai::google_ai::SafetyRating;
    static constexpr std::string_view name = "SafetyRating";
    static constexpr auto fields = std::tuple{field("category", &T::category), field("probability", &T::probability)};
};
template <>
struct Record<ai::google_ai::CitationSource> {
    using T = ai::google_ai::CitationSource;
    static constexpr std::string_view name = "CitationSource";
    static constexpr auto fields = std::tuple{
        field("startIndex", &T::start_index).as("start_index"),
        field("endIndex", &T::end_index).as("end_index"),
        field("uri", &T::uri),
        field("license", &T::license),
    };
};
template <>
struct Record<ai::google_ai::CitationMetadata> {
    static constexpr std::string_view name = "CitationMetadata";
    static constexpr auto fields =
        std::tuple{field("citationSources", &ai::google_ai::CitationMetadata::citation_sources).as("citation_sources")};
};
template <>
struct Record<ai::google_ai::Candidate> {
    using T = ai::google_ai::Candidate;
    static constexpr std::string_view name = "Candidate";
    static constexpr auto fields = std::tuple{
        field("index", &T::index),
        field("content", &T::content),
        field("finishReason", &T::finish_reason).as("finish_reason"),
        field("finishMessage", &T::finish_message).as("finish_message"),
        field("safetyRatings", &T::safety_ratings).as("safety_ratings"),
        field("citationMetadata", &T::citation_metadata).as("citation_metadata"),
    };
};
template <>
struct Record<ai::google_ai::PromptFeedback> {
    using T = ai::google_ai::PromptFeedback;
    static constexpr std::string_view name = "PromptFeedback";
    static constexpr auto fields = std::tuple{
        field("blockReason", &T::block_reason).as("block_reason"),
        field("safetyRatings", &T::safety_ratings).as("safety_ratings"),
        field("blockReasonMessage", &T::block_reason_message).as("block_reason_message"),
    };
};
template <>
struct Record<ai::google_ai::UsageMetadata> {
    using T = ai::google_ai::UsageMetadata;
    static constexpr std::string_view name = "UsageMetadata";
    // The keys must match the wire's camelCase exactly. These members are optional, so a mistyped
    // key would be hard to notice: the count would look like one that was not reported.
    static constexpr auto fields = std::tuple{
        field("promptTokenCount", &T::prompt_token_count).as("prompt_token_count"),
        field("cachedContentTokenCount", &T::cached_content_token_count).as("cached_content_token_count"),
        field("candidatesTokenCount", &T::candidates_token_count).as("candidates_token_count"),
        field("toolUsePromptTokenCount", &T::tool_use_prompt_token_count).as("tool_use_prompt_token_count"),
        field("thoughtsTokenCount", &T::thoughts_token_count).as("thoughts_token_count"),
        field("totalTokenCount", &T::total_token_count).as("total_token_count"),
    };
};
template <>
struct Record<ai::google_ai::Response> {
    using T = ai::google_ai::Response;
    static constexpr std::string_view name = "Response";
    static constexpr auto fields = std::tuple{
        field("candidates", &T::candidates),
        field("promptFeedback", &T::prompt_feedback).as("prompt_feedback"),
        field("usageMetadata", &T::usage_metadata).as("usage_metadata"),
    };
};

} // namespace xstd::json
