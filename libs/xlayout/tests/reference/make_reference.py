#!/usr/bin/env python3
"""Renders the fixtures of fixtures.py in headless Chromium and writes the
trees with the browser's rectangles to ../fixtures/layouts.json.

Run by hand when fixtures change (Chromium is not needed to run the tests):
    python3 make_reference.py [path-to-chromium]
Rectangles are [x, y, width, height] of each node's border box relative to
the fixture's container, in depth-first order; null for nodes not rendered.
"""

import html
import json
import os
import re
import subprocess
import sys
import tempfile

from fixtures import FIXTURES

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fixtures", "layouts.json")
SCROLLBAR = 10
SPACING = 1200

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
* {{ box-sizing: border-box; }}
body {{ margin: 0; }}
div {{ position: relative; margin: 0; padding: 0; border: 0 solid black; }}
.fixture {{ position: absolute; left: 0; }}
.word {{ display: inline-block; vertical-align: top; }}
::-webkit-scrollbar {{ width: {sb}px; height: {sb}px; }}
</style></head><body>
{body}
<pre id="out"></pre>
<script>
const result = {{}};
for (const f of document.querySelectorAll('.fixture')) {{
  const origin = f.getBoundingClientRect();
  result[f.dataset.name] = Array.from(f.querySelectorAll('.n')).map(e => {{
    if (e.getClientRects().length === 0) return null;
    const r = e.getBoundingClientRect();
    return [r.left - origin.left, r.top - origin.top, r.width, r.height];
  }});
}}
document.getElementById('out').textContent = 'RESULT' + JSON.stringify(result) + 'END';
</script></body></html>
"""


def node_html(node):
    style = node["style"]
    inner = ""
    m = node.get("measure")
    if m:
        style += ";font-size:0;line-height:0"
        word = f'<span class="word" style="width:{m["w"]}px;height:{m["h"]}px"></span>'
        inner = " ".join([word] * m["n"])
    inner += "".join(node_html(c) for c in node["children"])
    return f'<div class="n" style="{html.escape(style)}">{inner}</div>'


def root_html(node):
    # The engine computes a root as a formatting-context root: its children's
    # margins stay inside it, as with `flow-root`.
    if "display:" not in node["style"]:
        node = dict(node, style="display:flow-root;" + node["style"])
    return node_html(node)


def size_css(v):
    return v if isinstance(v, str) else f"{v}px"


def main():
    chromium = sys.argv[1] if len(sys.argv) > 1 else "chromium"
    body = []
    for i, f in enumerate(FIXTURES):
        body.append(
            f'<div class="fixture" data-name="{f["name"]}" style="top:{i * SPACING}px;'
            f'width:{size_css(f["width"])};height:{size_css(f["height"])}">{root_html(f["root"])}</div>')
    page = PAGE.format(sb=SCROLLBAR, body="\n".join(body))
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "fixtures.html")
        with open(path, "w") as fh:
            fh.write(page)
        out = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={os.path.join(tmp, 'profile')}", "--force-device-scale-factor=1",
             "--window-size=1200,1000", "--dump-dom", "file://" + path],
            capture_output=True, text=True, timeout=120).stdout
    match = re.search(r"<pre id=\"out\">RESULT(.*?)END</pre>", out, re.S)
    if not match:
        sys.exit("no result in Chromium's output")
    rects = json.loads(html.unescape(match.group(1)))
    data = {"scrollbar_width": SCROLLBAR, "fixtures": []}
    for f in FIXTURES:
        entry = dict(f)
        entry["expected"] = rects[f["name"]]
        data["fixtures"].append(entry)
    with open(OUT, "w") as fh:
        json.dump(data, fh, indent=1)
        fh.write("\n")
    print(f"wrote {len(FIXTURES)} fixtures to {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
