/*
 * Shapes one line of UTF-8 text into runs of positioned glyphs. Each font run is cut into
 * stretches that share a face, with emoji and characters the run's face lacks going to fallback
 * faces, and HarfBuzz shapes the stretches in order while a single pen position moves along the
 * line. The lock is held throughout, because the fallback search can add faces and fonts to the
 * shared state and the one HarfBuzz buffer is reused for each stretch.
 */
#include <cmath>

#include "rizu-linux/text_system.hpp"
#include "rizu/text_system/utf8.hpp"
#include "text_system/state.hpp"
#include "xlog/log.hpp"

#include <hb-ot.h>

namespace rizu_linux {

namespace {

// Characters that belong to the cluster before them (marks, joiners,
// variation selectors, skin tones, tags): they keep that character's face.
bool continues_cluster(char32_t ch)
{
    if (ch == 0x200D || (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0x1F3FB && ch <= 0x1F3FF) ||
        (ch >= 0xE0020 && ch <= 0xE007F))
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), ch)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// Characters shown as colour emoji unless a text presentation selector
// (U+FE0E) follows; symbols of the older blocks only with U+FE0F.
bool prefers_emoji(char32_t ch, char32_t next)
{
    if (next == 0xFE0E)
        return false;
    // The lower limit keeps digits and ASCII signs out: '1' followed by U+FE0F stays text, while
    // U+2764 followed by it becomes emoji.
    if (next == 0xFE0F)
        return ch >= 0x2000;
    return (ch >= 0x1F300 && ch <= 0x1F5FF) || (ch >= 0x1F600 && ch <= 0x1F64F) || (ch >= 0x1F680 && ch <= 0x1F6FF) ||
           (ch >= 0x1F900 && ch <= 0x1F9FF) || (ch >= 0x1FA70 && ch <= 0x1FAFF) || (ch >= 0x1F1E6 && ch <= 0x1F1FF);
}

// A byte range [start, end) of the whole text, shaped with the face at that index in State::faces.
struct Item {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t face = 0;
};

bool glyph_is_colour(const Face& face, hb_codepoint_t glyph)
{
    if (face.has_png)
        return true;
    // Layers are looked up glyph by glyph, so a plain glyph in a layered face is not marked as
    // colour, whereas a face with PNG bitmaps marks all its glyphs.
    if (face.has_layers)
        return hb_ot_color_glyph_get_layers(hb_font_get_face(face.hb), glyph, 0, nullptr, nullptr) > 0;
    return false;
}

} // namespace

