#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "scheduler/task.hpp"
#include "xruntime/runtime.hpp"
#include "xstd/error.hpp"

// Writers of attachment and reply files. The file work runs on the runtime's
// blocking pool; the tasks may be awaited from any task.
namespace xfile {

enum class WrittenFileType : std::uint8_t { Pdf, Jpg, Wav, Png, Txt };

struct WrittenFile {
    std::filesystem::path path;
    WrittenFileType file_type = WrittenFileType::Txt;
};

// Copies the file's bytes.
rizu::Task<xstd::Result<void>> copy_file(const xruntime::Runtime& runtime, std::filesystem::path from,
                                         std::filesystem::path to);

// Writes `bytes` to `path_without_extension` plus the extension of their
// content: "pdf", "jpg", "wav" or "png", else "txt" for valid UTF-8. Any other
// content fails with "Unsupported file format: " and its usual extension
// ("bin" when unknown). An existing file of that name is replaced.
rizu::Task<xstd::Result<WrittenFile>> write_bytes_file(const xruntime::Runtime& runtime,
                                                       std::filesystem::path path_without_extension,
                                                       std::vector<std::uint8_t> bytes);

// Decodes standard Base64 (canonical padding required), then writes as above.
rizu::Task<xstd::Result<WrittenFile>> write_base64_file(const xruntime::Runtime& runtime,
                                                        std::filesystem::path path_without_extension,
                                                        std::string_view base64);

} // namespace xfile
