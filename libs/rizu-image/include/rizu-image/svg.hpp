#pragma once

// The vector-icon element: an SVG document from the application's embedded
// assets or from a file, drawn as a single-colour mask tinted with the text
// colour in force, optionally scaled, moved and turned about its centre. The
// document is rasterised at twice the device resolution, drawn at half size,
// and cached in the window's sprite atlas by path and size, so an icon used
// in many places is rendered once.

#include <optional>
#include <utility>

#include <rizu/color.hpp>
#include <rizu/components/stateful_element/stateful_element.hpp>
#include <rizu/components/svg/svg_geometry.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/interactivity/styled.hpp>
#include <rizu/shared_string.hpp>

namespace rizu_image {

class Svg : public rizu::Styled<Svg>, public rizu::InteractiveElement<Svg> {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::optional<rizu::Hitbox>;

    // builders; the icon's own ones before `id`, which wraps it
    rizu::StatefulElement<Svg> id(rizu::ElementId id) &&
    {
        m_interactivity.element_id = id;
        return rizu::StatefulElement<Svg>(std::move(*this), std::move(id));
    }
    rizu::StyleRefinement& style() { return m_interactivity.base_style; }
    rizu::Interactivity& interactivity() { return m_interactivity; }
    Svg&& with_style(const rizu::StyleRefinement& refinement) &&
    {
        m_interactivity.base_style.refine(refinement);
        return std::move(*this);
    }
    // An SVG among the application's embedded assets.
    Svg&& path(rizu::SharedString path) &&
    {
        m_path = std::move(path);
        return std::move(*this);
    }
    // An SVG file on disk.
    Svg&& external_path(rizu::SharedString path) &&
    {
        m_external_path = std::move(path);
        return std::move(*this);
    }
    Svg&& with_transformation(rizu::SvgTransformation transformation) &&
    {
        m_transformation = transformation;
        return std::move(*this);
    }
    rizu::AnyElement into_any_element() &&;

    // queries
    // The embedded asset's path, when one is set.
    const std::optional<rizu::SharedString>& asset_path() const { return m_path; }

    // element
    std::optional<rizu::ElementId> id() const { return m_interactivity.element_id; }
    std::pair<rizu::LayoutId, RequestLayoutState> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                 rizu::Window& window, rizu::App& app);
    PrepaintState prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                           RequestLayoutState&, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds, RequestLayoutState&,
               PrepaintState& hitbox, rizu::Window& window, rizu::App& app);

private:
    rizu::Interactivity m_interactivity;
    std::optional<rizu::SharedString> m_path;
    std::optional<rizu::SharedString> m_external_path;
    std::optional<rizu::SvgTransformation> m_transformation;
};

Svg svg();

// Sets the icon's asset path, replacing (and releasing) any path set before.
inline Svg set_svg_icon_path(Svg svg, std::string_view path)
{
    return std::move(svg).path(rizu::SharedString(path));
}

// Paints the SVG at `path` (or `bytes` when given) for `bounds` as a tinted
// mask: rasterised at twice the device size on an atlas miss (an embedded
// asset's raster from the application's icon cache when it is kept there),
// drawn at half size centred on the bounds. Nothing is painted for an embedded asset that
// does not exist or a window without an atlas.
xstd::Result<void> paint_svg(rizu::Window& window, rizu::Bounds<rizu::Pixels> bounds, const rizu::SharedString& path,
                             const std::vector<std::uint8_t>* bytes, const rizu::TransformationMatrix& matrix,
                             rizu::Hsla color, rizu::App& app);

} // namespace rizu_image
