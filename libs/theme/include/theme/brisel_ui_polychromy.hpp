#pragma once

// The colour themes ("polychromies") of the Brisel UI look: the stored record
// as a pack file holds it, the expanded record with its computed scales, the
// embedded packs and the process-wide list built from them once.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palette/radix_theme.hpp"
#include "rizu/color.hpp"
#include "rizu/shared_string.hpp"
#include "theme/polychromy_keys.hpp"
#include "xscale/scales.hpp"
#include "xstd/error.hpp"

namespace theme {

using xscale::ScalePair;
using xscale::ThemeMode;
using palette::ColorVariant;
using palette::debug_name;

// One colour theme as stored: name, mode, then the 104 colours. Keys are the
// field names, except `switch_`, stored as "switch".
struct BriselUIPolychromyBase {
    rizu::SharedString name;
    ThemeMode theme_mode = ThemeMode::Light;
#define THEME_POLYCHROMY_FIELD(key) rizu::Hsla key;
    THEME_POLYCHROMY_COLOR_KEYS(THEME_POLYCHROMY_FIELD)
#undef THEME_POLYCHROMY_FIELD
};

struct BriselUIPolychromyPack {
    std::string name;
    std::optional<std::string> author;
    std::optional<std::string> url;
    std::vector<BriselUIPolychromyBase> polychromies;
};

// Reads one pack file's text. Any error rejects the whole pack; the message
// ends with the line and column at which reading stopped.
xstd::Result<BriselUIPolychromyPack> read_polychromy_pack(std::string_view text);

// "BriselUIPolychromyBase { name: \"..\", theme_mode: LIGHT, primary: Hsla { .. }, .. }".
std::string debug_string(const BriselUIPolychromyBase& base);
std::string debug_string(const BriselUIPolychromyPack& pack);

// One embedded file of the colour-theme packs.
struct EmbeddedFile {
    std::string_view path;
    std::span<const std::byte> contents;
};

// The embedded pack files, in byte order of their names.
std::span<const EmbeddedFile> polychromy_packs_dir();

// Walks a directory of pack files, yielding each pack that reads; a file that
// is not UTF-8 or does not read is logged at error level and passed over.
class PolychromyPackWalk {
public:
    explicit PolychromyPackWalk(std::span<const EmbeddedFile> files = polychromy_packs_dir()) : m_files(files) {}
    std::optional<BriselUIPolychromyPack> next_embedded_pack();

private:
    std::span<const EmbeddedFile> m_files;
    std::size_t m_next = 0;
};

// A colour theme with its scales: seven pairs computed from its key colours
// and the fixed neutral grays of its mode. Never changed after expansion.
struct BriselUIPolychromy {
    BriselUIPolychromyBase base;
    ScalePair primary_scales;
    ScalePair secondary_scales;
    ScalePair danger_scales;
    ScalePair warning_scales;
    ScalePair success_scales;
    ScalePair muted_scales;
    ScalePair link_scales;
    ScalePair neutral_scales;

    const rizu::SharedString& name() const { return base.name; }
    ThemeMode theme_mode() const { return base.theme_mode; }
    bool is_dark() const { return xscale::is_dark(base.theme_mode); }

    // Scales by variant: Secondary gives `secondary_scales`, Muted `muted_scales`.
    const ScalePair& scale(ColorVariant variant) const;

    // Single colours by variant (Secondary reads `accent`, Muted `secondary`).
    rizu::Hsla variant_color(ColorVariant variant) const;
    rizu::Hsla variant_text_color(ColorVariant variant) const;
    rizu::Hsla variant_outline_color(ColorVariant variant) const;
    rizu::Hsla hover_color(ColorVariant variant) const;
    rizu::Hsla active_color(ColorVariant variant) const;
    // The variant colour made translucent: alpha times 0.1 (0.6 for Secondary
    // and Muted).
    rizu::Hsla soft_color(ColorVariant variant) const;
    rizu::Hsla soft_hover_color(ColorVariant variant) const;
    rizu::Hsla soft_active_color(ColorVariant variant) const;

    // Lightness shifts toward the contrasting side of this theme's mode.
    rizu::Hsla shift_active(rizu::Hsla color) const;
    rizu::Hsla shift_hover(rizu::Hsla color) const;
    rizu::Hsla shift_emphasis(rizu::Hsla color) const;

    // Built from the muted alpha scale and the palette's black alpha scale.
    palette::ShadowLevels shadow() const;
};

// The stored record with its scales computed.
BriselUIPolychromy expand_polychromy(BriselUIPolychromyBase base);

// Every colour theme of every embedded pack that reads, in pack order.
std::vector<BriselUIPolychromy> load_polychromy_packs(std::span<const EmbeddedFile> files = polychromy_packs_dir());

// The process-wide list and defaults, each built on first use. A missing
// default stops the process: the embedded data is broken.
const std::vector<BriselUIPolychromy>& all_polychromies();
const BriselUIPolychromy& default_light_polychromy();
const BriselUIPolychromy& default_dark_polychromy();

inline constexpr std::string_view default_light_polychromy_name = "macOS Classic Light";
inline constexpr std::string_view default_dark_polychromy_name = "macOS Classic Dark";

// The first colour theme of that exact name, or null.
const BriselUIPolychromy* find_polychromy(std::span<const BriselUIPolychromy> list, std::string_view name);

} // namespace theme
