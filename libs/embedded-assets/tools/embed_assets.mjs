// Turns asset files into one read-only blob per set, with a generated C++
// index (path, offset, size) sorted by path in byte order; icon sets also get
// their enumeration and name table. The blob is pulled in with .incbin, so
// the compiler never sees the bytes as an array literal.
//
//   node embed_assets.mjs <kind> <out-dir> <name> [options]
//
// kinds: files (a manifest of "asset-path<TAB>source-file" lines), lucide,
// radix, tabler (an icon set from the pinned npm packages).

import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';

function fail(message) {
  console.error(`embed_assets: ${message}`);
  process.exit(1);
}

function parseArgs(argv) {
  const [kind, outDir, name, ...rest] = argv;
  if (!kind || !outDir || !name) fail('usage: embed_assets.mjs <kind> <out-dir> <name> [--key value]...');
  const options = {};
  for (let i = 0; i < rest.length; i += 2) {
    if (!rest[i].startsWith('--') || rest[i + 1] === undefined) fail(`bad option ${rest[i]}`);
    options[rest[i].slice(2)] = rest[i + 1];
  }
  return { kind, outDir, name, options };
}

function need(options, key) {
  if (options[key] === undefined) fail(`missing --${key}`);
  return options[key];
}

const byteOrder = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));

// The published sets use LF; the stored files use CR LF.
function crlf(text) {
  return Buffer.from(text.replace(/\r\n/g, '\n').replace(/\n/g, '\r\n'));
}

function readList(file) {
  return fs.readFileSync(file, 'utf8').split(/[\s,]+/).filter((n) => n.length > 0);
}

// Lists must hold the same names; reports both directions.
function sameNames(what, actual, expected) {
  const a = new Set(actual), e = new Set(expected);
  const missing = expected.filter((n) => !a.has(n));
  const extra = actual.filter((n) => !e.has(n));
  if (missing.length || extra.length || a.size !== actual.length || e.size !== expected.length)
    fail(`${what} differs from the name list: missing [${missing.join(', ')}], unexpected [${extra.join(', ')}]`);
}

// "grid-2x2-check" gives "Grid2X2Check": every word capitalised, and every
// letter right after a digit.
export function variantName(file) {
  let out = '';
  for (const word of file.split('-')) {
    let afterDigit = false;
    [...word].forEach((c, i) => {
      out += i === 0 || afterDigit ? c.toUpperCase() : c;
      afterDigit = c >= '0' && c <= '9';
    });
  }
  return out;
}

function lucide(options) {
  const dir = path.join(need(options, 'packages'), 'lucide-static', 'icons');
  const listed = readList(need(options, 'names'));
  // Files of the pinned release that are newer than the name list.
  const newer = new Set((options.newer ?? '').split(',').filter((n) => n));
  const published = fs.readdirSync(dir).filter((f) => f.endsWith('.svg')).map((f) => f.slice(0, -4));
  for (const n of newer)
    if (!published.includes(n)) fail(`lucide: "${n}" is listed as newer but the package lacks it`);
  sameNames('lucide-static icons', published.filter((n) => !newer.has(n)), listed);
  const noVariant = new Set(['square-arrow-down', 'square-arrow-left', 'square-arrow-out-down-left',
                             'square-arrow-out-down-right']);
  return {
    folder: 'lucide-icons/',
    files: listed.map((n) => ({ name: n, bytes: crlf(fs.readFileSync(path.join(dir, `${n}.svg`), 'utf8')) })),
    variants: listed.filter((n) => !noVariant.has(n)),
    listOrder: listed,
  };
}

function radix(options) {
  const json = JSON.parse(fs.readFileSync(path.join(need(options, 'packages'), '@iconify-json', 'radix-icons',
                                                    'icons.json'), 'utf8'));
  const listed = readList(need(options, 'names'));
  // Names of the list that the package lacks, drawn from a sibling: "a=b".
  const standIns = Object.fromEntries((options['stand-ins'] ?? '').split(',').filter((s) => s)
                                        .map((s) => s.split('=')));
  const aliases = json.aliases ?? {};
  const known = [...Object.keys(json.icons), ...Object.keys(aliases)];
  for (const n of Object.keys(standIns))
    if (known.includes(n)) fail(`radix: "${n}" has a stand-in but the package has it`);
  sameNames('@iconify-json/radix-icons', [...known, ...Object.keys(standIns)], listed);
  const body = (n) => {
    let name = standIns[n] ?? n;
    if (aliases[name]) name = aliases[name].parent;
    const icon = json.icons[name];
    if (!icon) fail(`radix: no drawing for "${n}"`);
    const w = icon.width ?? json.width ?? 16, h = icon.height ?? json.height ?? 16;
    if (w !== 15 || h !== 15 || icon.left || icon.top) fail(`radix: "${n}" is not drawn on 15 x 15`);
    return icon.body;
  };
  return {
    folder: 'radix-icons/',
    files: listed.map((n) => ({
      name: n,
      bytes: crlf(`<svg width="15" height="15" viewBox="0 0 15 15" fill="none" ` +
                  `xmlns="http://www.w3.org/2000/svg">${body(n)}</svg>\n`),
    })),
    variants: listed,
    listOrder: listed,
  };
}

