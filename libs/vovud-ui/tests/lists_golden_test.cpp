// An open select, menu and model picker in both looks (radix on the left,
// brisel on the right), drawn by the real renderer with the embedded fonts
// and compared with their golden picture.

#include <gtest/gtest.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "headless/actions.hpp"
#include "icon_assets.hpp"
#include "golden_window.hpp"
#include "kit_fixture.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/menu/menu_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "vovud-ui/components/search_select/provider_model_select.hpp"
#include "vovud-ui/components/select/select_content.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// One strip's size in pixels. The golden picture holds two strips across and three down, 720 ×
// 900, so changing either number changes the picture's layout and needs a new golden image.
constexpr std::uint32_t strip_width = 360;
constexpr std::uint32_t strip_height = 300;

AnyElement list_text(const char* text) { return Div().child(SharedString(text)).into_any_element(); }

// The theme's background behind a 200-pixel column at (16, 16).
Div strip_root(App& app)
{
    // The root fills the whole strip, so its background covers every pixel, and it sets the font
    // family and text colour itself rather than leaving them to defaults that could change the
    // picture.
    const theme::Theme& t = theme::Theme::global(app);
    Div root;
    root.style().size.width = Length(DefiniteLength::fraction(1));
    root.style().size.height = Length(DefiniteLength::fraction(1));
    root.style().padding = {DefiniteLength(Pixels(16)), DefiniteLength(Pixels(16)), DefiniteLength(Pixels(16)),
                            DefiniteLength(Pixels(16))};
    root.style().display = Display::Flex;
    root.style().align_items = AlignItems::Start;
    root.style().background = Background(t.background());
    root.style().text.font_family = SharedString::from_static("IBM Plex Sans");
    root.style().text.color = t.is_dark ? Hsla::white() : Hsla::black();
    return root;
}

// `T` appears only inside a nested type name, from which C++ cannot deduce it, so callers have to
// spell it out as in `below_trigger<vovud_ui::MenuContent>`.
template <typename T>
AnyElement below_trigger(AnyElement trigger, typename vovud_ui::PopperRoot<T>::ContentBuilder content)
{
    auto root = vovud_ui::PopperRoot<T>::component();
    // The list hangs from the trigger's bottom-left corner, which keeps its place in the strip
    // fixed by the trigger's own box.
    root.anchor().component_corner = headless::Corner::BottomLeft;
    return std::move(root).child(std::move(trigger)).content(std::move(content)).into_any_element();
}

// The size select of the settings: soft Primary highlight on "Large",
// "Medium" chosen.
AnyElement select_strip(Window&, App& app)
{
    Div root = strip_root(app);
    vovud_ui::SelectTrigger trigger = std::move(vovud_ui::SelectTrigger().label("Medium")).variant(vovud_ui::ButtonVariant::Surface);
    // The fixed width keeps the trigger from following the length of its label.
    trigger.style().size.width = Length(Pixels(200));
    root.child(below_trigger<vovud_ui::SelectContent>(
        std::move(trigger).into_any_element(), [](Window&, App& a) -> std::optional<Entity<vovud_ui::SelectContent>> {
            auto made = vovud_ui::SelectContent::create(a);
            const auto& list = a.read(made);
            // Choices count from zero, so 1 is "Medium". The highlight set below is a separate
            // index, which lets one picture show both the chosen and the highlighted row.
            list.variant().color_variant().set_selected(1);
            // An empty name stands for a separator. The names are string literals, so the row
            // closures may keep the bare pointer for as long as the list lives.
            for (const char* name : {"Small", "Medium", "Large", "", "Full"}) {
                if (!*name) {
                    list.separator();
                    continue;
                }
                list.item(vovud_ui::SelectItem().label([name](Window&, App&) { return list_text(name); }));
            }
            // The highlight is written straight into the list's state, so the picture needs no key
            // press or pointer position to show it on "Large".
            list.state()->focused_ix = 2;
            return made;
        }));
    return root.into_any_element();
}

// A conversation row's menu: soft highlight on "Rename".
AnyElement menu_strip(Window&, App& app)
{
    Div root = strip_root(app);
    root.child(below_trigger<vovud_ui::MenuContent>(
        std::move(vovud_ui::Button().label("Actions")).variant(vovud_ui::ButtonVariant::Soft).into_any_element(),
        [](Window&, App& a) -> std::optional<Entity<vovud_ui::MenuContent>> {
            auto made = vovud_ui::MenuContent::create(a);
            const auto& menu = a.read(made);
            menu.soft();
            // `n` numbers only the real rows, while list positions count the separator as well:
            // "Delete" gets id 2 but stands at position 3.
            std::uint64_t n = 0;
            for (const char* name : {"Star", "Rename", "", "Delete"}) {
                if (!*name) {
                    menu.separator();
                    continue;
                }
                menu.item(std::move(vovud_ui::MenuItem().id(ElementId(SharedString("entry"), n++)))
                              .label([name](const headless::MenuItem&, Window&, App&) { return list_text(name); }));
            }
            // This is a position in the list, not a row id. The two agree here because no
            // separator comes before "Rename".
            menu.state()->focused_ix = 1;
            return made;
        }));
    return root.into_any_element();
}

