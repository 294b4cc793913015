import { describe, expect, it } from "vitest";
import type { Notebook } from "../src/bridge/types";
import {
  buildWordPayload,
  classifyCapture,
  cleanAppName,
  clipAround,
  detectScript,
  isRightToLeft,
  lookupHint,
  normalizeWord,
  pickPhrase,
  relativeTime,
  routeNotebook,
  scriptOfLanguage,
  sentenceAround,
  splitTokens,
} from "../src/text/rules";

const boldA = "\u{1d400}"; // MATHEMATICAL BOLD CAPITAL A: a letter of two UTF-16 units

describe("normalizeWord", () => {
  it.each([
    ["\u201cserendipity\u201d,", "serendipity"],
    ["  (hello)  ", "hello"],
    ["\u00abbonjour\u00bb.", "bonjour"],
    ["'quoted'!?", "quoted"],
    ["well-known", "well-known"],
    ["don't", "don't"],
    ["e.g", "e.g"],
    ["look\u00a0\u2003 up", "look up"],
    ["take it or leave", "take it or leave"],
    ["\u06a9\u062a\u0627\u0628", "\u06a9\u062a\u0627\u0628"],
    ["x".repeat(60), "x".repeat(60)],
    [boldA.repeat(30), boldA.repeat(30)],
  ])("%j gives %j", (input, expected) => {
    expect(normalizeWord(input)).toBe(expected);
  });

  it.each([
    ["", "empty"],
    ["\u201c...\u201d", "only quotes and dots"],
    ["one two three four five", "five words"],
    ["x".repeat(61), "61 letters"],
    [boldA.repeat(31), "31 letters of two units each (62 units)"],
    ["1234 5678", "no letter"],
    ["  \t\n ", "only blanks"],
  ])("%j gives no word (%s)", (input) => {
    expect(normalizeWord(input)).toBeNull();
  });
});

describe("clipAround", () => {
  it.each([
    ["short", 10, 0, "short"],
    ["abcdefghij", 10, 0, "abcdefghij"],
    ["abcdefghijkl", 4, 0, "abcd\u2026"],
    ["abcdefghijkl", 4, 6, "\u2026efgh\u2026"],
    ["abcdefghijkl", 4, 11, "\u2026ijkl"],
    ["ab  cd  efgh", 4, 4, "\u2026cd\u2026"],
  ])("%j to %i around %i", (text, width, focus, expected) => {
    expect(clipAround(text, width, focus)).toBe(expected);
  });

  it("never leaves half of a surrogate pair at a cut", () => {
    const text = boldA.repeat(10);
    const clipped = clipAround(text, 5, 0);
    expect(clipped).toBe(boldA.repeat(2) + "\u2026");
    expect(clipAround(text, 5, 10)).toBe("\u2026" + boldA.repeat(2) + "\u2026");
    expect(clipAround(text, 5, 10)).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/);
  });
});

describe("sentenceAround", () => {
  it("gives only the sentence holding the word, with its closing mark", () => {
    const context = "It rained all day. The serendipity of it all was striking! We went home.";
    expect(sentenceAround(context, "Serendipity")).toBe("The serendipity of it all was striking!");
  });

  it("knows the Arabic question mark and the CJK full stops as sentence ends", () => {
    expect(sentenceAround("\u0647\u0644 \u0647\u0630\u0627 \u0643\u062a\u0627\u0628\u061f \u0646\u0639\u0645.", "\u0643\u062a\u0627\u0628")).toBe(
      "\u0647\u0644 \u0647\u0630\u0627 \u0643\u062a\u0627\u0628\u061f",
    );
    expect(sentenceAround("\u732b\u3067\u3059\u3002\u72ac\u3067\u3059\u3002", "\u72ac")).toBe("\u72ac\u3067\u3059\u3002");
  });

  it("gives the first 220 units and an ellipsis when the word is missing", () => {
    const context = "word ".repeat(100);
    const result = sentenceAround(context, "absent");
    expect(result).toBe(context.slice(0, 220).trim() + "\u2026");
  });

  it("cuts a long sentence around the word with marks on both cut sides", () => {
    const context = "a ".repeat(200) + "target " + "b ".repeat(200) + ".";
    const result = sentenceAround(context, "target");
    expect(result.startsWith("\u2026")).toBe(true);
    expect(result.endsWith("\u2026")).toBe(true);
    expect(result).toContain("target");
    expect(result.length).toBeLessThanOrEqual(222);
  });

  it("gives an empty text for an empty or blank context", () => {
    expect(sentenceAround("", "word")).toBe("");
    expect(sentenceAround(" \n\t", "word")).toBe("");
  });

  it("runs to the end of the text when the last sentence has no mark", () => {
    expect(sentenceAround("First one. Then the word here", "word")).toBe("Then the word here");
  });
});

