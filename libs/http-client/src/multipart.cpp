/*
 * Builds a multipart/form-data body: parts are gathered in order and then written into one byte
 * buffer, each behind a line made from the boundary. The boundary is set when the form is made and
 * used both in the content type and in the body, so a request needs the two from the same form.
 * The setters come in pairs, one for named objects and one for temporaries, so calls can be
 * chained on either.
 */
#include "http-client/multipart.hpp"

#include <array>

#include <fmt/format.h>

#include "xstd/uuid.hpp"

namespace http_client {

namespace {

constexpr std::string_view text_plain = "text/plain;charset=UTF-8";

void append(std::vector<std::uint8_t>& out, std::string_view s)
{
    out.insert(out.end(), s.begin(), s.end());
}

bool has_line_break(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Quoted header parameters end at a double quote; keep one inside a name.
std::string quote_safe(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '"')
            out += "%22";
        else
            out += c;
    }
    return out;
}

} // namespace

// Raw bytes also start out labelled as UTF-8 plain text; call `content_type` to replace that.
FormPart FormPart::bytes(std::string name, std::vector<std::uint8_t> data)
{
    return FormPart{std::move(name), std::move(data), std::nullopt, std::string(text_plain)};
}

FormPart& FormPart::file_name(std::string file_name) &
{
    file_name_value = std::move(file_name);
    return *this;
}

FormPart&& FormPart::file_name(std::string file_name) &&
{
    // `*this` is an lvalue here, so this calls the overload above and not itself; `this->` is
    // needed because the parameter hides the method name.
    return std::move(this->file_name(std::move(file_name)));
}

FormPart& FormPart::content_type(std::string content_type) &
{
    content_type_value = std::move(content_type);
    return *this;
}

FormPart&& FormPart::content_type(std::string content_type) &&
{
    return std::move(this->content_type(std::move(content_type)));
}

MultipartForm MultipartForm::create()
{
    return MultipartForm(xstd::random_uuid_v4());
}

MultipartForm MultipartForm::with_boundary(std::string boundary)
{
    return MultipartForm(std::move(boundary));
}

MultipartForm& MultipartForm::text(std::string name, std::string_view value) &
{
    m_parts.push_back(FormPart::bytes(std::move(name), std::vector<std::uint8_t>(value.begin(), value.end())));
    return *this;
}

MultipartForm&& MultipartForm::text(std::string name, std::string_view value) &&
{
    return std::move(text(std::move(name), value));
}

MultipartForm& MultipartForm::part(FormPart part) &
{
    m_parts.push_back(std::move(part));
    return *this;
}

MultipartForm&& MultipartForm::part(FormPart part) &&
{
    return std::move(this->part(std::move(part)));
}

std::string MultipartForm::content_type() const
{
    return fmt::format("multipart/form-data; boundary={}", m_boundary);
}

// Fails on the first bad part and returns no partial body. A text part `a` with value `1` and
// boundary `B` gives `--B`, two header lines, a blank line, `1` and then `--B--`.
xstd::Result<HttpBody> MultipartForm::into_body() &&
{
    std::vector<std::uint8_t> body;
    for (const auto& part : m_parts) {
        // A line break here would end the header line and let the rest of the name pass as a
        // further header. The data is not checked for breaks, as it comes after the blank line
        // that ends the headers.
        if (has_line_break(part.name))
            return xstd::errf("multipart field name contains a line break: {:?}", part.name);
        if (part.file_name_value && has_line_break(*part.file_name_value))
            return xstd::errf("multipart file name contains a line break: {:?}", *part.file_name_value);
        if (part.content_type_value && has_line_break(*part.content_type_value))
            return xstd::errf("multipart content type contains a line break: {:?}", *part.content_type_value);

        std::vector<std::uint8_t> buffer;
        append(buffer, fmt::format("--{}\r\n", m_boundary));
        append(buffer, fmt::format("Content-Disposition: form-data; name=\"{}\"", quote_safe(part.name)));
        if (part.file_name_value)
            append(buffer, fmt::format("; filename=\"{}\"", quote_safe(*part.file_name_value)));
        append(buffer, "\r\n");
        if (part.content_type_value)
            append(buffer, fmt::format("Content-Type: {}\r\n", *part.content_type_value));
        append(buffer, "\r\n");
        buffer.insert(buffer.end(), part.data.begin(), part.data.end());
        // This break belongs to the delimiter that follows, not to the data.
        append(buffer, "\r\n");
        body.insert(body.end(), buffer.begin(), buffer.end());
    }
    // Written even without parts, so an empty form gives `--B--` and a line break.
    append(body, fmt::format("--{}--\r\n", m_boundary));
    return HttpBody(std::move(body));
}

} // namespace http_client