function tabler(options) {
  const root = path.join(need(options, 'packages'), '@tabler', 'icons');
  const meta = JSON.parse(fs.readFileSync(path.join(root, 'icons.json'), 'utf8'));
  const filled = need(options, 'filled').split(',');
  const expectVersion = need(options, 'version');
  const outline = fs.readdirSync(path.join(root, 'icons', 'outline')).filter((f) => f.endsWith('.svg'))
                    .filter((f) => !/^[0-9]/.test(f)).sort(byteOrder).map((f) => f.slice(0, -4));
  let newest = [0, 0];
  const header = (n, style) => {
    const m = meta[n];
    const s = m?.styles?.[style];
    if (!s) fail(`tabler: no ${style} entry for "${n}" in icons.json`);
    const [major, minor] = s.version.split('.').map(Number);
    if (major > newest[0] || (major === newest[0] && minor > newest[1])) newest = [major, minor];
    const lines = ['<!--', `tags: [${m.tags.join(', ')}]`];
    if (m.category) lines.push(`category: ${m.category}`);
    lines.push(`version: "${s.version}"`, `unicode: "${s.unicode}"`, '-->');
    return lines.join('\n') + '\n';
  };
  const read = (style, n) => fs.readFileSync(path.join(root, 'icons', style, `${n}.svg`), 'utf8');
  const files = outline.map((n) => ({ name: n, bytes: crlf(header(n, 'outline') + read('outline', n)) }));
  const variants = [];
  for (const n of outline) {
    variants.push(n);
    if (filled.includes(n)) variants.push(`${n}-filled`);
  }
  for (const n of filled) {
    if (!outline.includes(n)) fail(`tabler: no outline icon "${n}" for its filled form`);
    files.push({ name: `${n}-filled`, bytes: crlf(header(n, 'filled') + read('filled', n)) });
  }
  if (`${newest[0]}.${newest[1]}` !== expectVersion)
    fail(`tabler: newest icon version is ${newest.join('.')}, expected ${expectVersion}`);
  const count = Number(need(options, 'count'));
  if (files.length !== count) fail(`tabler: ${files.length} icons, expected ${count}`);
  return { folder: 'tabler-icons/', files, variants };
}

function manifest(options) {
  const file = need(options, 'manifest');
  const base = path.dirname(file);
  const files = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim() || line.startsWith('#')) continue;
    const [asset, source] = line.split('\t');
    if (!source) fail(`${file}: expected "asset-path<TAB>source-file": ${line}`);
    const resolved = source.replace(/^@packages\//, `${need(options, 'packages')}/`);
    files.push({ name: asset, bytes: fs.readFileSync(path.resolve(base, resolved)) });
  }
  return { folder: options.folder ?? '', files };
}

function write(file, content) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
}

const cString = (s) => JSON.stringify(s); // asset names are plain ASCII

// Names laid end to end in one string literal; tables refer to them by offset
// and size, so they hold no pointers to relocate at start.
class TextPool {
  constructor() {
    this.parts = [];
    this.size = 0;
  }
  add(text) {
    const at = { offset: this.size, size: Buffer.byteLength(text) };
    this.parts.push(text);
    this.size += at.size;
    return at;
  }
  literal() {
    return this.parts.length ? this.parts.map((p) => `    ${cString(p)}`).join('\n') : '    ""';
  }
}

