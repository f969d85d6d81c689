// The radix look's showcase drawn by the real renderer (headless EGL) with
// the real text system and the embedded fonts, compared with its golden
// image. VOVUD_UPDATE_GOLDENS=1 rewrites the image.

#include <gtest/gtest.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/components/button.hpp"
#include "radix-themes/components/checkbox.hpp"
#include "headless/components/popper/popper_root.hpp"
#include "headless/components/toaster/toaster.hpp"
#include "radix-themes/components/lists.hpp"
#include "radix-themes/components/overlays.hpp"
#include "radix-themes/components/rich_text.hpp"
#include "radix-themes/components/select_trigger.hpp"
#include "radix-themes/components/toast.hpp"
#include "radix-themes/overlay_style.hpp"
#include "radix-themes/typography.hpp"
#include "radix-themes/components/slider.hpp"
#include "syntax/syntax_manager.hpp"
#include "radix-icons/radix_icon_element.hpp"
#include "radix-themes/components/text_field.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "rizu/elements/text_element.hpp"
#include "xstd/fx_hash.hpp"

namespace radix_themes_test {
namespace {

using namespace rizu_linux::testing;

// The gap is set for both axes, so row can reuse this and change only the direction.
Div column(float gap)
{
    Div d;
    d.style().display = Display::Flex;
    d.style().flex_direction = FlexDirection::Column;
    d.style().gap.width = DefiniteLength(Pixels(gap));
    d.style().gap.height = DefiniteLength(Pixels(gap));
    return d;
}

// Children are centred across the row, which lines up controls of different heights. A caller that
// wants them aligned at the top overrides align_items afterwards.
Div row(float gap)
{
    Div d = column(gap);
    d.style().flex_direction = FlexDirection::Row;
    d.style().align_items = AlignItems::Center;
    return d;
}

// The common ground of the golden images in this file: it fills the window with an opaque white,
// so no pixel depends on what lies behind, and sets the font and text colour that its children
// inherit.
Div white_root()
{
    Div root = column(16);
    root.style().size.width = Length(DefiniteLength::fraction(1));
    root.style().size.height = Length(DefiniteLength::fraction(1));
    root.style().padding = {DefiniteLength(Pixels(16)), DefiniteLength(Pixels(16)), DefiniteLength(Pixels(16)),
                            DefiniteLength(Pixels(16))};
    root.style().background = Background(Hsla::white());
    // Names a font explicitly, so the images don't depend on the default font of the machine.
    root.style().text.font_family = SharedString::from_static("IBM Plex Sans");
    root.style().text.color = Hsla::black();
    return root;
}

// Builds the whole gallery as one column of rows. The function runs for each frame and makes its
// elements anew, so the ids are what ties a control to its state from one frame to the next; each
// must stay unique within the window.
AnyElement showcase(Window&, App& app)
{
    if (!app.has_global<syntax::SyntaxManager>()) {
        EXPECT_TRUE(syntax::SyntaxManager::init(app));
        // The colours can be replaced only after init has created the global. A light syntax theme
        // suits the white page.
        app.global_mut<syntax::SyntaxManager>().syntax_theme = syntax::default_light_syntax_theme();
    }
    Div root = white_root();

    // Every variant in the accent colour, then high contrast, disabled,
    // selected and an icon button.
    Div buttons = row(8);
    // Paired by index with names below, and the loop runs to a fixed 7. A new variant has to be
    // added to both arrays and to that count.
    const headless::ButtonVariant kinds[] = {
        headless::ButtonVariant::Classic, headless::ButtonVariant::Solid,
        headless::ButtonVariant::Soft,    headless::ButtonVariant::Surface,
        headless::ButtonVariant::Outline, headless::ButtonVariant::Ghost,
        headless::ButtonVariant::Link,
    };
    const char* names[] = {"Classic", "Solid", "Soft", "Surface", "Outline", "Ghost", "Link"};
    for (std::size_t i = 0; i < 7; ++i) {
        radix_themes::Button button(ElementId(SharedString("variant"), i));
        button.appearance().variant = kinds[i];
        button.appearance().color_variant = theme::ColorVariant::Primary;
        button.appearance().size = 1;
        // The button is moved into the row here, so its appearance has to be set before this line.
        buttons.child(std::move(button).child(Div().child(SharedString(names[i])).into_any_element()).into_any_element());
    }
    root.child(std::move(buttons).into_any_element());

    Div states = row(8);
    // The buttons in this row each show one state; what they don't set keeps its default, so a
    // changed default shows up in the image too.
    radix_themes::Button contrast(ElementId("contrast"));
    contrast.appearance().high_contrast = true;
    states.child(std::move(contrast).child(Div().child(SharedString("High contrast")).into_any_element()).into_any_element());
    radix_themes::Button disabled(ElementId("disabled"));
    disabled.appearance().variant = headless::ButtonVariant::Surface;
    (void)std::move(disabled.inner()).disabled(true);
    states.child(std::move(disabled).child(Div().child(SharedString("Disabled")).into_any_element()).into_any_element());
    radix_themes::Button danger(ElementId("danger"));
    danger.appearance().color_variant = theme::ColorVariant::Danger;
    (void)std::move(danger.inner()).selected(true);
    states.child(std::move(danger).child(Div().child(SharedString("Selected")).into_any_element()).into_any_element());
    // This button gets an icon and no label.
    radix_themes::Button copy(ElementId("copy"));
    copy.appearance().variant = headless::ButtonVariant::Soft;
    // The icon is given a fixed size of 15 pixels instead of taking one from its surroundings.
    StyleRefinement icon_size;
    icon_size.size.width = Length(Pixels(15));
    icon_size.size.height = Length(Pixels(15));
    states.child(std::move(copy)
                     .icon(radix_icons::radix_icon(radix_icons::RadixIcon::Copy).with_style(icon_size).into_any_element())
                     .into_any_element());
    root.child(std::move(states).into_any_element());

    Div checks = row(12);
    // Six boxes cover each variant unchecked and checked, and each size in both states. Box 3, for
    // example, has size 3 % 3 = 0, variant 3 / 2 % 3 = 1 and is checked because 3 is odd.
    for (std::uint8_t i = 0; i < 6; ++i) {
        radix_themes::Checkbox box(ElementId(SharedString("check"), i));
        // The arithmetic is done in int, so the result is cast back to the field's type.
        box.appearance().size = static_cast<std::uint8_t>(i % 3);
        box.appearance().variant = static_cast<std::uint8_t>(i / 2 % 3);
        box.inner().checked_ = i % 2 == 1 ? headless::CheckboxState::Checked : headless::CheckboxState::Unchecked;
        checks.child(std::move(box).into_any_element());
    }
    root.child(std::move(checks).into_any_element());

    Div sliders = row(24);
    for (std::uint8_t variant = 0; variant < 3; ++variant) {
        // Each slider gets a holder of fixed width, so its length doesn't depend on how the row
        // shares out its space.
        Div holder;
        holder.style().size.width = Length(Pixels(150));
        radix_themes::Slider slider(ElementId(SharedString("slider"), variant));
        slider.appearance().variant = variant;
        slider.appearance().color_variant = theme::ColorVariant::Primary;
        // The three sliders start at 0.3, 0.5 and 0.7, so filled and empty parts differ from one
        // to the next.
        slider.inner().default_value = 0.3f + 0.2f * variant;
        holder.child(std::move(slider).into_any_element());
        sliders.child(std::move(holder).into_any_element());
    }
    root.child(std::move(sliders).into_any_element());

    Div fields = column(8);
    fields.style().size.width = Length(Pixels(280));
    // Paired by index with texts below.
    const radix_themes::FieldVariant variants[] = {radix_themes::FieldVariant::Surface,
                                                   radix_themes::FieldVariant::Classic,
                                                   radix_themes::FieldVariant::Soft};
    const char* texts[] = {"Surface field", "Classic field", "Soft field"};
    for (std::size_t i = 0; i < 3; ++i) {
        radix_themes::TextField field(ElementId(SharedString("field"), i));
        field.options().variant = variants[i];
        field.options().size = 2;
        field.input().default_value(texts[i]);
        fields.child(std::move(field).into_any_element());
    }
    // This field gets no default value, so the placeholder is what it shows.
    radix_themes::TextField empty(ElementId("placeholder"));
    empty.options().size = 1;
    empty.input().placeholder("Search models\xe2\x80\xa6");
    fields.child(std::move(empty).into_any_element());
    radix_themes::TextArea area(ElementId("area"));
    area.options().size = 2;
    // Three rows for two lines of text, so the area is drawn with room left over.
    area.input().default_value("A text area\nwith two lines").rows(3);
    Div area_box;
    // The height is fixed from outside, which keeps the rows above and below where they are if the
    // area's own height changes.
    area_box.style().size.height = Length(Pixels(72));
    area_box.child(std::move(area).into_any_element());
    fields.child(std::move(area_box).into_any_element());
    Div lower = row(24);
    // The fields and the rich text differ in height; row would centre them against each other, so
    // they are aligned at the top instead.
    lower.style().align_items = AlignItems::Start;
    lower.child(std::move(fields).into_any_element());
    Div text_box;
    // Across the window this makes 16 + 280 + 24 + 300 + 16 = 636 pixels, which fits into the 660
    // the golden image is wide.
    text_box.style().size.width = Length(Pixels(300));
    radix_themes::RichText text(ElementId("rich"));
    // One sample of each kind of block and inline style. The size column is right-aligned, and the
    // numbers 1 and 22 differ in length so that the alignment can be seen. The code block is what
    // needs the syntax manager set up at the top.
    text.inner().markdown(SharedString(
        "### Rich text\n\nSome **bold**, *italic*, `code` and a [link](https://example.com).\n\n"
        "> A quotation\n\n- one\n- two\n\n| Name | Size |\n|------|-----:|\n| a | 1 |\n| b | 22 |\n\n"
        "```rust\nfn main() {}\n```\n"));
    text_box.child(std::move(text).into_any_element());
    lower.child(std::move(text_box).into_any_element());
    root.child(std::move(lower).into_any_element());
    return root.into_any_element();
}

// A window drawn by the real renderer with the embedded fonts.
struct GoldenWindow {
    // Must stay declared before window: members are initialised in declaration order, and the
    // window's surface is built on this renderer's atlas. Destruction runs the other way, so the
    // window goes before the renderer.
    std::unique_ptr<rizu_linux::GlRenderer> renderer = headless_renderer();
    std::uint32_t width;
    std::uint32_t height;
    KitWindow window;

