/*
 * Reads theme packs from JSON text and prints packs and single themes for debugging. The text is
 * parsed into a located document, and the pack codec then reads the record and hands its theme
 * list to the vector codec, which hands each element to the theme codec. That codec fills the
 * object by member index, with a table of keys and member pointers standing in for the colours.
 * Errors return as results while the failing value is noted on the side, so the outermost reader
 * can add a place in the text. A walk over embedded files sits on top and skips those that fail.
 */
#include <bitset>
#include <optional>
#include <string>

#include "theme/brisel_ui_polychromy.hpp"
#include "theme/theme_json.hpp"
#include "xlog/log.hpp"
#include "xstd/text.hpp"

namespace polychromy_read_cpp {

using theme::BriselUIPolychromyBase;
using xstd::json::Value;

// A field name as its key: a trailing underscore stands for a keyword.
constexpr std::string_view key_of(std::string_view field)
{
    // Strips a single underscore, so a field spelled x_ answers to the key "x" and a field without
    // one keeps its own name.
    return field.ends_with('_') ? field.substr(0, field.size() - 1) : field;
}

// The key views a string literal made by the macro below, so it stays valid for the whole run. The
// member pointer lets one code path read or print whichever colour an index selects.
struct ColorKey {
    std::string_view key;
    rizu::Hsla BriselUIPolychromyBase::*field;
};

// Members 3 to 106; a table rather than a 106-field record description, which
// costs the compiler minutes.
constexpr ColorKey color_keys[] = {
#define THEME_POLYCHROMY_COLOR_KEY(field) {key_of(#field), &BriselUIPolychromyBase::field},
    THEME_POLYCHROMY_COLOR_KEYS(THEME_POLYCHROMY_COLOR_KEY)
#undef THEME_POLYCHROMY_COLOR_KEY
};
// Name and theme mode take indices 0 and 1, so colour i sits at color_keys[i - 2]: index 2 is the
// first table row and 105 the last.
constexpr std::size_t member_count = 2 + std::size(color_keys);
// A colour added to or dropped from the macro list stops the build here. The count is also the
// exact length demanded of the array form, so changing it changes which inputs are accepted.
static_assert(member_count == 106);

constexpr std::string_view base_name = "BriselUIPolychromyBase";

// Defines the index order that index_of, read_member and the array form share. The index must be
// below member_count, since nothing here checks it.
std::string_view key_at(std::size_t i)
{
    return i == 0 ? std::string_view("name") : i == 1 ? std::string_view("theme_mode") : color_keys[i - 2].key;
}

// A linear scan over the member keys. An empty result means an unknown key, which read_base skips
// instead of reporting.
std::optional<std::size_t> index_of(std::string_view key)
{
    for (std::size_t i = 0; i < member_count; ++i)
        if (key_at(i) == key)
            return i;
    return std::nullopt;
}

// Parses the value first and assigns after success, so a failed member leaves its field in out
// untouched. The index must follow the order of key_at.
xstd::Result<void> read_member(BriselUIPolychromyBase& out, std::size_t i, const Value& v)
{
    if (i == 0) {
        auto name = xstd::json::Codec<rizu::SharedString>::read(v);
        if (!name)
            return std::unexpected(std::move(name.error()));
        out.name = std::move(*name);
    } else if (i == 1) {
        auto mode = xstd::json::Codec<xscale::ThemeMode>::read(v);
        if (!mode)
            return std::unexpected(std::move(mode.error()));
        out.theme_mode = *mode;
    } else {
        auto color = theme::parse_hex_color(v);
        if (!color)
            return std::unexpected(std::move(color.error()));
        out.*(color_keys[i - 2].field) = *color;
    }
    return {};
}

// The same rules as every record of the JSON layer: any key order, unknown
// keys skipped, a key given twice or missing refused, or an array of all the
// members in order.
xstd::Result<BriselUIPolychromyBase> read_base(const Value& v)
{
    BriselUIPolychromyBase out;
    if (v.is_array()) {
        const auto& items = v.as_array();
        // Both length checks come before the loop that indexes items, so 105 elements are refused
        // as too few and 107 as too many, without reading past the end.
        if (items.size() < member_count)
            return std::unexpected(xstd::json::invalid_length(
                items.size(), xstd::json::detail::struct_length_expecting(base_name, member_count)));
        if (items.size() > member_count)
            return std::unexpected(xstd::json::invalid_length(items.size(), "fewer elements in array"));
        for (std::size_t i = 0; i < member_count; ++i)
            if (auto r = read_member(out, i, items[i]); !r)
                return std::unexpected(std::move(r.error()));
        return out;
    }
    if (!v.is_object())
        return std::unexpected(xstd::json::invalid_type(v, xstd::json::detail::struct_expecting(base_name)));
    // One bit per member index serves two rules: a bit already set means a repeated key, and a bit
    // still clear after the loop means a missing one.
    std::bitset<member_count> seen;
    for (const auto& [key, member] : v.as_object()) {
        auto i = index_of(key);
        if (!i)
            continue;
        // Tested before the value is read, so a repeat is refused whatever it holds. Unknown keys
        // have left the loop by now, so repeating one of those is no error.
        if (seen[*i])
            return std::unexpected(xstd::json::duplicate_field(key));
        seen[*i] = true;
        if (auto r = read_member(out, *i, member); !r)
            return std::unexpected(std::move(r.error()));
    }
    // Walks in member order, not in the order of the input, so the report is stable: an empty
    // object is told that "name" is missing.
    for (std::size_t i = 0; i < member_count; ++i)
        if (!seen[i])
            return std::unexpected(xstd::json::missing_field(key_at(i)));
    return out;
}

// Colours are printed under their JSON keys from the table, so a trailing underscore in the field
// name does not show.
void debug_base(std::string& out, const BriselUIPolychromyBase& b)
{
    out += base_name;
    out += " { name: ";
    xstd::json::debug_quoted(out, b.name.view());
    out += ", theme_mode: ";
    xstd::json::Codec<xscale::ThemeMode>::debug(out, b.theme_mode);
    for (const auto& [key, field] : color_keys) {
        out += ", ";
        out += key;
        out += ": ";
        out += rizu::record_form(b.*field);
    }
    out += " }";
}

} // namespace polychromy_read_cpp

