/*
 * Assembles the GLSL 3.30 text of the renderer's programs and returns it as vertex and fragment
 * pairs; nothing is compiled here. Except in the blur, the shaders take no vertex attributes: they
 * derive a record index from gl_VertexID, and select_record sets g_base so that word_at and its
 * kin read that record from the u_records buffer texture. Offsets and strides are plain word
 * counts, so they must agree with whatever fills the buffer. vertex() and fragment() join the
 * shared pieces in dependency order, and variants come from defines placed ahead of the code that
 * tests them.
 */
#include "renderer/shaders.hpp"

#include <fmt/format.h>

namespace rizu_linux::shaders {

namespace {

// Shared by both stages: the global parameters, record access and the colour
// and distance helpers.
constexpr const char* kCommon = R"GLSL(
layout(std140) uniform GlobalParams {
    vec4 gamma_ratios;
    vec2 global_viewport_size;
    float grayscale_enhanced_contrast;
    float subpixel_enhanced_contrast;
};
uniform usamplerBuffer u_records;
uniform int u_first;

int g_base;
void select_record(int index) { g_base = index * STRIDE; }
uint word_at(int k) { return texelFetch(u_records, g_base + k).r; }
float f32_at(int k) { return uintBitsToFloat(word_at(k)); }
vec2 vec2_at(int k) { return vec2(f32_at(k), f32_at(k + 1)); }
vec4 vec4_at(int k) { return vec4(f32_at(k), f32_at(k + 1), f32_at(k + 2), f32_at(k + 3)); }

const float PI = 3.14159265358979;

// The fraction that keeps the sign of its argument.
float frac_trunc(float x) { return x - trunc(x); }
float coverage(float d) { return clamp(0.5 - d, 0.0, 1.0); }
float smooth01(float t) { t = clamp(t, 0.0, 1.0); return t * t * (3.0 - 2.0 * t); }
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

vec4 hsla_to_rgba(vec4 hsla) {
    float h = hsla.x, s = hsla.y, l = hsla.z;
    float c = (1.0 - abs(2.0 * l - 1.0)) * s;
    float x = c * (1.0 - abs(2.0 * fract(3.0 * h) - 1.0));
    float m = l - c / 2.0;
    vec3 rgb;
    if (h < 1.0 / 6.0) rgb = vec3(c, x, 0.0);
    else if (h < 2.0 / 6.0) rgb = vec3(x, c, 0.0);
    else if (h < 3.0 / 6.0) rgb = vec3(0.0, c, x);
    else if (h < 4.0 / 6.0) rgb = vec3(0.0, x, c);
    else if (h < 5.0 / 6.0) rgb = vec3(x, 0.0, c);
    else rgb = vec3(c, 0.0, x);
    return vec4(rgb + m, hsla.w);
}

// radii: top-left, top-right, bottom-right, bottom-left; p relative to the centre.
float pick_radius(vec2 p, vec4 radii) {
    if (p.x < 0.0) return p.y < 0.0 ? radii.x : radii.w;
    return p.y < 0.0 ? radii.y : radii.z;
}

float rounded_rect_distance(vec2 pos, vec4 bounds, vec4 radii, float superellipse) {
    vec2 half_size = bounds.zw * 0.5;
    vec2 p = pos - (bounds.xy + half_size);
    float r = pick_radius(p, radii);
    vec2 q = abs(p) - half_size + r;
    if (superellipse <= 0.0)
        return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    if (r != 0.0) {
        float n = exp2(2.0 * superellipse + 1.0);
        vec2 mq = max(q, 0.0);
        return pow(pow(mq.x, n) + pow(mq.y, n), 1.0 / n) + min(max(q.x, q.y), 0.0) - r;
    }
    return max(abs(p.x) - half_size.x, abs(p.y) - half_size.y);
}

// Coverage of the rounded content mask at word `k` of the record.
float mask_coverage(int k, vec2 pos) {
    vec4 radii = vec4_at(k + 8);
    if (all(lessThanEqual(radii, vec4(0.0))))
        return 1.0;
    return coverage(rounded_rect_distance(pos, vec4_at(k + 4), radii, f32_at(k + 12)));
}
)GLSL";

// Vertex helpers that turn gl_VertexID into a placed, clipped corner. For example, gl_VertexID 10
// is instance 1 with v = 4, so c = 2 and the corner is (0, 1), the bottom left. place_corner and
// tile_uv both use unit_corner, which keeps the screen and atlas corners matched. The clip
// distances are measured after the transform, in the same space as the mask rectangle, and cut
// nothing unless the caller has enabled GL_CLIP_DISTANCE0 to 3. Matrix words are read row by row:
// m0 and m1 give x, m2 and m3 give y.
constexpr const char* kVertexCommon = R"GLSL(
// Every instance is two triangles of six vertices in one plain draw: a
// software rasteriser pays a set-up cost per instance of an instanced draw.
int instance_index() { return gl_VertexID / 6; }
// Corners 0, 1, 2 and 1, 2, 3 of the unit square (x = bit 0, y = bit 1).
vec2 unit_corner() {
    int v = gl_VertexID % 6;
    int c = v < 3 ? v : v - 2;
    return vec2(float(c & 1), float((c >> 1) & 1));
}
// rotation_scale m0..m3 then translation, at word k.
vec2 transform_point(vec2 p, int k) {
    vec4 m = vec4_at(k);
    vec2 t = vec2_at(k + 4);
    return vec2(m.x * p.x + m.y * p.y + t.x, m.z * p.x + m.w * p.y + t.y);
}
// Rows of the target run top-down, so screen y grows with clip y.
vec4 to_clip(vec2 p) { return vec4(p / global_viewport_size * 2.0 - 1.0, 0.0, 1.0); }
void clip_to(vec2 p, vec4 b) {
    gl_ClipDistance[0] = p.x - b.x;
    gl_ClipDistance[1] = b.x + b.z - p.x;
    gl_ClipDistance[2] = p.y - b.y;
    gl_ClipDistance[3] = b.y + b.w - p.y;
}
// Places this corner of an instance over `b`, transformed by the matrix at
// word `t` and clipped to the content mask at word `m`; returns the local position.
vec2 place_corner(vec4 b, int t, int m) {
    vec2 local = b.xy + unit_corner() * b.zw;
    vec2 pos = transform_point(local, t);
    gl_Position = to_clip(pos);
    clip_to(pos, vec4_at(m));
    return local;
}
uniform vec2 u_atlas_size;
// This corner's texture coordinates in the atlas tile at word k.
vec2 tile_uv(int k) {
    vec2 origin = vec2(float(int(word_at(k + 4))), float(int(word_at(k + 5))));
    vec2 size = vec2(float(int(word_at(k + 6))), float(int(word_at(k + 7))));
    return (origin + unit_corner() * size) / u_atlas_size;
}
)GLSL";

