#!/usr/bin/env python3
"""Writes the embedded code-theme packs of data/syntax_theme_packs/.

Each theme is a palette (named after the public colour scheme it follows)
mapped onto the capture styles by one role table; the two "macOS Classic"
themes are written out literally. Run from anywhere; the files are committed.
"""
import json
import pathlib

EDITOR_COLORS = [
    "color", "background", "active_line_background", "line_number_color", "line_number_active_color",
    "notice_color", "notice_background", "notice_border", "danger_color", "danger_background", "danger_border",
    "warning_color", "warning_background", "warning_border", "success_color", "success_background",
    "success_border", "hint_color", "hint_background", "hint_border",
]
CAPTURES = [
    "attribute", "boolean", "comment", "comment_doc", "constant", "constructor", "embedded", "emphasis",
    "emphasis_strong", "enum", "function", "hint", "keyword", "label", "link_text", "link_uri", "number",
    "operator", "predictive", "preproc", "primary", "property", "punctuation", "punctuation_bracket",
    "punctuation_delimiter", "punctuation_list_marker", "punctuation_special", "string", "string_escape",
    "string_regex", "string_special", "string_special_symbol", "tag", "tag_doctype", "text_literal", "title",
    "type", "variable", "variable_special", "variant",
]

# capture -> (palette role, extra style) for the full role table; a theme may
# drop roles it does not colour.
ROLES = {
    "attribute": "attribute",
    "boolean": "constant",
    "comment": "comment",
    "comment_doc": "comment",
    "constant": "constant",
    "constructor": "type",
    "embedded": "fg",
    "emphasis": "fg",
    "emphasis_strong": "fg",
    "enum": "type",
    "function": "function",
    "keyword": "keyword",
    "label": "label",
    "link_text": "function",
    "link_uri": "string",
    "number": "number",
    "operator": "operator",
    "property": "property",
    "punctuation": "punctuation",
    "punctuation_bracket": "punctuation",
    "punctuation_delimiter": "punctuation",
    "string": "string",
    "string_escape": "escape",
    "string_regex": "escape",
    "tag": "tag",
    "title": "function",
    "type": "type",
    "variable": "fg",
    "variable_special": "constant",
}
# Captures every theme styles; the rest are added per theme flavour.
CORE = ["attribute", "boolean", "comment", "constant", "constructor", "function", "keyword", "number",
        "operator", "property", "punctuation", "string", "string_escape", "tag", "title", "type", "variable"]
RICH = CORE + ["comment_doc", "embedded", "emphasis", "emphasis_strong", "enum", "label", "link_text", "link_uri",
               "punctuation_bracket", "string_regex"]
LEAN = ["comment", "constant", "function", "keyword", "number", "operator", "property", "punctuation", "string",
        "tag", "type", "variable"]


def theme(name, mode, p, captures=CORE, italic=("comment",), bold=(), weight=600, extra=None):
    styles = {}
    for capture in captures:
        color = p.get(ROLES[capture]) or p["fg"]
        style = {"color": color, "font_style": None, "font_weight": None}
        if capture in italic or (capture == "comment_doc" and "comment" in italic) or capture == "emphasis":
            style["font_style"] = "ITALIC"
        if capture in bold or capture in ("emphasis_strong", "title"):
            style["font_weight"] = weight if capture in bold else 700
        if capture == "link_uri":
            style["font_style"] = "UNDERLINE"
        styles[capture] = style
    for capture, style in (extra or {}).items():
        styles[capture] = style
    return {"name": name, "mode": mode, "styles": styles}


def palette(fg, comment, keyword, string, number, function, type_, **rest):
    p = {"fg": fg, "comment": comment, "keyword": keyword, "string": string, "number": number,
         "function": function, "type": type_}
    p.setdefault("constant", number)
    p.update(rest)
    p.setdefault("property", fg)
    p.setdefault("operator", keyword)
    p.setdefault("punctuation", fg)
    p.setdefault("tag", keyword)
    p.setdefault("attribute", function)
    p.setdefault("escape", keyword)
    p.setdefault("label", type_)
    return p


def catppuccin(t):
    return palette(t["text"], t["overlay0"], t["mauve"], t["green"], t["peach"], t["blue"], t["yellow"],
                   property=t["lavender"], operator=t["sky"], punctuation=t["overlay2"], tag=t["blue"],
                   attribute=t["yellow"], escape=t["pink"], label=t["sapphire"], constant=t["peach"])


def github(fg, comment, keyword, string, constant, function, type_, tag):
    return palette(fg, comment, keyword, string, constant, function, type_, property=constant, operator=keyword,
                   tag=tag, attribute=constant, escape=tag, constant=constant, label=type_)