function emit({ outDir, name, options }, set) {
  const symbol = name.replace(/[^A-Za-z0-9]/g, '_');
  const entries = set.files.map((f) => ({ path: set.folder + f.name + (set.folder ? '.svg' : ''), bytes: f.bytes }))
                     .sort((a, b) => byteOrder(a.path, b.path));
  for (let i = 1; i < entries.length; ++i)
    if (entries[i - 1].path === entries[i].path) fail(`${name}: "${entries[i].path}" given twice`);
  if (set.listOrder) {
    const sorted = entries.map((e) => e.path);
    const listed = set.listOrder.map((n) => set.folder + n + '.svg');
    if (sorted.join('\n') !== listed.join('\n')) fail(`${name}: the name list is not in path order`);
  }

  let offset = 0;
  const table = [];
  const chunks = [];
  const paths = new TextPool();
  for (const e of entries) {
    const at = paths.add(e.path);
    table.push(`    {${at.offset}u, ${at.size}u, ${offset}u, ${e.bytes.length}u},`);
    chunks.push(e.bytes);
    offset += e.bytes.length;
  }
  const blob = Buffer.concat(chunks);
  const blobFile = path.resolve(outDir, `${name}.bin`);
  write(blobFile, blob);
  const hash = crypto.createHash('sha256').update(blob).digest('hex');
  const ns = need(options, 'namespace');

  // The hash stands in the source so that a compiler cache sees a changed blob.
  write(path.join(outDir, `${name}_data.cpp`), `// Generated by embed_assets.mjs; blob sha256 ${hash}
#include <embedded-assets/embedded_set.hpp>

asm(".pushsection .rodata, \\"a\\"\\n"
    ".balign 16\\n"
    "vovud_blob_${symbol}:\\n"
    ".incbin \\"${blobFile}\\"\\n"
    ".byte 0\\n"
    ".popsection\\n");

extern "C" const std::uint8_t vovud_blob_${symbol}[];

namespace ${ns} {

namespace {

constexpr char ${symbol}_paths[] =
${paths.literal()};

constexpr embedded_assets::EmbeddedEntry ${symbol}_entries[] = {
${table.join('\n')}
};

} // namespace

embedded_assets::EmbeddedSet ${need(options, 'function')}()
{
    return embedded_assets::EmbeddedSet(${symbol}_entries, ${symbol}_paths, vovud_blob_${symbol});
}

} // namespace ${ns}
`);

  if (set.variants) {
    const enumName = need(options, 'enum');
    const header = need(options, 'header');
    const variants = set.variants.map((f) => ({ file: f, variant: variantName(f) }));
    const seen = new Set();
    for (const v of variants) {
      if (seen.has(v.variant)) fail(`${name}: two files give the variant ${v.variant}`);
      seen.add(v.variant);
    }
    const have = new Set(set.files.map((f) => f.name));
    for (const v of variants) if (!have.has(v.file)) fail(`${name}: variant ${v.variant} has no file`);
    if (variants.length > 65536) fail(`${name}: too many variants for 16 bits`);
    const pathFunction = need(options, 'path-function');
    const filesFunction = need(options, 'function');
    write(path.join(outDir, 'include', header), `// Generated by embed_assets.mjs from the icon set's name list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <embedded-assets/embedded_set.hpp>
#include <fmt/format.h>

namespace ${ns} {

// One variant per icon file, numbered in the folder's path order.
enum class ${enumName} : std::uint16_t {
${variants.map((v) => `    ${v.variant},`).join('\n')}
};

inline constexpr std::size_t ${need(options, 'count-name')} = ${variants.length};

// "${set.folder}" + file name + ".svg".
std::string ${pathFunction}(${enumName} icon);
// The file name without ".svg", e.g. "${variants[0].file}" for \`${variants[0].variant}\`.
std::string_view file_name(${enumName} icon);
// The variant's name, its text form.
std::string_view variant_name(${enumName} icon);
// Every file of the folder, sorted by path.
embedded_assets::EmbeddedSet ${filesFunction}();

} // namespace ${ns}

template <>
struct fmt::formatter<${ns}::${enumName}> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(${ns}::${enumName} icon, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(${ns}::variant_name(icon), ctx);
    }
};
`);
    const names = new TextPool();
    const nameRows = variants.map((v) => {
      const variant = names.add(v.variant);
      const file = names.add(v.file);
      return `    {${variant.offset}u, ${variant.size}u, ${file.offset}u, ${file.size}u},`;
    });
    write(path.join(outDir, `${name}_names.cpp`), `// Generated by embed_assets.mjs from the icon set's name list.
#include <${header}>

#include <embedded-assets/icon_name.hpp>

namespace ${ns} {

namespace {

constexpr char ${symbol}_name_text[] =
${names.literal()};

constexpr embedded_assets::IconName ${symbol}_names[${variants.length}] = {
${nameRows.join('\n')}
};

} // namespace

std::string ${pathFunction}(${enumName} icon)
{
    return embedded_assets::icon_asset_path(${cString(set.folder)}, file_name(icon));
}

std::string_view file_name(${enumName} icon)
{
    return ${symbol}_names[static_cast<std::size_t>(icon)].file(${symbol}_name_text);
}

std::string_view variant_name(${enumName} icon)
{
    return ${symbol}_names[static_cast<std::size_t>(icon)].variant(${symbol}_name_text);
}

} // namespace ${ns}
`);
  }
}

const args = parseArgs(process.argv.slice(2));
const kinds = { lucide, radix, tabler, files: manifest };
if (!kinds[args.kind]) fail(`unknown kind ${args.kind}`);
emit(args, kinds[args.kind](args.options));
