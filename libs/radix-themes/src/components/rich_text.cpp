#include "radix-themes/components/rich_text.hpp"

#include <algorithm>

#include <rizu/div.hpp>
#include <rizu-image/img.hpp>

#include "headless/component_element.hpp"
#include "headless/components/layout/kit_layout.hpp"
#include "headless/typography/list.hpp"
#include "kit-common/kit.hpp"
#include "radix-themes/components/code_block.hpp"
#include "radix-themes/typography.hpp"
#include "syntax/language.hpp"

namespace radix_themes {

namespace rich_text_cpp {

namespace rt = headless::rich_text;
using rt::DivComponent;
using rt::RichTextComponent;
using rt::RichTextComponentBox;

rizu::AbsoluteLength px(float v) { return rizu::AbsoluteLength(rizu::Pixels(v)); }

// Rows of a table, laid out by the shared table geometry.
class TableComponent final : public RichTextComponent {
public:
    explicit TableComponent(rizu::StyleRefinement style) : m_style(std::move(style)) {}
    void child(rizu::AnyElement element) override { m_children.push_back(std::move(element)); }
    rizu::AnyElement into_any_element() && override
    {
        return headless::table_box(m_style, std::move(m_children)).into_any_element();
    }

private:
    rizu::StyleRefinement m_style;
    std::vector<rizu::AnyElement> m_children;
};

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
    std::optional<rt::ColumnAlignment> m_alignment;
    std::size_t m_columns;
    rizu::StyleRefinement m_style;
    std::vector<rizu::AnyElement> m_children;
};

// Items of a list: numbered from the start index when there is one.
class ListComponent final : public RichTextComponent {
public:
    explicit ListComponent(const rt::ListTag& tag) : m_tag(tag) {}
    void child(rizu::AnyElement element) override { m_children.push_back(std::move(element)); }
    rizu::AnyElement into_any_element() && override
    {
        headless::TypographyList list;
        list.level(m_tag.list_level).start(m_tag.start_ix);
        list.kind(m_tag.start_ix ? 0 : headless::list_kind_bulleted);
        for (auto& child : m_children) {
            rizu::Div item;
            item.child(std::move(child));
            list.item(std::move(item));
        }
        return std::move(list).into_any_element();
    }

private:
    rt::ListTag m_tag;
    std::vector<rizu::AnyElement> m_children;
};

// The code block draws its own highlighted text into the tag's span layout,
// so the text the element appends is not shown twice.
class CodeBlockComponent final : public RichTextComponent {
public:
    explicit CodeBlockComponent(rizu::AnyElement block) : m_block(std::move(block)) {}
    void child(rizu::AnyElement) override {}
    rizu::AnyElement into_any_element() && override { return std::move(m_block); }

private:
    rizu::AnyElement m_block;
};

class ImageComponent final : public RichTextComponent {
public:
    ImageComponent(rizu::StyleRefinement box, rizu::AnyElement image) : m_box(std::move(box)), m_image(std::move(image))
    {
    }
    void child(rizu::AnyElement) override {}
    rizu::AnyElement into_any_element() && override
    {
        rizu::Div box;
        box.style() = std::move(m_box);
        box.child(std::move(m_image));
        return std::move(box).into_any_element();
    }

private:
    rizu::StyleRefinement m_box;
    rizu::AnyElement m_image;
};

RichTextComponentBox div_with(rizu::StyleRefinement style) { return std::make_unique<DivComponent>(std::move(style)); }

TypographyOptions heading_options(rt::HeadingLevel level)
{
    TextSize size = TextSize::Size3;
    if (level <= rt::HeadingLevel::H2)
        size = TextSize::Size5;
    else if (level <= rt::HeadingLevel::H4)
        size = TextSize::Size4;
    return {.size = size, .weight = TextWeight::Bold};
}

rizu::StyleRefinement blockquote_style(const Theme& t, float rem)
{
    rizu::StyleRefinement style = typography_style({}, t, {});
    style.border_widths.left = px(std::max(kit_common::space(t, 1), 0.25f * rem));
    style.border_color = scale_of(t, std::nullopt, ColorVariant::Primary).alpha(6);
    style.padding.left = rizu::DefiniteLength(
        rizu::Pixels(std::min(kit_common::space(t, 5), std::max(kit_common::space(t, 3), 0.5f * rem))));
    return style;
}

// Row count of the table being built: rows are built inside their table's
// callback sequence, and markdown tables do not nest.
struct TableCursor {
    std::uint64_t row_count = 0;
};

} // namespace rich_text_cpp

