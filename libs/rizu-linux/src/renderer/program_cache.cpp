#include "renderer/program_cache.hpp"

#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "xfile/regular_file.hpp"
#include "xstd/fx_hash.hpp"

namespace rizu_linux {

namespace {

constexpr std::array<char, 8> kMagic = {'R', 'Z', 'P', 'R', 'O', 'G', '0', '1'};

// The file: magic, a check of the whole key (the name holds only a hash of
// it), the format, the length and a check of the bytes, then the bytes.
struct Header {
    std::array<char, 8> magic;
    std::uint64_t key_check;
    std::uint32_t format;
    std::uint32_t reserved;
    std::uint64_t length;
    std::uint64_t bytes_check;
};
static_assert(sizeof(Header) == 40);

// FNV-1a: stable across builds and platforms, for file names.
std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t check_of(std::string_view bytes)
{
    xstd::FxHasher h;
    h.write_u64(bytes.size());
    h.write_bytes(bytes);
    return h.finish();
}

std::string_view view_of(const std::vector<std::byte>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::string ProgramCache::key(std::string_view driver, std::string_view vertex, std::string_view fragment)
{
    // The lengths keep the parts apart: no text moved from one part to the
    // next makes the same key.
    return fmt::format("{}:{}\n{}:{}\n{}:{}\n", driver.size(), driver, vertex.size(), vertex, fragment.size(),
                       fragment);
}

std::filesystem::path ProgramCache::path_of(std::string_view key) const
{
    return m_dir / fmt::format("{:016x}.bin", fnv1a(key));
}

std::optional<ProgramBinary> ProgramCache::load(std::string_view key) const
{
    if (m_dir.empty())
        return std::nullopt;
    std::ifstream in(path_of(key), std::ios::binary);
    if (!in)
        return std::nullopt;
    Header header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header))
        return std::nullopt;
    if (header.magic != kMagic || header.key_check != check_of(key) || header.length == 0 ||
        header.length > max_binary_bytes)
        return std::nullopt;
    ProgramBinary binary{header.format, std::vector<std::byte>(header.length)};
    if (!in.read(reinterpret_cast<char*>(binary.bytes.data()), static_cast<std::streamsize>(header.length)))
        return std::nullopt;
    // Nothing may follow: a longer file is not the one written.
    if (in.peek() != std::ifstream::traits_type::eof())
        return std::nullopt;
    if (header.bytes_check != check_of(view_of(binary.bytes)))
        return std::nullopt;
    return binary;
}

xstd::Result<void> ProgramCache::store(std::string_view key, const ProgramBinary& binary) const
{
    if (m_dir.empty())
        return xstd::err("no folder for GL programs");
    if (binary.bytes.empty() || binary.bytes.size() > max_binary_bytes)
        return xstd::errf("a GL program binary of {} bytes is not kept", binary.bytes.size());
    std::error_code ec;
    std::filesystem::create_directories(m_dir, ec);
    if (ec)
        return xstd::errf("creating {}: {}", m_dir.string(), ec.message());
    const Header header{kMagic, check_of(key), binary.format, 0, binary.bytes.size(), check_of(view_of(binary.bytes))};
    std::vector<std::uint8_t> file(sizeof header + binary.bytes.size());
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + sizeof header, binary.bytes.data(), binary.bytes.size());
    // A lost program is only compiled again: no need to wait for the disk.
    return xfile::replace_file(path_of(key), file, 0644, false);
}

} // namespace rizu_linux
