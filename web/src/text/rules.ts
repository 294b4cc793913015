// Pure text functions shared by the card and the panel. Lengths, positions and cuts count
// UTF-16 code units, as the page's strings do.
import type { Capture, Meaning, Notebook, WordCard, WordPayload } from "../bridge/types";

export const LONGEST_WORD = 60;
export const MOST_PARTS = 4;
export const SENTENCE_WINDOW = 220;
export const HINT_BUDGET = 200;
export const LONGEST_APP_NAME = 80;
export const LONGEST_MEMO = 500;
export const MOST_EXAMPLES = 5;

const BLANK = "\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";
const BLANK_RUN = new RegExp(`[${BLANK}]+`, "g");
const EDGE_BLANKS = new RegExp(`^[${BLANK}]+|[${BLANK}]+$`, "g");
const LEADING_JUNK = new RegExp(`^[${BLANK}"'\\u201c\\u201d\\u2018\\u2019(\\[{\\u00ab\\u00bb]+`);
const TRAILING_JUNK = new RegExp(`[${BLANK}"'\\u201c\\u201d\\u2018\\u2019)\\]},.;:!?\\u00ab\\u00bb]+$`);
const LETTER = /\p{L}/u;
const SENTENCE_END = new Set([".", "!", "?", "\u061f", "\u3002", "\uff01", "\uff1f"]);
const RTL = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]/;
const CONTROL_OR_FORMAT = /[\p{Cc}\p{Cf}]/gu;

export function trimBlanks(text: string): string {
  return text.replace(EDGE_BLANKS, "");
}

export function collapse(text: string): string {
  return trimBlanks(text.replace(BLANK_RUN, " "));
}

export function hasLetter(text: string): boolean {
  return LETTER.test(text);
}

/**
 * Cuts `text` to the units [begin, end). A surrogate pair split by the cut loses its lone half,
 * so a cut never leaves half a character in the result.
 */
function cutUnits(text: string, begin: number, end: number): string {
  let from = begin;
  let to = Math.min(end, text.length);
  if (from > 0 && from < to && isLowSurrogate(text.charCodeAt(from)) && isHighSurrogate(text.charCodeAt(from - 1))) from += 1;
  if (to < text.length && to > from && isHighSurrogate(text.charCodeAt(to - 1)) && isLowSurrogate(text.charCodeAt(to))) to -= 1;
  return text.slice(from, to);
}

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

/** The word or short phrase in `text`, without the quotes and marks around it; null when none. */
export function normalizeWord(text: string): string | null {
  const word = collapse(text).replace(LEADING_JUNK, "").replace(TRAILING_JUNK, "");
  if (word === "" || word.length > LONGEST_WORD || !hasLetter(word)) return null;
  if (word.split(" ").length > MOST_PARTS) return null;
  return word;
}

/** `text` cut to `width` units around `focus`, with "…" on each side that was cut. */
export function clipAround(text: string, width: number, focus = 0): string {
  if (text.length <= width) return text;
  const half = Math.floor(width / 2);
  const begin = Math.max(0, Math.min(focus - half, text.length - width));
  const end = begin + width;
  const piece = trimBlanks(cutUnits(text, begin, end));
  return (begin > 0 ? "\u2026" : "") + piece + (end < text.length ? "\u2026" : "");
}

/** The sentence of `context` that holds `word`, cut to `width` around the word. */
export function sentenceAround(context: string, word: string, width = SENTENCE_WINDOW): string {
  const text = collapse(context);
  if (text === "") return "";
  const at = text.toLowerCase().indexOf(word.toLowerCase());
  if (at < 0) return clipAround(text, width, 0);
  let start = at;
  while (start > 0 && !SENTENCE_END.has(text[start - 1]!)) start -= 1;
  let end = at + word.length;
  while (end < text.length && !SENTENCE_END.has(text[end]!)) end += 1;
  if (end < text.length) end += 1;
  return clipAround(trimBlanks(text.slice(start, end)), width, at - start);
}

/** The hint sent with a lookup: the sentence in quotes, or null when there is none. */
export function lookupHint(sentence: string, budget = HINT_BUDGET): string | null {
  const room = budget - 13;
  if (trimBlanks(sentence) === "" || room <= 20) return null;
  return `Seen in: \u201c${clipAround(trimBlanks(sentence), room, 0)}\u201d`;
}