describe("lookupHint", () => {
  it("holds the first 187 units of a 300-unit sentence and a closing mark inside the quotes", () => {
    const sentence = "abcdefghij".repeat(30);
    const hint = lookupHint(sentence)!;
    expect(hint).toBe(`Seen in: \u201c${sentence.slice(0, 187)}\u2026\u201d`);
    expect(hint.length).toBeLessThanOrEqual(200);
  });

  it.each([
    ["", 200],
    ["  \n", 200],
    ["a sentence", 33],
  ])("gives null for %j with budget %i", (sentence, budget) => {
    expect(lookupHint(sentence, budget)).toBeNull();
  });

  it("quotes a short sentence whole, trimmed", () => {
    expect(lookupHint("  It was fine. ")).toBe("Seen in: \u201cIt was fine.\u201d");
    expect(lookupHint("It was fine.", 34)).toBe("Seen in: \u201cIt was fine.\u201d");
  });
});

describe("classifyCapture", () => {
  it.each([
    [null, { kind: "type" }],
    [{}, { kind: "type" }],
    [{ text: "   " }, { kind: "type" }],
    [{ text: "12345" }, { kind: "type" }],
    [{ text: "  word  " }, { kind: "word", headword: "word", sentence: "" }],
    [{ text: "word", context: "" }, { kind: "word", headword: "word", sentence: "" }],
    [{ text: "Word", context: "One. A word here! Two." }, { kind: "word", headword: "Word", sentence: "A word here!" }],
    [{ text: "one two three four five six" }, { kind: "sentence", text: "one two three four five six" }],
  ])("%j", (capture, expected) => {
    expect(classifyCapture(capture)).toEqual(expected);
  });
});

describe("splitTokens and pickPhrase", () => {
  const words = splitTokens("  The quick\u00a0 brown\tfox jumps over ");
  it("splits at blanks and drops empty pieces", () => {
    expect(words).toEqual(["The", "quick", "brown", "fox", "jumps", "over"]);
    expect(splitTokens(" \n ")).toEqual([]);
  });

  it.each([
    [1, 1, "quick"],
    [3, 1, "quick brown fox"],
    [0, 3, "The quick brown fox"],
    [0, 4, null],
    [-5, 0, "The"],
    [4, 99, "jumps over"],
  ])("from %i to %i gives %j", (i, j, expected) => {
    expect(pickPhrase(words, i, j)).toBe(expected);
  });

  it("strips the marks a token carries", () => {
    expect(pickPhrase(["\u201cHello,", "world!\u201d"], 0, 1)).toBe("Hello, world");
  });
});

describe("scripts", () => {
  it.each([
    ["\ud55c\uad6d\uc5b4", "hangul"],
    ["\u98df\u3079\u308b", "kana"],
    ["\u6f22\u5b57", "han"],
    ["\u06a9\u062a\u0627\u0628", "arabic"],
    ["\u05e1\u05e4\u05e8", "hebrew"],
    ["Moskva \u041c\u043e\u0441\u043a\u0432\u0430", "cyrillic"],
    ["\u03bb\u03cc\u03b3\u03bf\u03c2", "greek"],
    ["\u0570\u0561\u0575", "armenian"],
    ["\u10e5\u10d0\u10e0", "georgian"],
    ["\u0939\u093f\u0928\u094d\u0926\u0940", "devanagari"],
    ["\u0e44\u0e17\u0e22", "thai"],
    ["\u12a0\u121b\u122d\u129b", "ethiopic"],
    ["caf\u00e9", "latin"],
    ["\u0256\u1e9e", "latin"],
    ["123 !?", "unknown"],
    ["", "unknown"],
  ])("detectScript(%j) is %s", (text, script) => {
    expect(detectScript(text)).toBe(script);
  });

  it.each([
    ["fa-IR", "arabic"],
    ["RU", "cyrillic"],
    ["zh_Hant", "han"],
    ["ja", "kana"],
    ["ko-KR", "hangul"],
    ["en-GB", "latin"],
    ["xx", "latin"],
    ["", "latin"],
  ])("scriptOfLanguage(%j) is %s", (code, script) => {
    expect(scriptOfLanguage(code)).toBe(script);
  });
});

describe("routeNotebook", () => {
  const english: Notebook = { id: "EN", title: "English", targetLang: "en" };
  const persian: Notebook = { id: "FA", title: "Persian", targetLang: "fa-IR" };
  const persian2: Notebook = { id: "FA2", title: "Farsi 2", targetLang: "fa" };
  const persianWord = "\u06a9\u062a\u0627\u0628";

  it.each([
    ["a Persian word with one Persian notebook moves there", persianWord, english, [english, persian], persian, true],
    ["with two Persian notebooks it stays", persianWord, english, [english, persian, persian2], english, false],
    ["with none there is no notebook", persianWord, english, [english], null, false],
    ["a word of the chosen script stays", "book", english, [english, persian], english, false],
    ["a word of unknown script stays", "123", persian, [english, persian], persian, false],
    ["without a chosen notebook there is none", persianWord, null, [persian], null, false],
  ] as const)("%s", (_name, word, chosen, all, notebook, moved) => {
    expect(routeNotebook(word, chosen, all)).toEqual({ notebook, moved });
  });
});