// Ids are the visible names with "-id" added, so `model_strip` can name its choice as "OpenAI-id"
// and "gpt-4o-id". Two calls with the same provider name give the same provider id, which puts
// both OpenAI models under one provider.
ai::provider::ProviderModel golden_model(const char* provider, const char* model, bool anthropic)
{
    if (anthropic) {
        ai::provider::AnthropicProvider p;
        p.id = SharedString(std::string(provider) + "-id");
        p.name = SharedString(provider);
        return {ai::provider::LanguageModel(std::string(model) + "-id", SharedString(model)), p};
    }
    ai::provider::OpenAIProvider p;
    p.id = SharedString(std::string(provider) + "-id");
    p.name = SharedString(provider);
    return {ai::provider::LanguageModel(std::string(model) + "-id", SharedString(model)), p};
}

// The thread's model picker, "gpt-4o" chosen.
AnyElement model_strip(Window&, App& app)
{
    // The entries are static because the strip is built anew for each window and frame: the
    // trigger is handed a pointer to the first one and the content closure uses the vector without
    // capturing it. The vector is const, so that pointer stays valid.
    static const auto entries = std::make_shared<const std::vector<ai::provider::ProviderModel>>(
        std::vector<ai::provider::ProviderModel>{golden_model("OpenAI", "gpt-4o", false),
                                                 golden_model("Anthropic", "Claude Sonnet", true),
                                                 golden_model("OpenAI", "o3-mini", false)});
    Div root = strip_root(app);
    vovud_ui::SelectTrigger trigger = vovud_ui::provider_model_trigger(
        std::move(vovud_ui::SelectTrigger()).variant(vovud_ui::ButtonVariant::Surface).size(1), 8, &(*entries)[0]);
    root.child(below_trigger<vovud_ui::SearchSelectContent>(
        std::move(trigger).into_any_element(),
        [](Window&, App& a) -> std::optional<Entity<vovud_ui::SearchSelectContent>> {
            // The choice is named by provider id and model id together, and has to match the entry
            // given to the trigger for the label and the chosen row to agree.
            return vovud_ui::provider_model_content(
                a, entries, std::pair(SharedString("OpenAI-id"), SharedString("gpt-4o-id")), nullptr);
        }));
    return root.into_any_element();
}

// Each strip gets a window of its own, is opened by a real click and drawn by one shared renderer.
// Its pixels are copied into one large picture, which is compared once at the end.
TEST(KitLists, OpenListsMatchTheirGoldenImage)
{
    auto renderer = rizu_linux::testing::headless_renderer();
    // The position in this array is the strip's row in the picture, so a new strip goes last and
    // the counts of three below grow with it.
    const KitWindow::Build strips[] = {select_strip, menu_strip, model_strip};
    // Rows of strips, radix then brisel in each.
    std::vector<std::uint8_t> pixels(std::size_t(strip_width) * 2 * strip_height * 3 * 4);
    for (std::size_t s = 0; s < 3; ++s) {
        for (std::size_t look = 0; look < 2; ++look) {
            auto w = golden_window(strips[s],
                                   theme::Theme::create({.variant = look ? theme::ThemeVariant::BriselUI
                                                                         : theme::ThemeVariant::RadixThemes}),
                                   strip_width, strip_height, *renderer);
            // The icons are served before the first draw, so no frame is laid out without them.
            w.app->update([](App& cx) { serve_kit_icons(cx); });
            w.draw();
            // The strip's padding puts the trigger's corner at (16, 16), so this point lies inside
            // it in all three strips.
            w.click(40, 30);
            // The pointer is parked in the far corner, because a pointer resting on a row would
            // move the highlight away from the one the strip has set.
            w.move(strip_width - 4, strip_height - 4);
            w.draw();
            // Without this check a list that failed to open would show up only as a puzzling
            // picture difference. The message gives the strip and the look.
            ASSERT_EQ(w.overlay_count(), 1u) << s << " " << look;
            const Scene& scene = w.draw();
            // The GL context must be current before the resize, the drawing and the reading back,
            // since GL calls act on whichever context is current.
            ASSERT_TRUE(renderer->make_current());
            ASSERT_TRUE(renderer->resize(strip_width, strip_height));
            renderer->set_background_appearance(WindowBackgroundAppearance::Opaque);
            auto drawn = renderer->draw(scene);
            ASSERT_TRUE(drawn) << drawn.error().to_string();
            const std::vector<std::uint8_t> read = renderer->read_pixels();
            for (std::uint32_t y = 0; y < strip_height; ++y) {
                // Byte offset of this pixel row in the large picture, which is 720 pixels wide
                // with 4 bytes each. For strip 1 in the right-hand look at y = 0 it is ((300 + 0)
                // × 720 + 360) × 4 = 865440.
                const std::size_t to = ((s * strip_height + y) * strip_width * 2 + look * strip_width) * 4;
                // One strip row is 360 × 4 = 1440 bytes. The copy goes row by row because the
                // other look's pixels lie between two rows of the same strip.
                std::copy_n(read.begin() + std::ptrdiff_t(y) * strip_width * 4, strip_width * 4,
                            pixels.begin() + std::ptrdiff_t(to));
            }
        }
    }
    rizu_linux::testing::Image image{strip_width * 2, strip_height * 3, std::move(pixels)};
    rizu_linux::testing::expect_matches_golden(image, "kit_lists");
}

} // namespace
} // namespace vovud_ui_test