export type Classified =
  | { kind: "word"; headword: string; sentence: string }
  | { kind: "sentence"; text: string }
  | { kind: "type" };

/** Decides whether a capture is a word, a longer text to pick from, or nothing usable. */
export function classifyCapture(capture: Capture | null | undefined): Classified {
  const text = trimBlanks(typeof capture?.text === "string" ? capture.text : "");
  if (text === "") return { kind: "type" };
  const headword = normalizeWord(text);
  if (headword !== null) {
    const context = typeof capture?.context === "string" ? capture.context : "";
    return { kind: "word", headword, sentence: context === "" ? "" : sentenceAround(context, headword) };
  }
  return hasLetter(text) ? { kind: "sentence", text } : { kind: "type" };
}

export function splitTokens(text: string): string[] {
  return collapse(text)
    .split(" ")
    .filter((piece) => piece !== "");
}

/** The phrase made of the words from index i to j (either order), or null. */
export function pickPhrase(words: readonly string[], i: number, j: number): string | null {
  const low = Math.max(0, Math.min(i, j));
  const high = Math.min(words.length - 1, Math.max(i, j));
  if (high - low + 1 > MOST_PARTS) return null;
  return normalizeWord(words.slice(low, high + 1).join(" "));
}

export type ScriptName =
  | "hangul" | "kana" | "han" | "arabic" | "hebrew" | "cyrillic" | "greek" | "armenian" | "georgian"
  | "devanagari" | "bengali" | "gurmukhi" | "gujarati" | "tamil" | "telugu" | "kannada" | "malayalam"
  | "sinhala" | "thai" | "lao" | "khmer" | "myanmar" | "ethiopic" | "latin" | "unknown";

const SCRIPT_CLASSES: ReadonlyArray<readonly [ScriptName, RegExp]> = [
  ["hangul", /[\u1100-\u11ff\u3130-\u318f\uac00-\ud7af]/],
  ["kana", /[\u3040-\u309f\u30a0-\u30ff]/],
  ["han", /[\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]/],
  ["arabic", /[\u0600-\u06ff\u0750-\u077f\ufb50-\ufdff\ufe70-\ufeff]/],
  ["hebrew", /[\u0590-\u05ff]/],
  ["cyrillic", /[\u0400-\u052f]/],
  ["greek", /[\u0370-\u03ff\u1f00-\u1fff]/],
  ["armenian", /[\u0530-\u058f]/],
  ["georgian", /[\u10a0-\u10ff\u1c90-\u1cbf]/],
  ["devanagari", /[\u0900-\u097f]/],
  ["bengali", /[\u0980-\u09ff]/],
  ["gurmukhi", /[\u0a00-\u0a7f]/],
  ["gujarati", /[\u0a80-\u0aff]/],
  ["tamil", /[\u0b80-\u0bff]/],
  ["telugu", /[\u0c00-\u0c7f]/],
  ["kannada", /[\u0c80-\u0cff]/],
  ["malayalam", /[\u0d00-\u0d7f]/],
  ["sinhala", /[\u0d80-\u0dff]/],
  ["thai", /[\u0e00-\u0e7f]/],
  ["lao", /[\u0e80-\u0eff]/],
  ["khmer", /[\u1780-\u17ff]/],
  ["myanmar", /[\u1000-\u109f]/],
  ["ethiopic", /[\u1200-\u137f]/],
  ["latin", /\p{Script=Latin}/u],
];

/** The script of a text: the first class, in the table's order, that any character falls in. */
export function detectScript(text: string): ScriptName {
  for (const [name, pattern] of SCRIPT_CLASSES) if (pattern.test(text)) return name;
  return "unknown";
}

const LANGUAGE_SCRIPTS: Readonly<Record<string, ScriptName>> = (() => {
  const table: Array<[ScriptName, string[]]> = [
    ["cyrillic", ["ru", "uk", "be", "bg", "sr", "mk", "kk", "ky", "tg"]],
    ["arabic", ["ar", "fa", "ur", "ps", "ku"]],
    ["hebrew", ["he"]],
    ["greek", ["el"]],
    ["armenian", ["hy"]],
    ["georgian", ["ka"]],
    ["devanagari", ["hi", "mr", "ne"]],
    ["bengali", ["bn"]],
    ["gurmukhi", ["pa"]],
    ["gujarati", ["gu"]],
    ["tamil", ["ta"]],
    ["telugu", ["te"]],
    ["kannada", ["kn"]],
    ["malayalam", ["ml"]],
    ["sinhala", ["si"]],
    ["thai", ["th"]],
    ["lao", ["lo"]],
    ["khmer", ["km"]],
    ["myanmar", ["my"]],
    ["ethiopic", ["am"]],
    ["han", ["zh"]],
    ["kana", ["ja"]],
    ["hangul", ["ko"]],
  ];
  const map: Record<string, ScriptName> = Object.create(null);
  for (const [script, codes] of table) for (const code of codes) map[code] = script;
  return map;
})();