void fill_rich_text_callbacks(headless::rich_text::RichTextCallbacks& cb)
{
    using namespace rich_text_cpp;
    using rt::shared_callback;
    auto theme_of = [](rizu::App& app) -> const Theme& { return Theme::global(app); };

    if (!cb.root)
        cb.root = shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>([](rizu::Window&, rizu::App&) {
            rizu::StyleRefinement style;
            style.display = rizu::Display::Flex;
            style.flex_direction = rizu::FlexDirection::Column;
            style.gap.width = rizu::DefiniteLength(rizu::rems(1));
            style.gap.height = rizu::DefiniteLength(rizu::rems(1));
            return div_with(std::move(style));
        });
    if (!cb.paragraph)
        cb.paragraph = shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>([](rizu::Window&, rizu::App&) {
            rizu::StyleRefinement style;
            style.text.overflow_wrap = rizu::OverflowWrap::WrapBreakWord;
            return div_with(std::move(style));
        });
    if (!cb.heading)
        cb.heading = shared_callback<RichTextComponentBox(rt::HeadingLevel, rizu::Window&, rizu::App&)>(
            [theme_of](rt::HeadingLevel level, rizu::Window&, rizu::App& app) {
                return div_with(typography_style({}, theme_of(app), heading_options(level)));
            });
    if (!cb.blockquote)
        cb.blockquote = shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>(
            [theme_of](rizu::Window& window, rizu::App& app) {
                return div_with(blockquote_style(theme_of(app), window.rem_size().value));
            });
    if (!cb.list_item)
        cb.list_item = shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>(
            [](rizu::Window&, rizu::App&) { return div_with({}); });
    if (!cb.list)
        cb.list = shared_callback<RichTextComponentBox(const rt::ListTag&, rizu::Window&, rizu::App&)>(
            [](const rt::ListTag& tag, rizu::Window&, rizu::App&) -> RichTextComponentBox {
                return std::make_unique<ListComponent>(tag);
            });
    if (!cb.code_block)
        cb.code_block = shared_callback<RichTextComponentBox(const rt::CodeBlockTag&, rizu::SharedString, rizu::Window&,
                                                             rizu::App&)>(
            [](const rt::CodeBlockTag& tag, rizu::SharedString code, rizu::Window& window,
               rizu::App& app) -> RichTextComponentBox {
                std::optional<syntax::Language> language;
                if (tag.syntax_name)
                    language = syntax::languages_table(tag.syntax_name->view());
                rizu::ElementId id(rizu::SharedString("CodeBlock"), tag.rich_text_ix.source);
                rizu::AnyElement block =
                    code_block(std::move(id), std::move(code), language, tag.span_layout, {}, window, app);
                rizu::Div holder;
                holder.style().text.white_space = rizu::WhiteSpace::Nowrap;
                holder.style().overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};
                holder.style().margin.bottom = rizu::Length(rizu::rems(1));
                holder.child(std::move(block));
                return std::make_unique<CodeBlockComponent>(std::move(holder).into_any_element());
            });

    auto cursor = std::make_shared<TableCursor>();
    if (!cb.table)
        cb.table = shared_callback<RichTextComponentBox(const rt::TableTag&, rizu::Window&, rizu::App&)>(
            [theme_of, cursor](const rt::TableTag& tag, rizu::Window&, rizu::App& app) -> RichTextComponentBox {
                const Theme& t = theme_of(app);
                cursor->row_count = tag.row_count;
                rizu::StyleRefinement style;
                kit_common::set_border(style, 1, gray(t, 3));
                const rizu::AbsoluteLength r{rizu::rems(0.25f)};
                style.corner_radii = {r, r, r, r};
                style.text.font_size = rizu::AbsoluteLength(rizu::rems(0.875f));
                return std::make_unique<TableComponent>(std::move(style));
            });
    if (!cb.table_head)
        cb.table_head = shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>(
            [theme_of](rizu::Window&, rizu::App& app) -> RichTextComponentBox {
                const Theme& t = theme_of(app);
                rizu::StyleRefinement style;
                style.background = rizu::Background(gray(t, 2));
                style.border_widths.bottom = px(1);
                style.border_color = gray(t, 3);
                style.text.font_weight = rizu::FontWeight::semibold();
                return std::make_unique<RowComponent>(std::move(style));
            });
    if (!cb.table_row)
        cb.table_row = shared_callback<RichTextComponentBox(const rt::TableRowTag&, std::span<const rt::ColumnAlignment>,
                                                            rizu::Window&, rizu::App&)>(
            [theme_of, cursor](const rt::TableRowTag& tag, std::span<const rt::ColumnAlignment>, rizu::Window&,
                               rizu::App& app) -> RichTextComponentBox {
                const Theme& t = theme_of(app);
                rizu::StyleRefinement style;
                if (tag.row_ix + 1 != cursor->row_count) {
                    style.border_widths.bottom = px(1);
                    style.border_color = gray(t, 3);
                }
                return std::make_unique<RowComponent>(std::move(style));
            });
    if (!cb.table_cell)
        cb.table_cell = shared_callback<RichTextComponentBox(const rt::TableCellTag&,
                                                             std::span<const rt::ColumnAlignment>, rizu::Window&,
                                                             rizu::App&)>(
            [theme_of](const rt::TableCellTag& tag, std::span<const rt::ColumnAlignment> alignments, rizu::Window&,
                       rizu::App& app) -> RichTextComponentBox {
                const Theme& t = theme_of(app);
                rizu::StyleRefinement style;
                kit_common::set_padding(style, kit_common::space(t, 2));
                if (tag.column_ix + 1 < alignments.size()) {
                    style.border_widths.right = px(1);
                    style.border_color = gray(t, 3);
                }
                std::optional<rt::ColumnAlignment> alignment;
                if (tag.column_ix < alignments.size())
                    alignment = alignments[tag.column_ix];
                return std::make_unique<CellComponent>(alignment, std::max<std::size_t>(alignments.size(), 1),
                                                       std::move(style));
            });
    if (!cb.div)
        cb.div = shared_callback<RichTextComponentBox(const rt::DivTag&, rizu::Window&, rizu::App&)>(
            [](const rt::DivTag& tag, rizu::Window&, rizu::App&) { return div_with(tag.style); });
    if (!cb.image)
        cb.image = shared_callback<RichTextComponentBox(const rt::ImageTag&, rizu::Window&, rizu::App&)>(
            [theme_of](const rt::ImageTag& tag, rizu::Window&, rizu::App& app) -> RichTextComponentBox {
                const Theme& t = theme_of(app);
                rizu::StyleRefinement fill;
                fill.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
                fill.size.height = rizu::Length(rizu::DefiniteLength::fraction(1));
                kit_common::set_corners(fill, t.large_radius_px(theme::Radius::FromTheme));
                rizu::StyleRefinement box;
                box.size.width = rizu::Length(rizu::DefiniteLength::fraction(0.6f));
                box.min_size.width = rizu::Length(rizu::Pixels(200));
                box.max_size.width = rizu::Length(rizu::Pixels(400));
                const std::string_view url = tag.url.view();
                rizu::ImageResource resource{rizu::ImageResource::Kind::Uri, std::string(url)};
                if (url.starts_with("file://"))
                    resource = {rizu::ImageResource::Kind::Path, std::string(url.substr(7))};
                auto image = rizu_image::img(rizu_image::ImageSource(std::move(resource))).with_style(fill);
                return std::make_unique<ImageComponent>(std::move(box), std::move(image).into_any_element());
            });

    if (!cb.code_span)
        cb.code_span = shared_callback<rizu::TextStyleRefinement(rizu::SharedString, rizu::Window&, rizu::App&)>(
            [theme_of](rizu::SharedString, rizu::Window&, rizu::App& app) {
                return inline_code_style({}, theme_of(app), CodeVariant::Soft, std::nullopt, ColorVariant::Muted);
            });
    if (!cb.link)
        cb.link = shared_callback<rizu::TextStyleRefinement(rizu::Window&, rizu::App&)>(
            [theme_of](rizu::Window&, rizu::App& app) {
                return link_text_style({}, theme_of(app), std::nullopt, ColorVariant::Primary);
            });
    if (!cb.strong)
        cb.strong = shared_callback<rizu::TextStyleRefinement(rizu::Window&, rizu::App&)>([](rizu::Window&, rizu::App&) {
            rizu::TextStyleRefinement text;
            text.font_weight = rizu::FontWeight::bold();
            return text;
        });
    if (!cb.emphasis)
        cb.emphasis = shared_callback<rizu::TextStyleRefinement(rizu::Window&, rizu::App&)>([](rizu::Window&, rizu::App&) {
            rizu::TextStyleRefinement text;
            text.font_style = rizu::FontStyle::Italic;
            return text;
        });
    if (!cb.strikethrough)
        cb.strikethrough = shared_callback<rizu::TextStyleRefinement(rizu::Window&, rizu::App&)>(
            [](rizu::Window&, rizu::App&) {
                rizu::TextStyleRefinement text;
                text.strikethrough = rizu::StrikethroughStyle{.thickness = rizu::Pixels(1)};
                return text;
            });
}

rizu::AnyElement RichText::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::rich_text::rich_text::rich_text::RichText",
        [inner = std::move(m_inner)](rizu::Window&, rizu::App&) mutable {
            fill_rich_text_callbacks(inner.callbacks());
            return std::move(inner).into_any_element();
        }));
}

} // namespace radix_themes
