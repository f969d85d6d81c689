/*
 * Supplies the callbacks from which rich text is built. Block callbacks return a component, which
 * is given its children one by one and then turned into a single element; span callbacks return
 * only a text refinement. The fill functions set just the callbacks that are still empty, so a kit
 * assigns its own before calling them. Table and row callbacks share a cursor, written when a
 * table starts and read by its rows. Code blocks and images arrive as finished elements in a
 * component that ignores children, and images with a file address are loaded through the local
 * image cache.
 */
#include "kit-common/rich_text.hpp"

#include <algorithm>
#include <memory>

#include <rizu-image/img.hpp>
#include <rizu/clipboard.hpp>
#include <rizu/div.hpp>
#include <xfile/image_source.hpp>

#include "kit-common/local_images.hpp"

#include "headless/components/button/button.hpp"
#include "headless/components/code_block/code_block.hpp"
#include "headless/components/layout/kit_layout.hpp"
#include "headless/typography/list.hpp"
#include "kit-common/kit.hpp"

namespace kit_common {

namespace rich_text_cpp {

namespace rt = headless::rich_text;
using rt::RichTextComponent;
using rt::RichTextComponentBox;
using rt::shared_callback;

rizu::AbsoluteLength px(float v) { return rizu::AbsoluteLength(rizu::Pixels(v)); }

// Tables, their rows and cells, laid out by the shared table geometry.
class TableComponent final : public RichTextComponent {
public:
    TableComponent(rizu::StyleRefinement style, rizu::ElementId id) : m_style(std::move(style)), m_id(std::move(id))
    {
    }
    void child(rizu::AnyElement element) override { m_children.push_back(std::move(element)); }
    rizu::AnyElement into_any_element() && override
    {
        // Its id keeps how far it is scrolled sideways.
        rizu::Div table = headless::table_box(m_style, std::move(m_children));
        table.interactivity().element_id = std::move(m_id);
        return std::move(table).into_any_element();
    }

private:
    rizu::StyleRefinement m_style;
    rizu::ElementId m_id;
    std::vector<rizu::AnyElement> m_children;
};

// Serves the head row and the body rows alike; they differ only in the style their callbacks pass
// in.
class RowComponent final : public RichTextComponent {
public:
    explicit RowComponent(rizu::StyleRefinement style) : m_style(std::move(style)) {}
    void child(rizu::AnyElement element) override { m_children.push_back(std::move(element)); }
    rizu::AnyElement into_any_element() && override
    {
        return headless::row_box(m_style, std::move(m_children)).into_any_element();
    }

private:
    rizu::StyleRefinement m_style;
    std::vector<rizu::AnyElement> m_children;
};

class CellComponent final : public RichTextComponent {
public:
    // The column count is that of the whole table, not of this cell's row, and the table callback
    // passes at least 1.
    CellComponent(std::optional<rt::ColumnAlignment> alignment, std::size_t columns, rizu::StyleRefinement style)
        : m_alignment(alignment), m_columns(columns), m_style(std::move(style))
    {
    }
    void child(rizu::AnyElement element) override { m_children.push_back(std::move(element)); }
    rizu::AnyElement into_any_element() && override
    {
        return headless::table_cell_box(m_alignment, m_columns, m_style, std::move(m_children)).into_any_element();
    }

private:
    // None when the cell lies past the last column that has an alignment.
    std::optional<rt::ColumnAlignment> m_alignment;
    std::size_t m_columns;
    rizu::StyleRefinement m_style;
    std::vector<rizu::AnyElement> m_children;
};

// Items of a list: numbered from the start index when there is one.
class ListComponent final : public RichTextComponent {
public:
    explicit ListComponent(const rt::ListTag& tag) : m_tag(tag) {}
    // A count of 0 marks a real item; into_any_element tells spacers apart by a count above 0.
    void child(rizu::AnyElement element) override { m_children.push_back({std::move(element), 0}); }
    void skipped(rizu::AnyElement spacer, std::size_t count) override
    {
        m_children.push_back({std::move(spacer), count});
    }
    rizu::AnyElement into_any_element() && override
    {
        // The list is put together only here, once the children are known, and in the order they
        // came, so a spacer stays between the items it separates.
        headless::TypographyList list;
        list.level(m_tag.list_level).start(m_tag.start_ix);
        // With a start index the kind is 0, the numbered form; without one the list is bulleted.
        list.kind(m_tag.start_ix ? 0 : headless::list_kind_bulleted);
        for (auto& [child, skipped] : m_children) {
            if (skipped > 0) {
                // The count goes along with the spacer, so the list learns how many items are left
                // out. A spacer is passed as it is, without the Div that wraps a real item.
                list.skipped(std::move(child), skipped);
                continue;
            }
            rizu::Div item;
            item.child(std::move(child));
            list.item(std::move(item));
        }
        return std::move(list).into_any_element();
    }

private:
    rt::ListTag m_tag;
    // Each child, or a spacer with the number of items it stands for.
    std::vector<std::pair<rizu::AnyElement, std::size_t>> m_children;
};

// A code block draws its own highlighted text into the fence's span layout,
// and an image or embed has nothing to nest: what the rich text appends is
// dropped, so nothing shows twice.
class ElementComponent final : public RichTextComponent {
public:
    explicit ElementComponent(rizu::AnyElement element) : m_element(std::move(element)) {}
    void child(rizu::AnyElement) override {}
    rizu::AnyElement into_any_element() && override { return std::move(m_element); }

private:
    rizu::AnyElement m_element;
};

// The shared starting point for blocks that need no layout beyond a style: root, paragraph, list
// item and div.
RichTextComponentBox div_with(rizu::StyleRefinement style)
{
    return std::make_unique<rt::DivComponent>(std::move(style));
}

// Row count of the table being built: rows are built inside their table's
// callback sequence, and markdown tables do not nest.
struct TableCursor {
    // Stays 0 until a table callback writes it; each new table overwrites the count of the one
    // before.
    std::uint64_t row_count = 0;
};

} // namespace rich_text_cpp

// For callbacks that have already built their whole element. The rich text still gets a component
// to append to, but what it appends is discarded.
headless::rich_text::RichTextComponentBox element_component(rizu::AnyElement element)
{
    return std::make_unique<rich_text_cpp::ElementComponent>(std::move(element));
}

// Stacks the blocks in a column with 1rem between them, so paragraphs and lists need no margins of
// their own.
rizu::StyleRefinement rich_text_root_style()
{
    rizu::StyleRefinement style;
    style.display = rizu::Display::Flex;
    style.flex_direction = rizu::FlexDirection::Column;
    style.gap.width = rizu::DefiniteLength(rizu::rems(1));
    style.gap.height = rizu::DefiniteLength(rizu::rems(1));
    return style;
}

// Each callback is tested by itself, so a kit may replace one, say the paragraph, and still get
// the others from here. Calling this again changes nothing.
void fill_shared_rich_text_callbacks(headless::rich_text::RichTextCallbacks& cb)
{
    using namespace rich_text_cpp;
    using Plain = RichTextComponentBox(rizu::Window&, rizu::App&);
    using SpanStyle = rizu::TextStyleRefinement(rizu::Window&, rizu::App&);

    if (!cb.root)
        cb.root = shared_callback<Plain>([](rizu::Window&, rizu::App&) { return div_with(rich_text_root_style()); });
    if (!cb.paragraph)
        cb.paragraph = shared_callback<Plain>([](rizu::Window&, rizu::App&) {
            rizu::StyleRefinement style;
            // Lets a long unbroken word, such as an address, wrap inside the paragraph instead of
            // running past its edge.
            style.text.overflow_wrap = rizu::OverflowWrap::WrapBreakWord;
            return div_with(std::move(style));
        });
    // Has no style of its own: the marker and the indent belong to the list that receives this
    // item as a child.
    if (!cb.list_item)
        cb.list_item = shared_callback<Plain>([](rizu::Window&, rizu::App&) { return div_with({}); });
    if (!cb.list)
        cb.list = shared_callback<RichTextComponentBox(const rt::ListTag&, rizu::Window&, rizu::App&)>(
            [](const rt::ListTag& tag, rizu::Window&, rizu::App&) -> RichTextComponentBox {
                return std::make_unique<ListComponent>(tag);
            });
    if (!cb.div)
        cb.div = shared_callback<RichTextComponentBox(const rt::DivTag&, rizu::Window&, rizu::App&)>(
            [](const rt::DivTag& tag, rizu::Window&, rizu::App&) { return div_with(tag.style); });
    // This and the next two set a single field and leave the rest unset, so nested spans add up:
    // strong inside emphasis comes out bold and italic.
    if (!cb.strong)
        cb.strong = shared_callback<SpanStyle>([](rizu::Window&, rizu::App&) {
            rizu::TextStyleRefinement text;
            text.font_weight = rizu::FontWeight::bold();
            return text;
        });
    if (!cb.emphasis)
        cb.emphasis = shared_callback<SpanStyle>([](rizu::Window&, rizu::App&) {
            rizu::TextStyleRefinement text;
            text.font_style = rizu::FontStyle::Italic;
            return text;
        });
    if (!cb.strikethrough)
        cb.strikethrough = shared_callback<SpanStyle>([](rizu::Window&, rizu::App&) {
            rizu::TextStyleRefinement text;
            text.strikethrough = rizu::StrikethroughStyle{.thickness = rizu::Pixels(1)};
            return text;
        });
}

// The look is called with the current theme each time a callback runs, so the colours follow a
// theme change without filling the callbacks again.
void fill_table_callbacks(headless::rich_text::RichTextCallbacks& cb, TableLookFn look)
{
    using namespace rich_text_cpp;
    // Shared by the table and row closures and kept alive by them. A kit that sets its own table
    // callback but not the row one leaves the count at 0, and then every row draws its bottom
    // line.
    auto cursor = std::make_shared<TableCursor>();
    if (!cb.table)
        cb.table = shared_callback<RichTextComponentBox(const rt::TableTag&, rizu::Window&, rizu::App&)>(
            [look, cursor](const rt::TableTag& tag, rizu::Window&, rizu::App& app) -> RichTextComponentBox {
                // Must be written before any row of this table is built, since the row callback
                // compares against it.
                cursor->row_count = tag.row_count;
                rizu::StyleRefinement style;
                set_border(style, 1, look(Theme::global(app)).line);
                const rizu::AbsoluteLength r{rizu::rems(0.25f)};
                style.corner_radii = {r, r, r, r};
                style.text.font_size = rizu::AbsoluteLength(rizu::rems(0.875f));
                // The name is the same for all tables; the source index makes the id differ
                // between tables of one text and stay the same from frame to frame while the text
                // before it is unchanged.
                return std::make_unique<TableComponent>(
                    std::move(style), rizu::ElementId(rizu::SharedString::from_static("table"), tag.rich_text_ix.source));
            });
    if (!cb.table_head)
        cb.table_head = shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>(
            [look](rizu::Window&, rizu::App& app) -> RichTextComponentBox {
                const TableLook colors = look(Theme::global(app));
                rizu::StyleRefinement style;
                style.background = rizu::Background(colors.head_background);
                // The head keeps its bottom line whatever the row count, as it parts the head from
                // the body.
                style.border_widths.bottom = px(1);
                style.border_color = colors.line;
                style.text.font_weight = rizu::FontWeight::semibold();
                return std::make_unique<RowComponent>(std::move(style));
            });
    if (!cb.table_row)
        cb.table_row = shared_callback<RichTextComponentBox(const rt::TableRowTag&, std::span<const rt::ColumnAlignment>,
                                                            rizu::Window&, rizu::App&)>(
            [look, cursor](const rt::TableRowTag& tag, std::span<const rt::ColumnAlignment>, rizu::Window&,
                           rizu::App& app) -> RichTextComponentBox {
                rizu::StyleRefinement style;
                // The last row has no line, as the table's own border closes it: with a count of
                // 3, rows 0 and 1 draw one and row 2 does not. Adding 1 to the index, rather than
                // taking 1 from the count, keeps a count of 0 from wrapping round.
                if (tag.row_ix + 1 != cursor->row_count) {
                    style.border_widths.bottom = px(1);
                    style.border_color = look(Theme::global(app)).line;
                }
                return std::make_unique<RowComponent>(std::move(style));
            });
    if (!cb.table_cell)
        cb.table_cell = shared_callback<RichTextComponentBox(const rt::TableCellTag&,
                                                             std::span<const rt::ColumnAlignment>, rizu::Window&,
                                                             rizu::App&)>(
            [look](const rt::TableCellTag& tag, std::span<const rt::ColumnAlignment> alignments, rizu::Window&,
                   rizu::App& app) -> RichTextComponentBox {
                const TableLook colors = look(Theme::global(app));
                rizu::StyleRefinement style;
                set_padding(style, colors.cell_padding);
                // Lines go between columns only: with 3 alignments, columns 0 and 1 draw one on
                // the right and column 2 leaves that edge to the table border. The sum on the left
                // also holds for an empty span, where size minus 1 would wrap.
                if (tag.column_ix + 1 < alignments.size()) {
                    style.border_widths.right = px(1);
                    style.border_color = colors.line;
                }
                std::optional<rt::ColumnAlignment> alignment;
                // A row may have more cells than there are alignments; the extra ones get none
                // instead of reading past the span.
                if (tag.column_ix < alignments.size())
                    alignment = alignments[tag.column_ix];
                // With no alignments the count is raised to 1, so the cell's layout is never given
                // zero columns.
                return std::make_unique<CellComponent>(alignment, std::max<std::size_t>(alignments.size(), 1),
                                                       std::move(style));
            });
}

// The kit supplies only the drawing of the block; the language lookup, the id and the outer box
// are the same for all kits.
void fill_code_block_callback(headless::rich_text::RichTextCallbacks& cb, CodeBlockFn block)
{
    using namespace rich_text_cpp;
    if (cb.code_block)
        return;
    cb.code_block = shared_callback<RichTextComponentBox(const rt::CodeBlockTag&, rizu::SharedString, rizu::Window&,
                                                         rizu::App&)>(
        [block](const rt::CodeBlockTag& tag, rizu::SharedString code, rizu::Window& window,
                        rizu::App& app) -> RichTextComponentBox {
            // Stays empty for a fence that names no syntax, and the block is then called without a
            // language.
            std::optional<syntax::Language> language;
            if (tag.syntax_name)
                language = syntax::languages_table(tag.syntax_name->view());
            rizu::ElementId id(rizu::SharedString("CodeBlock"), tag.rich_text_ix.source);
            rizu::Div box;
            // Code lines keep their own breaks and are not wrapped. The outer box clips what is
            // wider, so a long line cannot widen the text around it.
            box.style().text.white_space = rizu::WhiteSpace::Nowrap;
            box.style().overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};
            box.style().margin.bottom = rizu::Length(rizu::rems(1));
            // The tag's span layout is handed on so that the block draws its text into the layout
            // the rich text already knows for this fence.
            box.child(block(std::move(id), std::move(code), language, tag.span_layout, window, app));
            return element_component(std::move(box).into_any_element());
        });
}

