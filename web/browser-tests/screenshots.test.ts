// Pictures of every view in light and dark, saved under the build tree for a look by eye.
import { describe, expect, it } from "vitest";
import { english, Harness, ID, persian, signedOut, snapshot, spanish, servePagesInBrowser, type FakeSetup } from "./harness";

const served = servePagesInBrowser();

const card = {
  pos: "noun",
  level: "C2",
  pronunciation: "/\u02ccs\u025br\u0259n\u02c8d\u026ap\u026ati/",
  meanings: [
    { meaning: "the luck of finding good things by chance", gloss: "a happy accident", examples: [{ sentence: "Pure serendipity brought us together.", translation: "Puro azar nos uni\u00f3." }] },
    { meaning: "a knack for making such finds", examples: [{ sentence: "A researcher's serendipity." }] },
  ],
};
const persianCard = { pos: "\u0627\u0633\u0645", meanings: [{ meaning: "\u06a9\u062a\u0627\u0628\u06cc \u06a9\u0647 \u0645\u06cc\u200c\u062e\u0648\u0627\u0646\u06cc\u0645", gloss: "book", examples: [{ sentence: "\u0627\u06cc\u0646 \u06a9\u062a\u0627\u0628 \u062e\u0648\u0628 \u0627\u0633\u062a." }] }] };
const now = Date.now();
const recent = [
  { id: ID(11), headword: "serendipity", notebookId: english.id, addedAt: now - 90_000 },
  { id: ID(12), headword: "\u06a9\u062a\u0627\u0628", notebookId: persian.id, addedAt: now - 3 * 3_600_000 },
  { id: ID(13), headword: "ephemeral", notebookId: english.id, addedAt: now - 26 * 3_600_000 },
  { id: ID(14), headword: "a remarkably long phrase that will not fit", notebookId: spanish.id, addedAt: now - 5 * 86_400_000 },
];
const settings = { shortcut: "CommandOrControl+Shift+L", startOnLogin: true, developmentBuild: true };
const info = { version: "0.1.1", apiOrigin: "http://127.0.0.1:8787", appOrigin: "http://127.0.0.1:8787", autostartEnabled: true };
const all = [english, persian, spanish];

type Scene = { name: string; file: "popup" | "panel" | "settings"; setup: FakeSetup; ready: string; height?: number };
const scenes: Scene[] = [
  { name: "card-word", file: "popup", setup: { replies: { state: { ok: snapshot({ notebooks: all, capture: { text: "serendipity", context: "It rained all day. By pure serendipity we met at the station! Then we left.", app: "Firefox" } }) }, lookup: { ok: card } } }, ready: ".meaning" },
  { name: "card-looking-up", file: "popup", setup: { replies: { state: { ok: snapshot({ capture: { text: "ephemeral" } }) }, lookup: "hold" } }, ready: ".skeleton" },
  { name: "card-rtl", file: "popup", setup: { replies: { state: { ok: snapshot({ notebooks: [english, persian], capture: { text: "\u06a9\u062a\u0627\u0628", context: "\u0627\u06cc\u0646 \u06a9\u062a\u0627\u0628 \u062e\u0648\u0628 \u0627\u0633\u062a.", app: "Telegram" } }) }, lookup: { ok: persianCard } } }, ready: ".meaning" },
  { name: "card-pick", file: "popup", setup: { replies: { state: { ok: snapshot({ capture: { text: "The quick brown fox jumps over the lazy dog while the cat watches." } }) } } }, ready: ".token" },
  { name: "card-type", file: "popup", setup: { replies: { state: { ok: snapshot({ capture: null }) } } }, ready: ".typed" },
  { name: "card-signed-out", file: "popup", setup: { replies: { state: { ok: signedOut() } } }, ready: ".row .primary" },
  { name: "panel", file: "panel", setup: { replies: { state: { ok: snapshot({ notebooks: all }) }, recent: { ok: recent } } }, ready: ".recent-row", height: 460 },
  { name: "card-queued", file: "popup", setup: { replies: { state: { ok: snapshot({ capture: { text: "serendipity" } }) }, lookup: { ok: card }, add_word: { ok: { queued: true } } } }, ready: ".meaning" },
  { name: "panel-waiting", file: "panel", setup: { replies: { state: { ok: snapshot({ notebooks: all }) }, recent: { ok: [{ id: null, headword: "mellifluous", notebookId: english.id, addedAt: now - 60_000, pending: true }, { id: null, headword: "\u06a9\u062a\u0627\u0628", notebookId: persian.id, addedAt: now - 120_000, pending: true }, ...recent.slice(0, 3)] } } }, ready: ".recent-row", height: 480 },
  { name: "settings-waiting", file: "settings", setup: { replies: { state: { ok: snapshot({ notebooks: all, pendingWords: 2 }) }, get_settings: { ok: settings }, app_info: { ok: info } } }, ready: ".waiting-note", height: 1100 },
  { name: "panel-signed-out", file: "panel", setup: { replies: { state: { ok: signedOut() } } }, ready: ".primary", height: 300 },
  { name: "settings", file: "settings", setup: { replies: { state: { ok: snapshot({ notebooks: all }) }, get_settings: { ok: settings }, app_info: { ok: info } } }, ready: ".section", height: 1100 },
];

describe("screenshots", () => {
  for (const scheme of ["light", "dark"] as const) {
    it.each(scenes.map((s) => [s.name, s]))(`%s (${scheme})`, async (_name, scene) => {
      const h = new Harness(served.browser, served.origin);
      const page = await h.open(scene.file, scene.setup, { colorScheme: scheme, height: scene.height });
      await page.locator(scene.ready).first().waitFor();
      if (scene.name === "card-pick") {
        await page.locator(".token").nth(2).click();
        await page.locator(".token").nth(3).click();
      }
      if (scene.name === "panel") await page.locator("#add-word").fill("mellifluous");
      if (scene.name === "card-queued") {
        await page.keyboard.press("Enter");
        await page.locator(".added").waitFor();
      }
      await h.shot(`${scene.name}-${scheme}`);
      expect(h.errors).toEqual([]);
      await h.close();
    });
  }
});