rizu::LineLayout LinuxTextSystem::layout_line(std::string_view text, std::span<const rizu::LineLayoutRun> runs)
{
    std::lock_guard lock(m_lock);
    State& s = *m_state;
    rizu::LineLayout layout;
    if (runs.empty())
        return layout;

    const LoadedFont* first = s.loaded(runs[0].font_id);
    if (!first) {
        XLOG_ERROR(log_target, "layout_line: unknown {}", runs[0].font_id);
        return layout;
    }
    // Line metrics come from the first run: the baseline sits at the font's
    // ascender, and the descent takes the rest of the font's line height.
    const FT_Face first_ft = s.faces[first->face]->ft;
    const float em = first_ft->units_per_EM ? static_cast<float>(first_ft->units_per_EM) : 1.0f;
    // With 1000 units per em, an ascender of 800 and a height of 1200, size 10 gives an ascent of
    // 8 and a descent of 4.
    const float ascent = first_ft->ascender * runs[0].font_size / em;
    const float descent = (first_ft->height - first_ft->ascender) * runs[0].font_size / em;

    float pen = 0;
    std::size_t offset = 0;
    std::vector<Item> items;
    for (const rizu::LineLayoutRun& run : runs) {
        // A run that reaches past the text is cut at its end. Text left over after the last run is
        // not shaped, though layout.len still counts it.
        const std::size_t end = std::min(offset + run.len, text.size());
        if (!s.loaded(run.font_id)) {
            XLOG_ERROR(log_target, "layout_line: unknown {}", run.font_id);
            // One unknown font drops the whole line, including the runs shaped before it.
            return rizu::LineLayout{};
        }
        // A copy: fallback faces met below add fonts and may move the list.
        const LoadedFont font_copy = *s.loaded(run.font_id);
        const LoadedFont* font = &font_copy;

        items.clear();
        for (std::size_t i = offset; i < end;) {
            const rizu::DecodedChar c = rizu::decode_utf8_at(text, i);
            std::size_t face = font->face;
            // The look ahead stops at the end of the run, so a selector that opens the next run
            // has no effect on this character.
            const char32_t next = i + c.len < end ? rizu::decode_utf8_at(text, i + c.len).ch : 0;
            const Face& run_face = *s.faces[face];
            if (!items.empty() && items.back().end == i && continues_cluster(c.ch)) {
                face = items.back().face;
            } else if (prefers_emoji(c.ch, next) && !run_face.has_png && !run_face.has_layers) {
                if (auto emoji = s.fallback_face_for_char(c.ch, true))
                    face = *emoji;
            } else if (c.ch >= 0x20 && c.ch != 0x7F && !s.faces[face]->has_char(c.ch)) {
                // The font's own fallbacks are tried in their order before the system-wide search.
                // When neither has the character, the run's face keeps it and shapes it as a
                // missing glyph.
                auto fallback = std::find_if(font->fallback_faces.begin(), font->fallback_faces.end(),
                                             [&](std::size_t f) { return s.faces[f]->has_char(c.ch); });
                if (fallback != font->fallback_faces.end())
                    face = *fallback;
                else if (auto system = s.fallback_face_for_char(c.ch, false))
                    face = *system;
            }
            // Neighbours on the same face are merged, since ligatures and kerning can only form
            // within one shaping call.
            if (!items.empty() && items.back().face == face && items.back().end == i)
                items.back().end = i + c.len;
            else
                items.push_back({i, std::min(i + c.len, end), face});
            i += c.len;
        }

        for (const Item& item : items) {
            Face& face = *s.faces[item.face];
            hb_buffer_clear_contents(s.buffer);
            // Passing the whole text with an offset lets HarfBuzz see the characters around the
            // item, and makes the cluster values byte offsets into the line rather than into the
            // item.
            hb_buffer_add_utf8(s.buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(item.start),
                               static_cast<int>(item.end - item.start));
            hb_buffer_guess_segment_properties(s.buffer);
            // HarfBuzz works here in 1/64 units: size 13.5 becomes 864, and the divisions by 64
            // below turn its results back.
            const int scale = static_cast<int>(std::lround(run.font_size * 64.0f));
            face.set_hb_scale(scale);
            hb_shape(face.hb, s.buffer, font->features.data(), static_cast<unsigned>(font->features.size()));

            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(s.buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(s.buffer, nullptr);

            rizu::ShapedRun shaped;
            // A fallback item needs the id of a font on its own face, because the glyph ids below
            // mean nothing in another face.
            shaped.font_id = item.face == font->face ? run.font_id : s.font_id_for_face(item.face);
            shaped.utf8_offset = item.start;
            shaped.len = item.end - item.start;
            shaped.x = pen;
            // Each run keeps its own size so that mixed sizes paint as shaped;
            // the line metrics are the first run's.
            shaped.font_size = run.font_size;
            shaped.ascent = ascent;
            shaped.descent = descent;
            shaped.line_height = runs[0].line_height;
            shaped.glyphs.reserve(count);
            for (unsigned g = 0; g < count; ++g) {
                const float advance = positions[g].x_advance / 64.0f;
                // HarfBuzz's y points up and the layout's points down, hence the minus sign.
                // Offsets move this glyph alone; the pen follows only the advance.
                shaped.glyphs.push_back({{pen + positions[g].x_offset / 64.0f, -positions[g].y_offset / 64.0f},
                                         infos[g].cluster, infos[g].codepoint, advance,
                                         glyph_is_colour(face, infos[g].codepoint)});
                pen += advance;
                shaped.width += advance;
            }
            shaped.index = layout.runs.size();
            layout.runs.push_back(std::move(shaped));
        }
        offset = end;
    }

    layout.len = text.size();
    layout.width = pen;
    // Empty text yields no shaped run and so a line height of zero.
    layout.line_height = layout.runs.empty() ? 0 : runs[0].line_height;
    layout.last_run_line_height = layout.line_height;
    return layout;
}

} // namespace rizu_linux