// These specialisations have to stand before the code that uses them, because C++ does not allow a
// template to be specialised after it has been instantiated for the same type.
template <>
struct xstd::json::Record<theme::BriselUIPolychromyPack> {
    using P = theme::BriselUIPolychromyPack;
    static constexpr std::string_view name = "BriselUIPolychromyPack";
    static constexpr auto fields = std::tuple{
        field("name", &P::name),
        field("author", &P::author),
        field("url", &P::url),
        field("polychromies", &P::polychromies),
    };
};

// The records note themselves as the failed value when nothing inside them
// did (a missing or repeated key, a wrong shape), so the error names where the
// record ends.
template <>
struct xstd::json::Codec<theme::BriselUIPolychromyBase> {
    static Result<theme::BriselUIPolychromyBase> read(const Value& v)
    {
        auto r = polychromy_read_cpp::read_base(v);
        if (!r)
            note_read_failure(v);
        return r;
    }
    static void debug(std::string& out, const theme::BriselUIPolychromyBase& b)
    {
        polychromy_read_cpp::debug_base(out, b);
    }
};

// The first theme that fails ends the read, so one bad theme refuses the whole list and with it
// the pack.
template <>
struct xstd::json::Codec<std::vector<theme::BriselUIPolychromyBase>> {
    static Result<std::vector<theme::BriselUIPolychromyBase>> read(const Value& v)
    {
        if (!v.is_array()) {
            note_read_failure(v);
            return std::unexpected(invalid_type(v, "a sequence"));
        }
        std::vector<theme::BriselUIPolychromyBase> out;
        out.reserve(v.as_array().size());
        for (const auto& e : v.as_array()) {
            auto r = Codec<theme::BriselUIPolychromyBase>::read(e);
            // Nothing is noted here because the theme codec has already done so for this element.
            if (!r)
                return std::unexpected(std::move(r.error()));
            out.push_back(std::move(*r));
        }
        return out;
    }
    static void debug(std::string& out, const std::vector<theme::BriselUIPolychromyBase>& list)
    {
        out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                out += ", ";
            Codec<theme::BriselUIPolychromyBase>::debug(out, list[i]);
        }
        out += ']';
    }
};

template <>
struct xstd::json::Codec<theme::BriselUIPolychromyPack> {
    static Result<theme::BriselUIPolychromyPack> read(const Value& v)
    {
        auto r = read_record<theme::BriselUIPolychromyPack>(v);
        if (!r)
            note_read_failure(v);
        return r;
    }
    static void debug(std::string& out, const theme::BriselUIPolychromyPack& p) { debug_record(out, p); }
};

namespace theme {

namespace {
constexpr std::string_view log_target = "theme::brisel_ui::brisel_ui_polychromy";
} // namespace

// The located document has to outlive the read, since it is needed again to turn the noted value
// into a place in the text.
xstd::Result<BriselUIPolychromyPack> read_polychromy_pack(std::string_view text)
{
    auto doc = xstd::json::LocatedValue::parse(text);
    if (!doc)
        return std::unexpected(std::move(doc.error()));
    // Opened before the read starts and asked for the failed value afterwards, so it must stay
    // alive across both steps.
    xstd::json::ReadFailureScope scope;
    auto pack = xstd::json::Codec<BriselUIPolychromyPack>::read(doc->value());
    if (!pack)
        return std::unexpected(xstd::json::locate_error(std::move(pack.error()), *doc, scope.failed()));
    return pack;
}

std::string debug_string(const BriselUIPolychromyBase& base) { return xstd::json::debug_string(base); }

std::string debug_string(const BriselUIPolychromyPack& pack) { return xstd::json::debug_string(pack); }

// Returns the next readable pack, passing over broken files on the way. An empty result means the
// list is used up, and further calls then give the same answer.
std::optional<BriselUIPolychromyPack> PolychromyPackWalk::next_embedded_pack()
{
    while (m_next < m_files.size()) {
        // The position moves on before the file is checked, so a skipped file is not tried again
        // on the next turn or call.
        const EmbeddedFile& file = m_files[m_next++];
        XLOG_DEBUG(log_target, "path={}", file.path);
        // Views the embedded bytes without copying them. A lossy conversion replaces malformed
        // sequences, so text that comes back different was not valid UTF-8.
        std::string_view text(reinterpret_cast<const char*>(file.contents.data()), file.contents.size());
        // A broken file costs its own themes, never the start of the program.
        if (xstd::from_utf8_lossy(text) != text) {
            XLOG_ERROR(log_target, "theme_polychromy_pack=Err(Error(\"stream did not contain valid UTF-8\"))");
            continue;
        }
        auto pack = read_polychromy_pack(text);
        if (!pack) {
            // The message is quoted only when errors are logged, which spares building the string
            // otherwise.
            if (XLOG_ENABLED(xlog::Level::Error)) {
                std::string quoted;
                xstd::json::debug_quoted(quoted, pack.error().message());
                XLOG_ERROR(log_target, "theme_polychromy_pack=Err(Error({}))", quoted);
            }
            continue;
        }
        return std::move(*pack);
    }
    return std::nullopt;
}

} // namespace theme
