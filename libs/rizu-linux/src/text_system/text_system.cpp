/*
 * Finds, opens and measures fonts through fontconfig, FreeType and HarfBuzz. A font request is
 * answered from earlier selections if possible, then from faces the application added, then from
 * installed ones; the answer is an id that indexes a list of selected fonts, each of which refers
 * by index to a shared face. Both lists only grow until the state is destroyed, so ids and indexes
 * stay valid. The state's own methods take no lock and rely on the public methods to hold it. The
 * create function sets up the libraries and the shaping buffer that the rest depends on.
 */
#include "rizu-linux/text_system.hpp"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "text_system/state.hpp"

#include FT_TRUETYPE_TABLES_H
#include FT_LCD_FILTER_H
#include <fontconfig/fcfreetype.h>
#include <hb-ot.h>

#include "xlog/log.hpp"

namespace rizu_linux {

using rizu::Font;
using rizu::FontId;
using rizu::FontStyle;

namespace {

// Aliases are compared exactly, while the later family matching ignores case, so an alias in other
// capitals passes through as an ordinary family name.
std::string resolve_alias(std::string_view family, const std::string& system_ui_font_name)
{
    if (family == ".SystemUIFont")
        return system_ui_font_name;
    if (family == ".VovudSans" || family == "Vovud Plex Sans")
        return "IBM Plex Sans";
    if (family == ".VovudMono" || family == "Vovud Plex Mono")
        return "Lilex";
    return std::string(family);
}

int fc_slant(FontStyle style)
{
    switch (style) {
    case FontStyle::Italic:
        return FC_SLANT_ITALIC;
    case FontStyle::Oblique:
        return FC_SLANT_OBLIQUE;
    case FontStyle::Normal:
        break;
    }
    return FC_SLANT_ROMAN;
}

FontStyle style_from_slant(int slant)
{
    if (slant == FC_SLANT_ITALIC)
        return FontStyle::Italic;
    if (slant == FC_SLANT_OBLIQUE)
        return FontStyle::Oblique;
    // Roman and any slant value not listed above count as Normal.
    return FontStyle::Normal;
}

std::vector<std::string> pattern_families(FcPattern* pattern)
{
    std::vector<std::string> families;
    FcChar8* value = nullptr;
    // The strings belong to the pattern, so they are copied before the caller destroys it. The
    // first index without a value ends the loop.
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        families.emplace_back(reinterpret_cast<const char*>(value));
    return families;
}

// liga, clig and calt stay on unless a pair turns them off; every other pair
// applies as given. An empty list leaves the shaper's defaults.
std::vector<hb_feature_t> hb_features(const rizu::FontFeatures& features)
{
    std::vector<hb_feature_t> out;
    if (features.entries().empty())
        return out;
    std::uint32_t liga = 1, clig = 1, calt = 1;
    auto add = [&](std::string_view tag, std::uint32_t value) {
        hb_feature_t f;
        // OpenType tags have four characters: longer names are cut here, and HarfBuzz pads shorter
        // ones with spaces.
        f.tag = hb_tag_from_string(tag.data(), static_cast<int>(std::min<std::size_t>(tag.size(), 4)));
        f.value = value;
        f.start = HB_FEATURE_GLOBAL_START;
        f.end = HB_FEATURE_GLOBAL_END;
        out.push_back(f);
    };
    for (const auto& [tag, value] : features.entries()) {
        if (tag == "liga" && value == 0)
            liga = 0;
        else if (tag == "clig" && value == 0)
            clig = 0;
        else if (tag == "calt" && value == 0)
            calt = 0;
        else
            add(tag.view(), value);
    }
    // All three are stated even when no entry names them: a list holding only liga 0 ends as liga
    // 0, clig 1, calt 1.
    add("liga", liga);
    add("clig", clig);
    add("calt", calt);
    return out;
}

// Chooses the generic family a fallback search starts from. The ranges are wider than those that
// make layout prefer colour: U+2600 without U+FE0F is searched under the emoji family, but a
// colour face is not required.
bool is_emoji_char(char32_t ch)
{
    return (ch >= 0x1F000 && ch <= 0x1FAFF) || (ch >= 0x2600 && ch <= 0x27BF) || (ch >= 0x2B00 && ch <= 0x2BFF) ||
           (ch >= 0x1F1E6 && ch <= 0x1F1FF);
}

} // namespace

std::string freetype_error(int code)
{
    // FreeType can be built without its error texts, in which case this is null and only the
    // number is reported.
    const char* text = FT_Error_String(code);
    return text ? fmt::format("FreeType error {}: {}", code, text) : fmt::format("FreeType error {}", code);
}

bool Face::has_family(std::string_view family) const
{
    // The lengths are compared first because a string_view need not end in a zero byte, and
    // without that check a name could match a longer one that merely begins with it.
    return std::any_of(families.begin(), families.end(), [&](const std::string& name) {
        return name.size() == family.size() && strncasecmp(name.data(), family.data(), name.size()) == 0;
    });
}

// The order matters: FT_Done_FreeType also releases faces that are still open, so each face must
// be closed before the library goes. The Face objects are cleared only after the loop, since they
// keep alive the bytes that FreeType and HarfBuzz read.
LinuxTextSystem::State::~State()
{
    for (auto& face : faces) {
        // Both pointers are null for a face that was described but never opened.
        if (face->hb)
            hb_font_destroy(face->hb);
        if (face->ft)
            FT_Done_Face(face->ft);
    }
    faces.clear();
    // Null when create gave up before making the buffer.
    if (buffer)
        hb_buffer_destroy(buffer);
    if (library)
        FT_Done_FreeType(library);
}

namespace {

// Takes over the FreeType face and the caller's reference to the blob. HarfBuzz objects are
// reference counted: the font holds the HarfBuzz face, which holds the blob, so both local
// references can be dropped here and the rest is freed with the font in ~State.
void attach_hb(Face& face, FT_Face ft, hb_blob_t* blob, int index)
{
    face.ft = ft;
    hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    face.hb = hb_font_create(hb_face);
    face.has_png = hb_ot_color_has_png(hb_face);
    face.has_layers = hb_ot_color_has_layers(hb_face);
    hb_face_destroy(hb_face);
}

// The blob only points at the bytes, with neither a copy nor a callback on release, so they must
// outlive the HarfBuzz font; Face::owned provides for that.
hb_blob_t* memory_blob(std::span<const std::uint8_t> bytes)
{
    return hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
}

// Used for faces that come without a description: family names, weight and style are read from the
// font itself. When fontconfig cannot describe it, the defaults of Face remain, weight 400 and
// Normal.
xstd::Result<std::unique_ptr<Face>> finish_face(FT_Face ft, hb_blob_t* blob, int index)
{
    auto face = std::make_unique<Face>();
    attach_hb(*face, ft, blob, index);

    if (FcPattern* pattern = FcFreeTypeQueryFace(ft, reinterpret_cast<const FcChar8*>(""), index, nullptr)) {
        face->families = pattern_families(pattern);
        double weight = 0;
        // Fontconfig has its own weight scale, on which bold is 200; converted to 700, it can be
        // compared with the weight of a request.
        if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
            face->weight = static_cast<float>(FcWeightToOpenTypeDouble(weight));
        int weight_int = 0;
        if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight_int) == FcResultMatch)
            face->weight = static_cast<float>(FcWeightToOpenTypeDouble(weight_int));
        int slant = 0;
        if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch)
            face->style = style_from_slant(slant);
        FcPatternDestroy(pattern);
    }
    // Without a name the face could not be matched by family, so FreeType's name serves when
    // fontconfig gave none.
    if (face->families.empty() && ft->family_name)
        face->families.emplace_back(ft->family_name);
    return face;
}

} // namespace