    // The sizes are kept as integers for the renderer and the image, and passed to the window as
    // floats. The window's surface uses the renderer's own sprite atlas, so the glyphs and
    // pictures it places there are the ones the renderer draws from.
    GoldenWindow(KitWindow::Build build, std::uint32_t w, std::uint32_t h)
        : width(w), height(h),
          window(std::move(build), theme::Theme::create({}), static_cast<float>(w), static_cast<float>(h),
                 embedded_text_system(), std::make_unique<AtlasSurface>(renderer->sprite_atlas()))
    {
    }

    // Draws the current state of the window once more, renders that scene and compares the pixels
    // with the stored image called name. The ASSERTs leave only this function, not the test that
    // called it, so the tests call it as their last step.
    void expect_matches(const std::string& name)
    {
        // The reference points at the scene of this draw, so the window must not be drawn again
        // before the renderer has used it.
        const Scene& scene = window.draw();
        // GL calls act on the current context, so this comes before the resize, the drawing and
        // the reading of pixels.
        ASSERT_TRUE(renderer->make_current());
        ASSERT_TRUE(renderer->resize(width, height));
        renderer->set_background_appearance(WindowBackgroundAppearance::Opaque);
        auto drawn = renderer->draw(scene);
        // The error is read only when the check fails; on success the streamed part is not
        // evaluated.
        ASSERT_TRUE(drawn) << drawn.error().to_string();
        // The pixels are read after the draw call and with the same width and height, since the
        // comparison needs both to describe the same frame.
        rizu_linux::testing::Image image{width, height, renderer->read_pixels()};
        expect_matches_golden(image, name);
    }
};

TEST(RadixShowcase, MatchesItsGoldenImage)
{
    GoldenWindow g(showcase, 660, 640);
    // Past the checkbox fade-in.
    g.window.draw();
    // An animation counts from the frame that first shows it. The draw above starts the fade, the
    // clock then passes it by, and expect_matches draws the finished state. Without that first
    // draw the image would catch the fade at its beginning.
    g.window.dispatcher().advance_clock(std::chrono::milliseconds(200));
    g.expect_matches("radix_showcase");
}

AnyElement label(const char* text) { return Div().child(SharedString(text)).into_any_element(); }

// An open select list under its trigger, and a toast in the corner.
TEST(RadixOverlays, SelectListAndToastMatchTheirGoldenImage)
{
    using RadixToaster = headless::Toaster<radix_themes::Toast>;
    // A toaster can be created only once an app exists, but the builder is needed to create the
    // window. The shared optional bridges this: it is empty at first and filled further down.
    auto toaster = std::make_shared<std::optional<Entity<RadixToaster>>>();
    KitWindow::Build build = [toaster](Window&, App&) {
        auto content = std::make_shared<headless::PopperRoot<headless::SelectContent>::ContentBuilder>(
            [](Window&, App& a) -> std::optional<Entity<headless::SelectContent>> {
                auto made = radix_themes::select_content(a);
                auto state = a.read(made).state();
                const char* names[] = {"Small", "Medium", "Large", "Full"};
                for (int i = 0; i < 4; ++i) {
                    // The separator goes before "Full", the last of the four labels.
                    if (i == 3)
                        state->items.push_back(headless::SelectRow::separator());
                    headless::SelectItem item(ElementId(SharedString("size"), i));
                    item.label.push_back(std::make_shared<std::function<AnyElement(Window&, App&)>>(
                        [text = names[i]](Window&, App&) { return label(text); }));
                    state->items.push_back(headless::SelectRow::of(std::move(item)));
                }
                // Selection and focus are on different rows, "Medium" and "Large", so the image
                // shows the check mark and the highlight separately.
                state->selected_ix = 1;
                state->focused_ix = 2;
                return made;
            });
        radix_themes::SelectTrigger trigger(ElementId("trigger"));
        trigger.appearance().variant = headless::ButtonVariant::Surface;
        Div holder;
        holder.style().size.width = Length(Pixels(180));
        holder.style().display = Display::Flex;
        // Ties the list to the trigger's bottom left corner, so that it opens beneath it.
        headless::PopperAnchor below;
        below.popper_anchor_type = headless::PopperAnchorType::Component;
        below.component_corner = headless::Corner::BottomLeft;
        // The trigger's label is a fixed text and doesn't follow the state; it repeats the name at
        // selected_ix by hand.
        holder.child(headless::PopperRoot<headless::SelectContent>(
                         ElementId("select"), std::move(trigger).label(label("Medium")).into_any_element(), content)
                         .anchor(below)
                         .into_any_element());
        Div root = white_root();
        root.child(std::move(holder).into_any_element());
        // Frames drawn before the toaster is created have to leave it out, as the optional is
        // still empty.
        if (*toaster)
            root.child(AnyView::from(**toaster).into_any_element());
        return root.into_any_element();
    };
    GoldenWindow g(build, 520, 320);
    // Runs after the window and its app exist. From the next frame on the builder finds the
    // toaster and adds it to the page.
    g.window.app->update([&](App& cx) {
        *toaster = cx.new_entity<RadixToaster>([&] { return RadixToaster(cx); });
        auto state = headless::ToastState::create(ElementId("toast"), cx);
        state->message = std::make_shared<std::function<AnyElement(App&)>>(
            [](App&) { return label("The settings were saved."); });
        auto toast = radix_themes::Toast::create(state, cx);
        // Toasts are added through the entity's own update, which provides the context that add
        // asks for.
        cx.update(**toaster, [&](RadixToaster& t, Context<RadixToaster>& tcx) { t.add(toast, tcx); });
    });
    // The page's padding puts the holder at (16, 16), 180 pixels wide, so this point hits the
    // trigger.
    g.window.click(40, 32);
    // Takes the pointer off the trigger and away from the list at the left, so no hover changes
    // what the image shows.
    g.window.move(500, 300);
    g.window.advance(std::chrono::milliseconds(200));
    // Just the select list counts as an overlay; the toaster is drawn as a child of the page.
    ASSERT_EQ(g.window.overlay_count(), 1u);
    g.expect_matches("radix_overlays");
}

// A delete confirmation: the title, the question and the buttons packed at
// the right, over the dimmed window.
TEST(RadixOverlays, DialogMatchesItsGoldenImage)
{
    KitWindow::Build build = [](Window&, App&) {
        auto content = std::make_shared<headless::PopperRoot<radix_themes::DialogContent>::ContentBuilder>(
            [](Window&, App& a) -> std::optional<Entity<radix_themes::DialogContent>> {
                auto options = std::make_shared<headless::DialogOptions>();
                // The 520-pixel window leaves 520 - 32 = 488, so the dialog keeps its full width
                // of 420.
                options->center_width = DefiniteLength(Pixels(420));
                options->children = std::make_shared<std::function<AnyElement(Window&, App&)>>([](Window&, App& app) {
                    // The theme is looked up while the body is being drawn, so the styles follow
                    // the theme in use at that moment.
                    const theme::Theme& t = theme::Theme::global(app);
                    Div title;
                    // The assignment replaces the whole style, so further changes to this element
                    // would have to come after it.
                    title.style() = radix_themes::dialog_top_section({}, t);
                    title.child(SharedString("Delete message"));
                    Div question;
                    question.style() = radix_themes::dialog_section({}, t);
                    question.child(SharedString("Are you sure you want to delete the message?"));
                    Div actions;
                    // This style packs the buttons at the end of the line, so the last one added,
                    // Delete, is the rightmost.
                    actions.style() = radix_themes::dialog_actions_section({}, t);
                    radix_themes::Button cancel(ElementId("cancel"));
                    cancel.appearance().variant = headless::ButtonVariant::Soft;
                    actions.child(std::move(cancel).child(label("Cancel")).into_any_element());
                    radix_themes::Button remove(ElementId("delete"));
                    remove.appearance().color_variant = theme::ColorVariant::Danger;
                    actions.child(std::move(remove).child(label("Delete")).into_any_element());
                    Div body;
                    // The body names the font itself and doesn't count on the page's text style,
                    // since the dialog is shown as an overlay and not as a child of white_root.
                    body.style().text.font_family = SharedString::from_static("IBM Plex Sans");
                    body.child(std::move(title).into_any_element())
                        .child(std::move(question).into_any_element())
                        .child(std::move(actions).into_any_element());
                    return std::move(body).into_any_element();
                });
                auto state = headless::PopperContentState::create(a);
                return radix_themes::DialogContent::create(options, state, a);
            });
        headless::PopperAnchor center;
        center.popper_anchor_type = headless::PopperAnchorType::Center;
        radix_themes::Button open(ElementId("open"));
        Div root = white_root();
        // Items in a column stretch to its full width by default; aligning at the start keeps the
        // button as wide as its label needs.
        root.style().align_items = AlignItems::Start;
        root.child(headless::PopperRoot<radix_themes::DialogContent>(
                       ElementId("dialog"), std::move(open).child(label("Delete")).into_any_element(), content)
                       .anchor(center)
                       .into_any_element());
        return root.into_any_element();
    };
    GoldenWindow g(build, 520, 320);
    // The button starts at (16, 16) because of the page's padding, and this point lies within it.
    g.window.click(40, 32);
    // The centred dialog spans x 50 to 470, so the pointer ends up beside it and none of its
    // buttons is drawn as hovered.
    g.window.move(510, 310);
    // Lets time pass so the image shows the dialog fully open.
    g.window.advance(std::chrono::milliseconds(200));
    ASSERT_EQ(g.window.overlay_count(), 1u);
    g.expect_matches("radix_dialog");
}

} // namespace
} // namespace radix_themes_test
