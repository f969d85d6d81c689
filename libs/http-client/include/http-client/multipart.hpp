#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http-client/http_body.hpp"
#include "xstd/error.hpp"

namespace http_client {

// One field of a multipart form.
struct FormPart {
    std::string name;
    std::vector<std::uint8_t> data;
    std::optional<std::string> file_name_value;
    std::optional<std::string> content_type_value;

    // A part with content type "text/plain;charset=UTF-8" and no file name.
    static FormPart bytes(std::string name, std::vector<std::uint8_t> data);
    FormPart& file_name(std::string file_name) &;
    FormPart&& file_name(std::string file_name) &&;
    FormPart& content_type(std::string content_type) &;
    FormPart&& content_type(std::string content_type) &&;
};

// A multipart/form-data body under construction. Read the boundary before
// consuming the form: the request needs the header
// "Content-Type: multipart/form-data; boundary=<boundary>".
class MultipartForm {
public:
    // A form without parts and a fresh random boundary (a lower-case UUID v4).
    static MultipartForm create();
    // A form with a given boundary, for fixed output.
    static MultipartForm with_boundary(std::string boundary);

    // Appends a UTF-8 text field with content type "text/plain;charset=UTF-8".
    MultipartForm& text(std::string name, std::string_view value) &;
    MultipartForm&& text(std::string name, std::string_view value) &&;
    MultipartForm& part(FormPart part) &;
    MultipartForm&& part(FormPart part) &&;

    const std::string& boundary() const { return m_boundary; }
    const std::vector<FormPart>& parts() const { return m_parts; }
    // "multipart/form-data; boundary=<boundary>".
    std::string content_type() const;

    // The serialised form. A name or file name holding a line break is refused
    // (it could forge headers); a double quote in one is written as "%22".
    xstd::Result<HttpBody> into_body() &&;

private:
    explicit MultipartForm(std::string boundary) : m_boundary(std::move(boundary)) {}
    std::string m_boundary;
    std::vector<FormPart> m_parts;
};

} // namespace http_client