describe("buildWordPayload", () => {
  it("without a card and without a sentence is a bare manual word", () => {
    expect(buildWordPayload("hello", { sentence: "", app: null }, null)).toEqual({
      headword: "hello",
      category: "general",
      source: "manual",
    });
  });

  it("without a card keeps the sentence as the only example of a dash meaning", () => {
    expect(buildWordPayload("hello", { sentence: "Say hello.", app: "Mail" }, null)).toEqual({
      headword: "hello",
      category: "general",
      source: "manual",
      meanings: [{ meaning: "\u2014", examples: [{ sentence: "Say hello." }] }],
      memo: "Seen in Mail",
    });
  });

  it("puts the sentence in front of the card's first examples, keeps five, and leaves the card untouched", () => {
    const card = {
      headword: "helo",
      correction: "hello",
      category: "verb",
      pos: "noun",
      meanings: [
        { meaning: "a greeting", examples: [1, 2, 3, 4, 5].map((n) => ({ sentence: `e${n}` })) },
        { meaning: "  ", examples: [] },
        { meaning: "", examples: [{ sentence: "kept" }] },
      ],
    };
    const snapshot = structuredClone(card);
    const payload = buildWordPayload("hello", { sentence: "New one.", app: "" }, card);
    expect(card).toEqual(snapshot);
    expect(payload).toEqual({
      headword: "hello",
      correction: "hello",
      category: "verb",
      pos: "noun",
      source: "ai",
      meanings: [
        { meaning: "a greeting", examples: [{ sentence: "New one." }, ...[1, 2, 3, 4].map((n) => ({ sentence: `e${n}` }))] },
        { meaning: "\u2014", examples: [{ sentence: "kept" }] },
      ],
    });
    expect(payload.meanings![0]!.examples).not.toBe(card.meanings[0]!.examples);
  });

  it("does not repeat a sentence that is already an example", () => {
    const card = { meanings: [{ meaning: "m", examples: [{ sentence: " Same. " }] }] };
    expect(buildWordPayload("w", { sentence: "Same.", app: null }, card).meanings).toEqual([
      { meaning: "m", examples: [{ sentence: " Same. " }] },
    ]);
  });

  it("drops every meaning when none has text or examples", () => {
    const payload = buildWordPayload("w", { sentence: "", app: null }, { meanings: [{ meaning: "" }] });
    expect(payload).toEqual({ headword: "w", source: "ai" });
  });

  // The application's name is cut to 80 units before it goes into the memo, so the memo's own
  // 500-unit limit is a guard that no name reaches: what a test can show is the name's cut.
  it("puts the application's name into the memo whole up to 80 units, and cut after", () => {
    expect(buildWordPayload("w", { sentence: "", app: "A".repeat(80) }, null).memo).toBe("Seen in " + "A".repeat(80));
    expect(buildWordPayload("w", { sentence: "", app: "A".repeat(600) }, null).memo).toBe("Seen in " + "A".repeat(80));
    // A pair of surrogates across the cut is left out whole, never split.
    expect(buildWordPayload("w", { sentence: "", app: "A".repeat(79) + "\u{1F600}" }, null).memo).toBe("Seen in " + "A".repeat(79));
  });
});

describe("cleanAppName", () => {
  it.each([
    [null, ""],
    [undefined, ""],
    ["  Microsoft\u00a0 Word ", "Microsoft Word"],
    ["Note\u0007pad\u200b\r\nPlus", "NotepadPlus"],
    ["Tab\tbed", "Tabbed"],
    ["A".repeat(100), "A".repeat(80)],
    ["x" + boldA.repeat(40), "x" + boldA.repeat(39)],
  ])("%j gives %j", (name, expected) => {
    expect(cleanAppName(name)).toBe(expected);
  });
});

describe("isRightToLeft", () => {
  it.each([
    ["\u05e9\u05dc\u05d5\u05dd", true],
    ["\u0633\u0644\u0627\u0645", true],
    ["mixed \u0633 text", true],
    ["\ufb1d", true],
    ["\ufefc", true],
    ["\u4e2d\u6587", false],
    ["hello", false],
    ["", false],
  ])("%j is %s", (text, expected) => {
    expect(isRightToLeft(text)).toBe(expected);
  });
});

describe("relativeTime", () => {
  const now = 1_700_000_000_000;
  it.each([
    [0, "just now"],
    [59_999, "just now"],
    [-5_000, "just now"],
    [60_000, "1 min ago"],
    [90_000, "1 min ago"],
    [59 * 60_000 + 59_999, "59 min ago"],
    [3_600_000, "1 h ago"],
    [23 * 3_600_000 + 3_599_999, "23 h ago"],
    [25 * 3_600_000, "yesterday"],
    [47 * 3_600_000, "yesterday"],
    [48 * 3_600_000, "2 d ago"],
    [30 * 86_400_000, "30 d ago"],
  ])("an age of %i ms reads %j", (age, expected) => {
    expect(relativeTime(now - age, now)).toBe(expected);
  });
});