// Fill evaluation of quads and paths; `f` is the fill's first word.
constexpr const char* kFill = R"GLSL(
vec3 linear_to_oklab(vec3 c) {
    float l = 0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b;
    float m = 0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b;
    float s = 0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b;
    l = sign(l) * pow(abs(l), 1.0 / 3.0);
    m = sign(m) * pow(abs(m), 1.0 / 3.0);
    s = sign(s) * pow(abs(s), 1.0 / 3.0);
    return vec3(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s);
}

vec3 oklab_to_linear(vec3 c) {
    float l = c.x + 0.3963377774 * c.y + 0.2158037573 * c.z;
    float m = c.x - 0.1055613458 * c.y - 0.0638541728 * c.z;
    float s = c.x - 0.0894841775 * c.y - 1.2914855480 * c.z;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return vec3(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s);
}

// Stops are 5 words: position, then Hsla.
vec4 gradient_color(int stops, uint count, uint color_space, float t) {
    int n = int(clamp(count, 1u, 8u));
    int last = stops + (n - 1) * 5;
    if (t >= f32_at(last))
        return hsla_to_rgba(vec4_at(last + 1));
    int i = 0;
    for (int k = 0; k < n - 1; ++k)
        if (f32_at(stops + k * 5) <= t) i = k;
    int j = min(i + 1, n - 1);
    float pi = f32_at(stops + i * 5);
    float pj = f32_at(stops + j * 5);
    float u = pi >= pj ? 0.0 : clamp((t - pi) / (pj - pi), 0.0, 1.0);
    vec4 a = hsla_to_rgba(vec4_at(stops + i * 5 + 1));
    vec4 b = hsla_to_rgba(vec4_at(stops + j * 5 + 1));
    if (color_space == 1u) {
        vec3 la = linear_to_oklab(pow(max(a.rgb, 0.0), vec3(1.0 / 2.2)));
        vec3 lb = linear_to_oklab(pow(max(b.rgb, 0.0), vec3(1.0 / 2.2)));
        vec3 rgb = pow(max(oklab_to_linear(mix(la, lb, u)), 0.0), vec3(2.2));
        return vec4(rgb, mix(a.a, b.a, u));
    }
    return mix(a, b, u);
}

vec4 fill_color(int f, vec2 p, vec4 b) {
    uint fill_type = word_at(f);
    vec4 color = hsla_to_rgba(vec4_at(f + 1));
    vec2 o = b.xy;
    float w = b.z, h = b.w;
    vec2 c = o + b.zw * 0.5;
    if (fill_type == 1u) {
        float a = radians(frac_trunc(f32_at(f + 5) / 360.0) * 360.0 - 90.0);
        vec2 v = h < w ? vec2(cos(a), sin(a) * h / w) : vec2(cos(a) * w / h, sin(a));
        float s = dot(p - c, v) / length(v);
        float t = abs(v.y) < abs(v.x) ? (w * 0.5 + s) / w : (h * 0.5 + s) / h;
        return gradient_color(f + 8, word_at(f + 7), word_at(f + 6), t);
    }
    if (fill_type == 2u) {
        vec2 q = p - c;
        vec2 half_size = vec2(w, h) * 0.5;
        float t = word_at(f + 90) != 0u ? length(q) / length(half_size) : length(q / half_size);
        return gradient_color(f + 50, word_at(f + 49), word_at(f + 48), t);
    }
    if (fill_type == 3u) {
        float A = f32_at(f + 95) / 65535.0;
        float B = A / 255.0;
        float P = 257.0 * frac_trunc(A) + B;
        float L = 0.70710677 * P;
        float s = ((p.x - o.x) * 0.70710677 + (p.y - o.y) * 0.70710677) / L;
        float fr = L * frac_trunc(s);
        float e = min(0.70710677 * P - fr, fr) - (B / P * L) * 0.5;
        return vec4(color.rgb, color.a * coverage(e));
    }
    if (fill_type == 4u) {
        vec2 cell = floor((p - o) / f32_at(f + 100));
        return vec4(color.rgb, color.a * clamp(2.0 * fract((cell.x + cell.y) * 0.5), 0.0, 1.0));
    }
    return color;
}
)GLSL";

// Per-instance values go to the fragment stage as flat varyings: fetching
// them from the record for every pixel is what costs on a software rasteriser.
constexpr const char* kMaskOut = R"GLSL(
#ifdef NO_MASK
void pass_mask(int k) {}
#else
flat out vec4 v_mask_sdf;
flat out vec4 v_mask_radii;
flat out float v_mask_se;
void pass_mask(int k) {
    v_mask_sdf = vec4_at(k + 4);
    v_mask_radii = vec4_at(k + 8);
    v_mask_se = f32_at(k + 12);
}
#endif
)GLSL";

// Fragment half of the mask hand-over. The varyings must match kMaskOut in name, type and flat
// qualifier, or the program does not link. The result equals mask_coverage for the same record,
// without buffer fetches per pixel. Only the rounded shape is evaluated here; the first four words
// of the mask, its rectangle, are applied by clip_to in the vertex stage. When no radius is above
// zero the distance is skipped and coverage is 1.
constexpr const char* kMaskIn = R"GLSL(
#ifdef NO_MASK
float passed_mask_coverage(vec2 pos) { return 1.0; }
#else
flat in vec4 v_mask_sdf;
flat in vec4 v_mask_radii;
flat in float v_mask_se;
float passed_mask_coverage(vec2 pos) {
    if (all(lessThanEqual(v_mask_radii, vec4(0.0))))
        return 1.0;
    return coverage(rounded_rect_distance(pos, v_mask_sdf, v_mask_radii, v_mask_se));
}
#endif
)GLSL";

// The version line comes first; defines go right after it.
std::string with_define(std::string_view define, const std::string& source)
{
    // Index of the first character after the version line; for "#version 330 core" that is 18. It
    // relies on the source holding a newline: without one, npos + 1 wraps to 0 and the define
    // would land in front of everything.
    std::size_t line_end = source.find('\n') + 1;
    // GLSL allows no directive before the version line, and the define has to precede the #ifdef
    // tests it controls, so this is the earliest legal place. Repeated calls stack: a second
    // define goes in above the first, and both take effect.
    return fmt::format("{}#define {}\n{}", source.substr(0, line_end), define, source.substr(line_end));
}