// The common body for a kit's CodeBlockFn: the kit gives the styles and a ready copy button, and
// this places them in the headless code block and renders it at once.
rizu::AnyElement styled_code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                                   rizu::SpanLayout layout, CodeBlockStyles styles, rizu::AnyElement copy_button,
                                   rizu::Window& window, rizu::App& app)
{
    rizu::Div actions;
    actions.style().display = rizu::Display::Flex;
    actions.style().flex_direction = rizu::FlexDirection::Row;
    actions.style().align_items = rizu::AlignItems::Center;
    actions.style().justify_content = rizu::AlignContent::Center;
    actions.child(std::move(copy_button));

    // Each part of the code block takes a list of style functions; this wraps one fixed style as a
    // list of one.
    auto only = [](rizu::StyleRefinement style) {
        return rizu::StyleFns(std::vector<rizu::StyleFn>{refine_fn(std::move(style))});
    };
    rizu::Interactivity interactivity;
    interactivity.element_id = std::move(id);
    return headless::CodeBlock(std::move(code), language, std::move(layout))
        .interactivity(std::move(interactivity))
        .style(only(std::move(styles.frame)))
        .header_style(only(std::move(styles.header)))
        .body_style(only(std::move(styles.body)))
        .trailing(std::move(actions).into_any_element())
        .render(window, app);
}

