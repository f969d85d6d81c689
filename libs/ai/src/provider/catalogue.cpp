/*
 * Holds the built-in tables of providers and models and turns table rows into ModelInfo values.
 * Tables for models with an enum are indexed by the enum's value, so row order must follow the
 * enum; check_rows compares the sizes at compile time but not the order. A provider's id, parsing
 * and model_info functions read the same table and so agree with each other. catalogue_models
 * joins a provider's language and image models and returns an empty list for kinds without a model
 * table; four of those have a placeholder entry instead.
 */
#include "ai/provider/catalogue.hpp"

#include <algorithm>

#include "ai/provider/anthropic/anthropic_model.hpp"
#include "ai/provider/google_ai/gemini_model.hpp"
#include "ai/provider/open_ai/open_ai_model.hpp"
#include "ai/provider/stability/stability_model.hpp"
#include "ai/provider/vercel/vercel_model.hpp"
#include "ai/provider/x_ai/x_ai_model.hpp"

namespace ai::provider {

namespace {

// Modality sets as bit masks, expanded in the order Text, Image.
constexpr std::uint8_t T = 1;
constexpr std::uint8_t I = 2;
constexpr std::uint8_t TI = T | I;
// Expands to an empty list. The Google AI rows use it as a filler that model_info replaces.
constexpr std::uint8_t None = 0;

// Text comes before Image whatever way the mask was built: TI is 3 and gives Text, Image.
std::vector<Modality> modalities(std::uint8_t mask)
{
    std::vector<Modality> out;
    if (mask & T)
        out.push_back(Modality::Text);
    if (mask & I)
        out.push_back(Modality::Image);
    return out;
}

// Rows are filled by position, and `reasoning` and `web_search` are neighbours of the same type,
// as are `input` and `output`. Swapping either pair in a row still compiles, so check the column
// order when adding one.
struct LanguageRow {
    std::string_view id;
    std::string_view name;
    std::uint64_t max_token_count;
    bool reasoning;
    bool web_search;
    std::uint8_t input;
    std::uint8_t output;
    // Last and defaulted so that rows can leave it out. Only the Gemma 3 27B row among the Hugging
    // Face models sets it, to 8'192; the others get 0.
    std::uint64_t max_output_token_count = 0;
};

// Image models have no token counts or feature flags, so their rows carry just the texts and the
// two modality masks.
struct ImageRow {
    std::string_view id;
    std::string_view name;
    std::uint8_t input;
    std::uint8_t output;
};

LanguageModel language_model(const LanguageRow& row)
{
    // Rows are static storage: the texts are shared, never copied.
    LanguageModel m;
    // from_static keeps a view, so a row passed in may be a temporary, but its texts must be
    // literals or otherwise live as long as the program.
    m.id = SharedString::from_static(row.id);
    m.name = SharedString::from_static(row.name);
    // A count of 0 in the table is passed on as 0, not replaced by a default.
    m.max_token_count = row.max_token_count;
    m.max_output_token_count = row.max_output_token_count;
    m.input_modalities = modalities(row.input);
    m.output_modalities = modalities(row.output);
    m.is_reasoning_supported = row.reasoning;
    m.is_web_search_supported = row.web_search;
    return m;
}

ImageModel image_model(const ImageRow& row)
{
    ImageModel m;
    m.id = SharedString::from_static(row.id);
    m.name = SharedString::from_static(row.name);
    m.input_modalities = modalities(row.input);
    m.output_modalities = modalities(row.output);
    return m;
}

// Fails the build when the array size differs from the number of enum members. It acts only where
// it is instantiated, which is why each table's id or to_string function calls it; at run time it
// does nothing.
template <typename E, typename Rows>
constexpr void check_rows(const Rows& rows)
{
    static_assert(std::tuple_size_v<Rows> == xstd::EnumIter<E>::count, "one table row per member");
    (void)rows;
}

// The enum value is the index, so members must count up from 0 in row order. There is no range
// check. The reference points into the table passed in, which has static storage for the callers
// here.
template <typename E, typename Rows>
const auto& row_of(const Rows& rows, E e)
{
    return rows[static_cast<std::size_t>(e)];
}

// Compares `text` exactly, case included, with the key of each member and returns the first match.
// The scan is linear, which is enough for tables of a few dozen rows.
template <typename E>
std::optional<E> find_by(std::string_view text, std::string_view (*key)(E))
{
    for (E e : xstd::enum_iter<E>())
        if (key(e) == text)
            return e;
    return std::nullopt;
}

// One-letter flags keep the table columns narrow.
constexpr bool Y = true;
constexpr bool N = false;

} // namespace

// ---------------------------------------------------------------------------
// OpenAI

namespace open_ai {
namespace {

// Row n belongs to the OpenAIModel with value n: value 1 is "gpt-5.4". The size is written by
// hand, and an array with fewer initializers than its size still compiles with blank rows at the
// end, so change the size, the rows and the enum together.
constexpr std::array<LanguageRow, 28> language_rows = {{
    {"gpt-5.4-pro", "GPT-5.4 pro", 400'000, Y, Y, TI, T},
    {"gpt-5.4", "GPT-5.4", 400'000, Y, Y, TI, T},
    {"gpt-5.3-codex", "GPT-5.3 Codex", 400'000, Y, N, TI, T},
    {"gpt-5.2-pro", "GPT-5.2 pro", 400'000, Y, Y, TI, T},
    {"gpt-5.2-codex", "GPT-5.2 Codex", 400'000, Y, Y, TI, T},
    {"gpt-5.2", "GPT-5.2", 400'000, Y, Y, TI, T},
    {"gpt-5.2-chat-latest", "GPT-5.2 Chat", 400'000, Y, Y, TI, T},
    {"gpt-5.1-codex-max", "GPT-5.1 Codex max", 400'000, Y, Y, TI, T},
    {"gpt-5.1-codex", "GPT-5.1 Codex", 400'000, Y, Y, TI, T},
    {"gpt-5.1-codex-mini", "GPT-5.1 Codex mini", 400'000, Y, Y, TI, T},
    {"gpt-5.1", "GPT-5.1", 400'000, Y, Y, TI, T},
    {"gpt-5.1-chat-latest", "GPT-5.1 Chat", 400'000, Y, Y, TI, T},
    {"gpt-5-pro", "GPT-5 pro", 272'000, Y, N, TI, TI},
    {"gpt-5-codex", "GPT-5 Codex", 272'000, Y, N, TI, T},
    {"gpt-5", "GPT-5", 272'000, Y, N, TI, TI},
    {"gpt-5-chat-latest", "GPT-5 Chat", 272'000, Y, N, TI, T},
    {"gpt-5-mini", "GPT-5 mini", 272'000, Y, N, TI, T},
    {"gpt-5-nano", "GPT-5 nano", 272'000, Y, N, TI, T},
    {"gpt-4.1", "GPT-4.1", 1'047'576, N, Y, TI, TI},
    {"gpt-4.1-mini", "GPT-4.1 mini", 1'047'576, N, Y, TI, T},
    {"gpt-4.1-nano", "GPT-4.1 nano", 1'047'576, N, Y, TI, T},
    {"gpt-4o", "GPT-4o", 128'000, N, N, T, T},
    {"gpt-4o-mini", "GPT-4o mini", 128'000, N, N, T, T},
    {"gpt-3.5-turbo", "GPT-3.5 turbo", 16'385, N, N, T, T},
    {"o4-mini", "o4-mini", 200'000, Y, N, T, T},
    {"o3-mini", "o3-mini", 200'000, Y, N, T, T},
    {"o3", "o3", 200'000, Y, N, T, T},
    {"o1", "o1", 200'000, Y, N, T, T},
}};

// The first two models take text and images as input, the DALL-E ones text alone. Rows follow
// OpenAIImageModel.
constexpr std::array<ImageRow, 4> image_rows = {{
    {"gpt-image-1.5", "GPT Image 1.5", TI, I},
    {"gpt-image-1", "GPT Image 1", TI, I},
    {"dall-e-3", "DALL-E 3", T, I},
    {"dall-e-2", "DALL-E 2", T, I},
}};

} // namespace

std::string_view id(OpenAIModel model)
{
    // The only size check for this table; parse_open_ai_model and model_info rely on it too.
    check_rows<OpenAIModel>(language_rows);
    return row_of(language_rows, model).id;
}
std::string_view id(OpenAIImageModel model)
{
    check_rows<OpenAIImageModel>(image_rows);
    return row_of(image_rows, model).id;
}
std::optional<OpenAIModel> parse_open_ai_model(std::string_view text)
{
    // `id` is overloaded for language and image models; naming OpenAIModel explicitly picks the
    // language one. The accepted texts are thus exactly the ids that id() returns.
    return find_by<OpenAIModel>(text, &open_ai::id);
}
// Builds a new value on each call; its id and name still share the table's text.
ModelInfo model_info(OpenAIModel model) { return language_model(row_of(language_rows, model)); }
ModelInfo model_info(OpenAIImageModel model) { return image_model(row_of(image_rows, model)); }

} // namespace open_ai

// ---------------------------------------------------------------------------
// Anthropic

namespace anthropic {
namespace {

// Rows follow AnthropicModel by position. All share one context size; only the last two are marked
// as not reasoning.
constexpr std::array<LanguageRow, 10> rows = {{
    {"claude-opus-4-6", "Claude Opus 4.6", 200'000, Y, N, T, T},
    {"claude-opus-4-5", "Claude Opus 4.5", 200'000, Y, N, T, T},
    {"claude-sonnet-4-5", "Claude Sonnet 4.5", 200'000, Y, N, T, T},
    {"claude-haiku-4-5", "Claude Haiku 4.5", 200'000, Y, N, T, T},
    {"claude-opus-4-1", "Claude Opus 4.1", 200'000, Y, N, T, T},
    {"claude-opus-4-0", "Claude Opus 4", 200'000, Y, N, T, T},
    {"claude-sonnet-4-0", "Claude Sonnet 4", 200'000, Y, N, T, T},
    {"claude-3-7-sonnet-latest", "Claude 3.7 Sonnet", 200'000, Y, N, T, T},
    {"claude-3-5-haiku-latest", "Claude 3.5 Haiku", 200'000, N, N, T, T},
    {"claude-3-haiku-20240307", "Claude 3 Haiku", 200'000, N, N, T, T},
}};

} // namespace

// The view points at a literal in the table and stays valid for the whole program.
std::string_view id(AnthropicModel model)
{
    check_rows<AnthropicModel>(rows);
    return row_of(rows, model).id;
}
ModelInfo model_info(AnthropicModel model) { return language_model(row_of(rows, model)); }

} // namespace anthropic

// ---------------------------------------------------------------------------
// Google AI

namespace google_ai {
namespace {

// The output column is filled from the choice's own rule, output_modalities().
constexpr std::array<LanguageRow, 10> rows = {{
    {"gemini-3.1-pro-preview", "Gemini 3.1 Pro Preview", 1'048'576, Y, Y, TI, None},
    {"gemini-3-pro-preview", "Gemini 3 Pro Preview", 1'048'576, Y, Y, TI, None},
    {"gemini-3-flash-preview", "Gemini 3 Flash Preview", 1'048'576, N, N, TI, None},
    {"gemini-2.5-pro", "Gemini 2.5 Pro", 1'048'576, Y, Y, TI, None},
    {"gemini-2.5-flash", "Gemini 2.5 Flash", 1'048'576, Y, Y, TI, None},
    {"gemini-2.0-flash", "Gemini 2.0 Flash", 1'048'576, N, Y, TI, None},
    {"gemini-2.0-flash-lite", "Gemini 2.0 Flash-Lite", 1'048'576, N, Y, TI, None},
    {"gemini-3-pro-image-preview", "Gemini 3 Pro Image Preview", 65'536, N, N, TI, None},
    {"gemini-2.5-flash-image", "Gemini 2.5 Flash Image", 0, N, N, TI, None},
    {"gemini-2.0-flash-preview-image-generation", "Gemini 2.0 Flash Preview Image Generation", 0, N, N, TI, None},
}};

} // namespace

std::string_view id(GeminiModel model)
{
    // Compares the size only; the output column needs no care here because output_modalities()
    // decides it.
    check_rows<GeminiModel>(rows);
    return row_of(rows, model).id;
}

// The single source for what a Gemini model can return. Three image models give text and images; a
// member added to the enum counts as text only until it is listed here.
std::vector<Modality> output_modalities(GeminiModel model)
{
    switch (model) {
    case GeminiModel::Gemini3ProImagePreview:
    case GeminiModel::Gemini2_5FlashImage:
    case GeminiModel::Gemini2_0FlashPreviewImageGeneration: return modalities(TI);
    default: return modalities(T);
    }
}

ModelInfo model_info(GeminiModel model)
{
    LanguageModel m = language_model(row_of(rows, model));
    // The row's output mask is None, so language_model leaves this list empty. Without this line a
    // Gemini model would claim no output at all.
    m.output_modalities = output_modalities(model);
    return m;
}

} // namespace google_ai

// ---------------------------------------------------------------------------
// xAI

namespace x_ai {
namespace {

// Keeps two names per model: `member` is the catalogue id and the text that parsing accepts,
// `api_id` is a separate name returned by api_id(). The id inside `row` stays empty in the table
// and is filled in by model_info.
struct XRow {
    std::string_view member;
    std::string_view api_id;
    LanguageRow row;
};

// Rows follow XAIModel by position. The two names can differ by more than spelling: "Grok4_1Fast"
// goes with "grok-4-1-fast-non-reasoning".
constexpr std::array<XRow, 11> rows = {{
    {"Grok4_1FastReasoning", "grok-4-1-fast-reasoning", {"", "Grok 4.1 Fast Reasoning", 2'000'000, Y, N, TI, T}},
    {"Grok4_1Fast", "grok-4-1-fast-non-reasoning", {"", "Grok 4.1 Fast", 2'000'000, N, N, TI, T}},
    {"Grok4FastReasoning", "grok-4-fast-reasoning", {"", "Grok 4 Fast Reasoning", 2'000'000, Y, N, T, T}},
    {"Grok4Fast", "grok-4-fast-non-reasoning", {"", "Grok 4 Fast", 2'000'000, N, N, T, T}},
    {"Grok4", "grok-4", {"", "Grok 4", 256'000, Y, N, TI, T}},
    {"GrokCodeFast1", "grok-code-fast-1", {"", "Grok Code Fast 1", 256'000, Y, N, T, T}},
    {"Grok3", "grok-3", {"", "Grok 3", 131'072, N, N, T, T}},
    {"Grok3Fast", "grok-3-fast", {"", "Grok 3 Fast", 131'072, N, N, T, T}},
    {"Grok3Mini", "grok-3-mini", {"", "Grok 3 Mini", 131'072, Y, N, T, T}},
    {"Grok3MiniFast", "grok-3-mini-fast", {"", "Grok 3 Mini Fast", 131'072, Y, N, T, T}},
    {"Grok2Vision", "grok-2-vision", {"", "Grok 2 Vision", 8'192, N, N, TI, T}},
}};

// Unlike the language rows, this one uses a single id for the catalogue, with no separate member
// name.
constexpr std::array<ImageRow, 1> image_rows = {{{"grok-2-image-1212", "Grok 2 Image", T, I}}};

} // namespace

std::string_view to_string(XAIModel model)
{
    // Covers api_id and model_info as well, since they index the same table.
    check_rows<XAIModel>(rows);
    return row_of(rows, model).member;
}
std::string_view api_id(XAIModel model) { return row_of(rows, model).api_id; }
std::optional<XAIModel> parse_x_ai_model(std::string_view text)
{
    // Matches the member name, not the API name: "Grok3" is found, while "grok-3" gives nullopt.
    return find_by<XAIModel>(text, &x_ai::to_string);
}
ModelInfo model_info(XAIModel model)
{
    // A copy, because the table is constant and its id is blank. The id set next is a view of a
    // literal, as language_model requires.
    LanguageRow row = row_of(rows, model).row;
    row.id = to_string(model);
    return language_model(row);
}

std::string_view id(XAIImageModel model)
{
    check_rows<XAIImageModel>(image_rows);
    return row_of(image_rows, model).id;
}
ModelInfo model_info(XAIImageModel model) { return image_model(row_of(image_rows, model)); }

} // namespace x_ai

// ---------------------------------------------------------------------------
// Vercel

namespace vercel {
namespace {

// Only the columns that differ between these models are stored; model_info supplies the rest.
struct VRow {
    std::string_view member;
    std::string_view api_id;
    std::string_view name;
    std::uint64_t max_token_count;
};

// Rows follow VercelModel by position. Here the display name equals the API name, yet the two are
// separate columns and can change independently.
constexpr std::array<VRow, 2> rows = {{
    {"VZeroOnePointFiveLarge", "v0-1.5-lg", "v0-1.5-lg", 512'000},
    {"VZeroOnePointFiveMedium", "v0-1.5-md", "v0-1.5-md", 128'000},
}};

} // namespace

std::string_view to_string(VercelModel model)
{
    check_rows<VercelModel>(rows);
    return row_of(rows, model).member;
}
// A different text from to_string(): "v0-1.5-lg" here, "VZeroOnePointFiveLarge" there.
std::string_view api_id(VercelModel model) { return row_of(rows, model).api_id; }
std::optional<VercelModel> parse_vercel_model(std::string_view text)
{
    // Takes the text that to_string() returns, so an API name such as "v0-1.5-lg" is not
    // recognized.
    return find_by<VercelModel>(text, &vercel::to_string);
}
ModelInfo model_info(VercelModel model)
{
    const VRow& r = row_of(rows, model);
    // The row is a temporary, but its texts come from the static table. Flags and modalities are
    // the same for each model: no reasoning, no web search, text in and text out.
    return language_model({r.member, r.name, r.max_token_count, N, N, T, T});
}

} // namespace vercel

// ---------------------------------------------------------------------------
// Stability

namespace stability {
namespace {

// Rows follow StabilityModel by position; each model turns text into an image.
constexpr std::array<ImageRow, 3> rows = {{
    {"ultra", "Stable Image Ultra", T, I},
    {"core", "Stable Image Core", T, I},
    {"sd3", "Stable Diffusion 3.5", T, I},
}};

} // namespace

std::string_view id(StabilityModel model)
{
    // Ties the three rows to the enum at compile time, for model_info below as well.
    check_rows<StabilityModel>(rows);
    return row_of(rows, model).id;
}
ModelInfo model_info(StabilityModel model) { return image_model(row_of(rows, model)); }

} // namespace stability

// ---------------------------------------------------------------------------
// Hugging Face, providers and placeholders

namespace {

// No enum stands behind this table, so check_rows does not apply and rows can be reordered freely;
// their order is the order of the resulting list. The part after the colon belongs to the id and
// must be kept.
constexpr std::array<LanguageRow, 11> hugging_face_language_rows = {{
    {"openai/gpt-oss-120b:fireworks-ai", "GPT OSS 120b", 0, N, N, T, T},
    {"openai/gpt-oss-20b:fireworks-ai", "GPT OSS 20b", 0, N, N, T, T},
    {"google/gemma-3-27b-it:featherless-ai", "Gemma 3 27B IT", 128'000, N, N, T, T, 8'192},
    {"deepseek-ai/DeepSeek-V3-0324:fireworks-ai", "DeepSeek V3 0324", 0, N, N, None, T},
    {"deepseek-ai/DeepSeek-R1-Distill-Llama-70B:nebius", "DeepSeek R1 Distill Llama 70B", 0, N, N, T, T},
    {"deepseek-ai/DeepSeek-R1:fireworks-ai", "DeepSeek R1", 0, N, N, T, T},
    {"CohereLabs/c4ai-command-a-03-2025:cohere", "C4AI Command", 256'000, N, N, T, T},
    {"meta-llama/Meta-Llama-3.1-8B-Instruct:fireworks-ai", "Meta Llama 3.1 8B Instruct", 0, N, N, T, T},
    {"microsoft/phi-4:nebius", "Phi 4", 0, N, N, T, T},
    {"Qwen/Qwen2.5-7B-Instruct-1M:featherless-ai", "Qwen2.5 7B Instruct 1M", 0, N, N, T, T},
    {"Qwen/Qwen2.5-Coder-32B-Instruct:featherless-ai", "Qwen2.5 Coder 32B Instruct", 0, N, N, T, T},
}};

constexpr std::array<ImageRow, 2> hugging_face_image_rows = {{
    {"black-forest-labs/FLUX.1-dev", "FLUX.1 dev", T, I},
    {"stabilityai/stable-diffusion-3-medium-diffusers", "Stable Diffusion 3 Medium", T, I},
}};

using K = ProviderKind;

// Searched by kind, never indexed by it, so this order need not match ProviderKind and is the
// order catalogue_providers() shows. GithubCopilot has no entry. The last two addresses are on the
// local machine.
constexpr std::array<CatalogueProvider, 11> providers = {{
    {K::OpenAI, "open-ai", "OpenAI",
     "Enter your OpenAI API key to use ChatGPT models.\n"
     "[How to get OpenAI API key](https://platform.openai.com/docs/quickstart).",
     "https://api.openai.com"},
    {K::HuggingFace, "hugging-face", "Hugging Face", "Enter your Hugging Face API key to use its models.",
     "https://router.huggingface.co"},
    {K::Stability, "stability", "Stability", "Enter your Stability API key to use Stable Diffusion models.",
     "https://api.stability.ai/v2beta/stable-image"},
    {K::Anthropic, "anthropic", "Anthropic",
     "Enter your Anthropic API key to use Claude models.\n"
     "[How to get Anthropic API key](https://docs.anthropic.com/en/api/getting-started).",
     "https://api.anthropic.com"},
    {K::GoogleAI, "google-ai", "GoogleAI", "Enter your GoogleAI API key to use Gemini models.",
     "https://generativelanguage.googleapis.com"},
    {K::PublicAICo, "public-ai-co", "PublicAI.co/SwissAI", "Enter your PublicAI.co (SwissAI) API key to use its models.",
     "https://api.publicai.co"},
    {K::XAI, "x-ai", "xAI", "Enter your xAI API key to use its models", "https://api.x.ai"},
    {K::Vercel, "vercel", "Vercel", "Enter your Vercel API key to use its models.", "https://api.v0.dev"},
    {K::OpenRouter, "open-router", "OpenRouter", "Enter your OpenRouter API key to use its models.",
     "https://openrouter.ai"},
    {K::LMStudio, "lm-studio", "LM Studio", "Set the URL for your custom LM Studio server.", "http://127.0.0.1:1234"},
    {K::Ollama, "ollama", "Ollama", "Set the URL for your custom Ollama server.", "http://127.0.0.1:11434"},
}};

ModelInfo placeholder(std::string_view id, std::string_view name, std::string_view description)
{
    LanguageModel m(id, SharedString::from_static(name));
    m.description = SharedString::from_static(description);
    return m;
}

// Appends the models of each choice in the order of the template arguments, which the comma fold
// guarantees; callers name the language enum before the image enum. Elements are moved out of the
// temporary lists.
template <typename... Choices>
std::vector<ModelInfo> concat()
{
    std::vector<ModelInfo> out;
    (std::ranges::move(model_infos<Choices>(), std::back_inserter(out)), ...);
    return out;
}

} // namespace

std::vector<ModelInfo> hugging_face_models()
{
    std::vector<ModelInfo> out;
    // Language models come first, then image models: 11 + 2 = 13 entries, allocated once.
    out.reserve(hugging_face_language_rows.size() + hugging_face_image_rows.size());
    for (const auto& row : hugging_face_language_rows)
        out.push_back(language_model(row));
    for (const auto& row : hugging_face_image_rows)
        out.push_back(image_model(row));
    return out;
}

// The span refers to the static table, so it stays valid and must not be freed.
std::span<const CatalogueProvider> catalogue_providers() { return providers; }

const CatalogueProvider* catalogue_provider(ProviderKind kind)
{
    auto it = std::ranges::find(providers, kind, &CatalogueProvider::kind);
    // Points into the static table, so the caller does not own it. Callers must handle null, which
    // GithubCopilot gives.
    return it == providers.end() ? nullptr : &*it;
}

std::vector<ModelInfo> catalogue_models(ProviderKind kind)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a new provider kind missing here.
    switch (kind) {
    case K::OpenAI: return concat<open_ai::OpenAIModel, open_ai::OpenAIImageModel>();
    case K::HuggingFace: return hugging_face_models();
    case K::Stability: return concat<stability::StabilityModel>();
    case K::Anthropic: return concat<anthropic::AnthropicModel>();
    case K::GoogleAI: return concat<google_ai::GeminiModel>();
    case K::XAI: return concat<x_ai::XAIModel, x_ai::XAIImageModel>();
    case K::Vercel: return concat<vercel::VercelModel>();
    // No built-in models for these kinds. The placeholder texts below say that the models of the
    // first four are retrieved from the provider or the local server.
    case K::OpenRouter:
    case K::PublicAICo:
    case K::LMStudio:
    case K::Ollama:
    case K::GithubCopilot: return {};
    }
    // Reached only by a value outside the listed kinds; without it such a value would run off the
    // end of the function.
    return {};
}

const ModelInfo& open_router_placeholder()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The other placeholders work the same way.
    static const ModelInfo model = placeholder("open-router", "Open Router Models",
                                               "Provide your OpenRouter API key in settings to retrieve models.");
    return model;
}

const ModelInfo& public_ai_co_placeholder()
{
    static const ModelInfo model =
        placeholder("public-ai-co", "PublicAI.co Models",
                    "Provide your PublicAI.co (SwissAI) API key in settings to retrieve its models.");
    return model;
}

const ModelInfo& ollama_placeholder()
{
    static const ModelInfo model = placeholder("ollama", "Ollama Models", "Run your local Ollama to retrieve models.");
    return model;
}

const ModelInfo& lm_studio_placeholder()
{
    static const ModelInfo model =
        placeholder("lm-studio", "LM Studio Models", "Run your local LM Studio to retrieve models.");
    return model;
}

std::string_view kind_name(ProviderKind kind)
{
    // Indexed by the enum value, so this order must match ProviderKind, unlike the `providers`
    // table. For example, the kind with value 3 is named "OpenRouter". There is no size or range
    // check, so a new kind needs its name added at the same position.
    static constexpr std::array<std::string_view, 12> names = {
        "OpenAI",   "HuggingFace", "Stability", "OpenRouter", "Anthropic",     "GoogleAI",
        "PublicAICo", "XAI",       "LMStudio",  "Vercel",     "GithubCopilot", "Ollama",
    };
    return names[static_cast<std::size_t>(kind)];
}

} // namespace ai::provider
