#include "headless/components/async_pattern/async_pattern.hpp"

#include <chrono>
#include <cmath>

#include <rizu/div.hpp>

#include "headless/component_element.hpp"
#include "headless/components/animation/animation_element.hpp"

namespace headless {

std::vector<rizu::SharedString> braille_spinner_frames()
{
    return {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
}

rizu::AnyElement AsyncPattern::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::async_pattern::async_pattern::AsyncPattern",
        [self = std::move(*this)](rizu::Window&, rizu::App&) mutable {
            rizu::Div box;
            box.style().refine(self.style);
            const std::size_t n = self.frames.size();
            if (n == 0)
                return box.into_any_element();
            return AnimationElement<rizu::Div>(rizu::ElementId("AsyncPattern"), std::move(box),
                                               Animation::of(std::chrono::milliseconds(150) * n).repeating().in_steps_of(
                                                   std::chrono::milliseconds(150)))
                .step([frames = std::move(self.frames), n](rizu::Div child, float progress) {
                    const auto ix = static_cast<std::size_t>(std::floor(progress * static_cast<float>(n))) % n;
                    return std::move(child).child(frames[ix]);
                })
                .into_any_element();
        }));
}

} // namespace headless
