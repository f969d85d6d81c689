#include <string>

#include "theme/brisel_ui_polychromy.hpp"
#include "theme/theme_json.hpp"
#include "xlog/log.hpp"
#include "xstd/text.hpp"

namespace polychromy_read_cpp {

// A field name as its key: a trailing underscore stands for a keyword.
constexpr std::string_view key_of(std::string_view field)
{
    return field.ends_with('_') ? field.substr(0, field.size() - 1) : field;
}

} // namespace polychromy_read_cpp

template <>
struct xstd::json::Record<theme::BriselUIPolychromyBase> {
    using B = theme::BriselUIPolychromyBase;
    static constexpr std::string_view name = "BriselUIPolychromyBase";
#define THEME_POLYCHROMY_RECORD_FIELD(key) , field(polychromy_read_cpp::key_of(#key), &B::key)
    static constexpr auto fields = std::tuple{
        field("name", &B::name),
        field("theme_mode", &B::theme_mode) THEME_POLYCHROMY_COLOR_KEYS(THEME_POLYCHROMY_RECORD_FIELD)};
#undef THEME_POLYCHROMY_RECORD_FIELD
};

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
        auto r = read_record<theme::BriselUIPolychromyBase>(v);
        if (!r)
            note_read_failure(v);
        return r;
    }
    static void debug(std::string& out, const theme::BriselUIPolychromyBase& b) { debug_record(out, b); }
};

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

xstd::Result<BriselUIPolychromyPack> read_polychromy_pack(std::string_view text)
{
    auto doc = xstd::json::LocatedValue::parse(text);
    if (!doc)
        return std::unexpected(std::move(doc.error()));
    xstd::json::ReadFailureScope scope;
    auto pack = xstd::json::Codec<BriselUIPolychromyPack>::read(doc->value());
    if (!pack)
        return std::unexpected(xstd::json::locate_error(std::move(pack.error()), *doc, scope.failed()));
    return pack;
}

std::string debug_string(const BriselUIPolychromyBase& base) { return xstd::json::debug_string(base); }

std::string debug_string(const BriselUIPolychromyPack& pack) { return xstd::json::debug_string(pack); }

std::optional<BriselUIPolychromyPack> PolychromyPackWalk::next_embedded_pack()
{
    while (m_next < m_files.size()) {
        const EmbeddedFile& file = m_files[m_next++];
        XLOG_DEBUG(log_target, "path={}", file.path);
        std::string_view text(reinterpret_cast<const char*>(file.contents.data()), file.contents.size());
        // A broken file costs its own themes, never the start of the program.
        if (xstd::from_utf8_lossy(text) != text) {
            XLOG_ERROR(log_target, "theme_polychromy_pack=Err(Error(\"stream did not contain valid UTF-8\"))");
            continue;
        }
        auto pack = read_polychromy_pack(text);
        if (!pack) {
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
