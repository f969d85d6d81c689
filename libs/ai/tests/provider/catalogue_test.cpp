/*
 * Pins the built-in catalogue of providers and models, entry by entry and in order. Each
 * provider's test hands a table of rows to expect_models, which fetches the catalogue for that
 * kind and compares it position by position. Later tests check the provider registry, the
 * placeholders shown for lists fetched at run time, the parsing of model ids and the debug text.
 * Some numbers are tied together: the model counts in the registry test must match the lengths of
 * the tables above it, so adding a model means changing both.
 */
#include "ai/provider/catalogue.hpp"

#include <gtest/gtest.h>

#include "ai/provider/anthropic/anthropic_model.hpp"
#include "ai/provider/google_ai/gemini_model.hpp"
#include "ai/provider/open_ai/open_ai_model.hpp"
#include "ai/provider/stability/stability_model.hpp"
#include "ai/provider/vercel/vercel_model.hpp"
#include "ai/provider/x_ai/x_ai_model.hpp"

namespace catalogue_test {

namespace {

using namespace ai::provider;

// One expected catalogue entry. `image` marks an ImageModel record, whose
// limits and flags do not exist.
struct Row {
    const char* id;
    const char* name;
    std::uint64_t max_tokens;
    bool reasoning;
    bool web_search;
    const char* input;
    const char* output;
    // The last two fields have defaults so that most rows can stop after the output letters. A row
    // that sets an output limit must spell out the image flag first.
    bool image = false;
    std::uint64_t max_output_tokens = 0;
};

std::string letters(const std::vector<Modality>& list)
{
    std::string out;
    for (Modality m : list)
        out += m == Modality::Text ? 'T' : m == Modality::Image ? 'I' : 'A';
    return out;
}

// Compares a provider's catalogue with the rows. Beyond what a row states, it requires every model
// to have no description and to be disabled, and every language model to lack top-k support.
void expect_models(ProviderKind kind, const std::vector<Row>& expected)
{
    const auto models = catalogue_models(kind);
    // The sizes must match before the loop indexes both lists by the same position. On a mismatch
    // this leaves the helper only, and the calling test carries on with its next statement.
    ASSERT_EQ(models.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Row& row = expected[i];
        const ModelInfo& model = models[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(model.id(), row.id);
        EXPECT_EQ(model.name(), row.name);
        EXPECT_FALSE(model.description().has_value());
        EXPECT_FALSE(model.is_enabled());
        EXPECT_EQ(letters(model.input_modalities()), row.input);
        EXPECT_EQ(letters(model.output_modalities()), row.output);
        // An image record has no token limits or feature flags to compare, so its row ends here.
        // The zero and the two N values in such rows are placeholders that nothing reads.
        if (row.image) {
            EXPECT_NE(model.as_image(), nullptr);
            continue;
        }
        // A row without the image flag must be a language model, even when its output includes
        // images. The pointer is checked with ASSERT because the lines below dereference it.
        const LanguageModel* l = model.as_language();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->max_token_count, row.max_tokens);
        EXPECT_EQ(l->max_output_token_count, row.max_output_tokens);
        EXPECT_EQ(l->is_reasoning_supported, row.reasoning);
        EXPECT_EQ(l->is_web_search_supported, row.web_search);
        EXPECT_FALSE(l->is_top_k_supported);
    }
}

// Short names that keep the reasoning and web search columns narrow in the tables below.
constexpr bool Y = true;
constexpr bool N = false;

// 28 language models come first and four image models last, which makes the 32 that the registry
// test expects. The 28 is also the number of OpenAIModel values counted further down. Some
// language models, such as gpt-5 and gpt-4.1, also output images and still belong to the first
// group.
TEST(Catalogue, OpenAIListsLanguageThenImageModels)
{
    expect_models(ProviderKind::OpenAI,
                  {
                      {"gpt-5.4-pro", "GPT-5.4 pro", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.4", "GPT-5.4", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.3-codex", "GPT-5.3 Codex", 400'000, Y, N, "TI", "T"},
                      {"gpt-5.2-pro", "GPT-5.2 pro", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.2-codex", "GPT-5.2 Codex", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.2", "GPT-5.2", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.2-chat-latest", "GPT-5.2 Chat", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.1-codex-max", "GPT-5.1 Codex max", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.1-codex", "GPT-5.1 Codex", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.1-codex-mini", "GPT-5.1 Codex mini", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.1", "GPT-5.1", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5.1-chat-latest", "GPT-5.1 Chat", 400'000, Y, Y, "TI", "T"},
                      {"gpt-5-pro", "GPT-5 pro", 272'000, Y, N, "TI", "TI"},
                      {"gpt-5-codex", "GPT-5 Codex", 272'000, Y, N, "TI", "T"},
                      {"gpt-5", "GPT-5", 272'000, Y, N, "TI", "TI"},
                      {"gpt-5-chat-latest", "GPT-5 Chat", 272'000, Y, N, "TI", "T"},
                      {"gpt-5-mini", "GPT-5 mini", 272'000, Y, N, "TI", "T"},
                      {"gpt-5-nano", "GPT-5 nano", 272'000, Y, N, "TI", "T"},
                      {"gpt-4.1", "GPT-4.1", 1'047'576, N, Y, "TI", "TI"},
                      {"gpt-4.1-mini", "GPT-4.1 mini", 1'047'576, N, Y, "TI", "T"},
                      {"gpt-4.1-nano", "GPT-4.1 nano", 1'047'576, N, Y, "TI", "T"},
                      {"gpt-4o", "GPT-4o", 128'000, N, N, "T", "T"},
                      {"gpt-4o-mini", "GPT-4o mini", 128'000, N, N, "T", "T"},
                      {"gpt-3.5-turbo", "GPT-3.5 turbo", 16'385, N, N, "T", "T"},
                      {"o4-mini", "o4-mini", 200'000, Y, N, "T", "T"},
                      {"o3-mini", "o3-mini", 200'000, Y, N, "T", "T"},
                      {"o3", "o3", 200'000, Y, N, "T", "T"},
                      {"o1", "o1", 200'000, Y, N, "T", "T"},
                      {"gpt-image-1.5", "GPT Image 1.5", 0, N, N, "TI", "I", true},
                      {"gpt-image-1", "GPT Image 1", 0, N, N, "TI", "I", true},
                      {"dall-e-3", "DALL-E 3", 0, N, N, "T", "I", true},
                      {"dall-e-2", "DALL-E 2", 0, N, N, "T", "I", true},
                  });
}

// All ten share one token limit and handle text only. They differ in reasoning, which the last two
// rows lack.
TEST(Catalogue, AnthropicModels)
{
    expect_models(ProviderKind::Anthropic,
                  {
                      {"claude-opus-4-6", "Claude Opus 4.6", 200'000, Y, N, "T", "T"},
                      {"claude-opus-4-5", "Claude Opus 4.5", 200'000, Y, N, "T", "T"},
                      {"claude-sonnet-4-5", "Claude Sonnet 4.5", 200'000, Y, N, "T", "T"},
                      {"claude-haiku-4-5", "Claude Haiku 4.5", 200'000, Y, N, "T", "T"},
                      {"claude-opus-4-1", "Claude Opus 4.1", 200'000, Y, N, "T", "T"},
                      {"claude-opus-4-0", "Claude Opus 4", 200'000, Y, N, "T", "T"},
                      {"claude-sonnet-4-0", "Claude Sonnet 4", 200'000, Y, N, "T", "T"},
                      {"claude-3-7-sonnet-latest", "Claude 3.7 Sonnet", 200'000, Y, N, "T", "T"},
                      {"claude-3-5-haiku-latest", "Claude 3.5 Haiku", 200'000, N, N, "T", "T"},
                      {"claude-3-haiku-20240307", "Claude 3 Haiku", 200'000, N, N, "T", "T"},
                  });
}

// The three models whose ids contain "image" are the ones that output images as well as text. They
// are still language records and not ImageModel ones, so their limits are compared too: 65,536 for
// the first and 0 for the other two.
TEST(Catalogue, GoogleAIModelsWithImageOutputByRule)
{
    expect_models(ProviderKind::GoogleAI,
                  {
                      {"gemini-3.1-pro-preview", "Gemini 3.1 Pro Preview", 1'048'576, Y, Y, "TI", "T"},
                      {"gemini-3-pro-preview", "Gemini 3 Pro Preview", 1'048'576, Y, Y, "TI", "T"},
                      {"gemini-3-flash-preview", "Gemini 3 Flash Preview", 1'048'576, N, N, "TI", "T"},
                      {"gemini-2.5-pro", "Gemini 2.5 Pro", 1'048'576, Y, Y, "TI", "T"},
                      {"gemini-2.5-flash", "Gemini 2.5 Flash", 1'048'576, Y, Y, "TI", "T"},
                      {"gemini-2.0-flash", "Gemini 2.0 Flash", 1'048'576, N, Y, "TI", "T"},
                      {"gemini-2.0-flash-lite", "Gemini 2.0 Flash-Lite", 1'048'576, N, Y, "TI", "T"},
                      {"gemini-3-pro-image-preview", "Gemini 3 Pro Image Preview", 65'536, N, N, "TI", "TI"},
                      {"gemini-2.5-flash-image", "Gemini 2.5 Flash Image", 0, N, N, "TI", "TI"},
                      {"gemini-2.0-flash-preview-image-generation", "Gemini 2.0 Flash Preview Image Generation", 0,
                       N, N, "TI", "TI"},
                  });
}

// A language model here is stored under its enum member's name, not under the id sent to the API,
// so the two have to be checked separately. The image model is the exception and is stored as
// grok-2-image-1212.
TEST(Catalogue, XAIModelsStoreMemberNamesAndSendApiIds)
{
    expect_models(ProviderKind::XAI,
                  {
                      {"Grok4_1FastReasoning", "Grok 4.1 Fast Reasoning", 2'000'000, Y, N, "TI", "T"},
                      {"Grok4_1Fast", "Grok 4.1 Fast", 2'000'000, N, N, "TI", "T"},
                      {"Grok4FastReasoning", "Grok 4 Fast Reasoning", 2'000'000, Y, N, "T", "T"},
                      {"Grok4Fast", "Grok 4 Fast", 2'000'000, N, N, "T", "T"},
                      {"Grok4", "Grok 4", 256'000, Y, N, "TI", "T"},
                      {"GrokCodeFast1", "Grok Code Fast 1", 256'000, Y, N, "T", "T"},
                      {"Grok3", "Grok 3", 131'072, N, N, "T", "T"},
                      {"Grok3Fast", "Grok 3 Fast", 131'072, N, N, "T", "T"},
                      {"Grok3Mini", "Grok 3 Mini", 131'072, Y, N, "T", "T"},
                      {"Grok3MiniFast", "Grok 3 Mini Fast", 131'072, Y, N, "T", "T"},
                      {"Grok2Vision", "Grok 2 Vision", 8'192, N, N, "TI", "T"},
                      {"grok-2-image-1212", "Grok 2 Image", 0, N, N, "T", "I", true},
                  });

    // Maps all eleven language models from the stored id to the API id. The names do not convert
    // mechanically: Grok4Fast becomes grok-4-fast-non-reasoning, while Grok3Fast becomes plain
    // grok-3-fast.
    const std::pair<const char*, const char*> api_ids[] = {
        {"Grok4_1FastReasoning", "grok-4-1-fast-reasoning"}, {"Grok4_1Fast", "grok-4-1-fast-non-reasoning"},
        {"Grok4FastReasoning", "grok-4-fast-reasoning"},     {"Grok4Fast", "grok-4-fast-non-reasoning"},
        {"Grok4", "grok-4"},                                 {"GrokCodeFast1", "grok-code-fast-1"},
        {"Grok3", "grok-3"},                                 {"Grok3Fast", "grok-3-fast"},
        {"Grok3Mini", "grok-3-mini"},                        {"Grok3MiniFast", "grok-3-mini-fast"},
        {"Grok2Vision", "grok-2-vision"},
    };
    for (const auto& [stored, api] : api_ids) {
        auto model = x_ai::parse_x_ai_model(stored);
        // Parsing must succeed before the result is dereferenced on the next line.
        ASSERT_TRUE(model.has_value()) << stored;
        EXPECT_EQ(x_ai::api_id(*model), api);
    }
    // The API id is not a stored id.
    EXPECT_FALSE(x_ai::parse_x_ai_model("grok-4").has_value());
}

// The stored id is again the enum member's name, and here the display name is the same text as the
// API id. Parsing accepts the stored form alone, so "v0-1.5-md" is refused even though it is what
// api_id returns.
TEST(Catalogue, VercelModels)
{
    expect_models(ProviderKind::Vercel, {
                                            {"VZeroOnePointFiveLarge", "v0-1.5-lg", 512'000, N, N, "T", "T"},
                                            {"VZeroOnePointFiveMedium", "v0-1.5-md", 128'000, N, N, "T", "T"},
                                        });
    EXPECT_EQ(vercel::api_id(*vercel::parse_vercel_model("VZeroOnePointFiveLarge")), "v0-1.5-lg");
    EXPECT_EQ(vercel::api_id(*vercel::parse_vercel_model("VZeroOnePointFiveMedium")), "v0-1.5-md");
    EXPECT_FALSE(vercel::parse_vercel_model("v0-1.5-md").has_value());
}

// This provider has image models only, so expect_models takes its image branch for every row.
TEST(Catalogue, StabilityImageModels)
{
    expect_models(ProviderKind::Stability, {
                                               {"ultra", "Stable Image Ultra", 0, N, N, "T", "I", true},
                                               {"core", "Stable Image Core", 0, N, N, "T", "I", true},
                                               {"sd3", "Stable Diffusion 3.5", 0, N, N, "T", "I", true},
                                           });
}

// The entries vary more than in the other lists. The Gemma row sets an output limit, 8,192, and
// therefore has to write out the false before it. DeepSeek V3 0324 has no input modalities at all,
// unlike its neighbours. The two image models come last, which brings the list to 13.
TEST(Catalogue, HuggingFaceListBuiltFieldByField)
{
    expect_models(ProviderKind::HuggingFace,
                  {
                      {"openai/gpt-oss-120b:fireworks-ai", "GPT OSS 120b", 0, N, N, "T", "T"},
                      {"openai/gpt-oss-20b:fireworks-ai", "GPT OSS 20b", 0, N, N, "T", "T"},
                      {"google/gemma-3-27b-it:featherless-ai", "Gemma 3 27B IT", 128'000, N, N, "T", "T", false, 8'192},
                      {"deepseek-ai/DeepSeek-V3-0324:fireworks-ai", "DeepSeek V3 0324", 0, N, N, "", "T"},
                      {"deepseek-ai/DeepSeek-R1-Distill-Llama-70B:nebius", "DeepSeek R1 Distill Llama 70B", 0, N, N,
                       "T", "T"},
                      {"deepseek-ai/DeepSeek-R1:fireworks-ai", "DeepSeek R1", 0, N, N, "T", "T"},
                      {"CohereLabs/c4ai-command-a-03-2025:cohere", "C4AI Command", 256'000, N, N, "T", "T"},
                      {"meta-llama/Meta-Llama-3.1-8B-Instruct:fireworks-ai", "Meta Llama 3.1 8B Instruct", 0, N, N,
                       "T", "T"},
                      {"microsoft/phi-4:nebius", "Phi 4", 0, N, N, "T", "T"},
                      {"Qwen/Qwen2.5-7B-Instruct-1M:featherless-ai", "Qwen2.5 7B Instruct 1M", 0, N, N, "T", "T"},
                      {"Qwen/Qwen2.5-Coder-32B-Instruct:featherless-ai", "Qwen2.5 Coder 32B Instruct", 0, N, N, "T",
                       "T"},
                      {"black-forest-labs/FLUX.1-dev", "FLUX.1 dev", 0, N, N, "T", "I", true},
                      {"stabilityai/stable-diffusion-3-medium-diffusers", "Stable Diffusion 3 Medium", 0, N, N, "T",
                       "I", true},
                  });
}

// Fixes the order of the providers along with their ids, names and model counts. The four with a
// count of 0 are those whose models are requested at run time, and their placeholders are tested
// below.
TEST(Catalogue, ProvidersInRegistryOrderWithoutGithubCopilot)
{
    struct Expected {
        ProviderKind kind;
        const char* id;
        const char* name;
        std::size_t models;
    };
    const Expected expected[] = {
        {ProviderKind::OpenAI, "open-ai", "OpenAI", 32},
        {ProviderKind::HuggingFace, "hugging-face", "Hugging Face", 13},
        {ProviderKind::Stability, "stability", "Stability", 3},
        {ProviderKind::Anthropic, "anthropic", "Anthropic", 10},
        {ProviderKind::GoogleAI, "google-ai", "GoogleAI", 10},
        {ProviderKind::PublicAICo, "public-ai-co", "PublicAI.co/SwissAI", 0},
        {ProviderKind::XAI, "x-ai", "xAI", 12},
        {ProviderKind::Vercel, "vercel", "Vercel", 2},
        {ProviderKind::OpenRouter, "open-router", "OpenRouter", 0},
        {ProviderKind::LMStudio, "lm-studio", "LM Studio", 0},
        {ProviderKind::Ollama, "ollama", "Ollama", 0},
    };
    // The entries are compared by address further down, so this has to refer to the registry's own
    // storage. If the function returned a copy, the pointer check in the loop would fail.
    const auto providers = catalogue_providers();
    // Stops the test on a length mismatch, since the loop is bounded by the one list and indexes
    // the other.
    ASSERT_EQ(providers.size(), std::size(expected));
    for (std::size_t i = 0; i < providers.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(providers[i].kind, expected[i].kind);
        EXPECT_EQ(providers[i].id, expected[i].id);
        EXPECT_EQ(providers[i].name, expected[i].name);
        EXPECT_FALSE(providers[i].instructions.empty());
        // Plain http is allowed only for an address that starts with 127., which means a server on
        // the same machine. Every other provider has to use https.
        EXPECT_TRUE(providers[i].api_url.starts_with("https://") || providers[i].api_url.starts_with("http://127."));
        EXPECT_EQ(catalogue_models(providers[i].kind).size(), expected[i].models);
        // Looking a provider up by kind must give the very entry found in the list, not an equal
        // copy.
        EXPECT_EQ(catalogue_provider(providers[i].kind), &providers[i]);
    }
    // The kind exists in the enum and has a name, as ChoiceTextForms shows, but it has no registry
    // entry. Callers that look up a provider by kind must therefore be ready for a null pointer.
    EXPECT_EQ(catalogue_provider(ProviderKind::GithubCopilot), nullptr);

    // Only the start and the end of the text are compared. Together they show a sentence, a line
    // break and a Markdown link closed by ")." without fixing the link's target. The xAI text
    // further down has no link and is compared whole.
    EXPECT_TRUE(catalogue_provider(ProviderKind::OpenAI)
                    ->instructions.starts_with("Enter your OpenAI API key to use ChatGPT models.\n[How to get OpenAI "
                                               "API key]("));
    EXPECT_TRUE(catalogue_provider(ProviderKind::OpenAI)->instructions.ends_with(")."));
    EXPECT_EQ(catalogue_provider(ProviderKind::XAI)->instructions, "Enter your xAI API key to use its models");
    EXPECT_TRUE(catalogue_provider(ProviderKind::Stability)->api_url.ends_with("/v2beta/stable-image"));
    EXPECT_EQ(catalogue_provider(ProviderKind::LMStudio)->api_url, "http://127.0.0.1:1234");
    EXPECT_EQ(catalogue_provider(ProviderKind::Ollama)->api_url, "http://127.0.0.1:11434");
}

TEST(Catalogue, PlaceholdersStandInForRunTimeLists)
{
    struct Expected {
        // A reference, so the table compares the shared placeholder itself and makes no copy of
        // it.
        const ModelInfo& model;
        const char* id;
        const char* name;
        const char* description;
    };
    const Expected expected[] = {
        {open_router_placeholder(), "open-router", "Open Router Models",
         "Provide your OpenRouter API key in settings to retrieve models."},
        {public_ai_co_placeholder(), "public-ai-co", "PublicAI.co Models",
         "Provide your PublicAI.co (SwissAI) API key in settings to retrieve its models."},
        {ollama_placeholder(), "ollama", "Ollama Models", "Run your local Ollama to retrieve models."},
        {lm_studio_placeholder(), "lm-studio", "LM Studio Models", "Run your local LM Studio to retrieve models."},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const LanguageModel* l = e.model.as_language();
        ASSERT_NE(l, nullptr);
        // Builds the expected model from the id and name alone and adds the description. Comparing
        // whole objects then also proves that every other field still has its default value, which
        // separate checks could miss when a field is added.
        LanguageModel want(e.id, e.name);
        want.description = rizu::SharedString(e.description);
        EXPECT_EQ(*l, want);
    }
    // Built once and shared.
    EXPECT_EQ(&open_router_placeholder(), &open_router_placeholder());
}

// Every enum value must survive the trip to its id and back, so two models cannot share an id. The
// count catches a value added to or dropped from the enum.
TEST(Catalogue, OpenAIModelParsesOnlyExactIds)
{
    std::size_t count = 0;
    for (auto model : xstd::enum_iter<open_ai::OpenAIModel>()) {
        EXPECT_EQ(open_ai::parse_open_ai_model(open_ai::id(model)), model);
        ++count;
    }
    EXPECT_EQ(count, 28u);
    // Matching is exact: a capital letter or a space at either end is enough to fail.
    // "gpt-image-1" is in the OpenAI catalogue, but as an image model, so the language model
    // parser must refuse it.
    for (const char* text : {"GPT-4o", "gpt-4o ", " gpt-4o", "gpt-image-1", "", "o2"})
        EXPECT_FALSE(open_ai::parse_open_ai_model(text).has_value()) << '"' << text << '"';
}

// Samples one value from each enum to show which text it gives. id() returns the provider's own
// spelling, such as claude-opus-4-0, while to_string() for xAI and Vercel returns the member's
// name, the form their catalogues store.
TEST(Catalogue, ChoiceTextForms)
{
    EXPECT_EQ(anthropic::id(anthropic::AnthropicModel::ClaudeOpus4_0), "claude-opus-4-0");
    EXPECT_EQ(google_ai::id(google_ai::GeminiModel::Gemini2_0FlashLite), "gemini-2.0-flash-lite");
    EXPECT_EQ(stability::id(stability::StabilityModel::Sd3), "sd3");
    EXPECT_EQ(x_ai::to_string(x_ai::XAIModel::Grok4_1FastReasoning), "Grok4_1FastReasoning");
    EXPECT_EQ(vercel::to_string(vercel::VercelModel::VZeroOnePointFiveLarge), "VZeroOnePointFiveLarge");
    EXPECT_EQ(open_ai::id(open_ai::OpenAIImageModel::DallE2), "dall-e-2");
    EXPECT_EQ(kind_name(ProviderKind::GithubCopilot), "GithubCopilot");
}

// The text names the variant and then lists its record's fields in order, with an unset
// description shown as None. Both records carry the same word twice, once for the alternative and
// once for the struct inside. The image form has no token limits or support flags and puts
// is_enabled before the modalities, where the language form puts it last.
TEST(Catalogue, DebugRendering)
{
    EXPECT_EQ(debug_string(open_ai::model_info(open_ai::OpenAIModel::O1)),
              "LanguageModel(LanguageModel { id: \"o1\", name: \"o1\", description: None, max_token_count: 200000, "
              "max_output_token_count: 0, input_modalities: [Text], output_modalities: [Text], "
              "is_reasoning_supported: true, is_web_search_supported: false, is_top_k_supported: false, "
              "is_enabled: false })");
    EXPECT_EQ(debug_string(stability::model_info(stability::StabilityModel::Core)),
              "ImageModel(ImageModel { id: \"core\", name: \"Stable Image Core\", description: None, "
              "is_enabled: false, input_modalities: [Text], output_modalities: [Image] })");
}

} // namespace

} // namespace catalogue_test
