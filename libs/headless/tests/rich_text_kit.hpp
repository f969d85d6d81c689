/*
 * Builds the set of callbacks that turns rich-text tags into framework elements, so a text can be
 * laid out without an application's own styling. Block callbacks each hand back a fresh component
 * that later collects its children, while span callbacks hand back only the text style to refine.
 * The code block differs: it is rendered inside its callback and wrapped in a component that just
 * carries the finished element. The callbacks keep no state between calls, and the helper lambdas
 * they need are captured by copy because the kit outlives the function that builds it.
 */
#pragma once

// A minimal kit for a rich text: boxes for blocks (rows for table rows and
// heads), bold, italic and a blue link colour for spans, and the code block
// as the framework draws it. Shared by the rich-text tests and benches.

#include <memory>
#include <optional>
#include <span>

#include <rizu/div.hpp>
#include <rizu/window.hpp>

#include "headless/components/code_block/code_block.hpp"
#include "headless/rich_text/rich_text.hpp"

namespace rich_text_test {

using namespace rizu;
using namespace headless::rich_text;

// A component that is one element made at once (the code block).
class ElementComponent final : public RichTextComponent {
public:
    // Takes ownership of the element, so the caller's copy is moved from.
    explicit ElementComponent(AnyElement element) : m_element(std::move(element)) {}
    // Drops what it is given: the element was finished before this component existed and has no
    // place for further children.
    void child(AnyElement) override {}
    // Moves the element out, which is why it is callable on an rvalue only: the component is spent
    // after one call.
    AnyElement into_any_element() && override { return std::move(m_element); }

private:
    AnyElement m_element;
};

// Inline because the header may be included by several translation units of one program.
inline RichTextCallbacks test_kit()
{
    RichTextCallbacks kit;
    // Stacks children with 8 pixels between them; the root, lists and tables share it.
    auto column = [] {
        StyleRefinement s;
        s.display = Display::Flex;
        s.flex_direction = FlexDirection::Column;
        s.gap.height = DefiniteLength(Pixels(8));
        return s;
    };
    auto block = [](Window&, App&) -> RichTextComponentBox { return std::make_unique<DivComponent>(); };
    kit.root = shared_callback<RichTextComponentBox(Window&, App&)>(
        [column](Window&, App&) -> RichTextComponentBox { return std::make_unique<DivComponent>(column()); });
    kit.paragraph = shared_callback<RichTextComponentBox(Window&, App&)>(block);
    kit.list_item = shared_callback<RichTextComponentBox(Window&, App&)>(block);
    kit.blockquote = shared_callback<RichTextComponentBox(Window&, App&)>(block);
    // The level is ignored, so a first-level heading gets the same plain box as a sixth-level one.
    kit.heading = shared_callback<RichTextComponentBox(HeadingLevel, Window&, App&)>(
        [](HeadingLevel, Window&, App&) -> RichTextComponentBox { return std::make_unique<DivComponent>(); });
    kit.list = shared_callback<RichTextComponentBox(const ListTag&, Window&, App&)>(
        [column](const ListTag&, Window&, App&) -> RichTextComponentBox {
            return std::make_unique<DivComponent>(column());
        });
    kit.table = shared_callback<RichTextComponentBox(const TableTag&, Window&, App&)>(
        [column](const TableTag&, Window&, App&) -> RichTextComponentBox {
            return std::make_unique<DivComponent>(column());
        });
    // Lays cells side by side, 24 pixels apart. The head and the body rows share it, but no column
    // widths are set here, so nothing in this style lines the cells up between rows.
    auto row = [] {
        StyleRefinement s;
        s.display = Display::Flex;
        s.gap.width = DefiniteLength(Pixels(24));
        return s;
    };
    kit.table_head = shared_callback<RichTextComponentBox(Window&, App&)>(
        [row](Window&, App&) -> RichTextComponentBox { return std::make_unique<DivComponent>(row()); });
    kit.table_row = shared_callback<RichTextComponentBox(const TableRowTag&, std::span<const ColumnAlignment>, Window&,
                                                         App&)>(
        [row](const TableRowTag&, std::span<const ColumnAlignment>, Window&, App&) -> RichTextComponentBox {
            return std::make_unique<DivComponent>(row());
        });
    // The column alignments are not applied: a right-aligned cell gets the same unstyled box as
    // any other.
    kit.table_cell = shared_callback<RichTextComponentBox(const TableCellTag&, std::span<const ColumnAlignment>,
                                                          Window&, App&)>(
        [](const TableCellTag&, std::span<const ColumnAlignment>, Window&, App&) -> RichTextComponentBox {
            return std::make_unique<DivComponent>();
        });
    // The code arrives as a whole string here, and rendering needs the window and app, so the
    // element is made during the call and not when the component is converted.
    kit.code_block = shared_callback<RichTextComponentBox(const CodeBlockTag&, SharedString, Window&, App&)>(
        [](const CodeBlockTag& tag, SharedString code, Window& w, App& a) -> RichTextComponentBox {
            return std::make_unique<ElementComponent>(
                headless::CodeBlock(code, std::nullopt, tag.span_layout).render(w, a));
        });
    kit.strong = shared_callback<TextStyleRefinement(Window&, App&)>([](Window&, App&) {
        TextStyleRefinement s;
        s.font_weight = FontWeight::bold();
        return s;
    });
    kit.emphasis = shared_callback<TextStyleRefinement(Window&, App&)>([](Window&, App&) {
        TextStyleRefinement s;
        s.font_style = FontStyle::Italic;
        return s;
    });
    kit.link = shared_callback<TextStyleRefinement(Window&, App&)>([](Window&, App&) {
        TextStyleRefinement s;
        // Channels run from 0 to 1, and the style stores its colour as HSLA, hence the conversion.
        s.color = rgba_to_hsla(Rgba{0.1f, 0.3f, 0.9f, 1});
        return s;
    });
    return kit;
}

} // namespace rich_text_test