// Builds a vertex stage around `body`, which comes last because GLSL needs functions declared
// before use. `stride` is the record length in 32-bit words. A body that calls pass_mask needs
// with_mask set, since kMaskOut is what defines that function, even in its NO_MASK form.
std::string vertex(int stride, std::string_view body, bool with_mask = false)
{
    // The GLSL goes in as arguments and never as the format string, because fmt would take its
    // braces for replacement fields. STRIDE is defined ahead of kCommon, where select_record
    // multiplies by it: with stride 45, record 2 starts at word 90.
    return fmt::format("{}\n#define STRIDE {}\n{}{}{}{}", "#version 330 core", stride, kCommon, kVertexCommon,
                       with_mask ? kMaskOut : "", body);
}

// Fragment counterpart of vertex(). The stride must be the one given to the vertex stage, as both
// index the same buffer. with_fill supplies fill_color and with_mask supplies
// passed_mask_coverage; a body that calls either without its flag does not compile. A fragment
// stage built with with_mask also needs a vertex stage built with it, to write the varyings.
std::string fragment(int stride, std::string_view body, bool with_fill = false, bool with_mask = false)
{
    // kFill and kMaskIn follow kCommon because they call its helpers, such as hsla_to_rgba,
    // coverage and rounded_rect_distance. Neither uses the other, so their relative order is free.
    return fmt::format("{}\n#define STRIDE {}\n{}{}{}{}", "#version 330 core", stride, kCommon,
                       with_fill ? kFill : "", with_mask ? kMaskIn : "", body);
}

// Vertex stage shared by quad() and solid_quad(). Words used are 1 border style, 2 to 5 bounds, 6
// to 18 mask, 19 to 119 fill, 120 border colour, 124 radii, 128 widths, 132 superellipse and 134
// to 139 transform. Since the fill starts at 19, its solid colour is at 20, which is fill_color's
// f + 1. All six vertices of an instance write the same flat values, so it does not matter which
// one supplies them. An unknown fill type, say 7, is passed on as 0 and drawn solid.
constexpr const char* kQuadVertex = R"GLSL(
flat out int v_instance;
out vec2 v_local;
flat out vec4 v_bounds;
flat out vec4 v_radii;
flat out vec4 v_widths;
flat out vec4 v_fill_color;
flat out vec4 v_border_color;
flat out vec4 v_misc;
void main() {
    v_instance = u_first + instance_index();
    select_record(v_instance);
    vec4 b = vec4_at(2);
    v_local = place_corner(b, 134, 6);
    v_bounds = b;
    v_radii = vec4_at(124);
    v_widths = vec4_at(128);
    v_fill_color = hsla_to_rgba(vec4_at(20));
    v_border_color = hsla_to_rgba(vec4_at(120));
    uint fill_type = word_at(19);
    // x: a fill type that needs the record (others are solid), y: dashed, z: superellipse.
    v_misc = vec4(float(fill_type >= 1u && fill_type <= 4u ? fill_type : 0u), word_at(1) == 1u ? 1.0 : 0.0,
                  f32_at(132), 0.0);
    pass_mask(6);
}
)GLSL";

// Under PLAIN_OUTLINE (solid fill, solid border) the gradient and dash code
// is left out.
constexpr const char* kQuadFragment = R"GLSL(
flat in int v_instance;
in vec2 v_local;
flat in vec4 v_bounds;
flat in vec4 v_radii;
flat in vec4 v_widths;
flat in vec4 v_fill_color;
flat in vec4 v_border_color;
flat in vec4 v_misc;
out vec4 o_color;

// x in dash units, k the pitch in units, unit the unit's length in pixels.
float dash_profile(float x, float k, float unit) {
    float v = k * 0.5 + x - 1.0 / 3.0;
    float wrapped = v - k * trunc(v / k);
    return coverage((abs(wrapped - k * 0.5) - 1.0 / 3.0) * unit);
}

float dash_coverage(vec2 p, vec4 b, vec2 q0, vec4 radii, vec4 widths) {
    if (all(equal(radii, vec4(0.0)))) {
        float len, pos, unit;
        if (q0.x < q0.y) { unit = 3.0 * max(widths.x, widths.z); len = b.z; pos = p.x - b.x; }
        else { unit = 3.0 * max(widths.y, widths.w); len = b.w; pos = p.y - b.y; }
        if (unit <= 0.0) return 1.0;
        float n = len / unit - 2.0 / 3.0;
        float x = pos / unit;
        if (n >= 1.0) return dash_profile(x, n / floor(n), unit);
        if (n > 2.0 / 3.0) return dash_profile(x, n, unit);
        return 1.0;
    }
    // Clockwise from the left end of the top run: run, arc, run, arc, ...
    float tl = radii.x, tr = radii.y, br = radii.z, bl = radii.w;
    float wt = widths.x, wr = widths.y, wb = widths.z, wl = widths.w;
    float unit_px[8] = float[8](3.0 * wt, 3.0 * max(wt, wr), 3.0 * wr, 3.0 * max(wr, wb),
                                3.0 * wb, 3.0 * max(wb, wl), 3.0 * wl, 3.0 * max(wl, wt));
    float len_px[8] = float[8](b.z - tl - tr, PI * 0.5 * tr, b.w - tr - br, PI * 0.5 * br,
                               b.z - br - bl, PI * 0.5 * bl, b.w - bl - tl, PI * 0.5 * tl);
    float units[8];
    float total = 0.0;
    for (int i = 0; i < 8; ++i) {
        units[i] = unit_px[i] > 0.0 ? max(len_px[i], 0.0) / unit_px[i] : 0.0;
        total += units[i];
    }
    if (total < 1.0) return 1.0;

    vec2 rel = p - (b.xy + b.zw * 0.5);
    float r = pick_radius(rel, radii);
    int seg;
    float offset;
    if (r > 0.0 && q0.x + r >= 0.0 && q0.y + r >= 0.0) {
        vec2 d;
        float angle;
        if (rel.x >= 0.0 && rel.y < 0.0) { seg = 1; d = p - vec2(b.x + b.z - tr, b.y + tr); angle = atan(d.x, -d.y); }
        else if (rel.x >= 0.0) { seg = 3; d = p - vec2(b.x + b.z - br, b.y + b.w - br); angle = atan(d.y, d.x); }
        else if (rel.y >= 0.0) { seg = 5; d = p - vec2(b.x + bl, b.y + b.w - bl); angle = atan(-d.x, d.y); }
        else { seg = 7; d = p - vec2(b.x + tl, b.y + tl); angle = atan(-d.y, -d.x); }
        offset = r * clamp(angle, 0.0, PI * 0.5);
    } else if (q0.x < q0.y) {
        if (rel.y < 0.0) { seg = 0; offset = p.x - (b.x + tl); }
        else { seg = 4; offset = (b.x + b.z - br) - p.x; }
    } else {
        if (rel.x >= 0.0) { seg = 2; offset = p.y - (b.y + tr); }
        else { seg = 6; offset = (b.y + b.w - bl) - p.y; }
    }
    if (unit_px[seg] <= 0.0) return 1.0;
    float x = offset / unit_px[seg];
    for (int i = 0; i < 8; ++i)
        if (i < seg) x += units[i];
    return dash_profile(x, total / floor(total), unit_px[seg]);
}

