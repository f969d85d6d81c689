#pragma once

// Parsing that remembers where each value ends in the text, for readers whose
// errors must name the line and column at which reading stopped (the theme
// packs). The tree is the same `Value` the record layer reads; positions live
// beside it, so `Value` itself stays as small as before.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.hpp"
#include "xstd/json/value.hpp"

namespace xstd::json {

// 1-based line; the column counts the bytes of the line up to and including
// the last byte read.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 0;
    bool operator==(const TextPosition&) const = default;
};

class LocatedValue {
public:
    // The same rules as `parse`; syntax errors already name their position.
    static Result<LocatedValue> parse(std::string_view text);

    const Value& value() const { return *m_root; }
    // Where reading stopped after `v`; none when `v` is not part of this tree.
    std::optional<TextPosition> end_of(const Value& v) const;

private:
    std::unique_ptr<Value> m_root;
    // End offsets of the values in document (pre-)order.
    std::vector<std::uint32_t> m_ends;
    // Offsets of the line feeds of the text.
    std::vector<std::uint32_t> m_line_feeds;
};

// Remembers, for the current thread, the innermost value whose reading failed
// while the scope is open, so that a reader can say where it stopped. Codecs
// call `note_read_failure` on the value they refuse; the first note wins, and
// inner codecs fail before their records do.
class ReadFailureScope {
public:
    ReadFailureScope();
    ~ReadFailureScope();
    ReadFailureScope(const ReadFailureScope&) = delete;
    ReadFailureScope& operator=(const ReadFailureScope&) = delete;

    const Value* failed() const { return m_failed; }

private:
    friend void note_read_failure(const Value& v);
    ReadFailureScope* m_outer = nullptr;
    const Value* m_failed = nullptr;
};

// Does nothing when no scope is open.
void note_read_failure(const Value& v);

// "<message> at line L column C", the position of `failed` (or of the end of
// the text when it is null).
Error locate_error(Error error, const LocatedValue& doc, const Value* failed);

} // namespace xstd::json
