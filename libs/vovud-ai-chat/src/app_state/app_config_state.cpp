/*
 * Keeps the application's settings as optional fields and moves them between memory and a JSON
 * file. Loading reads the whole file, and parse hands each known key to a typed reader; the first
 * bad member fails the parse, and load_from then falls back to defaults. Saving renders the fields
 * with to_json and replaces the file as a whole. Key strings and enum texts must agree in both
 * directions, because one value that is written but cannot be read back costs the user every
 * setting at the next start.
 */
#include "vovud-ai-chat/app_state/app_config_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include <xdirs/xdirs.hpp>
#include <xfile/regular_file.hpp>
#include <xstd/json/codec.hpp>
#include <xstd/json/parse.hpp>
#include <xlog/log.hpp>

namespace vovud_ai_chat::app {

namespace app_config_file {

using xstd::json::Value;

// This and the file name below make up the path of the settings file. Changing either one leaves
// existing settings behind at the old path.
constexpr std::string_view config_identifier = "Vovud-ai-chat";
constexpr std::string_view file_name = "app_config.json";

// reading

xstd::Error wrong_type(std::string_view key, std::string_view expected)
{
    return xstd::Error(fmt::format("invalid type for `{}`, expected {}", key, expected));
}

// Members of an object, each key at most once.
xstd::Result<void> check_unique_keys(const Value::Object& object)
{
    // Compares every pair once, so {"x":1,"x":2} fails with "duplicate field `x`". The cost is
    // quadratic, which is fine for objects of this size. Names that no reader knows are checked
    // too.
    for (std::size_t i = 0; i < object.size(); ++i)
        for (std::size_t j = i + 1; j < object.size(); ++j)
            if (object[i].first == object[j].first)
                return xstd::err(fmt::format("duplicate field `{}`", object[i].first));
    return {};
}

// A whole number such as 280 does not arrive as a Float, so the integer kinds are accepted as
// well. Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
xstd::Result<float> read_f32(const Value& v, std::string_view key)
{
    switch (v.kind()) {
    case Value::Kind::UInt: return static_cast<float>(v.as_uint());
    case Value::Kind::Int: return static_cast<float>(v.as_int());
    case Value::Kind::Float: return static_cast<float>(v.as_float());
    default: return std::unexpected(wrong_type(key, "f32"));
    }
}

xstd::Result<std::uint32_t> read_display_id(const Value& v, std::string_view key)
{
    // The range is checked before the cast, which would otherwise wrap: 4294967295 is accepted,
    // while 4294967296 would turn into display 0. Negative and fractional numbers fail on their
    // kind.
    if (v.kind() != Value::Kind::UInt || v.as_uint() > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(wrong_type(key, "u32"));
    return static_cast<std::uint32_t>(v.as_uint());
}

// An empty string is accepted and counts as a set value; only null means absent, and read_field
// handles that before calling here.
xstd::Result<rizu::SharedString> read_text(const Value& v, std::string_view key)
{
    if (!v.is_string())
        return std::unexpected(wrong_type(key, "a string"));
    return rizu::SharedString(v.as_string());
}

// A unit enum: its text, or an object whose only key is its text and whose
// value is null.
template <typename E, std::size_t N>
xstd::Result<E> read_unit_enum(const Value& v, std::string_view key, const std::array<std::pair<E, std::string_view>, N>& names)
{
    // Points into v, which outlives this call, so the text is not copied. Both "DARK" and
    // {"DARK":null} lead to the text DARK, while {"DARK":1} is refused as not being an enum.
    const std::string* text = nullptr;
    if (v.is_string()) {
        text = &v.as_string();
    } else if (v.is_object() && v.as_object().size() == 1 && v.as_object().front().second.is_null()) {
        text = &v.as_object().front().first;
    } else {
        return std::unexpected(wrong_type(key, "an enum"));
    }
    // The match is exact and case-sensitive, so "dark" is an unknown variant and fails.
    for (const auto& [value, name] : names)
        if (*text == name)
            return value;
    return xstd::err(fmt::format("unknown variant `{}` for `{}`", *text, key));
}

// Used for reading and for writing. Each mode needs an entry: to_json looks its text up here, and
// without a match it would write nothing after the colon, which is not valid JSON.
constexpr std::array<std::pair<xstd::AppThemeMode, std::string_view>, 3> theme_mode_names{{
    {xstd::AppThemeMode::Light, "LIGHT"},
    {xstd::AppThemeMode::Dark, "DARK"},
    {xstd::AppThemeMode::System, "SYSTEM"},
}};
// Used for reading only; theme_variant_text does the writing and must return the same texts. They
// differ from the enumerator names, and existing files depend on them.
constexpr std::array<std::pair<ThemeVariant, std::string_view>, 2> theme_variant_names{{
    {ThemeVariant::RadixThemes, "Divizur"},
    {ThemeVariant::BriselUI, "Darudi RO"},
}};
// Shared by read_bounds and write_bounds. A kind without an entry would be written as an empty
// type, which read_bounds refuses.
constexpr std::array<std::pair<rizu::WindowBounds::Kind, std::string_view>, 3> window_kind_names{{
    {rizu::WindowBounds::Kind::Windowed, "windowed"},
    {rizu::WindowBounds::Kind::Maximized, "maximized"},
    {rizu::WindowBounds::Kind::Fullscreen, "fullscreen"},
}};

// Only true and false pass; 0, 1 and "true" are type errors.
xstd::Result<bool> read_bool(const Value& v, std::string_view key)
{
    if (v.kind() != Value::Kind::Bool)
        return std::unexpected(wrong_type(key, "a boolean"));
    return v.as_bool();
}

// An object with two required number members; other members are skipped.
xstd::Result<std::pair<float, float>> read_pair(const Value& v, std::string_view key, std::string_view first,
                                                std::string_view second)
{
    if (!v.is_object())
        return std::unexpected(wrong_type(key, "an object"));
    // Comes before the lookups, since find yields a single value and would hide a repeated key.
    XSTD_CHECK(check_unique_keys(v.as_object()));
    const Value* a = v.find(first);
    const Value* b = v.find(second);
    if (!a)
        return xstd::err(fmt::format("missing field `{}`", first));
    if (!b)
        return xstd::err(fmt::format("missing field `{}`", second));
    // The braces evaluate left to right, so when both numbers are bad the error names the first. A
    // null is refused here, because read_f32 takes only numbers.
    return std::pair{XSTD_TRY(read_f32(*a, first)), XSTD_TRY(read_f32(*b, second))};
}

// Expects the shape that write_bounds produces, for example
// {"type":"windowed","origin":{"x":10,"y":20},"size":{"width":800,"height":600}}. The type, origin
// and size are all required, and other members are ignored.
xstd::Result<rizu::WindowBounds> read_bounds(const Value& v, std::string_view key)
{
    if (!v.is_object())
        return std::unexpected(wrong_type(key, "window bounds"));
    XSTD_CHECK(check_unique_keys(v.as_object()));
    const Value* type = v.find("type");
    if (!type)
        return xstd::err("missing field `type`");
    if (!type->is_string())
        return std::unexpected(wrong_type("type", "a string"));
    // Stays empty when no name matches, which tells an unknown type apart from a real kind.
    std::optional<rizu::WindowBounds::Kind> kind;
    for (const auto& [value, name] : window_kind_names)
        if (type->as_string() == name)
            kind = value;
    if (!kind)
        return xstd::err(fmt::format("unknown variant `{}` for `type`", type->as_string()));
    const Value* origin = v.find("origin");
    const Value* size = v.find("size");
    if (!origin)
        return xstd::err("missing field `origin`");
    if (!size)
        return xstd::err("missing field `size`");
    const auto [x, y] = XSTD_TRY(read_pair(*origin, "origin", "x", "y"));
    const auto [width, height] = XSTD_TRY(read_pair(*size, "size", "width", "height"));
    return rizu::WindowBounds{*kind, {{rizu::px(x), rizu::px(y)}, {rizu::px(width), rizu::px(height)}}};
}

// Reads one member into its field; null leaves the field absent.
template <typename T, typename Read>
xstd::Result<void> read_field(std::optional<T>& field, const Value& v, std::string_view key, Read read)
{
    // write_member writes null for an absent field, so absence survives a save and a load.
    if (v.is_null())
        return {};
    // A failed read returns from here with its error, so the field is assigned only when the value
    // was good.
    field = XSTD_TRY(read(v, key));
    return {};
}

// writing

void write_f32(std::string& out, float f)
{
    // JSON has no NaN or infinity. As the sidebar width, the null reads back as an absent field.
    // Inside window bounds it does not: read_f32 refuses it and the whole file fails to parse, so
    // bounds have to be finite before they are stored.
    if (!std::isfinite(f))
        out += "null";
    else
        out += xstd::json::format_f32(f);
}

void write_text(std::string& out, const rizu::SharedString& text)
{
    // Value's dump adds the quotes and escapes the content. Appended raw, a name containing a
    // quote or a backslash would break the file.
    out += Value(text.view()).dump();
}

// The braces and commas are written by hand, so the member names here must stay in step with those
// read_bounds looks up.
void write_bounds(std::string& out, const rizu::WindowBounds& bounds)
{
    std::string_view kind;
    for (const auto& [value, name] : window_kind_names)
        if (value == bounds.kind)
            kind = name;
    out += R"({"type":")";
    out += kind;
    out += R"(","origin":{"x":)";
    write_f32(out, bounds.bounds.origin.x.value);
    out += R"(,"y":)";
    write_f32(out, bounds.bounds.origin.y.value);
    out += R"(},"size":{"width":)";
    write_f32(out, bounds.bounds.size.width.value);
    out += R"(,"height":)";
    write_f32(out, bounds.bounds.size.height.value);
    out += "}}";
}

// An absent value is still written, as null, so the key appears either way. The key goes out
// without escaping and so must be plain text.
template <typename T, typename Write>
void write_member(std::string& out, std::string_view key, const std::optional<T>& value, Write write)
{
    // Before the first member out holds just the opening brace, a size of 1, so the comma starts
    // with the second member. The caller must have written that brace already.
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
    if (value)
        write(out, *value);
    else
        out += "null";
}

// debug form

std::string debug_bounds(const rizu::WindowBounds& b)
{
    std::string_view kind = b.kind == rizu::WindowBounds::Kind::Windowed    ? "Windowed"
                            : b.kind == rizu::WindowBounds::Kind::Maximized ? "Maximized"
                                                                             : "Fullscreen";
    // The doubled braces are fmt's escape for a single literal brace.
    return fmt::format("{}(Bounds {{ origin: Point {{ x: {}px, y: {}px }}, size: Size {{ width: {}px, height: {}px }} }})",
                       kind, b.bounds.origin.x.value, b.bounds.origin.y.value, b.bounds.size.width.value,
                       b.bounds.size.height.value);
}

// Wraps a present value as Some(...) and shows an absent one as None, so the two cannot be mixed
// up in a log.
template <typename T, typename Show>
std::string debug_optional(const std::optional<T>& value, Show show)
{
    return value ? fmt::format("Some({})", show(*value)) : std::string("None");
}

// True only if all four numbers are finite; a single NaN or infinity is enough to reject the
// bounds.
bool finite(const rizu::WindowBounds& b)
{
    return std::isfinite(b.bounds.origin.x.value) && std::isfinite(b.bounds.origin.y.value) &&
           std::isfinite(b.bounds.size.width.value) && std::isfinite(b.bounds.size.height.value);
}

// The whole file, or none when it cannot be read (missing, no access, a
// folder of that name). A FIFO or a device in its place is not read: opening
// a FIFO would wait for a writer for good.
std::optional<std::string> read_file(const std::filesystem::path& file)
{
    // Failure to open is the ordinary first-run case and gives no warning, unlike a file of the
    // wrong type below.
    auto opened = xfile::RegularFile::open(file);
    if (!opened)
        return std::nullopt;
    if (!opened->is_regular()) {
        XLOG_WARN("vovud_ai_chat::app::app_config_state",
                  "The settings file {} is not a regular file; default settings are used", file.native());
        return std::nullopt;
    }
    std::string text;
    std::array<std::uint8_t, 4096> buffer{};
    // Only a read of zero bytes ends the loop, so short reads are fine. An error part way discards
    // what was read, so that a truncated text is not taken for a corrupt file.
    for (;;) {
        auto n = opened->read(buffer);
        if (!n)
            return std::nullopt;
        if (*n == 0)
            break;
        // Appends just the n bytes of this read; the rest of the buffer may still hold bytes from
        // the one before.
        text.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    return text;
}

} // namespace app_config_file

using namespace app_config_file;

// Gives the text stored in the file, the counterpart of theme_variant_names. Any variant other
// than BriselUI yields "Divizur".
std::string_view theme_variant_text(ThemeVariant variant)
{
    return variant == ThemeVariant::BriselUI ? "Darudi RO" : "Divizur";
}

std::filesystem::path app_config_path()
{
    return xdirs::config_dir(config_identifier) / file_name;
}

// Turns the text into settings, or into the first error found. Keys may come in any order, and a
// missing key leaves its field as it was constructed, so {} is valid. The result carries no file
// path; load_from sets that, and save needs it.
xstd::Result<AppConfigState> AppConfigState::parse(std::string_view text)
{
    const Value root = XSTD_TRY(xstd::json::parse(text));
    if (!root.is_object())
        return xstd::err("invalid type: expected struct AppConfigState");
    XSTD_CHECK(check_unique_keys(root.as_object()));
    AppConfigState c;
    for (const auto& [key, v] : root.as_object()) {
        // Starts as success, so a key that matches no branch is skipped and does not make the file
        // unreadable. Such a key is lost at the next save, because to_json writes only the fields
        // it knows.
        xstd::Result<void> read;
        if (key == "ai_chat_window_display_id")
            read = read_field(c.ai_chat_window_display_id, v, key, read_display_id);
        else if (key == "ai_chat_window_bounds")
            read = read_field(c.ai_chat_window_bounds, v, key, read_bounds);
        else if (key == "ai_chat_sidebar_width")
            read = read_field(c.ai_chat_sidebar_width, v, key, read_f32);
        else if (key == "ai_chat_sidebar_collapsed")
            read = read_field(c.ai_chat_sidebar_collapsed, v, key, read_bool);
        else if (key == "settings_window_bounds")
            read = read_field(c.settings_window_bounds, v, key, read_bounds);
        else if (key == "settings_window_display_id")
            read = read_field(c.settings_window_display_id, v, key, read_display_id);
        else if (key == "app_theme_mode")
            read = read_field(c.app_theme_mode, v, key,
                              [](const Value& v, std::string_view k) { return read_unit_enum(v, k, theme_mode_names); });
        else if (key == "theme_variant")
            read = read_field(c.theme_variant, v, key,
                              [](const Value& v, std::string_view k) { return read_unit_enum(v, k, theme_variant_names); });
        else if (key == "syntax_light_theme_name")
            read = read_field(c.syntax_light_theme_name, v, key, read_text);
        else if (key == "syntax_dark_theme_name")
            read = read_field(c.syntax_dark_theme_name, v, key, read_text);
        else if (key == "shadow_ui_light_polychromy_name")
            read = read_field(c.shadow_ui_light_polychromy_name, v, key, read_text);
        else if (key == "shadow_ui_dark_polychromy_name")
            read = read_field(c.shadow_ui_dark_polychromy_name, v, key, read_text);
        else if (key == "ollama_api_url")
            read = read_field(c.ollama_api_url, v, key, read_text);
        else if (key == "lm_studio_api_url")
            read = read_field(c.lm_studio_api_url, v, key, read_text);
        // One bad member discards the settings already read into c.
        if (!read)
            return std::unexpected(std::move(read).error());
    }
    return c;
}

// Writes the members in a fixed order, whatever their order was in the file that was loaded, so
// equal settings give equal text.
std::string AppConfigState::to_json() const
{
    std::string out;
    out.reserve(128);
    out += '{';
    auto id = [](std::string& o, std::uint32_t v) { o += std::to_string(v); };
    auto bounds = [](std::string& o, const rizu::WindowBounds& b) { write_bounds(o, b); };
    auto f32 = [](std::string& o, float f) { write_f32(o, f); };
    auto text = [](std::string& o, const rizu::SharedString& s) { write_text(o, s); };
    write_member(out, "ai_chat_window_display_id", ai_chat_window_display_id, id);
    write_member(out, "ai_chat_window_bounds", ai_chat_window_bounds, bounds);
    // At least one member must stay ahead of the collapsed flag below, because its literal brings
    // its own leading comma. A flag of false is left out and so reads back as absent, which
    // value_or treats the same.
    write_member(out, "ai_chat_sidebar_width", ai_chat_sidebar_width, f32);
    // Written only while collapsed, so an open sidebar keeps the thirteen-key file.
    if (ai_chat_sidebar_collapsed.value_or(false))
        out += R"(,"ai_chat_sidebar_collapsed":true)";
    write_member(out, "settings_window_bounds", settings_window_bounds, bounds);
    write_member(out, "settings_window_display_id", settings_window_display_id, id);
    write_member(out, "app_theme_mode", app_theme_mode, [](std::string& o, xstd::AppThemeMode m) {
        for (const auto& [value, name] : theme_mode_names)
            if (value == m)
                (o += '"', o += name, o += '"');
    });
    write_member(out, "theme_variant", theme_variant, [](std::string& o, ThemeVariant v) {
        o += '"';
        o += theme_variant_text(v);
        o += '"';
    });
    write_member(out, "syntax_light_theme_name", syntax_light_theme_name, text);
    write_member(out, "syntax_dark_theme_name", syntax_dark_theme_name, text);
    write_member(out, "shadow_ui_light_polychromy_name", shadow_ui_light_polychromy_name, text);
    write_member(out, "shadow_ui_dark_polychromy_name", shadow_ui_dark_polychromy_name, text);
    write_member(out, "ollama_api_url", ollama_api_url, text);
    write_member(out, "lm_studio_api_url", lm_studio_api_url, text);
    out += '}';
    return out;
}

std::string AppConfigState::debug_string() const
{
    auto num = [](auto v) { return fmt::format("{}", v); };
    // Quotes and escapes text the same way as the file does, so control characters cannot garble
    // the output.
    auto quoted = [](const rizu::SharedString& s) { return Value(s.view()).dump(); };
    auto mode = [](xstd::AppThemeMode m) {
        return std::string(m == xstd::AppThemeMode::Light ? "LIGHT" : m == xstd::AppThemeMode::Dark ? "DARK" : "SYSTEM");
    };
    // Shows the enumerator's name, not the file's text: RadixThemes here is "Divizur" in the JSON.
    auto variant = [](ThemeVariant v) {
        return std::string(v == ThemeVariant::BriselUI ? "BriselUI" : "RadixThemes");
    };
    return fmt::format(
        "AppConfigState {{ ai_chat_window_display_id: {}, ai_chat_window_bounds: {}, ai_chat_sidebar_width: {}, "
        "settings_window_bounds: {}, settings_window_display_id: {}, app_theme_mode: {}, theme_variant: {}, "
        "syntax_light_theme_name: {}, syntax_dark_theme_name: {}, shadow_ui_light_polychromy_name: {}, "
        "shadow_ui_dark_polychromy_name: {}, ollama_api_url: {}, lm_studio_api_url: {} }}",
        debug_optional(ai_chat_window_display_id, num), debug_optional(ai_chat_window_bounds, debug_bounds),
        debug_optional(ai_chat_sidebar_width, [](float f) { return fmt::format("{}px", f); }),
        debug_optional(settings_window_bounds, debug_bounds), debug_optional(settings_window_display_id, num),
        debug_optional(app_theme_mode, mode), debug_optional(theme_variant, variant),
        debug_optional(syntax_light_theme_name, quoted), debug_optional(syntax_dark_theme_name, quoted),
        debug_optional(shadow_ui_light_polychromy_name, quoted), debug_optional(shadow_ui_dark_polychromy_name, quoted),
        debug_optional(ollama_api_url, quoted), debug_optional(lm_studio_api_url, quoted));
}

// Does not report failure to the caller: a missing, unreadable or malformed file gives the default
// settings, still tied to that path.
AppConfigState AppConfigState::load_from(const std::filesystem::path& file)
{
    AppConfigState config;
    if (auto text = read_file(file)) {
        if (auto parsed = parse(*text)) {
            config = std::move(*parsed);
        } else {
            // The next save replaces the file: keep what it held, and say why
            // every setting is back to its default.
            auto kept = file;
            // Appends to the file name, so app_config.json is kept as app_config.json.corrupt
            // beside the original.
            kept += ".corrupt";
            std::error_code ec;
            // This overload reports through ec instead of throwing, so a failed copy does not stop
            // the start; the warning then leaves out where the content was kept. Overwriting means
            // that only the latest bad file survives.
            std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, ec);
            XLOG_WARN("vovud_ai_chat::app::app_config_state",
                      "The settings file {} could not be read ({}); default settings are used{}", file.native(),
                      parsed.error().message(), ec ? "" : fmt::format(", and its content was kept in {}", kept.native()));
        }
    }
    // Must follow the move above, which replaces the whole object, path included. It is set for
    // default settings too, so that a first save knows where to write.
    config.file = file;
    return config;
}

AppConfigState AppConfigState::load()
{
    return load_from(app_config_path());
}

xstd::Result<void> AppConfigState::save() const
{
    // Settings that came straight from parse have no path, and are refused here.
    if (file.empty())
        return xstd::err("the configuration has no file");
    // A named local, because the span passed below only points into it and needs it alive until
    // the write is done. Mode 0644 lets the owner write and everyone read.
    const std::string json = to_json();
    // The user's own ordinary file; a crash leaves the old one or the new one.
    return xfile::replace_file(
        file, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()), 0644, true);
}

// Changes the bounds and the display together or not at all, so the pair stays consistent. An
// empty display_id clears the earlier one. This changes memory only; the caller still has to save.
void AppConfigState::set_ai_chat_window_placement(const rizu::WindowBounds& bounds,
                                                  std::optional<std::uint32_t> display_id)
{
    // Keeps the previous placement when a number is NaN or infinite, since such bounds would be
    // written as null and make the file unreadable.
    if (!finite(bounds))
        return;
    ai_chat_window_bounds = bounds;
    ai_chat_window_display_id = display_id;
}

} // namespace vovud_ai_chat::app
