#pragma once

// The names of one icon variant: its identifier ("Grid2X2Check", the text
// form of the variant) and its file name without ".svg" ("grid-2x2-check").

#include <string>
#include <string_view>

namespace embedded_assets {

struct IconName {
    std::string_view variant;
    std::string_view file;
};

// folder + file name + ".svg", e.g. "lucide-icons/check.svg".
inline std::string icon_asset_path(std::string_view folder, std::string_view file)
{
    std::string path;
    path.reserve(folder.size() + file.size() + 4);
    path.append(folder).append(file).append(".svg");
    return path;
}

} // namespace embedded_assets
