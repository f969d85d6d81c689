#pragma once

// Reads a JSON object that arrives in pieces and carries one long list, such
// as a server's catalogue {"data": [...]}, without ever holding the whole
// text or its whole tree: each element of the list under a given key is
// parsed and handed on as soon as its last byte has arrived, and the rest of
// the object is kept and parsed at the end, with that list left empty.
//
// Every byte goes either to one element or to the rest, and each is parsed as
// a whole text is, so the pieces are valid exactly when the whole text is.
// Only the first such list at the top level is streamed; anything else
// (another shape, a repeated key) stays in the rest for its reader to judge.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "xstd/error.hpp"
#include "xstd/json/value.hpp"

namespace xstd::json {

class ListStream {
public:
    // Called with each element in order; an error ends the read with it.
    using OnElement = std::move_only_function<Result<void>(Value)>;

    ListStream(std::string key, OnElement on_element);

    // The next bytes of the text. After an error, later calls repeat it.
    Result<void> feed(std::string_view bytes);
    // The rest of the text: the object with its list empty, or the whole
    // value when it held no such list.
    Result<Value> finish();

    // How many elements were handed on.
    std::size_t elements() const { return m_elements; }

private:
    enum class Slot : std::uint8_t { Key, AfterKey, Value, InValue };

    void rest_byte(char c);
    void list_byte(char c);
    void end_element(bool last);

    std::string m_key;
    OnElement m_on_element;
    std::string m_rest;
    std::string m_element;
    std::string m_key_text;
    std::optional<Error> m_error;
    std::size_t m_elements = 0;
    int m_depth = 0;
    Slot m_slot = Slot::Key;
    bool m_started = false;
    bool m_top_is_object = false;
    bool m_in_string = false;
    bool m_escaped = false;
    bool m_collecting_key = false;
    // The value after the current key is the list, when it is one.
    bool m_armed = false;
    bool m_in_list = false;
    bool m_listed = false;
};

} // namespace xstd::json