xstd::Result<std::size_t> LinuxTextSystem::State::load_file_face(const std::string& path, int index)
{
    std::string key = fmt::format("{}#{}", path, index);
    // Requests that end at the same file and index share one face. A failed load is not recorded,
    // so the next request tries the file again.
    if (auto it = file_faces.find(key); it != file_faces.end())
        return it->second;
    FT_Face ft = nullptr;
    if (FT_Error error = FT_New_Face(library, path.c_str(), index, &ft))
        return xstd::errf("Failed to load font file {}: {}", path, freetype_error(error));
    // FreeType reads the path by itself, so HarfBuzz needs its own view of the file; finish_face
    // takes over this reference.
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    auto face = XSTD_TRY(finish_face(ft, blob, index));
    faces.push_back(std::move(face));
    file_faces.emplace(std::move(key), faces.size() - 1);
    return faces.size() - 1;
}

xstd::Result<std::size_t> LinuxTextSystem::State::load_memory_face(
    std::shared_ptr<const std::vector<std::uint8_t>> owned, std::span<const std::uint8_t> bytes, int index)
{
    FT_Face ft = nullptr;
    if (FT_Error error = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &ft))
        return xstd::errf("Failed to load font data: {}", freetype_error(error));
    auto face = XSTD_TRY(finish_face(ft, memory_blob(bytes), index));
    // FreeType and HarfBuzz read the caller's memory in place, so the face has to hold on to its
    // owner.
    face->owned = std::move(owned);
    faces.push_back(std::move(face));
    return faces.size() - 1;
}

