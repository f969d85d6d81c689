#include "headless/components/code_block/code_block.hpp"

#include <rizu/app.hpp>
#include <rizu/components/span/span.hpp>
#include <rizu/div.hpp>
#include <rizu/window.hpp>

#include "syntax/syntax_manager.hpp"
#include "syntax/syntax_parser.hpp"
#include "xlog/log.hpp"

namespace headless {

namespace code_block_cpp {

constexpr std::string_view target = "headless::components::code_block::code_block";

std::string optional_color(const std::optional<rizu::Hsla>& color)
{
    return color ? fmt::format("Some({})", rizu::record_form(*color)) : "None";
}

} // namespace code_block_cpp

CodeBlock::CodeBlock(rizu::SharedString code, std::optional<syntax::Language> language, rizu::SpanLayout layout)
    : m_code(std::move(code)), m_language(language), m_layout(std::move(layout))
{
}

CodeBlock&& CodeBlock::interactivity(rizu::Interactivity interactivity) &&
{
    m_interactivity = std::move(interactivity);
    return std::move(*this);
}

CodeBlock&& CodeBlock::style(rizu::StyleFns fns) &&
{
    m_style = std::move(fns);
    return std::move(*this);
}

CodeBlock&& CodeBlock::header_style(rizu::StyleFns fns) &&
{
    m_header_style = std::move(fns);
    return std::move(*this);
}

CodeBlock&& CodeBlock::body_style(rizu::StyleFns fns) &&
{
    m_body_style = std::move(fns);
    return std::move(*this);
}

CodeBlock&& CodeBlock::trailing(rizu::AnyElement element) &&
{
    m_trailing = std::move(element);
    return std::move(*this);
}

rizu::AnyElement CodeBlock::render(rizu::Window& window, rizu::App& app) &&
{
    using namespace code_block_cpp;
    const auto& manager = syntax::SyntaxManager::global(app);
    const syntax::SyntaxTheme& theme = manager.syntax_theme;
    XLOG_DEBUG(target, "syntax_theme.name={}", theme.name.view());
    XLOG_DEBUG(target, "background={}", optional_color(theme.background));
    XLOG_DEBUG(target, "color={}", optional_color(theme.color));

    syntax::Language language = m_language.value_or(syntax::Language::Plain);
    std::vector<rizu::SpanStyleRun> runs;
    auto code_style = [&] {
        rizu::TextStyle base = window.paint_context().text_style();
        base.font_size = rizu::Rems(0.75f);
        if (theme.color)
            base.color = *theme.color;
        base.font_family = manager.code_font_family;
        return rizu::SpanStyle::from_text_style(base);
    };
    // A language whose highlighter failed at start-up shows its code in the
    // inherited text style. While the highlighters are still being built the
    // code keeps its font and size, so their arrival only adds colour.
    if (const syntax::Syntax* highlighter = manager.syntax(language)) {
        auto spans = syntax::highlight_spans(manager, *highlighter, m_code.view());
        auto segments = syntax::flatten_span_range_styles(theme, spans, m_code.size());
        runs = syntax::code_span_runs(segments, code_style(), m_code.size());
    } else if (!manager.highlighters_ready()) {
        runs = syntax::code_span_runs({}, code_style(), m_code.size());
    }

    auto header = rizu::div().flex().flex_row().items_center().justify_between();
    header.style().refine_opt(rizu::fold_style_fns(m_header_style));
    header.child(rizu::SharedString(syntax::display_label(language)));
    if (m_trailing)
        header.child(std::move(*m_trailing));

    auto body = rizu::div();
    body.style().refine_opt(rizu::fold_style_fns(m_body_style));
    if (theme.background)
        body.style().background = rizu::Background(*theme.background);
    body.child(rizu::Span(m_code, std::move(runs), m_layout));

    auto outer = rizu::Div::with_interactivity(std::move(m_interactivity));
    outer.style().refine_opt(rizu::fold_style_fns(m_style));
    outer.child(std::move(header)).child(std::move(body));
    return std::move(outer).into_any_element();
}

} // namespace headless
