// Writes the radix-look palette as a C++ table of "#rrggbbaa" texts, read
// from the pinned @radix-ui/colors package: for each hue its light, dark,
// light alpha and dark alpha scales, then the black and white alpha scales.
// Usage: node generate_radix_palette.js <package dir> <output .cpp>
"use strict";
const fs = require("fs");
const path = require("path");

const [packageDir, output] = process.argv.slice(2);
const colors = require(path.resolve(packageDir));

const hues = ["Gray", "Mauve", "Slate", "Sage", "Olive", "Sand", "Gold", "Bronze", "Brown", "Yellow", "Amber",
    "Orange", "Tomato", "Red", "Ruby", "Crimson", "Pink", "Plum", "Purple", "Violet", "Iris", "Indigo", "Blue",
    "Cyan", "Teal", "Jade", "Green", "Grass", "Lime", "Mint", "Sky"];

function byte(n) {
    return Math.max(0, Math.min(255, Math.round(n))).toString(16).padStart(2, "0");
}

// "#rgb", "#rrggbb", "#rrggbbaa" or "rgba(r, g, b, a)" to "#rrggbbaa".
function hex8(text) {
    let m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(text);
    if (m)
        return ("#" + m[1] + (m[2] || "ff")).toLowerCase();
    m = /^rgba\(\s*(\d+),\s*(\d+),\s*(\d+),\s*([\d.]+)\s*\)$/.exec(text);
    if (m)
        return "#" + byte(+m[1]) + byte(+m[2]) + byte(+m[3]) + byte(parseFloat(m[4]) * 255);
    throw new Error("unexpected colour " + text);
}

function scale(key, prefix) {
    const steps = colors[key];
    if (!steps)
        throw new Error("missing scale " + key);
    const out = [];
    for (let i = 1; i <= 12; ++i) {
        const v = steps[prefix + i];
        if (v === undefined)
            throw new Error("missing step " + prefix + i);
        out.push(hex8(v));
    }
    return out;
}

const rows = [];
for (const hue of hues) {
    const k = hue.toLowerCase();
    rows.push([`${hue} light`, scale(k, k)]);
    rows.push([`${hue} dark`, scale(k + "Dark", k)]);
    rows.push([`${hue} light alpha`, scale(k + "A", k + "A")]);
    rows.push([`${hue} dark alpha`, scale(k + "DarkA", k + "A")]);
}
rows.push(["black alpha", scale("blackA", "blackA")]);
rows.push(["white alpha", scale("whiteA", "whiteA")]);

const version = require(path.join(path.resolve(packageDir), "package.json")).version;
let text = `// Generated from @radix-ui/colors ${version} by libs/palette/tools/generate_radix_palette.js.\n`;
text += `#include "radix_palette_data.hpp"\n\nnamespace palette::detail {\n\n`;
text += `const std::array<std::array<std::string_view, 12>, ${rows.length}> radix_palette_hex = {{\n`;
for (const [name, steps] of rows)
    text += `    // ${name}\n    {{${steps.map((s) => `"${s}"`).join(", ")}}},\n`;
text += `}};\n\n} // namespace palette::detail\n`;
fs.writeFileSync(output, text);