// Keeps just what match_custom_face compares, taken from the description as given. Data that
// cannot be read goes unnoticed here and shows up only in open_face.
std::size_t LinuxTextSystem::State::add_closed_face(std::shared_ptr<const std::vector<std::uint8_t>> owned,
                                                    std::span<const std::uint8_t> bytes,
                                                    rizu::FontDescription description)
{
    auto face = std::make_unique<Face>();
    face->owned = std::move(owned);
    face->closed_bytes = bytes;
    face->families = std::move(description.families);
    face->weight = description.weight;
    face->style = description.style;
    faces.push_back(std::move(face));
    return faces.size() - 1;
}

xstd::Result<void> LinuxTextSystem::State::open_face(Face& face)
{
    if (face.ft)
        return {};
    const auto bytes = face.closed_bytes;
    FT_Face ft = nullptr;
    // Only the first face in the data is opened, so a described entry stands for one face. On
    // failure the entry is left unchanged, and select then marks it unusable.
    if (FT_Error error = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft))
        return xstd::errf("Failed to load font data: {}", freetype_error(error));
    // This fills in the colour flags, which are false while the face is closed; family, weight and
    // style stay as described.
    attach_hb(face, ft, memory_blob(bytes), 0);
    face.closed_bytes = {};
    return {};
}

std::optional<std::size_t> LinuxTextSystem::State::match_system_face(std::string_view family, float weight,
                                                                      FontStyle style)
{
    FcPattern* pattern = FcPatternCreate();
    std::string family_text(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_text.c_str()));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, fc_slant(style));
    // FcFontMatch expects a pattern that has been through both substitutions, the configured rules
    // first and then the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;

    std::optional<std::size_t> found;
    // fontconfig always offers a substitute: only the family asked for counts.
    const auto families = pattern_families(match);
    const bool same_family = std::any_of(families.begin(), families.end(), [&](const std::string& name) {
        return name.size() == family.size() && strncasecmp(name.data(), family.data(), name.size()) == 0;
    });
    FcChar8* file = nullptr;
    int index = 0;
    if (same_family && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (auto face = load_file_face(reinterpret_cast<const char*>(file), index))
            found = *face;
        else
            XLOG_ERROR(log_target, "{}", face.error());
    }
    // The file name points into the match, so the match is released only after the load.
    FcPatternDestroy(match);
    return found;
}

std::optional<std::size_t> LinuxTextSystem::State::match_custom_face(std::string_view family, float weight,
                                                                      FontStyle style)
{
    std::optional<std::size_t> best;
    float best_score = 0;
    for (std::size_t ix : custom_faces) {
        const Face& face = *faces[ix];
        // Skipping unusable faces is what lets the loop in select end, because each failed opening
        // takes one candidate away.
        if (face.unusable || !face.has_family(family))
            continue;
        // Style first, then the nearest weight; earlier files win ties.
        float style_penalty = 0;
        // For an italic request of weight 400, an italic face of weight 700 scores 300, an oblique
        // one of 400 scores 1000 and an upright one of 400 scores 2000. A weight difference under
        // 1000 therefore cannot outweigh the style.
        if (face.style != style)
            style_penalty = (face.style != FontStyle::Normal && style != FontStyle::Normal) ? 1000 : 2000;
        const float score = style_penalty + std::abs(face.weight - weight);
        if (!best || score < best_score) {
            best = ix;
            best_score = score;
        }
    }
    return best;
}