// Changes the caller's button in place. The click listener is added to those already there, so
// others still run.
void make_copy_button(headless::Button& button, rizu::SharedString code)
{
    (void)std::move(button).hover_style([](rizu::StyleRefinement style) {
        style.mouse_cursor = rizu::CursorStyle::PointingHand;
        return style;
    });
    // The closure owns the code string, because a click comes long after this call has returned.
    button.base().click_listeners.push_back(
        std::make_shared<rizu::UniqueFunction<void(const rizu::ClickEvent&, rizu::Window&, rizu::App&)>>(
            [code = std::move(code)](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
                app.platform().write_to_clipboard(rizu::ClipboardItem::new_string(std::string(code.view())));
            }));
}

// Only file addresses take the cached path; anything else is left to the image library to
// interpret from its text.
rizu_image::ImageSource resolve_image_source(std::string_view url)
{
    if (xfile::file_address_path(url)) {
        // Read off the main thread, once per address, only from the files folder.
        return rizu_image::ImageSource(rizu_image::ImageSource::Custom(
            [address = std::string(url)](rizu::Window& window, rizu::App& app) {
                // Gives nothing while the file is being resolved or read; the cache notes the
                // asking view and has it drawn again once there is a result. The address is copied
                // into the closure, as the url view may be gone when this runs.
                return local_images(app).use(window, app, address);
            }));
    }
    return rizu_image::ImageSource(rizu::ImageSource::from_text(url));
}