def sonokai(fg, red, orange, yellow, green, blue, purple, grey):
    return palette(fg, grey, red, yellow, purple, green, blue, constant=orange, property=blue, operator=red,
                   tag=red, attribute=blue, escape=green, label=orange)


def literal(color, **members):
    style = {"color": color, "font_style": None, "font_weight": None}
    style.update(members)
    return style


def macos_light():
    s = {
        "attribute": literal("#957931ff"), "boolean": literal("#c5060bff"), "comment": literal("#007fffff"),
        "constant": literal("#c5060bff"), "constructor": literal("#0433ffff"), "embedded": literal("#333333ff"),
        "function": literal("#0000a2ff"), "keyword": literal("#0433ffff"),
        "link_text": literal("#0000a2ff", font_style="NORMAL"), "link_uri": literal("#6a7293ff", font_style="ITALIC"),
        "number": literal("#0433ffff"), "property": literal("#333333ff"), "string": literal("#036a07ff"),
        "tag": literal("#0433ffff"), "title": literal("#0433ffff"), "type": literal("#6f42c1ff"),
        "variable": literal("#333333ff"),
    }
    return {"name": "macOS Classic Light", "mode": "LIGHT", "styles": s}


def macos_dark():
    s = {
        "attribute": literal("#e7cb8fff"), "boolean": literal("#e1d797ff"), "comment": literal("#9e9e9eff"),
        "constant": literal("#e1d797ff"), "constructor": literal("#b5af9aff"), "embedded": literal("#cacccaff"),
        "function": literal("#fdd888ff"), "keyword": literal("#c28b12ff"),
        "link_text": literal("#307bf6ff", font_style="NORMAL"), "link_uri": literal("#7faef9ff", font_style="ITALIC"),
        "number": literal("#e1d797ff"), "property": literal("#cacccaff"), "string": literal("#62ba46ff"),
        "tag": literal("#b5af9aff"), "title": literal("#fdd888ff", font_weight=600), "type": literal("#c75828ff"),
    }
    return {"name": "macOS Classic Dark", "mode": "DARK", "styles": s}


CATPPUCCIN = {
    "Latte": dict(text="#4c4f69", overlay0="#9ca0b0", overlay2="#7c7f93", mauve="#8839ef", green="#40a02b",
                  peach="#fe640b", blue="#1e66f5", yellow="#df8e1d", lavender="#7287fd", sky="#04a5e5",
                  pink="#ea76cb", sapphire="#209fb5"),
    "Frappé": dict(text="#c6d0f5", overlay0="#737994", overlay2="#949cbb", mauve="#ca9ee6", green="#a6d189",
                   peach="#ef9f76", blue="#8caaee", yellow="#e5c890", lavender="#babbf1", sky="#99d1db",
                   pink="#f4b8e4", sapphire="#85c1dc"),
    "Macchiato": dict(text="#cad3f5", overlay0="#6e738d", overlay2="#939ab7", mauve="#c6a0f6", green="#a6da95",
                      peach="#f5a97f", blue="#8aadf4", yellow="#eed49f", lavender="#b7bdf8", sky="#91d7e3",
                      pink="#f5bde6", sapphire="#7dc4e4"),
    "Mocha": dict(text="#cdd6f4", overlay0="#6c7086", overlay2="#9399b2", mauve="#cba6f7", green="#a6e3a1",
                  peach="#fab387", blue="#89b4fa", yellow="#f9e2af", lavender="#b4befe", sky="#89dceb",
                  pink="#f5c2e7", sapphire="#74c7ec"),
}

cyberpunk = palette("#fffaf4", "#6d77b3", "#ff16b0", "#df81fc", "#fcee0c", "#46bdff", "#fcee0c", tag="#ff16b0",
                    property="#46bdff", punctuation="#b3b3c8", escape="#fcee0c")
orwellian = palette("#d5d5c8", "#6b6e60", "#f49a32", "#b7d96c", "#e0c46c", "#89c4a8", "#e6e0a6",
                    punctuation="#9a9c8c", escape="#f49a32")
n1984 = palette("#e6e6ff", "#6c6f93", "#ff16b0", "#46bdff", "#fcee0c", "#df81fc", "#fcee0c", property="#72f1b8",
                punctuation="#b0b3d6", tag="#ff16b0", escape="#72f1b8")
n1984_light = palette("#2a2a40", "#8d8fa8", "#c0078a", "#1c6fb5", "#b36b00", "#8c3bbd", "#9a7a00",
                      property="#0f7f62", punctuation="#55576e", tag="#c0078a", escape="#0f7f62")

