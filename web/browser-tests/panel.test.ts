import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { english, Harness, ID, persian, signedOut, snapshot, spanish, servePagesInBrowser, type FakeSetup } from "./harness";

const served = servePagesInBrowser();
let h: Harness;

afterEach(async () => {
  expect(h.errors).toEqual([]);
  await h.close();
});

// Times relative to each test's start, not to when this file was loaded: "just now" must still be
// just now however long the suites before took.
let now = Date.now();
let recent: ReturnType<typeof recentWords> = [];
function recentWords() {
  return [
    { id: ID(11), headword: "serendipity", notebookId: english.id, userId: "U1", addedAt: now - 90_000 },
    { id: ID(12), headword: "\u06a9\u062a\u0627\u0628", notebookId: persian.id, userId: "U1", addedAt: now - 25 * 3_600_000 },
    { id: ID(13), headword: "\u4e2d\u6587", notebookId: "GONE", userId: "U1", addedAt: now - 5_000 },
  ];
}
beforeEach(() => {
  now = Date.now();
  recent = recentWords();
});

async function openPanel(setup: FakeSetup, options = {}) {
  h = new Harness(served.browser, served.origin);
  return h.open("panel", setup, options);
}

describe("panel", () => {
  it("shows the account, the shortcut, the recent words and the notebook", async () => {
    const page = await openPanel({ replies: { state: { ok: snapshot({ notebooks: [english, persian] }) }, recent: { ok: recent } } });
    await page.locator(".recent-row").first().waitFor();
    expect(await page.locator(".account").textContent()).toBe("ana@example.com");
    expect(await page.locator(".account").getAttribute("title")).toBe("Ana Lima");
    expect(await page.locator(".hint").textContent()).toBe("Select text anywhere and press Ctrl+Shift+L");
    expect(await page.locator("#recent-title").textContent()).toBe("Added from this computer");
    const rows = page.locator(".recent-row");
    expect(await rows.evaluateAll((all) => all.map((r) => r.getAttribute("aria-label")))).toEqual([
      "serendipity, added 1 min ago to English. Open in Skrivo",
      "\u06a9\u062a\u0627\u0628, added yesterday to Persian. Open in Skrivo",
      "\u4e2d\u6587, added just now. Open in Skrivo",
    ]);
    expect(await rows.nth(0).getAttribute("title")).toBe("English");
    expect(await rows.nth(2).getAttribute("title")).toBeNull();
    expect(await page.locator(".headword").evaluateAll((all) => all.map((w) => w.getAttribute("dir")))).toEqual(["ltr", "rtl", "ltr"]);
    const rtlFont = await page.locator(".headword").nth(1).evaluate((w) => getComputedStyle(w).fontFamily);
    expect(rtlFont.startsWith("Vazirmatn")).toBe(true);
    await rows.nth(1).click();
    expect((await h.calls("open_web"))[0]!.args).toEqual({ wordId: ID(12) });

    const select = page.locator("#notebook");
    expect(await select.inputValue()).toBe(english.id);
    await select.selectOption(persian.id);
    await h.waitCall("set_notebook");
    expect((await h.calls("set_notebook"))[0]!.args).toEqual({ notebookId: persian.id });

    // the embedded faces load from the page set for Latin and Arabic text
    await page.evaluate(() => document.fonts.ready);
    expect(served.requests.some((r) => /schibsted-grotesk-latin-wght/.test(r))).toBe(true);
    expect(served.requests.some((r) => /vazirmatn-arabic/.test(r))).toBe(true);
  });

  it("lists words waiting to be sent first, marked and without a link", async () => {
    const waiting = [
      { id: null, headword: "\u06a9\u062a\u0627\u0628", notebookId: persian.id, userId: "U1", addedAt: now - 30_000, pending: true },
      { id: null, headword: "offline", notebookId: english.id, userId: "U1", addedAt: now - 120_000, pending: true },
    ];
    const page = await openPanel({ replies: { state: { ok: snapshot({ notebooks: [english, persian] }) }, recent: { ok: [...waiting, ...recent] } } });
    await page.locator(".recent-row").first().waitFor();
    const rows = page.locator(".recent-row");
    expect(await rows.count()).toBe(5);
    expect(await rows.evaluateAll((all) => all.map((r) => [r.tagName, r.classList.contains("waiting")]))).toEqual([
      ["DIV", true],
      ["DIV", true],
      ["BUTTON", false],
      ["BUTTON", false],
      ["BUTTON", false],
    ]);
    expect(await page.locator(".waiting-mark").allTextContents()).toEqual(["waiting", "waiting"]);
    expect(await rows.nth(1).getAttribute("aria-label")).toBe("offline, added 2 min ago, waiting to be sent");
    expect(await rows.nth(0).locator(".headword").getAttribute("dir")).toBe("rtl");
    await rows.nth(1).click();
    await rows.nth(2).click();
    await h.waitCall("open_web");
    expect((await h.calls("open_web")).map((c) => c.args)).toEqual([{ wordId: ID(11) }]);
  });

  it("hands a typed word to the core, and ignores blanks", async () => {
    const page = await openPanel({ replies: { state: { ok: snapshot() }, recent: { ok: [] } } });
    await page.getByText("Words you add here or with the shortcut show up in this list.").waitFor();
    const field = page.locator("#add-word");
    await field.fill("   ");
    await field.press("Enter");
    expect(await page.locator(".add").evaluate((f) => f.classList.contains("has-text"))).toBe(false);
    await field.fill("  \u0633\u0644\u0627\u0645 ");
    expect(await page.locator(".add").evaluate((f) => f.classList.contains("has-text"))).toBe(true);
    expect(await field.getAttribute("dir")).toBe("rtl");
    await field.press("Enter");
    await h.waitCall("panel_add");
    expect((await h.calls("panel_add")).map((c) => c.args)).toEqual([{ text: "\u0633\u0644\u0627\u0645" }]);
    expect(await field.inputValue()).toBe("");
    expect(await page.locator(".add").evaluate((f) => f.classList.contains("has-text"))).toBe(false);
  });

  it("keeps typed text, its direction and the focus across recent:changed, and clears them on panel:open", async () => {
    const page = await openPanel({ replies: { state: { ok: snapshot() }, recent: [{ ok: [] }, { ok: recent }] } });
    const field = page.locator("#add-word");
    await field.fill("\u05e9\u05dc\u05d5");
    await h.emit("recent:changed");
    await page.locator(".recent-row").first().waitFor();
    const after = page.locator("#add-word");
    expect(await after.inputValue()).toBe("\u05e9\u05dc\u05d5");
    expect(await after.getAttribute("dir")).toBe("rtl");
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("add-word");
    expect(await page.locator(".add").evaluate((f) => f.classList.contains("has-text"))).toBe(true);

    await page.locator("#notebook").focus();
    await h.emit("settings:changed");
    await page.waitForFunction(() => (window as any).__fake.calls.filter((c: { command: string }) => c.command === "state").length >= 3);
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("notebook");

    await h.emit("panel:open");
    await expect.poll(() => page.locator("#add-word").inputValue()).toBe("");
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("add-word");
  });

  it.each([
    [[english], true, 1],
    [[], false, 0],
  ])("with %j the picker is disabled or absent", async (notebooks, present, count) => {
    const page = await openPanel({ replies: { state: { ok: snapshot({ notebooks, notebookId: null }) }, recent: { fail: "offline" } } });
    await page.getByText("Words you add here or with the shortcut show up in this list.").waitFor();
    expect(await page.locator("#notebook").count()).toBe(count);
    if (present) {
      expect(await page.locator("#notebook").isDisabled()).toBe(true);
      expect(await page.locator("#notebook").inputValue()).toBe(english.id);
    }
  });

  it("signed out: shows Not connected and words connect failures", async () => {
    const page = await openPanel({ replies: { state: [{ ok: signedOut() }], connect: [{ fail: "timeout" }, { fail: "cancelled" }] } });
    await page.getByText("Not connected", { exact: true }).waitFor();
    expect(await h.calls("recent")).toHaveLength(0);
    const connect = page.getByRole("button", { name: "Connect to Skrivo" });
    await connect.click();
    await page.getByText("The browser did not answer in time. Try again.").waitFor();
    expect(await page.locator(".note").evaluate((n) => n.classList.contains("error"))).toBe(true);
    await connect.click();
    await page.getByText("Nothing was connected.").waitFor();
    expect(await page.locator(".note").evaluate((n) => n.classList.contains("error"))).toBe(false);
    expect(await page.getByRole("button", { name: "Cancel" }).count()).toBe(0);
  });

  it("says when the account cannot be read, keeps the footer, and hides on Escape", async () => {
    const page = await openPanel({ replies: { state: { fail: new Error("boom").message } } });
    await page.getByText("Skrivo could not load your account. Try again in a moment.").waitFor();
    expect(await page.locator(".account").textContent()).toBe("");
    await page.getByRole("button", { name: "Open Skrivo" }).click();
    await page.getByRole("button", { name: "Settings\u2026" }).click();
    await page.getByRole("button", { name: "Quit" }).click();
    await page.keyboard.press("Escape");
    await h.waitCall("hide_panel");
    expect((await h.calls()).map((c) => c.command).filter((c) => c !== "state" && c !== "fit_panel")).toEqual([
      "open_web",
      "open_settings",
      "quit",
      "hide_panel",
    ]);
    expect((await h.calls("open_web"))[0]!.args).toEqual({ wordId: null });
    expect((await h.calls("fit_panel")).at(-1)!.args.height).toBe(await page.locator("#root").evaluate((r) => Math.ceil(r.getBoundingClientRect().height)));
  });

  it("shows the Windows key as Super on Linux", async () => {
    const page = await openPanel({ platform: "linux", replies: { state: { ok: snapshot({ shortcut: "Super+Alt+K" }) }, recent: { ok: [] } } });
    await page.locator(".keys").waitFor();
    expect(await page.locator(".keys").textContent()).toBe("Super+Alt+K");
    expect(await page.evaluate(() => document.documentElement.dataset.platform)).toBe("linux");
  });
});

void spanish;
