#!/usr/bin/env node
// Turns the built page folder into a C++ source file: a table, sorted by path, from each file's
// path ("/popup.html", "/assets/…") to its compressed bytes, plus the pages' content security
// policy (read from csp.txt beside package.json). Prints the size figures.
//
// The codec is Brotli unless `--codec deflate` is given: a zlib stream, for builds whose target
// has zlib but no Brotli decoder. The program must be linked with the matching unpacker.
//
//   node scripts/embed.mjs [--codec brotli|deflate] <built folder> <output .cpp>
import { readFileSync, readdirSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { brotliCompressSync, constants, deflateSync } from "node:zlib";

const usage = "usage: embed.mjs [--codec brotli|deflate] <built folder> <output .cpp>";
let parsed;
try {
  parsed = parseArgs({ options: { codec: { type: "string", default: "brotli" } }, allowPositionals: true });
} catch (error) {
  console.error(`embed: ${error.message}\n${usage}`);
  process.exit(2);
}
const codec = parsed.values.codec;
const [distArg, outArg] = parsed.positionals;
if (!distArg || !outArg || parsed.positionals.length !== 2 || !["brotli", "deflate"].includes(codec)) {
  console.error(usage);
  process.exit(2);
}

const here = dirname(fileURLToPath(import.meta.url));
const csp = readFileSync(join(here, "..", "csp.txt"), "utf8").trim();

function walk(folder) {
  return readdirSync(folder).flatMap((name) => {
    const full = join(folder, name);
    return statSync(full).isDirectory() ? walk(full) : [full];
  });
}

const files = walk(distArg)
  .map((full) => ({ full, path: "/" + relative(distArg, full).split(sep).join("/") }))
  .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
if (!files.some((f) => f.path === "/popup.html")) {
  console.error(`embed: ${distArg} holds no built pages`);
  process.exit(1);
}

const isFont = (path) => /\.(woff2?|ttf|otf)$/.test(path);
const compress = {
  brotli: (raw, path) =>
    brotliCompressSync(raw, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_LGWIN]: constants.BROTLI_MAX_WINDOW_BITS,
        [constants.BROTLI_PARAM_MODE]: isFont(path) ? constants.BROTLI_MODE_FONT : constants.BROTLI_MODE_TEXT,
        [constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
      },
    }),
  deflate: (raw) => deflateSync(raw, { level: 9 }),
}[codec];
const entries = files.map(({ full, path }) => {
  const raw = readFileSync(full);
  return { path, raw, packed: compress(raw, path) };
});

const cppString = (text) => JSON.stringify(text); // ASCII paths and policy: JSON escapes are C++ escapes
const byteLines = (bytes) => {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 24) {
    lines.push("    " + Array.from(bytes.subarray(i, i + 24), (b) => `0x${b.toString(16).padStart(2, "0")}`).join(",") + ",");
  }
  return lines.join("\n");
};

const out = [];
out.push(`// Generated from the built pages by web/scripts/embed.mjs, ${codec}-compressed. Do not edit.`);
out.push('#include "pages/pages.hpp"');
out.push("");
out.push("namespace skrivo::pages::detail {");
out.push("namespace {");
entries.forEach((entry, index) => {
  out.push(`// ${entry.path}: ${entry.raw.length} bytes, ${entry.packed.length} compressed`);
  out.push(`constexpr unsigned char k_file_${index}[] = {\n${byteLines(entry.packed)}\n};`);
});
out.push("constexpr PageEntry k_entries[] = {");
entries.forEach((entry, index) => {
  out.push(`    {${cppString(entry.path)}, k_file_${index}, sizeof k_file_${index}, ${entry.raw.length}u},`);
});
out.push("};");
out.push("}  // namespace");
out.push("");
out.push("std::span<const PageEntry> page_entries() { return k_entries; }");
out.push(`std::string_view policy_text() { return ${cppString(csp)}; }`);
out.push("}  // namespace skrivo::pages::detail");
out.push("");
mkdirSync(dirname(outArg), { recursive: true });
writeFileSync(outArg, out.join("\n"));

// Figures: the whole set without fonts, and the heaviest page with what it loads.
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const packedOf = (path) => entries.find((e) => e.path === path)?.packed.length ?? 0;
const nonFont = entries.filter((e) => !isFont(e.path));
const totalNonFont = nonFont.reduce((sum, e) => sum + e.packed.length, 0);
const fonts = entries.filter((e) => isFont(e.path)).reduce((sum, e) => sum + e.packed.length, 0);

function pageWeight(page) {
  const html = readFileSync(join(distArg, page.slice(1)), "utf8");
  const refs = new Set([page]);
  for (const match of html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g)) refs.add(match[1]);
  return [...refs].reduce((sum, path) => sum + packedOf(path), 0);
}
const pages = entries.filter((e) => e.path.endsWith(".html")).map((e) => ({ path: e.path, weight: pageWeight(e.path) }));
const heaviest = pages.reduce((a, b) => (b.weight > a.weight ? b : a));

console.log(`embed: ${entries.length} files, ${codec} -> ${outArg}`);
for (const e of entries) console.log(`  ${e.path.padEnd(52)} ${String(e.raw.length).padStart(7)} -> ${String(e.packed.length).padStart(7)}`);
console.log(`embed: page set without fonts, compressed: ${kb(totalNonFont)} (limit 120 KB)`);
console.log(`embed: fonts, compressed: ${kb(fonts)}`);
for (const p of pages) console.log(`embed: ${p.path} with its scripts and styles, compressed: ${kb(p.weight)}`);
console.log(`embed: largest page ${heaviest.path}: ${kb(heaviest.weight)} (limit 40 KB)`);