export function scriptOfLanguage(code: string): ScriptName {
  const base = String(code ?? "").toLowerCase().split(/[-_]/)[0]!;
  return LANGUAGE_SCRIPTS[base] ?? "latin";
}

export interface Route {
  notebook: Notebook | null;
  moved: boolean;
}

/** Steers a word to a notebook of its own script when the chosen one is in another. */
export function routeNotebook(word: string, chosen: Notebook | null | undefined, all: readonly Notebook[]): Route {
  const script = detectScript(word);
  if (script === "unknown" || !chosen) return { notebook: chosen ?? null, moved: false };
  if (scriptOfLanguage(chosen.targetLang) === script) return { notebook: chosen, moved: false };
  const matching = all.filter((notebook) => scriptOfLanguage(notebook.targetLang) === script);
  if (matching.length === 1) return { notebook: matching[0]!, moved: true };
  if (matching.length === 0) return { notebook: null, moved: false };
  return { notebook: chosen, moved: false };
}

export interface WordSource {
  sentence: string;
  app: string | null | undefined;
}

function isBlank(value: unknown): boolean {
  return typeof value !== "string" || trimBlanks(value) === "";
}

/** The word record for add_word: the lookup card (if any), the sentence as an example, the app as a memo. */
export function buildWordPayload(headword: string, source: WordSource, card: WordCard | null | undefined): WordPayload {
  const record: Record<string, unknown> = card ? { ...card } : { headword, category: "general" };
  record.headword = headword;
  let meanings: Meaning[] = Array.isArray(card?.meanings)
    ? card!.meanings.map((meaning) =>
        Array.isArray(meaning?.examples)
          ? { ...meaning, examples: meaning.examples.map((example) => ({ ...example })) }
          : { ...meaning },
      )
    : [];

  const sentence = source.sentence ?? "";
  if (sentence !== "") {
    const first: Meaning = meanings[0] ?? { meaning: "", examples: [] };
    const examples = Array.isArray(first.examples) ? first.examples : [];
    const wanted = trimBlanks(sentence);
    const present = examples.some((example) => typeof example?.sentence === "string" && trimBlanks(example.sentence) === wanted);
    const updated: Meaning = present ? first : { ...first, examples: [{ sentence }, ...examples].slice(0, MOST_EXAMPLES) };
    meanings = meanings.length > 0 ? [updated, ...meanings.slice(1)] : [updated];
  }

  const kept = meanings.filter(
    (meaning) => !isBlank(meaning.meaning) || (Array.isArray(meaning.examples) && meaning.examples.length > 0),
  );
  delete record.meanings;
  record.source = card ? "ai" : "manual";
  if (kept.length > 0) {
    record.meanings = kept.map((meaning) => (isBlank(meaning.meaning) ? { ...meaning, meaning: "\u2014" } : meaning));
  }

  const app = cleanAppName(source.app ?? null);
  if (app !== "") record.memo = cutUnits(`Seen in ${app}`, 0, LONGEST_MEMO);
  return record as WordPayload;
}

/** The application's name on one line, without control or format characters, at most 80 units. */
export function cleanAppName(name: string | null | undefined): string {
  if (name === null || name === undefined) return "";
  return cutUnits(collapse(String(name).replace(CONTROL_OR_FORMAT, "")), 0, LONGEST_APP_NAME);
}

export function isRightToLeft(text: string): boolean {
  return RTL.test(text);
}

/** A short age such as "5 min ago", from two times in milliseconds since 1970. */
export function relativeTime(time: number, now: number): string {
  const seconds = Math.max(0, Math.floor((now - time) / 1000));
  if (seconds < 60) return "just now";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  const days = Math.floor(hours / 24);
  return days === 1 ? "yesterday" : `${days} d ago`;
}
