#pragma once

// The rich-text element and its listeners. Private to the rich-text module.

#include <memory>
#include <optional>

#include <rizu/element.hpp>
#include <rizu/frame.hpp>
#include <rizu/input.hpp>
#include <rizu/scene.hpp>

#include "headless/rich_text/rich_text.hpp"
#include "rich_text/rich_text_blocks.hpp"

namespace headless::rich_text {

// Lets the element and its listeners set the renderer's private fields.
struct RichTextAccess {
    static std::optional<rizu::SharedString>& text(RichTextRenderer& r) { return r.m_text; }
    static std::optional<std::shared_ptr<const RichTextMarkups>>& markups(RichTextRenderer& r) { return r.m_markups; }
    static std::optional<rizu::FocusHandle>& focus(RichTextRenderer& r) { return r.m_focus_handle; }
    static std::optional<text::TextSelectionCell>& selection(RichTextRenderer& r) { return r.m_text_selection; }
    static std::optional<bool>& selectable(RichTextRenderer& r) { return r.m_selectable; }
    static std::shared_ptr<const RichText>& props(RichTextRenderer& r) { return r.m_props; }
    static const std::shared_ptr<const RichText>& props(const RichTextRenderer& r) { return r.m_props; }
    static std::shared_ptr<BlockPlan>& blocks(RichTextRenderer& r) { return r.m_blocks; }
};

// What the listeners of one frame share.
struct RichTextFrame {
    rizu::Entity<RichTextRenderer> renderer;
    std::shared_ptr<const RichTextLayout> layout;
    rizu::HitboxId hitbox;
};

class RichTextElement {
public:
    struct RequestLayoutState {
        rizu::AnyElement selection;
        rizu::AnyElement root;
        // Set at prepaint, once the blocks' places are known.
        std::shared_ptr<const RichTextLayout> layout;
        std::shared_ptr<const RichTextMarkups> markups;
        std::vector<RichTextSpanLayout> span_layouts;
        std::vector<SpanLink> span_links;
        std::shared_ptr<BlockPlan> plan;
        // The frame's block slots; none when every block is laid out.
        BlockSlotRecords slots;
    };
    struct PrepaintState {
        rizu::HitboxId hitbox;
        // Highlight runs that lie in no span, painted under everything.
        std::vector<rizu::ScenePath<rizu::Pixels>> loose_highlight;
    };

    RichTextElement(rizu::Entity<RichTextRenderer> renderer, rizu::StyleRefinement style)
        : m_renderer(std::move(renderer)), m_style(std::move(style))
    {
    }

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, RequestLayoutState> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                 rizu::Window& window, rizu::App& app);
    PrepaintState prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                           RequestLayoutState& state, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
               RequestLayoutState& state, PrepaintState& prepaint, rizu::Window& window, rizu::App& app);

private:
    rizu::Entity<RichTextRenderer> m_renderer;
    rizu::StyleRefinement m_style;
};

// mouse, autoscroll and copy
void on_mouse_down(const RichTextFrame& frame, const rizu::MouseDownEvent& event, rizu::DispatchPhase phase,
                   rizu::Window& window, rizu::App& app);
void on_mouse_move(const RichTextFrame& frame, bool link_was_hovered, const rizu::MouseMoveEvent& event,
                   rizu::DispatchPhase phase, rizu::Window& window, rizu::App& app);
void on_mouse_up(const RichTextFrame& frame, const rizu::MouseUpEvent& event, rizu::DispatchPhase phase,
                 rizu::Window& window, rizu::App& app);
void autoscroll(const rizu::Entity<RichTextRenderer>& renderer, const RichTextLayout& layout, rizu::Window& window,
                rizu::App& app);
// The texts the two copy actions write to the clipboard; none without a
// selection.
std::optional<std::string> plain_copy_text(const RichTextRenderer& renderer, const RichTextLayout& layout);
std::optional<std::string> rich_copy_text(const RichTextRenderer& renderer, const RichTextLayout& layout);

} // namespace headless::rich_text