std::optional<std::size_t> LinuxTextSystem::State::fallback_face_for_char(char32_t ch, bool emoji)
{
    // Unicode ends at U+10FFFF, so bit 31 is free to keep the two kinds of search apart: U+1F600
    // has the key 0x1F600 for any face and 0x8001F600 for colour faces.
    const char32_t key = emoji ? (ch | 0x8000'0000u) : ch;
    // A stored empty result is an answer too, so a character that no font has is not searched for
    // again on each line.
    if (auto it = fallback_by_char.find(key); it != fallback_by_char.end())
        return it->second;

    std::optional<std::size_t> found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(emoji || is_emoji_char(ch) ? "emoji" : "sans-serif"));
    if (emoji)
        FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, ch);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The list is sorted by closeness to the pattern and trimmed of fonts that add no characters
    // to those before them. The first entry to pass the checks below is taken.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    if (set) {
        for (int i = 0; i < set->nfont && !found; ++i) {
            FcCharSet* font_chars = nullptr;
            // The character set and the colour flag in the pattern only influence the sorting, so
            // each candidate is tested for both.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &font_chars) != FcResultMatch ||
                !FcCharSetHasChar(font_chars, ch))
                continue;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            FcBool colour = FcFalse;
            if (emoji && (FcPatternGetBool(set->fonts[i], FC_COLOR, 0, &colour) != FcResultMatch || !colour))
                continue;
            // The opened face is asked again through HarfBuzz, the same test layout uses, so that
            // the chosen face does have a glyph. A file that fails to load is passed over for the
            // next candidate.
            if (auto face = load_file_face(reinterpret_cast<const char*>(file), index);
                face && faces[*face]->has_char(ch))
                found = *face;
        }
        // The character sets and file names read in the loop belong to this set, so it has to last
        // until the loop is over.
        FcFontSetDestroy(set);
    }
    // The pattern keeps its own reference to the character set, so the local one is released
    // separately.
    FcCharSetDestroy(charset);
    FcPatternDestroy(pattern);
    fallback_by_char.emplace(key, found);
    return found;
}

// Each successful call adds a new entry, even for a face already in use, because features and
// fallbacks belong to the request and not to the face. It is font_id that prevents repeats by
// remembering the answer.
std::optional<FontId> LinuxTextSystem::State::select(const Font& font)
{
    const std::string family = resolve_alias(font.family.view(), system_ui_font_name);
    auto search = [&]() -> std::optional<std::size_t> {
        // A described face is opened here, the first time it is chosen; one
        // whose bytes turn out unreadable drops out and the next best serves.
        while (auto face = match_custom_face(family, font.weight.value, font.style)) {
            auto opened = open_face(*faces[*face]);
            if (opened)
                return face;
            XLOG_ERROR(log_target, "{}", opened.error());
            faces[*face]->unusable = true;
        }
        return match_system_face(family, font.weight.value, font.style);
    };
    auto face = search();
    if (!face) {
        // A family installed since start-up is found after a refresh.
        if (!FcInitBringUptoDate())
            XLOG_ERROR(log_target, "Failed to refresh the font configuration");
        // The search is repeated even when the refresh failed, with whatever configuration is then
        // in force.
        face = search();
    }
    if (!face)
        return std::nullopt;

    LoadedFont loaded;
    loaded.face = *face;
    loaded.features = hb_features(font.features);
    loaded.family_name = family;
    if (font.fallbacks) {
        // Only installed fonts serve as fallbacks.
        for (const auto& name : font.fallbacks->families()) {
            // Fallbacks are requested upright at weight 400, whatever the main font's style, and
            // names that are not installed are left out without an error.
            if (auto fallback = match_system_face(name.view(), 400, FontStyle::Normal))
                loaded.fallback_faces.push_back(*fallback);
        }
    }
    fonts.push_back(std::move(loaded));
    FontId id{fonts.size() - 1};
    // The first font selected on a face keeps the entry, so text that later falls back to this
    // face is reported under that font's id.
    font_id_by_face.try_emplace(*face, id);
    return id;
}

// Gives a face reached through fallback a font id that callers can use like any other. An existing
// font on the face is reused; otherwise an entry without features or fallbacks is made.
FontId LinuxTextSystem::State::font_id_for_face(std::size_t face_ix)
{
    if (auto it = font_id_by_face.find(face_ix); it != font_id_by_face.end())
        return it->second;
    const Face& face = *faces[face_ix];
    LoadedFont loaded;
    loaded.face = face_ix;
    loaded.family_name = face.families.empty() ? std::string() : face.families.front();
    // Growing the list can move its entries, so a pointer obtained from loaded() must not be used
    // after this.
    fonts.push_back(std::move(loaded));
    FontId id{fonts.size() - 1};
    font_id_by_face.emplace(face_ix, id);
    // The fallback face stays selectable by its family name.
    Font request = rizu::font(rizu::SharedString(fonts.back().family_name));
    request.weight = {face.weight};
    request.style = face.style;
    // A request that was answered earlier keeps its font, as try_emplace does not replace it.
    font_selections.try_emplace(request, id);
    return id;
}

