#pragma once

// A text-like measure for tests: `words` boxes of w x h that wrap greedily,
// like inline blocks in a browser line.

#include <algorithm>
#include <cmath>

#include <xlayout/layout_tree.hpp>

namespace xlayout::testing {

struct TextMeasure {
    int words = 1;
    float w = 10;
    float h = 10;

    Size<float> operator()(Size<OptionalFloat> known, Size<AvailableSpace> available) const
    {
        float max_width = w * static_cast<float>(words);
        float width;
        if (known.width)
            width = *known.width;
        else if (available.width.kind == AvailableSpace::Kind::MinContent)
            width = w;
        else if (available.width.kind == AvailableSpace::Kind::MaxContent)
            width = max_width;
        else
            width = std::clamp(available.width.value, w, max_width);
        int per_line = std::clamp(static_cast<int>(std::floor(width / w)), 1, words);
        int lines = (words + per_line - 1) / per_line;
        float height = known.height ? *known.height : h * static_cast<float>(lines);
        return {width, height};
    }
};

} // namespace xlayout::testing
