#include <rizu-image/image_cache.hpp>

#include <vector>

namespace rizu_image {

using rizu::Bounds;
using rizu::Pixels;

namespace {

// Frames are built on the main thread, one window at a time.
thread_local std::vector<ImageCacheHandle> cache_stack;

template <typename F>
decltype(auto) with_cache(const ImageCacheHandle& cache, F&& step)
{
    cache_stack.push_back(cache);
    struct Pop {
        ~Pop() { cache_stack.pop_back(); }
    } pop;
    return step();
}

} // namespace

ImageCacheHandle current_image_cache()
{
    return cache_stack.empty() ? nullptr : cache_stack.back();
}

std::pair<rizu::LayoutId, std::monostate> ImageCacheScope::request_layout(const std::optional<rizu::UniqueElementId>&,
                                                                          rizu::Window& window, rizu::App& app)
{
    return {with_cache(m_cache, [&] { return m_child.request_layout(window, app); }), {}};
}

std::monostate ImageCacheScope::prepaint(const std::optional<rizu::UniqueElementId>&, Bounds<Pixels>, std::monostate&,
                                         rizu::Window& window, rizu::App& app)
{
    with_cache(m_cache, [&] { (void)m_child.prepaint(window, app); });
    return {};
}

void ImageCacheScope::paint(const std::optional<rizu::UniqueElementId>&, Bounds<Pixels>, std::monostate&,
                            std::monostate&, rizu::Window& window, rizu::App& app)
{
    with_cache(m_cache, [&] { m_child.paint(window, app); });
}

} // namespace rizu_image