xstd::Result<std::shared_ptr<LinuxTextSystem>> LinuxTextSystem::create()
{
    auto state = std::make_unique<State>();
    // The early returns need no clean-up of their own, because ~State releases what has been set
    // up by then.
    if (FT_Error error = FT_Init_FreeType(&state->library))
        return xstd::errf("Error creating the text system: {}", freetype_error(error));
    // A FreeType build without this filter reports an error here, which can be ignored: it draws
    // LCD glyphs by another method.
    FT_Library_SetLcdFilter(state->library, FT_LCD_FILTER_DEFAULT);
    if (!FcInit())
        return xstd::err("Error creating the text system: fontconfig failed to initialise");
    state->buffer = hb_buffer_create();

    // This name remains when fontconfig finds no match for sans-serif or the match carries no
    // family.
    state->system_ui_font_name = "DejaVu Sans";
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        auto families = pattern_families(match);
        if (!families.empty())
            state->system_ui_font_name = families.front();
        FcPatternDestroy(match);
    } else {
        XLOG_ERROR(log_target, "No font matches sans-serif; using {}", state->system_ui_font_name);
    }
    FcPatternDestroy(pattern);
    XLOG_INFO(log_target, "Use {} as UI font.", state->system_ui_font_name);
    return std::shared_ptr<LinuxTextSystem>(new LinuxTextSystem(std::move(state)));
}

LinuxTextSystem::LinuxTextSystem(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// Defined here because destroying the unique_ptr needs State to be a complete type.
LinuxTextSystem::~LinuxTextSystem() = default;

std::string LinuxTextSystem::system_ui_font_name() const
{
    std::lock_guard lock(m_lock);
    return m_state->system_ui_font_name;
}

// The batch becomes searchable as a whole. The new indexes join custom_faces only at the end, so
// when one font fails, those loaded before it are never matched.
xstd::Result<void> LinuxTextSystem::add_fonts(std::vector<rizu::FontData> fonts)
{
    std::lock_guard lock(m_lock);
    std::vector<std::size_t> added;
    for (rizu::FontData& data : fonts) {
        // The view of the bytes and the description are fetched first, because take_storage moves
        // the storage out of the data.
        auto bytes = data.bytes();
        auto description = data.description();
        auto owned = std::move(data).take_storage();
        if (description) {
            added.push_back(m_state->add_closed_face(std::move(owned), bytes, std::move(*description)));
            continue;
        }
        FT_Face probe = nullptr;
        // Index -1 asks FreeType only how many faces the data holds: one for a plain font, more
        // for a collection.
        if (FT_Error error = FT_New_Memory_Face(m_state->library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                                -1, &probe))
            return xstd::errf("Failed to add font: {}", freetype_error(error));
        const FT_Long count = probe->num_faces;
        FT_Done_Face(probe);
        for (FT_Long index = 0; index < count; ++index) {
            // The owner is passed by copy, so the faces of a collection share the bytes and the
            // last one destroyed frees them.
            auto face = m_state->load_memory_face(owned, bytes, static_cast<int>(index));
            if (!face)
                return xstd::err(std::move(face.error()).context("Failed to add font"));
            added.push_back(*face);
        }
    }
    // Requests already answered keep their font, since stored selections are looked up first; the
    // new faces count for requests made from now on.
    m_state->custom_faces.insert(m_state->custom_faces.end(), added.begin(), added.end());
    return {};
}

std::vector<std::string> LinuxTextSystem::all_font_names()
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Only the installed names are sorted. Names of added faces follow in the order they were
    // added, and a family found more than once is not merged.
    std::sort(names.begin(), names.end());
    for (std::size_t ix : m_state->custom_faces) {
        if (!m_state->faces[ix]->families.empty())
            names.push_back(m_state->faces[ix]->families.front());
    }
    return names;
}

