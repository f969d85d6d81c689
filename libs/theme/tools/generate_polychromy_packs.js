// Writes the colour-theme packs other than "macOS Classic.json" (which is
// written out by hand) into libs/theme/polychromy_packs/. Each theme is a
// seed taken from the public palette of the editor theme it is named after —
// background, text, accent and six hues — expanded into the 104 colour keys
// by the same rules for every theme. The output is committed; run this again
// after changing a seed or a rule:
//
//     node libs/theme/tools/generate_polychromy_packs.js
"use strict";
const fs = require("fs");
const path = require("path");

const ITERM = "https://github.com/mbadolato/iTerm2-Color-Schemes";

// mode, bg, fg, primary (accent), and the hues red, green, yellow, blue,
// magenta and cyan. `link` defaults to blue.
const packs = [
    {file: "Adventure", author: "iTerm2 Color Schemes", url: ITERM, themes: [
        {name: "Adventure", mode: "DARK", bg: "#040404", fg: "#feffff", primary: "#417ab3",
         red: "#d84a33", green: "#5da602", yellow: "#eebb6e", blue: "#417ab3", magenta: "#e5c499", cyan: "#bdcfe5"},
        {name: "Adventure Time", mode: "DARK", bg: "#1f1d45", fg: "#f8dcc0", primary: "#1997c6",
         red: "#fc5f5a", green: "#9eff6e", yellow: "#efc11a", blue: "#1997c6", magenta: "#9b5953", cyan: "#70a598"},
    ]},
    {file: "Alduin", author: "Alessandro Yorba", url: "https://github.com/AlessandroYorba/Alduin", themes: [
        {name: "Alduin", mode: "DARK", bg: "#1c1c1c", fg: "#dfdfaf", primary: "#af8700",
         red: "#af5f5f", green: "#87875f", yellow: "#dfaf87", blue: "#87afaf", magenta: "#af8787", cyan: "#87afaf"},
    ]},
    {file: "Asciinema", author: "asciinema", url: "https://github.com/asciinema/asciinema-player", themes: [
        {name: "Asciinema", mode: "DARK", bg: "#121314", fg: "#cccccc", primary: "#26b0d7",
         red: "#dd3c69", green: "#4ebf22", yellow: "#ddaf3c", blue: "#26b0d7", magenta: "#b954e1", cyan: "#54e1b9"},
    ]},
    {file: "Ayu Light", author: "Ike Ku", url: "https://github.com/ayu-theme/ayu-colors", themes: [
        {name: "Ayu Light", mode: "LIGHT", bg: "#fcfcfc", fg: "#5c6166", primary: "#fa8d3e",
         red: "#e65050", green: "#6cbf43", yellow: "#f2ae49", blue: "#399ee6", magenta: "#a37acc", cyan: "#4cbf99"},
        {name: "Ayu Dark", mode: "DARK", bg: "#0d1017", fg: "#bfbdb6", primary: "#e6b450",
         red: "#d95757", green: "#aad94c", yellow: "#ffb454", blue: "#59c2ff", magenta: "#d2a6ff", cyan: "#95e6cb"},
    ]},
    {file: "Catppuccin", author: "Catppuccin", url: "https://github.com/catppuccin/catppuccin", themes: [
        {name: "Catppuccin Latte", mode: "LIGHT", bg: "#eff1f5", fg: "#4c4f69", primary: "#8839ef",
         red: "#d20f39", green: "#40a02b", yellow: "#df8e1d", blue: "#1e66f5", magenta: "#ea76cb", cyan: "#179299"},
        {name: "Catppuccin Frappe", mode: "DARK", bg: "#303446", fg: "#c6d0f5", primary: "#ca9ee6",
         red: "#e78284", green: "#a6d189", yellow: "#e5c890", blue: "#8caaee", magenta: "#f4b8e4", cyan: "#81c8be"},
        {name: "Catppuccin Macchiato", mode: "DARK", bg: "#24273a", fg: "#cad3f5", primary: "#c6a0f6",
         red: "#ed8796", green: "#a6da95", yellow: "#eed49f", blue: "#8aadf4", magenta: "#f5bde6", cyan: "#8bd5ca"},
        {name: "Catppuccin Mocha", mode: "DARK", bg: "#1e1e2e", fg: "#cdd6f4", primary: "#cba6f7",
         red: "#f38ba8", green: "#a6e3a1", yellow: "#f9e2af", blue: "#89b4fa", magenta: "#f5c2e7", cyan: "#94e2d5"},
    ]},
    {file: "Everforest", author: "sainnhe", url: "https://github.com/sainnhe/everforest", themes: [
        {name: "Everforest Light", mode: "LIGHT", bg: "#fdf6e3", fg: "#5c6a72", primary: "#8da101",
         red: "#f85552", green: "#8da101", yellow: "#dfa000", blue: "#3a94c5", magenta: "#df69ba", cyan: "#35a77c"},
        {name: "Everforest Dark", mode: "DARK", bg: "#2d353b", fg: "#d3c6aa", primary: "#a7c080",
         red: "#e67e80", green: "#a7c080", yellow: "#dbbc7f", blue: "#7fbbb3", magenta: "#d699b6", cyan: "#83c092"},
    ]},
    {file: "Fahrenheit", author: "iTerm2 Color Schemes", url: ITERM, themes: [
        {name: "Fahrenheit", mode: "DARK", bg: "#000000", fg: "#ffffce", primary: "#fd9f4d",
         red: "#cda074", green: "#9e744d", yellow: "#fecf75", blue: "#cb4a05", magenta: "#734c4d", cyan: "#979797"},
    ]},
    {file: "Flexoki", author: "Steph Ango", url: "https://stephango.com/flexoki", themes: [
        {name: "Flexoki Light", mode: "LIGHT", bg: "#fffcf0", fg: "#100f0f", primary: "#205ea6",
         red: "#af3029", green: "#66800b", yellow: "#ad8301", blue: "#205ea6", magenta: "#a02f6f", cyan: "#24837b"},
        {name: "Flexoki Dark", mode: "DARK", bg: "#100f0f", fg: "#cecdc3", primary: "#4385be",
         red: "#d14d41", green: "#879a39", yellow: "#d0a215", blue: "#4385be", magenta: "#ce5d97", cyan: "#3aa99f"},
    ]},
    {file: "Gruvbox", author: "Pavel Pertsev", url: "https://github.com/morhetz/gruvbox", themes: [
        {name: "Gruvbox Light", mode: "LIGHT", bg: "#fbf1c7", fg: "#3c3836", primary: "#076678",
         red: "#9d0006", green: "#79740e", yellow: "#b57614", blue: "#076678", magenta: "#8f3f71", cyan: "#427b58"},
        {name: "Gruvbox Dark", mode: "DARK", bg: "#282828", fg: "#ebdbb2", primary: "#83a598",
         red: "#fb4934", green: "#b8bb26", yellow: "#fabd2f", blue: "#83a598", magenta: "#d3869b", cyan: "#8ec07c"},
    ]},
    {file: "Harper", author: "iTerm2 Color Schemes", url: ITERM, themes: [
        {name: "Harper", mode: "DARK", bg: "#010101", fg: "#a8a49d", primary: "#f8b63f",
         red: "#f8b63f", green: "#7fb5e1", yellow: "#d6da25", blue: "#489e48", magenta: "#b296c6", cyan: "#f5bfd7"},
    ]},
    {file: "Hybrid", author: "Andrew Wong", url: "https://github.com/w0ng/vim-hybrid", themes: [
        {name: "Hybrid Light", mode: "LIGHT", bg: "#e4e4e4", fg: "#000000", primary: "#00005f",
         red: "#5f0000", green: "#005f00", yellow: "#5f5f00", blue: "#00005f", magenta: "#5f005f", cyan: "#005f5f"},
        {name: "Hybrid Dark", mode: "DARK", bg: "#1d1f21", fg: "#c5c8c6", primary: "#81a2be",
         red: "#cc6666", green: "#b5bd68", yellow: "#f0c674", blue: "#81a2be", magenta: "#b294bb", cyan: "#8abeb7"},
    ]},
    {file: "Jellybeans", author: "NanoTech", url: "https://github.com/nanotech/jellybeans.vim", themes: [
        {name: "Jellybeans", mode: "DARK", bg: "#151515", fg: "#e8e8d3", primary: "#8197bf",
         red: "#cf6a4c", green: "#99ad6a", yellow: "#fad07a", blue: "#8197bf", magenta: "#c6b6ee", cyan: "#8fbfdc"},
    ]},
    {file: "Kibble", author: "iTerm2 Color Schemes", url: ITERM, themes: [
        {name: "Kibble", mode: "DARK", bg: "#0e100a", fg: "#f7f7f7", primary: "#3449d1",
         red: "#c70031", green: "#29cf13", yellow: "#d8e30e", blue: "#3449d1", magenta: "#8400ff", cyan: "#0798ab"},
    ]},
    {file: "Matrix", author: "iTerm2 Color Schemes", url: ITERM, themes: [
        {name: "Matrix", mode: "DARK", bg: "#0f191c", fg: "#426644", primary: "#82d967",
         red: "#23755a", green: "#82d967", yellow: "#ffd700", blue: "#3f5242", magenta: "#409931", cyan: "#50b45a"},
    ]},
    {file: "Mellifluous", author: "Ramojus Lapinskas", url: "https://github.com/ramojus/mellifluous.nvim", themes: [
        {name: "Mellifluous Light", mode: "LIGHT", bg: "#f0ece6", fg: "#2a2a2a", primary: "#8a6a3e",
         red: "#a34848", green: "#5f7a3f", yellow: "#8a6a3e", blue: "#56659f", magenta: "#8a5a83", cyan: "#4e7f7f"},
        {name: "Mellifluous Dark", mode: "DARK", bg: "#1a1a1a", fg: "#dadada", primary: "#cbaa89",
         red: "#d29393", green: "#b3b393", yellow: "#cbaa89", blue: "#a8a1be", magenta: "#b39fb0", cyan: "#9fb3b3"},
    ]},
    {file: "Molokai", author: "Tomas Restrepo", url: "https://github.com/tomasr/molokai", themes: [
        {name: "Molokai Light", mode: "LIGHT", bg: "#fafafa", fg: "#272822", primary: "#d01b5f",
         red: "#d01b5f", green: "#5f8700", yellow: "#a08f00", blue: "#0087af", magenta: "#7d50e8", cyan: "#00878f"},
        {name: "Molokai Dark", mode: "DARK", bg: "#1b1d1e", fg: "#f8f8f2", primary: "#f92672",
         red: "#f92672", green: "#a6e22e", yellow: "#e6db74", blue: "#66d9ef", magenta: "#ae81ff", cyan: "#a1efe4"},
    ]},
    {file: "Solarized", author: "Ethan Schoonover", url: "https://ethanschoonover.com/solarized/", themes: [
        {name: "Solarized Light", mode: "LIGHT", bg: "#fdf6e3", fg: "#657b83", primary: "#268bd2",
         red: "#dc322f", green: "#859900", yellow: "#b58900", blue: "#268bd2", magenta: "#d33682", cyan: "#2aa198"},
        {name: "Solarized Dark", mode: "DARK", bg: "#002b36", fg: "#839496", primary: "#268bd2",
         red: "#dc322f", green: "#859900", yellow: "#b58900", blue: "#268bd2", magenta: "#d33682", cyan: "#2aa198"},
    ]},
    {file: "Spaceduck", author: "Guillermo Rodriguez", url: "https://github.com/pineapplegiant/spaceduck", themes: [
        {name: "Spaceduck", mode: "DARK", bg: "#0f111b", fg: "#ecf0c1", primary: "#7a5ccc",
         red: "#e33400", green: "#5ccc96", yellow: "#f2ce00", blue: "#00a3cc", magenta: "#ce6f8f", cyan: "#00a3cc"},
    ]},
    {file: "Tokyo", author: "Folke Lemaitre", url: "https://github.com/folke/tokyonight.nvim", themes: [
        {name: "Tokyo Night", mode: "DARK", bg: "#1a1b26", fg: "#c0caf5", primary: "#7aa2f7",
         red: "#f7768e", green: "#9ece6a", yellow: "#e0af68", blue: "#7aa2f7", magenta: "#bb9af7", cyan: "#7dcfff"},
        {name: "Tokyo Storm", mode: "DARK", bg: "#24283b", fg: "#c0caf5", primary: "#7aa2f7",
         red: "#f7768e", green: "#9ece6a", yellow: "#e0af68", blue: "#7aa2f7", magenta: "#bb9af7", cyan: "#7dcfff"},
        {name: "Tokyo Moon", mode: "DARK", bg: "#222436", fg: "#c8d3f5", primary: "#82aaff",
         red: "#ff757f", green: "#c3e88d", yellow: "#ffc777", blue: "#82aaff", magenta: "#c099ff", cyan: "#86e1fc"},
    ]},
    {file: "Twilight", author: "iTerm2 Color Schemes", url: ITERM, themes: [
        {name: "Twilight", mode: "DARK", bg: "#141414", fg: "#feffd3", primary: "#7587a6",
         red: "#c06d44", green: "#afb97a", yellow: "#c2a86c", blue: "#44474a", magenta: "#b4be7c", cyan: "#778385"},
    ]},
];