// Rounded or bordered quads: fill F under the border, at mask coverage m.
vec4 shade_outline(vec2 p, vec4 F, float m) {
    vec4 b = v_bounds;
    vec4 radii = v_radii;
    vec4 widths = v_widths;
    vec2 half_size = b.zw * 0.5;
    vec2 c = b.xy + half_size;
    vec2 q0 = abs(p - c) - half_size;
    float r = pick_radius(p - c, radii);
    float bx = p.x < c.x ? widths.w : widths.y;
    float by = p.y < c.y ? widths.x : widths.z;
    if (bx == 0.0) bx = -0.5;
    if (by == 0.0) by = -0.5;
    bool corner = q0.x + r >= 0.0 && q0.y + r >= 0.0;
    if (q0.x + bx < -0.5 && q0.y + by < -0.5 && !corner)
        return vec4(F.rgb, F.a * m);
    float D = rounded_rect_distance(p, b, radii, v_misc.z);
    float I;
    if (!corner) I = -max(q0.x + bx, q0.y + by);
    else if (q0.x + bx > 0.0 || q0.y + by > 0.0) I = -1.0;
    else if (bx == by) I = -(D + bx);
    else {
        float rx = max(r - bx, 0.0), ry = max(r - by, 0.0);
        I = -0.5 * (rx + ry) * (length(vec2((q0.x + r) / rx, (q0.y + r) / ry)) - 1.0);
    }
    if (max(D, I) < 0.5) {
        vec4 border = v_border_color;
        float beta = border.a;
#ifndef PLAIN_OUTLINE
        if (v_misc.y == 1.0) beta *= dash_coverage(p, b, q0, radii, widths);
#endif
        float alpha = F.a * (1.0 - beta) + beta;
        // Both transparent: nothing to composite (and no division by zero).
        vec4 composite = alpha > 0.0 ? vec4((border.rgb * beta + F.rgb * F.a * (1.0 - beta)) / alpha, alpha)
                                     : vec4(border.rgb, 0.0);
        F = F + clamp(0.5 - I, 0.0, 1.0) * (composite - F);
    }
    return vec4(F.rgb, F.a * coverage(D) * m);
}

// Branches rather than early returns and conditional expressions, so that a
// software rasteriser skips the costly parts for blocks of pixels that do not
// need them.
void main() {
    select_record(v_instance);
    vec2 p = v_local;
    float m = passed_mask_coverage(p);
    o_color = vec4(0.0);
    if (m >= 0.001) {
        vec4 F = v_fill_color;
#ifndef PLAIN_OUTLINE
        if (v_misc.x != 0.0)
            F = fill_color(19, p, v_bounds);
#endif
        if (all(equal(v_radii, vec4(0.0))) && all(equal(v_widths, vec4(0.0))))
            o_color = vec4(F.rgb, F.a * m);
        else
            o_color = shade_outline(p, F, m);
    }
}
)GLSL";

} // namespace

// Shadow variant for draws in which no shadow has superellipse corners. For a superellipse of zero
// or less, rounded_rect_distance uses the same circular formula, so such shadows look the same as
// with shadow(). A positive superellipse in the record is ignored for the shadow and element
// boxes, but the content mask still honours its own. Records and uniforms are those of shadow(),
// so the two programs are interchangeable for a caller that has checked its batch.
ProgramSource plain_corner_shadow()
{
    ProgramSource source = shadow();
    // Only the fragment stage tests PLAIN_CORNERS, inside shadow_distance; the vertex text needs
    // no change.
    source.fragment = with_define("PLAIN_CORNERS", source.fragment);
    return source;
}

// Returns a copy of a program in which the rounded mask test is a constant 1, for draws whose
// masks have no radii. The mask's rectangle still cuts, because clip_to does not depend on
// NO_MASK. The argument is left as it was, and it may already carry another define. In programs
// that do not use the mask varyings, such as underline(), the define has no effect.
ProgramSource without_mask(const ProgramSource& source)
{
    // Both stages must get the define together. With it in the vertex stage alone, the fragment
    // stage would still read v_mask_sdf and the others, which nothing would write, and linking
    // would fail.
    return {with_define("NO_MASK", source.vertex), with_define("NO_MASK", source.fragment)};
}

ProgramSource quad(bool plain)
{
    // The define has to stand before the body, whose #ifndef tests it. It drops dash_coverage and
    // fill_color from the path of a pixel, so a plain draw must hold only solid fills and solid
    // borders; a dashed border would come out unbroken. Without it, dashes are two border widths
    // long and the gaps are stretched to fit: a straight side of 100 with a border of 1 has unit
    // 3, n = 32.67 and pitch 32.67 / 32 = 1.021 units, so the side begins and ends on a whole
    // dash.
    std::string body = plain ? std::string("#define PLAIN_OUTLINE\n") + kQuadFragment : std::string(kQuadFragment);
    // kFill is linked in for both variants, though under PLAIN_OUTLINE main never calls
    // fill_color. The solid colour then comes from v_fill_color, already converted in the vertex
    // stage.
    return {vertex(140, kQuadVertex, true), fragment(140, body, true, true)};
}

// Cheapest quad program: one colour times the mask coverage. Radii, widths, border and gradient
// fills in the record are ignored, so it suits only solid quads that have none of these. For those
// it matches quad(), which also applies no edge coverage of its own when radii and widths are all
// zero.
ProgramSource solid_quad()
{
    // The vertex stage is the one quad() uses. It writes more varyings than this fragment body
    // reads, which GLSL permits, so both programs can share one record layout of 140 words.
    return {vertex(140, kQuadVertex, true), fragment(140, R"GLSL(
flat in int v_instance;
in vec2 v_local;
flat in vec4 v_fill_color;
out vec4 o_color;
void main() {
    o_color = vec4(v_fill_color.rgb, v_fill_color.a * passed_mask_coverage(v_local));
}
)GLSL",
                                                                 false, true)};
}

