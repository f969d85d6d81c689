#include "xstd/json/list_stream.hpp"

#include <utility>

#include "xstd/json/parse.hpp"

namespace xstd::json {

namespace {

bool is_json_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_json_blank(std::string_view text)
{
    for (char c : text)
        if (!is_json_space(c))
            return false;
    return true;
}

} // namespace

ListStream::ListStream(std::string key, OnElement on_element)
    : m_key(std::move(key)), m_on_element(std::move(on_element))
{
}

Result<void> ListStream::feed(std::string_view bytes)
{
    for (char c : bytes) {
        if (m_error)
            break;
        if (m_in_list)
            list_byte(c);
        else
            rest_byte(c);
    }
    if (m_error)
        return std::unexpected(*m_error);
    return {};
}

Result<Value> ListStream::finish()
{
    if (m_error)
        return std::unexpected(*m_error);
    // A text cut inside the list leaves the rest unclosed: its parse says so.
    return parse(m_rest);
}

// Outside the list: only the top level's keys and the start of the list are
// looked for; strings are followed so that no bracket inside one counts.
void ListStream::rest_byte(char c)
{
    m_rest.push_back(c);
    if (m_in_string) {
        if (m_collecting_key)
            m_key_text.push_back(c);
        if (m_escaped) {
            m_escaped = false;
        } else if (c == '\\') {
            m_escaped = true;
        } else if (c == '"') {
            m_in_string = false;
            if (m_collecting_key) {
                m_collecting_key = false;
                m_slot = Slot::AfterKey;
            }
        }
        return;
    }
    if (is_json_space(c))
        return;
    if (!m_started) {
        m_started = true;
        m_top_is_object = c == '{';
    }
    const bool at_top = m_depth == 1 && m_top_is_object;
    if (at_top && m_slot == Slot::Value) {
        m_slot = Slot::InValue;
        if (std::exchange(m_armed, false) && c == '[') {
            m_in_list = m_listed = true;
            ++m_depth;
            return;
        }
    }
    switch (c) {
    case '"':
        m_in_string = true;
        if (at_top && m_slot == Slot::Key) {
            m_collecting_key = true;
            m_key_text.assign(1, c);
        }
        return;
    case '{':
    case '[':
        ++m_depth;
        return;
    case '}':
    case ']':
        --m_depth;
        return;
    case ':':
        if (at_top && m_slot == Slot::AfterKey) {
            m_slot = Slot::Value;
            // Keys may be written with escapes: compared as read.
            auto key = parse(m_key_text);
            m_armed = !m_listed && key && key->is_string() && key->as_string() == m_key;
        }
        return;
    case ',':
        if (at_top)
            m_slot = Slot::Key;
        return;
    default:
        return;
    }
}

// Inside the list: its elements are cut at the commas and the closing
// bracket of its own level.
void ListStream::list_byte(char c)
{
    if (m_in_string) {
        m_element.push_back(c);
        if (m_escaped)
            m_escaped = false;
        else if (c == '\\')
            m_escaped = true;
        else if (c == '"')
            m_in_string = false;
        return;
    }
    switch (c) {
    case '"':
        m_in_string = true;
        break;
    case '{':
    case '[':
        ++m_depth;
        break;
    case '}':
    case ']':
        if (m_depth == 2) {
            // The end of the list (a '}' here leaves the rest malformed).
            end_element(true);
            m_in_list = false;
            --m_depth;
            m_rest.push_back(c);
            return;
        }
        --m_depth;
        break;
    case ',':
        if (m_depth == 2) {
            end_element(false);
            return;
        }
        break;
    default:
        break;
    }
    m_element.push_back(c);
}

void ListStream::end_element(bool last)
{
    // "[]" has no element; "[1,]" has an empty last one, which fails to parse.
    if (last && m_elements == 0 && is_json_blank(m_element))
        return;
    auto value = parse(m_element);
    m_element.clear();
    if (!value) {
        m_error = std::move(value.error());
        return;
    }
    ++m_elements;
    if (auto handed = m_on_element(std::move(*value)); !handed)
        m_error = std::move(handed.error());
}

} // namespace xstd::json