dracula = palette("#f8f8f2", "#6272a4", "#ff79c6", "#f1fa8c", "#bd93f9", "#50fa7b", "#8be9fd", constant="#bd93f9",
                  operator="#ff79c6", tag="#ff79c6", attribute="#50fa7b", escape="#ff79c6", label="#8be9fd",
                  property="#66d9ef")
alucard = palette("#1f1f1f", "#6c664b", "#a3144d", "#846e15", "#644ac9", "#14710a", "#036a96", constant="#644ac9",
                  operator="#a3144d", tag="#a3144d", attribute="#14710a", escape="#a3144d", label="#a34d14")

nord_dark = palette("#d8dee9", "#616e88", "#81a1c1", "#a3be8c", "#b48ead", "#88c0d0", "#8fbcbb", constant="#ebcb8b",
                    operator="#81a1c1", punctuation="#eceff4", tag="#81a1c1", attribute="#8fbcbb",
                    escape="#ebcb8b", label="#d08770", property="#d8dee9")
nord_light = palette("#2e3440", "#7b88a1", "#5e81ac", "#4f894c", "#97365b", "#3b6e8f", "#2f7a78", constant="#9a7500",
                     operator="#5e81ac", punctuation="#3b4252", tag="#5e81ac", attribute="#2f7a78",
                     escape="#9a7500", label="#b35b2d")

one_dark = palette("#abb2bf", "#7f848e", "#c678dd", "#98c379", "#d19a66", "#61afef", "#e5c07b", constant="#d19a66",
                   operator="#56b6c2", tag="#e06c75", attribute="#d19a66", escape="#56b6c2", label="#e06c75",
                   property="#e06c75")

sol = dict(base01="#586e75", base1="#93a1a1", yellow="#b58900", orange="#cb4b16", red="#dc322f", magenta="#d33682",
           violet="#6c71c4", blue="#268bd2", cyan="#2aa198", green="#859900")


def solarized(fg, comment):
    return palette(fg, comment, sol["green"], sol["cyan"], sol["magenta"], sol["blue"], sol["yellow"],
                   constant=sol["orange"], operator=sol["green"], tag=sol["blue"], attribute=sol["yellow"],
                   escape=sol["red"], label=sol["violet"], property=sol["blue"])


tokyo_night = palette("#c0caf5", "#565f89", "#bb9af7", "#9ece6a", "#ff9e64", "#7aa2f7", "#2ac3de",
                      property="#73daca", operator="#89ddff", punctuation="#89ddff", tag="#f7768e",
                      attribute="#bb9af7", escape="#89ddff", label="#e0af68")
tokyo_storm = palette("#c0caf5", "#5f6996", "#bb9af7", "#9ece6a", "#ff9e64", "#7aa2f7", "#2ac3de",
                      property="#73daca", operator="#89ddff", punctuation="#a9b1d6", tag="#f7768e",
                      attribute="#bb9af7", escape="#89ddff", label="#e0af68")
tokyo_moon = palette("#c8d3f5", "#636da6", "#c099ff", "#c3e88d", "#ff966c", "#82aaff", "#65bcff",
                     property="#4fd6be", operator="#86e1fc", punctuation="#86e1fc", tag="#ff757f",
                     attribute="#c099ff", escape="#86e1fc", label="#ffc777")
tokyo_day = palette("#3760bf", "#848cb5", "#9854f1", "#587539", "#b15c00", "#2e7de9", "#188092",
                    property="#387068", operator="#006a83", punctuation="#006a83", tag="#f52a65",
                    attribute="#9854f1", escape="#006a83", label="#8c6c3e")