// Without alt text, or with an empty one, there is no builder, so a failed picture leaves no empty
// bordered box.
rizu_image::ElementBuilder alt_text_fallback(const headless::rich_text::ImageTag& tag, const Theme& theme,
                                             float corners)
{
    if (!tag.alt_text || tag.alt_text->empty())
        return nullptr;
    // Text, border and radius are captured by value, since the builder runs later, when the
    // references to the tag and theme may no longer hold.
    return [alt = *tag.alt_text, border = theme.border(), corners]() {
        rizu::Div placeholder;
        set_border(placeholder.style(), 1, border);
        set_corners(placeholder.style(), corners);
        const rizu::DefiniteLength pad{rizu::rems(0.5f)};
        placeholder.style().padding = {pad, pad, pad, pad};
        placeholder.style().text.overflow_wrap = rizu::OverflowWrap::WrapBreakWord;
        placeholder.child(alt);
        return std::move(placeholder).into_any_element();
    };
}

// The frame carries the kit's own sizing and spacing for the box around each picture.
void fill_image_callback(headless::rich_text::RichTextCallbacks& cb, rizu::StyleRefinement frame)
{
    using namespace rich_text_cpp;
    if (cb.image)
        return;
    cb.image = rt::shared_callback<RichTextComponentBox(const rt::ImageTag&, rizu::Window&, rizu::App&)>(
        [frame = std::move(frame)](const rt::ImageTag& tag, rizu::Window&, rizu::App& app) {
            const Theme& theme = Theme::global(app);
            // One radius serves the box, the picture and the placeholder, so their corners line
            // up.
            const float corners = radius_on(theme, theme.radius, 0, 3);
            rizu::Div box;
            // Copied, not moved: the same callback builds every image. The corners and overflow
            // set next replace those the frame may carry.
            box.style() = frame;
            set_corners(box.style(), corners);
            box.style().overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};
            rizu::StyleRefinement fill;
            // The picture takes the full width and height of its box, so the frame alone decides
            // how large it is shown.
            fill.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
            fill.size.height = rizu::Length(rizu::DefiniteLength::fraction(1));
            set_corners(fill, corners);
            rizu_image::Img picture = rizu_image::img(resolve_image_source(tag.url.view())).with_style(std::move(fill));
            picture = std::move(picture).with_fallback(alt_text_fallback(tag, theme, corners));
            box.child(std::move(picture));
            return element_component(std::move(box).into_any_element());
        });
}

} // namespace kit_common