// colour arithmetic on [r, g, b, a] with channels 0..255 and alpha 0..255
function parse(hex) {
    const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
    if (!m)
        throw new Error("bad seed colour " + hex);
    return [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16), 255];
}
const WHITE = [255, 255, 255, 255];
const BLACK = [0, 0, 0, 255];
function mix(a, b, t) {
    return [0, 1, 2].map((i) => a[i] + (b[i] - a[i]) * t).concat([255]);
}
function alpha(c, a) {
    return [c[0], c[1], c[2], a];
}
function luminance(c) {
    const lin = (v) => {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2]);
}
function hex(c) {
    return "#" + c.map((v) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, "0")).join("");
}

function expand(seed) {
    const dark = seed.mode === "DARK";
    const bg = parse(seed.bg);
    const fg = parse(seed.fg);
    const hue = {};
    for (const k of ["primary", "red", "green", "yellow", "blue", "magenta", "cyan"])
        hue[k] = parse(seed[k]);
    const link = seed.link ? parse(seed.link) : hue.blue;
    const lighter = luminance(bg) > luminance(fg) ? bg : fg;
    const darker = lighter === bg ? fg : bg;
    // Text on a filled colour: the theme's dark end on light fills, else a
    // near-white taken toward the theme's light end.
    const on = (c) => (luminance(c) > 0.4 ? darker : dark ? mix(lighter, WHITE, 0.6) : WHITE);
    // Surfaces step from the background toward the text.
    const surface = (light_t, dark_t) => mix(bg, fg, dark ? dark_t : light_t);
    // Pointer states: lighter on hover and darker when pressed in light mode,
    // darker for both in dark mode.
    const hover = (c) => (dark ? mix(c, BLACK, 0.09) : mix(c, WHITE, 0.1));
    const active = (c) => (dark ? mix(c, BLACK, 0.18) : mix(c, BLACK, 0.1));
    const light_variant = (c) => (dark ? mix(c, BLACK, 0.18) : mix(c, WHITE, 0.2));

    const secondary = surface(0.1, 0.17);
    const accent = surface(0.1, 0.1);
    const border = surface(0.15, 0.14);
    const accent_foreground = mix(fg, bg, dark ? 0.08 : 0);
    const muted_foreground = mix(fg, bg, dark ? 0.32 : 0.45);
    const list_even = surface(0.04, 0.08);
    const list_hover = dark ? alpha(accent, 0x99) : surface(0.07, 0.07);
    const title_bar = dark ? surface(0.045, 0.045) : mix(bg, WHITE, 0.8);
    const primary_foreground = on(hue.primary);

    const c = {
        primary: hue.primary,
        secondary,
        danger: hue.red,
        warning: hue.yellow,
        success: hue.green,
        muted: surface(0.06, 0.064),
        link,
        background: bg,
        foreground: fg,
        border,
        accent,
        accent_foreground,
        muted_foreground,
        popover: dark ? mix(bg, BLACK, 0.15) : surface(0.016, 0.016),
        popover_foreground: accent_foreground,
        ring: hue.primary,
        input: border,
        primary_foreground,
        secondary_foreground: fg,
        selection: alpha(hue.primary, 0x4d),
        caret: hue.primary,
        overlay: [0, 0, 0, 0x80],
        danger_foreground: on(hue.red),
        success_foreground: on(hue.green),
        warning_foreground: on(hue.yellow),
        info: hue.cyan,
        info_foreground: on(hue.cyan),
        primary_hover: hover(hue.primary),
        primary_active: active(hue.primary),
        secondary_hover: dark ? alpha(secondary, 0x99) : mix(secondary, bg, 0.2),
        secondary_active: dark ? secondary : mix(secondary, fg, 0.03),
        danger_hover: hover(hue.red),
        danger_active: active(hue.red),
        warning_hover: hover(hue.yellow),
        warning_active: active(hue.yellow),
        success_hover: hover(hue.green),
        success_active: active(hue.green),
        info_hover: hover(hue.cyan),
        info_active: active(hue.cyan),
        link_hover: link,
        link_active: link,
        scrollbar: alpha(bg, 0),
        scrollbar_thumb: surface(0.2, 0.6),
        scrollbar_thumb_hover: surface(0.2, 0.6),
        title_bar,
        title_bar_border: border,
        window_border: border,
        panel: bg,
        list: bg,
        list_active: alpha(hue.primary, 0x15),
        list_active_border: hue.primary,
        list_even,
        list_hover,
        list_head: bg,
        tab: dark ? bg : surface(0.065, 0.065),
        tab_active: bg,
        tab_active_foreground: fg,
        tab_bar: dark ? title_bar : surface(0.065, 0.065),
        tab_bar_segmented: secondary,
        tab_foreground: mix(fg, bg, 0.39),
        sidebar: surface(0.024, 0.02),
        sidebar_border: border,
        sidebar_foreground: fg,
        sidebar_accent: accent,
        sidebar_accent_foreground: accent_foreground,
        sidebar_primary: hue.primary,
        sidebar_primary_foreground: primary_foreground,
        table_row_border: border,
        table_head: bg,
        table_head_foreground: muted_foreground,
        table: bg,
        table_active: alpha(hue.primary, 0x15),
        table_active_border: hue.primary,
        table_even: list_even,
        table_foot: bg,
        table_foot_foreground: muted_foreground,
        table_hover: list_hover,
        accordion: bg,
        accordion_hover: alpha(accent, 0xcc),
        group_box: surface(0.04, 0.05),
        group_box_foreground: fg,
        progress_bar: hue.primary,
        skeleton: secondary,
        slider_bar: hue.primary,
        slider_thumb: primary_foreground,
        switch: surface(0.13, 0.19),
        switch_thumb: dark ? mix(fg, WHITE, 0.5) : bg,
        drag_border: alpha(hue.primary, 0xa6),
        drop_target: alpha(hue.primary, 0x33),
        description_list_label: surface(0.032, 0.03),
        description_list_label_foreground: muted_foreground,
        tiles: bg,
        red: hue.red,
        red_light: light_variant(hue.red),
        green: hue.green,
        green_light: light_variant(hue.green),
        blue: hue.blue,
        blue_light: light_variant(hue.blue),
        yellow: hue.yellow,
        yellow_light: light_variant(hue.yellow),
        magenta: hue.magenta,
        magenta_light: light_variant(hue.magenta),
        cyan: hue.cyan,
        cyan_light: light_variant(hue.cyan),
    };
    const out = {name: seed.name, theme_mode: seed.mode};
    for (const [k, v] of Object.entries(c))
        out[k] = hex(v);
    return out;
}

const dir = path.join(__dirname, "..", "polychromy_packs");
for (const pack of packs) {
    const doc = {name: pack.file, author: pack.author, url: pack.url, polychromies: pack.themes.map(expand)};
    for (const theme of doc.polychromies)
        if (Object.keys(theme).length !== 106)
            throw new Error(theme.name + " has " + Object.keys(theme).length + " keys");
    // Two-space indentation and CR LF line ends, like every embedded pack.
    const text = JSON.stringify(doc, null, 2).replace(/\n/g, "\r\n") + "\r\n";
    fs.writeFileSync(path.join(dir, pack.file + ".json"), text);
}
