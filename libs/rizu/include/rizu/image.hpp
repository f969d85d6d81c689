#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "xstd/fx_hash.hpp"

namespace rizu {

enum class ImageFormat : std::uint8_t { Png, Jpeg, Webp, Gif, Svg, Bmp, Tiff, Ico };

// An encoded image held in memory, shared by reference count. Its id is a
// hash of the bytes, so equal bytes share one cache entry.
struct Image {
    ImageFormat format = ImageFormat::Png;
    std::vector<std::uint8_t> bytes;
    std::uint64_t id = 0;

    static std::shared_ptr<const Image> from_bytes(ImageFormat format, std::vector<std::uint8_t> bytes)
    {
        auto id = xstd::fx_hash_str(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return std::make_shared<const Image>(Image{format, std::move(bytes), id});
    }
};

// Where an image is loaded from.
struct ImageResource {
    enum class Kind : std::uint8_t { Uri, Path, Embedded };
    Kind kind = Kind::Uri;
    // The URI, the file path or the asset name.
    std::string value;

    bool operator==(const ImageResource&) const = default;
};

// What image elements draw: a resource to load, or an image already in memory.
class ImageSource {
public:
    explicit ImageSource(ImageResource resource) : m_source(std::move(resource)) {}
    explicit ImageSource(std::shared_ptr<const Image> image) : m_source(std::move(image)) {}

    // An http or https address becomes a URI source; any other text names an
    // embedded asset.
    static ImageSource from_text(std::string_view text)
    {
        auto lower_starts = [&](std::string_view prefix) {
            if (text.size() <= prefix.size())
                return false;
            for (std::size_t i = 0; i < prefix.size(); ++i) {
                char c = text[i];
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
                if (c != prefix[i])
                    return false;
            }
            return true;
        };
        bool uri = lower_starts("http://") || lower_starts("https://");
        return ImageSource(ImageResource{uri ? ImageResource::Kind::Uri : ImageResource::Kind::Embedded,
                                         std::string(text)});
    }

    const ImageResource* resource() const { return std::get_if<ImageResource>(&m_source); }
    const std::shared_ptr<const Image>* image() const { return std::get_if<std::shared_ptr<const Image>>(&m_source); }

private:
    std::variant<ImageResource, std::shared_ptr<const Image>> m_source;
};

} // namespace rizu