PACKS = [
    ("0 Nightfall.json", "Nightfall", "The Vovud AI Chat developers", [
        theme("Nightfall", "DARK", palette("#d4dbe8", "#5f6f8a", "#7fb2ff", "#b5d88a", "#f2b880", "#9ed2f0",
                                           "#e6cc7c", property="#c5b8f0", tag="#7fb2ff", escape="#f2b880"),
              captures=RICH),
    ]),
    ("1984.json", "1984", "The Vovud AI Chat developers", [
        theme("1984 Cyberpunk", "DARK", cyberpunk, captures=RICH, bold=("keyword",), weight=700),
        theme("1984 Orwellian", "DARK", orwellian, captures=CORE, bold=("keyword",)),
        theme("1984", "DARK", n1984, captures=RICH, bold=("keyword", "function")),
        theme("1984 Unbolded", "DARK", n1984, captures=CORE),
        theme("1984 Fancy", "DARK", n1984, captures=RICH, italic=("comment", "keyword", "type", "attribute"),
              bold=("function",), weight=800),
        theme("1984 Light", "LIGHT", n1984_light, captures=CORE, bold=("keyword",)),
    ]),
    ("Anya.json", "Anya", "The Vovud AI Chat developers", [
        theme("Anya", "DARK", palette("#e8dff0", "#7a6c8a", "#f28fad", "#a8d8a0", "#f5c27a", "#8cc8f0", "#d6b0f5",
                                      property="#f0c4d8", tag="#f28fad", escape="#f5c27a"),
              captures=CORE + ["label", "enum"], italic=("comment", "keyword")),
    ]),
    ("Catbox.json", "Catbox", "The Vovud AI Chat developers", [
        theme("Catbox Latte", "LIGHT", palette("#4a3b32", "#9b8a7c", "#9c4f2b", "#4e7a2e", "#b05f16", "#2f5f9a",
                                               "#8a5a9c", property="#6b4f3a", tag="#9c4f2b"),
              captures=CORE),
        theme("Catbox Dark", "DARK", palette("#eadcc8", "#8a7a6a", "#e39b6b", "#b3cf8a", "#f2c078", "#8fb8e0",
                                             "#d0a8e0", property="#e8c9a8", tag="#e39b6b"),
              captures=CORE),
    ]),
    ("Catppuccin.json", "Catppuccin", "The Vovud AI Chat developers", [
        theme(f"Catppuccin {flavour}", "LIGHT" if flavour == "Latte" else "DARK", catppuccin(colors), captures=RICH)
        for flavour, colors in CATPPUCCIN.items()
    ]),
    ("Dracula.json", "Dracula", "The Vovud AI Chat developers", [
        theme("Dracula", "DARK", dracula, captures=RICH, italic=("comment", "type", "attribute")),
        theme("Dracula Solid", "DARK", dracula, captures=CORE, italic=()),
        theme("Dracula Light (Alucard)", "LIGHT", alucard, captures=RICH, italic=("comment", "type")),
    ]),
    ("Dune.json", "Dune", "The Vovud AI Chat developers", [
        theme("Arrakis Day", "LIGHT", palette("#3b2f22", "#9c8b6e", "#a0522d", "#6b7d2a", "#b8860b", "#8b4513",
                                              "#4f6f80", property="#5c4a36", tag="#a0522d"), captures=CORE),
        theme("Arrakis Night", "DARK", palette("#e8d9b8", "#7d6f59", "#e09b50", "#b5c46a", "#f0c674", "#d9a066",
                                               "#8fb3c0", property="#d8c8a8", tag="#e09b50"), captures=CORE),
    ]),
    ("Github.json", "Github", "The Vovud AI Chat developers", [
        theme("Github Light", "LIGHT", github("#1f2328", "#6e7781", "#cf222e", "#0a3069", "#0550ae", "#8250df",
                                              "#953800", "#116329"), captures=CORE, italic=()),
        theme("Github Light Colorblind", "LIGHT", github("#1f2328", "#6e7781", "#b35900", "#0a3069", "#0550ae",
                                                         "#8250df", "#953800", "#0550ae"), captures=CORE, italic=()),
        theme("Github Light High Contrast", "LIGHT", github("#0e1116", "#66707b", "#a0111f", "#032563", "#023b95",
                                                            "#622cbc", "#702c00", "#024c1a"),
              captures=CORE, italic=(), bold=("keyword",)),
        theme("Github Light Tritanopia", "LIGHT", github("#1f2328", "#6e7781", "#a0111f", "#0a3069", "#0550ae",
                                                         "#8250df", "#953800", "#0550ae"), captures=CORE, italic=()),
        theme("Github Dark", "DARK", github("#c9d1d9", "#8b949e", "#ff7b72", "#a5d6ff", "#79c0ff", "#d2a8ff",
                                            "#ffa657", "#7ee787"), captures=CORE, italic=()),
        theme("Github Dark Colorblind", "DARK", github("#c9d1d9", "#8b949e", "#ec8e2c", "#a5d6ff", "#79c0ff",
                                                       "#d2a8ff", "#ffa657", "#79c0ff"), captures=CORE, italic=()),
        theme("Github Dark High Contrast", "DARK", github("#f0f3f6", "#bdc4cc", "#ff9492", "#addcff", "#91cbff",
                                                          "#dbb7ff", "#ffb757", "#72f088"),
              captures=CORE, italic=(), bold=("keyword",)),
        theme("Github Dark Tritanopia", "DARK", github("#c9d1d9", "#8b949e", "#ff7b72", "#a5d6ff", "#79c0ff",
                                                       "#d2a8ff", "#ffa657", "#79c0ff"), captures=CORE, italic=()),
        theme("Github Dark Dimmed", "DARK", github("#adbac7", "#768390", "#f47067", "#96d0ff", "#6cb6ff", "#dcbdfb",
                                                   "#f69d50", "#8ddb8c"), captures=CORE, italic=()),
    ]),
    ("Nord.json", "Nord", "The Vovud AI Chat developers", [
        theme("Nord Dark", "DARK", nord_dark, captures=RICH),
        theme("Nord Light", "LIGHT", nord_light, captures=RICH),
    ]),
    ("One Dark Pro.json", "One Dark Pro", None, [
        theme("One Dark Pro", "DARK", one_dark, captures=[c for c in RICH if c != "embedded"], italic=("comment",),
              extra={"variable_special": literal("#e5c07b", font_style="ITALIC")}),
    ]),
    ("Solarized.json", "Solarized", "The Vovud AI Chat developers", [
        theme("Solarized Dark", "DARK", solarized("#839496", sol["base01"]), captures=CORE),
        theme("Solarized Light", "LIGHT", solarized("#657b83", sol["base1"]), captures=CORE),
    ]),
    ("Sonokai.json", "Sonokai", "The Vovud AI Chat developers", [
        theme("Sonokai", "DARK", sonokai("#e2e2e3", "#fc5d7c", "#f39660", "#e7c664", "#9ed072", "#76cce0",
                                         "#b39df3", "#7f8490"), captures=RICH, italic=("comment", "type")),
        theme("Sonokai Maia", "DARK", sonokai("#e1e2e3", "#f76c7c", "#f3a96a", "#e3d367", "#9cd57b", "#78cee9",
                                              "#baa0f8", "#82878b"), captures=RICH, italic=("comment", "type")),
        theme("Sonokai Shusia", "DARK", sonokai("#e3e1e4", "#f85e84", "#ef9062", "#e5c463", "#9ecd6f", "#7accd7",
                                                "#ab9df2", "#848089"), captures=RICH, italic=("comment", "type")),
        theme("Sonokai Atlantis", "DARK", sonokai("#e1e3e4", "#ff6578", "#f69c5e", "#eacb64", "#9dd274", "#72cce8",
                                                  "#ba9cf3", "#828a9a"), captures=RICH, italic=("comment", "type")),
        theme("Sonokai Espresso", "DARK", sonokai("#e4e3e1", "#f86882", "#f08d71", "#f0c66f", "#a6cd77", "#81d0c9",
                                                  "#9fa0e1", "#90817b"), captures=RICH, italic=("comment", "type")),
        theme("Sonokai Andromeda", "DARK", sonokai("#e1e3e4", "#fb617e", "#f89860", "#edc763", "#9ed06c",
                                                   "#6dcae8", "#bb97ee", "#7e8294"),
              captures=RICH, italic=("comment", "type")),
    ]),
    ("Tokyo Night.json", "Tokyo Night", None, [
        theme("Tokyo Night", "DARK", tokyo_night, captures=RICH, italic=("comment", "keyword")),
        theme("Tokyo Night Light", "LIGHT", tokyo_day, captures=RICH, italic=("comment", "keyword")),
        theme("Tokyo Night Storm", "DARK", tokyo_storm, captures=RICH, italic=("comment", "keyword")),
        theme("Tokyo Night Moon", "DARK", tokyo_moon, captures=RICH, italic=("comment", "keyword")),
    ]),
    ("macOS Classic.json", "macOS Classic", "The Vovud AI Chat developers", [macos_light(), macos_dark()]),
]


def color_text(text):
    text = text.lower()
    return text if len(text) == 9 else text + "ff"


def theme_object(t):
    obj = {"name": t["name"], "theme_mode": t["mode"]}
    for key in EDITOR_COLORS:
        obj[key] = None
    count = 0
    for key in CAPTURES:
        style = t["styles"].get(key)
        if style is None:
            obj[key] = None
            continue
        count += 1
        obj[key] = {
            "color": color_text(style["color"]) if style["color"] else None,
            "font_style": style["font_style"],
            "font_weight": style["font_weight"],
        }
    assert 12 <= count <= 27, (t["name"], count)
    return obj


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "syntax_theme_packs"
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.json"):
        old.unlink()
    for file_name, pack_name, author, themes in PACKS:
        pack = {"name": pack_name, "author": author, "url": None,
                "syntax_themes": [theme_object(t) for t in themes]}
        text = json.dumps(pack, indent=2, ensure_ascii=False) + "\n"
        (out / file_name).write_bytes(text.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
