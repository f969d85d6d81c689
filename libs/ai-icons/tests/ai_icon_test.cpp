/*
 * Checks the icon tables against written-out expectations: names and paths by enum position, the
 * kebab-case conversion on its own, and the icon chosen for each provider kind. The first and last
 * tests walk an enum by index beside a table of cases, so those tables must keep the enum's order.
 * Both compare sizes first and stop there on a mismatch, before the loop pairs up entries.
 */
#include <ai-icons/ai_icon.hpp>

#include <gtest/gtest.h>
#include <xstd/enum_iter.hpp>

using ai_icons::AiIcon;
using ai::provider::ProviderKind;

TEST(AiIcons, DisplayNamesAndAssetPathsInOrder)
{
    struct Case {
        std::string_view display, path;
    };
    // The row number is cast to the icon below, so a new enumerator needs its row at the same
    // place.
    const Case cases[ai_icons::ai_icon_count] = {
        {"Ai", "ai-icons/ai.svg"},
        {"Anthropic", "ai-icons/anthropic.svg"},
        {"Claude", "ai-icons/claude.svg"},
        {"open-ai", "ai-icons/open-ai.svg"},
        {"Ollama", "ai-icons/ollama.svg"},
        {"google-ai", "ai-icons/google-ai.svg"},
        {"HuggingFace", "ai-icons/hugging-face.svg"},
        {"Stability", "ai-icons/stability.svg"},
        {"Gemini", "ai-icons/gemini.svg"},
        {"publicai-co", "ai-icons/publicai-co.svg"},
        {"x-ai", "ai-icons/x-ai.svg"},
        {"lm-studio", "ai-icons/lm-studio.svg"},
        {"V0", "ai-icons/v0.svg"},
        {"OpenRouter", "ai-icons/open-router.svg"},
        {"Arrow", "ai-icons/arrow.svg"},
        {"Text", "ai-icons/text.svg"},
        {"Image", "ai-icons/image.svg"},
        {"Reasoning", "ai-icons/reasoning.svg"},
        {"ReasoningNone", "ai-icons/reasoning-none.svg"},
        {"ReasoningEffortOne", "ai-icons/reasoning-effort-one.svg"},
        {"ReasoningEffortTwo", "ai-icons/reasoning-effort-two.svg"},
        {"ReasoningEffortThree", "ai-icons/reasoning-effort-three.svg"},
    };
    auto files = ai_icons::ai_icon_files();
    ASSERT_EQ(files.size(), ai_icons::ai_icon_count);
    for (std::size_t i = 0; i < ai_icons::ai_icon_count; ++i) {
        auto icon = static_cast<AiIcon>(i);
        EXPECT_EQ(fmt::format("{}", icon), cases[i].display);
        EXPECT_EQ(ai_icons::asset_path(icon), cases[i].path);
        // Ties the derived path to the embedded files: a renamed icon or a missing SVG fails here,
        // though the two text comparisons may still pass.
        EXPECT_TRUE(files.find(cases[i].path)) << cases[i].path;
    }
}

TEST(AiIcons, KebabCase)
{
    struct Case {
        std::string_view name, kebab;
    };
    // Covers a capital after a lower-case letter, after a digit and after another capital, as well
    // as text already converted and the empty string.
    const Case cases[] = {
        {"HuggingFace", "hugging-face"},
        {"ReasoningEffortOne", "reasoning-effort-one"},
        {"V0", "v0"},
        {"Ai", "ai"},
        {"open-ai", "open-ai"},
        {"x-ai", "x-ai"},
        {"lm-studio", "lm-studio"},
        {"Model3Turbo", "model3-turbo"},
        {"ABC", "abc"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ai_icons::to_kebab_case(c.name), c.kebab) << c.name;
        // Converting again changes nothing.
        EXPECT_EQ(ai_icons::to_kebab_case(c.kebab), c.kebab) << c.name;
    }
}

TEST(AiIcons, ProviderKinds)
{
    struct Case {
        ProviderKind kind;
        AiIcon icon;
    };
    const Case cases[] = {
        {ProviderKind::OpenAI, AiIcon::OpenAI},         {ProviderKind::HuggingFace, AiIcon::HuggingFace},
        {ProviderKind::Stability, AiIcon::Stability},   {ProviderKind::OpenRouter, AiIcon::OpenRouter},
        {ProviderKind::Anthropic, AiIcon::Anthropic},   {ProviderKind::GoogleAI, AiIcon::GoogleAI},
        {ProviderKind::PublicAICo, AiIcon::PublicAICo}, {ProviderKind::XAI, AiIcon::XAI},
        {ProviderKind::LMStudio, AiIcon::LMStudio},     {ProviderKind::Vercel, AiIcon::V0},
        {ProviderKind::GithubCopilot, AiIcon::Anthropic}, {ProviderKind::Ollama, AiIcon::Ollama},
    };
    const auto& kinds = xstd::EnumVariants<ProviderKind>::variants;
    // The loop indexes the cases by the enum's size, so a kind added without a case must stop the
    // test here.
    ASSERT_EQ(kinds.size(), std::size(cases));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Confirms that the row belongs to this kind, so that a reordered enum is reported as such
        // and not only as a wrong icon.
        EXPECT_EQ(cases[i].kind, kinds[i]);
        EXPECT_EQ(ai_icons::provider_icon(kinds[i]), cases[i].icon) << ai::provider::kind_name(kinds[i]);
    }
}