// Drop and inset shadows of a rounded box. blurred_box integrates the blur exactly across x with
// an error-function approximation, and down y with four samples over the part of the box within 3
// sigma. Where the two ranges do not meet, low equals high, step_len is 0 and the sum is 0. Sigma
// 0 takes its own branch, as blurred_box divides by sigma. A drop shadow is faded out beneath the
// element: De of -1, 0 and 1 gives factors 0, 0.5 and 1. An inset one is kept inside it and uses
// one minus the blurred box.
ProgramSource shadow()
{
    // The drawn rectangle depends on word 1. An inset shadow needs only the element's bounds,
    // while a drop shadow grows its box by 3 sigma per side to make room for the blur: with sigma
    // 4, a box at (10, 10) of 100 by 50 is drawn at (-2, -2) as 124 by 74. The mask starts at word
    // 20 here, so place_corner and pass_mask must both be given 20.
    return {vertex(45, R"GLSL(
flat out int v_instance;
out vec2 v_local;
flat out vec4 v_element_bounds;
flat out vec4 v_element_radii;
flat out vec4 v_bounds;
flat out vec4 v_radii;
flat out vec4 v_color;
flat out vec4 v_misc;
void main() {
    v_instance = u_first + instance_index();
    select_record(v_instance);
    float sigma = f32_at(2);
    vec4 b = word_at(1) != 0u ? vec4_at(4) : vec4_at(12) + vec4(-3.0 * sigma, -3.0 * sigma, 6.0 * sigma, 6.0 * sigma);
    v_local = place_corner(b, 39, 20);
    v_element_bounds = vec4_at(4);
    v_element_radii = vec4_at(8);
    v_bounds = vec4_at(12);
    v_radii = vec4_at(16);
    v_color = hsla_to_rgba(vec4_at(33));
    v_misc = vec4(word_at(1) != 0u ? 1.0 : 0.0, sigma, f32_at(37), 0.0);
    pass_mask(20);
}
)GLSL", true),
            fragment(45, R"GLSL(
flat in int v_instance;
in vec2 v_local;
flat in vec4 v_element_bounds;
flat in vec4 v_element_radii;
flat in vec4 v_bounds;
flat in vec4 v_radii;
flat in vec4 v_color;
flat in vec4 v_misc;
out vec4 o_color;

float erf_approx(float x) {
    float a = abs(x);
    float d = 1.0 + 0.278393 * a + 0.230389 * a * a + 0.000972 * a * a * a + 0.078108 * a * a * a * a;
    return sign(x) * (1.0 - 1.0 / (d * d * d * d));
}
float phi(float v) { return (1.0 + erf_approx(v / sqrt(2.0))) * 0.5; }

// Under PLAIN_CORNERS no shadow of the draw has superellipse corners, so the
// distances need only the circular form.
float shadow_distance(vec2 pos, vec4 bounds, vec4 radii, float superellipse) {
#ifdef PLAIN_CORNERS
    vec2 half_size = bounds.zw * 0.5;
    vec2 p = pos - (bounds.xy + half_size);
    float r = pick_radius(p, radii);
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
#else
    return rounded_rect_distance(pos, bounds, radii, superellipse);
#endif
}

// The Gaussian-blurred rounded box at p (relative to its centre), 4 samples.
float blurred_box(vec2 p, vec2 half_size, float r, float sigma, bool inset) {
    float low = min(max(p.y - half_size.y, -3.0 * sigma), p.y + half_size.y);
    float high = min(max(p.y - half_size.y, 3.0 * sigma), p.y + half_size.y);
    float step_len = (high - low) / 4.0;
    float sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        float y = low + (float(i) + 0.5) * step_len;
        float dy = min(half_size.y - r - abs(p.y - y), 0.0);
        float ex = (half_size.x - r) + sqrt(max(r * r - dy * dy, 0.0));
        if (inset) {
            float xcov = (phi((p.x + ex) / sigma) - phi((p.x - ex) / sigma)) * 1.2;
            sum += xcov * exp(-y * y / (2.0 * sigma * sigma)) / (2.50662827 * sigma) * step_len;
        } else {
            float xcov = phi((p.x + ex) / (0.5 * sigma)) - phi((p.x - ex) / (0.5 * sigma));
            sum += xcov * exp(-y * y / (0.72 * sigma * sigma)) / (1.50397706 * sigma) * step_len;
        }
    }
    return sum;
}

void main() {
    select_record(v_instance);
    vec2 p = v_local;
    if (passed_mask_coverage(p) < 0.001) { o_color = vec4(0.0); return; }
    bool inset = v_misc.x != 0.0;
    float sigma = v_misc.y;
    float se = v_misc.z;
    vec4 b = v_bounds;
    vec4 radii = v_radii;
    float De = shadow_distance(p, v_element_bounds, v_element_radii, se);
    float Ds = shadow_distance(p, b, radii, se);
    float alpha;
    if (!inset) {
        if (sigma == 0.0) alpha = min(smooth01((1.0 - Ds) / 2.0), smooth01((De + 1.0) / 2.0));
        else {
            vec2 rel = p - (b.xy + b.zw * 0.5);
            float sum = blurred_box(rel, b.zw * 0.5, pick_radius(rel, radii), sigma, false);
            alpha = min(sum, smooth01((De + 1.0) / 2.0));
        }
    } else {
        if (sigma == 0.0) alpha = min(smooth01((1.0 - De) / 2.0), smooth01((Ds + 1.0) / 2.0));
        else {
            vec2 rel = p - (b.xy + b.zw * 0.5);
            float sum = blurred_box(rel, b.zw * 0.5, pick_radius(rel, radii), sigma, true);
            alpha = min(smooth01((1.0 - De) / 2.0), 1.0 - sum);
        }
    }
    vec4 color = v_color;
    o_color = vec4(color.rgb, color.a * alpha);
}
)GLSL", false, true)};
}

