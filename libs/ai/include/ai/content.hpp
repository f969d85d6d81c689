#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "http-client/http_body.hpp"
#include "rizu/shared_string.hpp"

namespace ai {

using rizu::SharedString;

enum class FileType { Pdf, Jpg, Wav, Png, Txt, Unknown };

// An attached file on disk.
struct File {
    SharedString path;
    // The name shown to the user.
    std::optional<SharedString> name;
    FileType file_type = FileType::Unknown;
};

// A web page, with its text as fetched for the model.
struct Link {
    SharedString url;
    SharedString content;
};

// A file held by someone else, such as an image a provider made.
struct RemoteFile {
    SharedString url;
};

// File bytes in standard Base64; every image handed to a provider travels so.
struct Base64File {
    SharedString base64;
};

// The bytes of a reply body, possibly not read yet. The bytes are not copied:
// a copy holds an empty body.
struct BytesFile {
    http_client::HttpBody bytes;

    BytesFile() = default;
    explicit BytesFile(http_client::HttpBody body) : bytes(std::move(body)) {}
    BytesFile(const BytesFile&) {}
    BytesFile& operator=(const BytesFile&)
    {
        bytes = http_client::HttpBody();
        return *this;
    }
    BytesFile(BytesFile&&) noexcept = default;
    BytesFile& operator=(BytesFile&&) noexcept = default;
};

struct TextPart {
    SharedString text;
};

// One part of a message. Only Text, File and Link parts are ever stored;
// the other three live only while a request or a reply is handled.
struct Part : std::variant<TextPart, File, Link, RemoteFile, Base64File, BytesFile> {
    using variant::variant;

    // The text of a Text part; none for any other part.
    std::optional<SharedString> text() const;
};

// The content of a message: one text, or a list of parts (possibly empty).
struct Content : std::variant<SharedString, std::vector<Part>> {
    using variant::variant;

    // creation
    static Content text(std::string text) { return Content(SharedString(text)); }

    // queries
    bool is_text() const { return index() == 0; }
    const SharedString* as_text() const { return std::get_if<0>(this); }
    SharedString* as_text() { return std::get_if<0>(this); }
    const std::vector<Part>* as_parts() const { return std::get_if<1>(this); }
    std::vector<Part>* as_parts() { return std::get_if<1>(this); }

    // mutation
    // Appends a part; a Text content first becomes a Text part.
    void push_part(Part part);
};

// The content flattened to one text: a Text content's text (shared), or the
// texts of the Text parts joined with "\n\n"; other parts are left out.
SharedString join_text_parts(const Content& content);

// Every web address in the text, in order. Addresses need no scheme (a bare
// domain name counts), internationalised names are accepted, and e-mail
// addresses are never reported.
std::vector<SharedString> find_links(std::string_view text);

// "file://" and the path with every space written as "%20"; nothing else is
// escaped.
SharedString file_url(std::string_view path);

// "data:image/png;base64," and the Base64 text: every image handed to a
// provider is declared a PNG, whatever its bytes are.
SharedString png_data_url(std::string_view base64);

} // namespace ai

// Stored JSON form and diagnostic form.
#include "ai/json.hpp"

template <>
struct xstd::json::Enum<ai::FileType> {
    static constexpr std::string_view name = "FileType";
    static constexpr std::array values = {
        EnumValue<ai::FileType>{ai::FileType::Pdf, "PDF", "Pdf"},
        EnumValue<ai::FileType>{ai::FileType::Jpg, "JPG", "Jpg"},
        EnumValue<ai::FileType>{ai::FileType::Wav, "WAV", "Wav"},
        EnumValue<ai::FileType>{ai::FileType::Png, "PNG", "Png"},
        EnumValue<ai::FileType>{ai::FileType::Txt, "TXT", "Txt"},
        EnumValue<ai::FileType>{ai::FileType::Unknown, "UNKNOWN", "Unknown"},
    };
};

// The stored form: a Text part {"type":"text","text"}, a File part
// {"type":"file","path","name","file_type"}, a Link part {"type":"link","url",
// "content"}. The other parts cannot be stored: writing them fails.
template <>
struct xstd::json::Codec<ai::Part> {
    static xstd::Result<ai::Part> read(const Value& v);
    static xstd::Result<Value> write(const ai::Part& part);
    static void debug(std::string& out, const ai::Part& part);
};

// The stored form: a Text content is a JSON string, a Parts content an array.
template <>
struct xstd::json::Codec<ai::Content> {
    static xstd::Result<ai::Content> read(const Value& v);
    static xstd::Result<Value> write(const ai::Content& content);
    static void debug(std::string& out, const ai::Content& content);
};