xstd::Result<FontId> LinuxTextSystem::font_id(const Font& font)
{
    std::lock_guard lock(m_lock);
    if (auto it = m_state->font_selections.find(font); it != m_state->font_selections.end())
        return it->second;
    // Only successes are stored, so a family that was missing is searched for again on the next
    // request and can be found once installed.
    auto id = m_state->select(font);
    if (!id)
        return xstd::errf("Failed to select font: {}", font);
    m_state->font_selections.emplace(font, *id);
    return *id;
}

rizu::FontMetrics LinuxTextSystem::font_metrics(FontId font_id)
{
    std::lock_guard lock(m_lock);
    const Face* face = m_state->face_of(font_id);
    if (!face)
        return {};
    FT_Face ft = face->ft;
    rizu::FontMetrics m;
    m.units_per_em = ft->units_per_EM;
    m.ascent = ft->ascender;
    m.descent = ft->descender;
    // The descender is negative in FreeType: an ascender of 800, a descender of -200 and a height
    // of 1200 leave a gap of 200.
    m.line_gap = static_cast<float>(ft->height - (ft->ascender - ft->descender));
    m.underline_position = ft->underline_position;
    m.underline_thickness = ft->underline_thickness;
    // The OS/2 table holds cap height and x-height only from version 2 on; for older or absent
    // tables the defaults stay.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version >= 2) {
        m.cap_height = os2->sCapHeight;
        m.x_height = os2->sxHeight;
    }
    m.bounding_box = {{static_cast<float>(ft->bbox.xMin), static_cast<float>(ft->bbox.yMin)},
                      {static_cast<float>(static_cast<std::int16_t>(ft->bbox.xMax - ft->bbox.xMin)),
                       static_cast<float>(static_cast<std::int16_t>(ft->bbox.yMax - ft->bbox.yMin))}};
    return m;
}

namespace {

// Without scaling, the metrics are in the font's design units and do not depend on the size the
// last rendering left on the face. The load overwrites the face's glyph slot, so the metrics are
// returned by value and the lock must be held.
xstd::Result<FT_Glyph_Metrics> design_metrics(const Face* face, rizu::GlyphId glyph_id)
{
    if (!face)
        return xstd::err("Unknown font id");
    if (FT_Error error = FT_Load_Glyph(face->ft, glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP))
        return xstd::errf("Failed to load glyph {}: {}", glyph_id, freetype_error(error));
    return face->ft->glyph->metrics;
}

} // namespace

xstd::Result<rizu::Bounds<float>> LinuxTextSystem::typographic_bounds(FontId font_id, rizu::GlyphId glyph_id)
{
    std::lock_guard lock(m_lock);
    auto m = XSTD_TRY(design_metrics(m_state->face_of(font_id), glyph_id));
    // The y axis points up here, and the origin is the lower left corner: a top bearing of 700
    // with a height of 900 puts the bottom at -200.
    return rizu::Bounds<float>{
        {static_cast<float>(m.horiBearingX), static_cast<float>(m.horiBearingY - m.height)},
        {static_cast<float>(m.width), static_cast<float>(m.height)}};
}

xstd::Result<rizu::Size<float>> LinuxTextSystem::advance(FontId font_id, rizu::GlyphId glyph_id)
{
    std::lock_guard lock(m_lock);
    auto m = XSTD_TRY(design_metrics(m_state->face_of(font_id), glyph_id));
    return rizu::Size<float>{static_cast<float>(m.horiAdvance), 0};
}

std::optional<rizu::GlyphId> LinuxTextSystem::glyph_for_char(FontId font_id, char32_t ch)
{
    std::lock_guard lock(m_lock);
    const Face* face = m_state->face_of(font_id);
    if (!face) {
        XLOG_ERROR(log_target, "glyph_for_char: unknown {}", font_id);
        return std::nullopt;
    }
    // FreeType returns 0 for a character the face lacks, so that case comes back as glyph 0; an
    // empty result means only that the font id is unknown.
    return FT_Get_Char_Index(face->ft, ch);
}

rizu::TextRenderingMode LinuxTextSystem::text_rendering_mode()
{
    return rizu::TextRenderingMode::Grayscale;
}

// Neither argument is consulted: the answer is the same for any font and size, in keeping with the
// greyscale mode above.
bool LinuxTextSystem::subpixel_rendering(FontId, float)
{
    return false;
}

} // namespace rizu_linux