// Glass panel drawn over a picture of what lies behind it, bound as u_texture and covering the
// viewport; it must not be the target being drawn to. Word 1 equal to 1 only tints and adjusts the
// backdrop, other values bend it like a lens. The lens surface rises over a rim of width T: with T
// = 10 and Dg = -4, height is sqrt(100 - 36) = 8 and tn is 0.6. Refraction shifts the lookup,
// slightly more for red and less for blue when ca is positive, and a rim light is added before the
// result is mixed with the backdrop.
ProgramSource glass()
{
    // No clip distances are written; the fragment stage applies the clip rectangle at word 23
    // instead, and a left edge below -5000 means there is none. That rectangle also limits
    // backdrop lookups, so bent rays cannot pull in colour from outside it. Radii are capped at
    // half the shorter side, 20 for a 100 by 40 panel. The derivatives of Dg must be taken before
    // any discard, as they are undefined after one, and they supply the direction of the surface
    // normal.
    return {vertex(52, R"GLSL(
flat out int v_instance;
out vec2 v_local;
out vec2 v_screen;
void main() {
    v_instance = u_first + instance_index();
    select_record(v_instance);
    vec4 b = vec4_at(2);
    vec2 local = b.xy + unit_corner() * b.zw;
    vec2 pos = transform_point(local, 46);
    gl_Position = to_clip(pos);
    v_local = local;
    v_screen = pos / global_viewport_size;
}
)GLSL"),
            fragment(52, R"GLSL(
flat in int v_instance;
in vec2 v_local;
in vec2 v_screen;
out vec4 o_color;
uniform sampler2D u_texture;

bool g_clamped;
vec2 g_uv_min;
vec2 g_uv_max;
vec3 backdrop(vec2 uv) {
    if (g_clamped) uv = clamp(uv, g_uv_min, g_uv_max);
    return texture(u_texture, uv).rgb;
}

vec3 tint(vec3 x, vec3 t, float tau) {
    if (tau <= 0.001) return x;
    if (luma(t) < 0.5) return x + tau * (2.0 * t * x - x);
    return x + tau * (1.0 - (1.0 - x) * (1.0 - t) - x);
}

float hash2(vec2 g) { return fract(sin(g.x * 127.1 + g.y * 311.7) * 43758.5469); }
float value_noise(vec2 p) {
    vec2 q = 0.3 * p;
    vec2 cell = floor(q);
    vec2 f = fract(q);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash2(cell), b = hash2(cell + vec2(1.0, 0.0));
    float c = hash2(cell + vec2(0.0, 1.0)), d = hash2(cell + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

void main() {
    select_record(v_instance);
    vec2 p = v_local;
    vec2 uv = v_screen;
    vec2 vp = global_viewport_size;
    vec4 clip = vec4_at(23);
    float clip_cov = 1.0;
    g_clamped = clip.x >= -5000.0;
    if (g_clamped) {
        clip_cov = clamp(min(min(p.x - clip.x, p.y - clip.y), min(clip.x + clip.z - p.x, clip.y + clip.w - p.y)) + 0.5, 0.0, 1.0);
        g_uv_min = clip.xy / vp;
        g_uv_max = (clip.xy + clip.zw) / vp;
    }
    vec4 b = vec4_at(2);
    vec4 radii = min(vec4_at(19), vec4(min(b.z, b.w) * 0.5));
    float Dg = rounded_rect_distance(p, b, radii, f32_at(44));
    // Derivatives before any discard.
    vec2 dDg = vec2(dFdx(Dg), dFdy(Dg));
    if (clip_cov < 0.001) discard;
    float a0 = clip_cov * (1.0 - smooth01((Dg + 1.5) / 3.0));
    if (a0 < 0.001) discard;

    vec4 tint_rgba = hsla_to_rgba(vec4_at(27));
    float tau = tint_rgba.a * f32_at(36);
    float saturation = f32_at(32);
    float brightness = f32_at(33);
    float noise_amount = f32_at(34);
    float N = value_noise(p);

    if (word_at(1) == 1u) {
        vec3 X = backdrop(uv);
        float l = luma(X);
        X = clamp(l + saturation * (X - l), 0.0, 1.0) * brightness;
        X = tint(X, tint_rgba.rgb, tau);
        if (noise_amount > 0.0) X = clamp(X + noise_amount * (N - 0.5) * 0.02, 0.0, 1.0);
        o_color = vec4(X, a0);
        return;
    }

    vec4 m = vec4_at(46);
    vec2 t = vec2_at(50);
    vec2 centre = b.xy + b.zw * 0.5;
    vec2 cz = vec2(m.x * centre.x + m.z * centre.y + t.x, m.y * centre.x + m.w * centre.y + t.y) / vp;
    float zoom = f32_at(45);
    vec2 uv0 = zoom != 1.0 ? cz + (uv - cz) / zoom : uv;

    float T = f32_at(38);
    float height = 0.0;
    if (!(Dg >= 0.0 || T <= 0.0)) height = Dg < -T ? T : sqrt(max(T * T - (Dg + T) * (Dg + T), 0.0));
    float tn = clamp((Dg + T) / max(T, 0.001), 0.0, 1.0);
    vec3 nv = vec3(tn * dDg.x, tn * dDg.y, sqrt(max(1.0 - tn * tn, 0.0)));
    vec3 n = length(nv) > 0.0 ? normalize(nv) : vec3(0.0, 0.0, 1.0);
    vec3 refr = refract(vec3(0.0, 0.0, -1.0), n, 1.0 / f32_at(39));
    vec2 offset = refr.xy * (8.0 * T + height) / max(abs(refr.z), 0.001) / vp;

    vec3 X = backdrop(uv0 + offset);
    float ca = f32_at(37);
    float red = backdrop(uv0 + offset * (1.0 + ca / 2.0)).r;
    float blue = backdrop(uv0 + offset * (1.0 - ca / 2.0)).b;
    X.r += 0.3 * (red - X.r);
    X.b += 0.3 * (blue - X.b);
    X = tint(X, tint_rgba.rgb, tau);

    float rim = T <= 0.0 ? 0.0 : clamp((1.0 - height / T) * 1.111, 0.0, 1.0);
    if (rim >= 0.01) {
        float la = f32_at(35);
        vec2 L = vec2(cos(la), -sin(la));
        float k = clamp((T - 5.0) * 0.5, 0.0, 1.0);
        float falloff = 1.0 / (1.0 + 0.395555586 * Dg * Dg);
        float intensity = f32_at(40);
        if (!(k < 0.01 || falloff < 0.01 || intensity < 0.01)) {
            float diffuse = max(dot(n.xy, L), 0.0) + 0.8 * max(dot(n.xy, -L), 0.0);
            float lum = luma(X);
            float mx = max(X.r, max(X.g, X.b));
            float g = (2.5 * lum / (2.5 * lum + 1.0)) * (2.5 * mx / (2.5 * mx + 1.0));
            vec3 hue = 1.0 + g * (X / max(lum, 0.001) - 1.0);
            vec3 light = (hue * 0.7 * diffuse * diffuse * intensity * 2.0 + hue * f32_at(42) * 0.4) * falloff * k * rim;
            X += light * f32_at(41);
        }
    }
    float l = luma(X);
    X = clamp(l + saturation * (X - l), 0.0, 1.0);
    float white = f32_at(43);
    if (white > 0.0) X += white * (1.0 - X);
    X *= brightness;
    if (noise_amount > 0.0) X = clamp(X + noise_amount * (N - 0.5) * 0.005, 0.0, 1.0);

    float e = clip_cov * (1.0 - smooth01((Dg + 2.0) / 2.0));
    vec3 B = backdrop(uv);
    o_color = vec4(B + e * (X - B), max(a0, e));
}
)GLSL")};
}

// Straight or wavy underline. A zero in word 24 fills the bounds evenly. Otherwise the line
// follows a sine about the middle of the bounds, with amplitude 0.8 t and period h * h / t pixels:
// for h = 6 and t = 2 that is 1.6 and 18. Dividing by the root of one plus the squared slope turns
// the vertical offset into an approximate true distance, which keeps the stroke equally thick on
// the steep parts.
ProgramSource underline()
{
    // Underlines have no transform, and to_clip lets y grow with the target's rows, so
    // gl_FragCoord can be compared directly with the bounds and the mask. The mask is read from
    // the record with mask_coverage, so no mask flag is passed to either stage.
    return {vertex(25, R"GLSL(
flat out int v_instance;
void main() {
    v_instance = u_first + instance_index();
    select_record(v_instance);
    vec4 b = vec4_at(2);
    vec2 pos = b.xy + unit_corner() * b.zw;
    gl_Position = to_clip(pos);
    clip_to(pos, vec4_at(6));
}
)GLSL"),
            fragment(25, R"GLSL(
flat in int v_instance;
out vec4 o_color;
void main() {
    select_record(v_instance);
    vec2 pos = gl_FragCoord.xy;
    float m = mask_coverage(6, pos);
    if (m < 0.001) { o_color = vec4(0.0); return; }
    vec4 color = hsla_to_rgba(vec4_at(19));
    if (word_at(24) == 0u) { o_color = vec4(color.rgb, color.a * m); return; }
    vec4 b = vec4_at(2);
    float h = b.w;
    float t = f32_at(23);
    float u = (pos.x - b.x) / h;
    float v = (pos.y - b.y) / h - 0.5;
    float f = 2.0 * PI * t / h;
    float A = 0.8 * t / h;
    float e = (v - A * sin(u * f)) / sqrt(1.0 + (A * f * cos(u * f)) * (A * f * cos(u * f)));
    float d = max(e * h - t / 2.0, -(e * h + t / 2.0));
    o_color = vec4(color.rgb, color.a * coverage(d) * m);
}
)GLSL")};
}

// Draws path triangles into a separate target. Records here are per vertex, not per instance, and
// u_first is not added: the draw's first vertex must select the right record. Coverage follows the
// curve s * s = t, with the inside where s * s - t is negative; dividing by the gradient's length
// gives pixels, so a point on the curve has coverage 0.5. Triangles with constant s have no curve
// and are covered fully. The colour is premultiplied by alpha, unlike that of the quads.
ProgramSource path_rasterization()
{
    // The bounds at word 105 serve both as clip rectangle and as the box for gradients. Fill data
    // comes from the one vertex that supplies the flat v_vertex, so a triangle's three records
    // should carry the same fill. The offset turns target pixels back into frame positions: with
    // the target's corner at (200, 100), the pixel centre (10.5, 5.5) is evaluated at (210.5,
    // 105.5).
    return {vertex(109, R"GLSL(
flat out int v_vertex;
out vec2 v_st;
out vec4 v_color;
void main() {
    v_vertex = gl_VertexID;
    select_record(gl_VertexID);
    vec2 xy = vec2_at(0);
    gl_Position = to_clip(xy);
    v_st = vec2_at(2);
    v_color = hsla_to_rgba(vec4_at(5));
    clip_to(xy, vec4_at(105));
}
)GLSL"),
            fragment(109, R"GLSL(
flat in int v_vertex;
in vec2 v_st;
in vec4 v_color;
out vec4 o_color;
// Where the path target's corner lies in the frame.
uniform ivec2 u_path_offset;
void main() {
    select_record(v_vertex);
    float s = v_st.x, t = v_st.y;
    vec2 ds = vec2(dFdx(s), dFdy(s));
    vec2 dt = vec2(dFdx(t), dFdy(t));
    float cov = 1.0;
    if (length(ds) >= 0.001) {
        float f = s * s - t;
        vec2 g = 2.0 * s * ds - dt;
        cov = clamp(0.5 - f / length(g), 0.0, 1.0);
    }
    uint fill_type = word_at(4);
    vec4 color = v_color;
    if (fill_type >= 1u && fill_type <= 3u)
        color = fill_color(4, gl_FragCoord.xy + vec2(u_path_offset), vec4_at(105));
    o_color = vec4(color.rgb * color.a * cov, color.a * cov);
}
)GLSL",
                     true)};
}

// Resolves the multisampled path target into the frame. Samples hold premultiplied colour, so a
// plain average is correct: with four samples, one of them opaque red, the result is (0.25, 0, 0,
// 0.25). It must be blended as premultiplied, with a source factor of one. u_samples has to be
// above zero and no larger than the texture's sample count.
ProgramSource path_sprite()
{
    // A record is just the rectangle to copy, four words. It should lie within the path target,
    // since texelFetch does not clamp coordinates that fall outside. As gl_ClipDistance is not
    // written, the clip planes should be off for this draw; OpenGL leaves the outcome undefined
    // otherwise.
    return {vertex(4, R"GLSL(
void main() {
    select_record(u_first + instance_index());
    vec4 b = vec4_at(0);
    vec2 pos = b.xy + unit_corner() * b.zw;
    gl_Position = to_clip(pos);
}
)GLSL"),
            fragment(4, R"GLSL(
out vec4 o_color;
uniform sampler2DMS u_texture;
uniform int u_samples;
// Where the path target's corner lies in the frame.
uniform ivec2 u_path_offset;
// By pixel: the target holds the paths' part of the frame, its samples
// averaged here.
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy) - u_path_offset;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < u_samples; ++i)
        sum += texelFetch(u_texture, p, i);
    o_color = sum / float(u_samples);
}
)GLSL")};
}

namespace {

// Vertex stage shared by the monochrome and subpixel sprites. Words used are 2 to 5 bounds, 6 to
// 18 mask, 19 to 22 colour, 27 to 30 the tile's origin and size, and 31 to 36 transform. tile_uv
// is given 23 because it adds 4 itself to reach the origin.
constexpr const char* kTintedSpriteVertex = R"GLSL(
flat out int v_instance;
out vec2 v_local;
out vec2 v_uv;
flat out vec4 v_color;
void main() {
    v_instance = u_first + instance_index();
    select_record(v_instance);
    v_color = hsla_to_rgba(vec4_at(19));
    pass_mask(6);
    v_local = place_corner(vec4_at(2), 31, 6);
    v_uv = tile_uv(23);
}
)GLSL";

} // namespace

