#pragma once

// A reply citing its sources line by line: `count` claims citing a footnote
// each, then their definitions; about 35 bytes per footnote.

#include <cstddef>
#include <string>

inline std::string footnotes_reply(std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += "Claim " + std::to_string(i) + "[^" + std::to_string(i) + "].\n";
    out += "\n";
    for (std::size_t i = 0; i < count; ++i)
        out += "[^" + std::to_string(i) + "]: Src.\n";
    return out;
}
