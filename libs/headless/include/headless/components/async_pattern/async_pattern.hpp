#pragma once

// A one-line text animation that shows its frames one after another, 150 ms
// each, in an endless loop (the spinner shown while an answer is produced).

#include <vector>

#include <rizu/element.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>

namespace headless {

struct AsyncPattern {
    rizu::StyleRefinement style;
    // At least one; with none nothing is shown.
    std::vector<rizu::SharedString> frames;

    rizu::AnyElement into_any_element() &&;
};

// The ten braille frames of the answer spinner.
std::vector<rizu::SharedString> braille_spinner_frames();

} // namespace headless