// Tints a one-channel coverage tile with a single colour. Contrast is raised for dark colours
// only: k is the full setting up to a brightness of 0.5 and falls to 0 at 0.75. With black text, a
// setting of 1 and coverage 0.5, a1 is 0.5 * 2 / 1.5 = 0.667. The gamma step is scaled by a1 * (1
// - a1), so coverage of exactly 0 or 1 passes through both steps unchanged.
ProgramSource monochrome_sprite()
{
    // The mask is tested first so that pixels it hides skip the texture lookup and the correction.
    // The output is not premultiplied: coverage, colour alpha and mask are multiplied into alpha
    // alone.
    return {vertex(37, kTintedSpriteVertex, true), fragment(37, R"GLSL(
flat in int v_instance;
in vec2 v_local;
in vec2 v_uv;
flat in vec4 v_color;
out vec4 o_color;
uniform sampler2D u_texture;
void main() {
    float m = passed_mask_coverage(v_local);
    if (m < 0.001) { o_color = vec4(0.0); return; }
    vec4 color = v_color;
    float a = texture(u_texture, v_uv).r;
    float y = 0.30 * color.r + 0.59 * color.g + 0.11 * color.b;
    float k = clamp((0.75 - y) * 4.0, 0.0, 1.0) * grayscale_enhanced_contrast;
    float a1 = a * (k + 1.0) / (a * k + 1.0);
    float g = (gamma_ratios.x * y + gamma_ratios.y) * a1 + (gamma_ratios.z * y + gamma_ratios.w);
    float alpha = a1 + a1 * (1.0 - a1) * g;
    o_color = vec4(color.rgb, alpha * color.a * m);
}
)GLSL", false, true)};
}

// Like monochrome_sprite(), but with separate coverage for red, green and blue. One alpha cannot
// carry three coverages, so they go out as a second colour for dual-source blending; the draw must
// use blend factors that read the second source, such as GL_SRC1_COLOR and
// GL_ONE_MINUS_SRC1_COLOR. Contrast depends on the overall brightness y, while the gamma step
// works per channel. Rounded masks are not evaluated: glyphs are cut by the mask's rectangle only,
// so text under rounded corners belongs in the monochrome program.
ProgramSource subpixel_sprite()
{
    // The vertex stage still needs its mask flag, because kTintedSpriteVertex calls pass_mask. The
    // varyings it writes go unread here, which GLSL allows.
    return {vertex(37, kTintedSpriteVertex, true), fragment(37, R"GLSL(
flat in int v_instance;
in vec2 v_local;
in vec2 v_uv;
flat in vec4 v_color;
layout(location = 0, index = 0) out vec4 o_color;
layout(location = 0, index = 1) out vec4 o_blend;
uniform sampler2D u_texture;
void main() {
    vec4 color = v_color;
    vec3 c = texture(u_texture, v_uv).rgb;
    float y = 0.30 * color.r + 0.59 * color.g + 0.11 * color.b;
    float k = clamp((0.75 - y) * 4.0, 0.0, 1.0) * subpixel_enhanced_contrast;
    vec3 c1 = c * (k + 1.0) / (c * k + 1.0);
    vec3 g = (gamma_ratios.x * color.rgb + gamma_ratios.y) * c1 + (gamma_ratios.z * color.rgb + gamma_ratios.w);
    vec3 corrected = c1 + c1 * (1.0 - c1) * g;
    o_color = vec4(color.rgb, 1.0);
    o_blend = vec4(corrected * color.a, 1.0);
}
)GLSL")};
}

// Draws a full-colour atlas tile with rounded corners, opacity and optional grayscale. Alpha is
// the product of mask, edge coverage, opacity and texel alpha: on the rounded edge, where d is 0,
// an opacity of 0.5 and a texel alpha of 0.8 give 0.2. The colour is passed on without being
// multiplied by any of these.
ProgramSource polychrome_sprite()
{
    // Only the low byte of word 2 decides grayscale, so a value such as 0x100 leaves the colours
    // alone. Bounds and mask start two words later than in the tinted sprites, at 4 and 8, so
    // offsets cannot be carried over from kTintedSpriteVertex.
    return {vertex(41, R"GLSL(
flat out int v_instance;
out vec2 v_local;
out vec2 v_uv;
flat out vec4 v_bounds;
flat out vec4 v_radii;
flat out vec4 v_misc;
void main() {
    v_instance = u_first + instance_index();
    select_record(v_instance);
    vec4 b = vec4_at(4);
    v_bounds = b;
    v_radii = vec4_at(21);
    // x: grayscale, y: opacity, z: superellipse.
    v_misc = vec4((word_at(2) & 0xFFu) != 0u ? 1.0 : 0.0, f32_at(3), f32_at(33), 0.0);
    pass_mask(8);
    v_local = place_corner(b, 34, 8);
    v_uv = tile_uv(25);
}
)GLSL", true),
            fragment(41, R"GLSL(
flat in int v_instance;
in vec2 v_local;
in vec2 v_uv;
flat in vec4 v_bounds;
flat in vec4 v_radii;
flat in vec4 v_misc;
out vec4 o_color;
uniform sampler2D u_texture;
void main() {
    float m = passed_mask_coverage(v_local);
    if (m < 0.001) { o_color = vec4(0.0); return; }
    vec4 texel = texture(u_texture, v_uv);
    vec3 rgb = v_misc.x != 0.0 ? vec3(dot(texel.rgb, vec3(0.2126, 0.7152, 0.0722))) : texel.rgb;
    float d = rounded_rect_distance(v_local, v_bounds, v_radii, v_misc.z);
    o_color = vec4(rgb, m * coverage(d) * v_misc.y * texel.a);
}
)GLSL", false, true)};
}

ProgramSource blur()
{
    // Written out whole because it uses no records or global parameters; the text starts directly
    // with the version line, as GLSL requires. Three vertices suffice: ids 0, 1 and 2 give (-1,
    // -1), (3, -1) and (-1, 3), one triangle that covers the target without a diagonal seam.
    // Lookups are scaled by the output size, so a source of another size is stretched to fit.
    return {R"GLSL(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL",
            R"GLSL(#version 330 core
uniform sampler2D u_source;
uniform vec2 u_output_size;
uniform vec2 u_direction;
uniform float u_sigma;
out vec4 o_color;
void main() {
    vec2 coord = floor(gl_FragCoord.xy);
    float sigma = max(u_sigma, 0.0001);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int k = -13; k <= 13; ++k) {
        float w = exp(-float(k * k) / (2.0 * sigma * sigma));
        vec2 c = coord + u_direction * float(k);
        sum += w * clamp(texture(u_source, (c + 0.5) / u_output_size), 0.0, 1.0);
        weights += w;
    }
    o_color = sum / weights;
}
)GLSL"};
}

} // namespace rizu_linux::shaders
