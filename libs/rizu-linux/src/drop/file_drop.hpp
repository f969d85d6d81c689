#pragma once

// One drag of files onto a window, as SDL reports it: a begin, the files one
// by one, and the end of the drop. SDL tells nothing while the drag hovers,
// so a drop of files reaches the framework at its end as entered with the
// paths and then submitted. A drop without files (dragged text) sends nothing:
// a submit alone would reach the framework as a stray mouse release. Main
// thread only.

#include <filesystem>
#include <string>
#include <vector>

#include "rizu-linux/input/platform_input.hpp"

namespace rizu_linux {

class FileDropCollector {
public:
    void begin() { m_paths.clear(); }
    void add_file(std::string path) { m_paths.emplace_back(std::move(path)); }
    // The events of the finished drop; none when it brought no files.
    std::vector<FileDropEvent> complete(rizu::Point<rizu::Pixels> position)
    {
        std::vector<FileDropEvent> events;
        if (m_paths.empty())
            return events;
        events.push_back({FileDropEvent::Entered{position, rizu::ExternalPaths{std::move(m_paths)}}});
        events.push_back({FileDropEvent::Submit{position}});
        m_paths.clear();
        return events;
    }

private:
    std::vector<std::filesystem::path> m_paths;
};

} // namespace rizu_linux
