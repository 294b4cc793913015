import { afterEach, describe, expect, it } from "vitest";
import { english, Harness, persian, signedOut, snapshot, spanish, servePagesInBrowser, type FakeSetup } from "./harness";

const served = servePagesInBrowser();
let h: Harness;

afterEach(async () => {
  expect(h.errors).toEqual([]);
  await h.close();
});

const card = { headword: "serendipity", pos: "noun", level: "C2", pronunciation: "/\u02ccser\u0259n\u02c8d\u026ap\u026ati/", meanings: [
  { meaning: "the luck of finding good things by chance", gloss: "a happy accident", examples: [{ sentence: "Pure serendipity brought us together.", translation: "Puro azar." }] },
  { meaning: "a talent for such finds", examples: [] },
] };

const wordCapture = { text: "  serendipity ", context: "It rained. By pure serendipity we met! Then we left.", app: "Firefox", permission: "not_needed", via: "accessibility" };

async function openCard(setup: FakeSetup, options = {}) {
  h = new Harness(served.browser, served.origin);
  return h.open("popup", setup, options);
}

describe("card", () => {
  it("looks a captured word up, shows its meanings and adds it", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: wordCapture }) }, lookup: { ok: card }, add_word: { ok: "W1" } } });
    await expect.poll(() => page.locator(".title").textContent()).toBe("serendipity");
    await page.locator(".meaning").first().waitFor();
    expect(await page.locator(".meta").textContent()).toBe("noun \u00b7 C2 \u00b7 /\u02ccser\u0259n\u02c8d\u026ap\u026ati/");
    expect(await page.locator(".meaning-text").allTextContents()).toEqual(["the luck of finding good things by chance", "a talent for such finds"]);
    expect(await page.locator(".example").textContent()).toBe("\u201cPure serendipity brought us together.\u201d");
    expect(await page.locator(".from-label").textContent()).toBe("Seen in Firefox");
    expect(await page.locator(".from-sentence").textContent()).toBe("By pure serendipity we met!");
    expect(await page.locator("#root").getAttribute("aria-label")).toBe("Add serendipity to Skrivo");
    const [lookup] = await h.calls("lookup");
    expect(lookup!.args).toEqual({ notebookId: english.id, headword: "serendipity", hint: "Seen in: \u201cBy pure serendipity we met!\u201d" });

    await page.keyboard.press("Enter");
    await page.getByText("Added to your notebook").waitFor();
    const [added] = await h.calls("add_word");
    expect(added!.args.notebookId).toBe(english.id);
    expect(added!.args.word).toMatchObject({ headword: "serendipity", source: "ai", memo: "Seen in Firefox" });
    const examples = (added!.args.word as { meanings: Array<{ examples: Array<{ sentence: string }> }> }).meanings[0]!.examples;
    expect(examples[0]!.sentence).toBe("By pure serendipity we met!");
    // the height of the content was reported
    expect((await h.calls("fit_popup")).length).toBeGreaterThan(0);
  });

  it("closes 1600 ms after an add, and 2400 ms after a move to another notebook", async () => {
    for (const [word, notebooks, wait, text] of [
      ["hello", [english, spanish], 1600, "Added to your notebook"],
      ["\u06a9\u062a\u0627\u0628", [english, persian], 2400, "Added to Persian"],
    ] as const) {
      const page = await openCard(
        { replies: { state: { ok: snapshot({ capture: { text: word }, notebooks }) }, lookup: { ok: { meanings: [] } }, add_word: { ok: "W1" } } },
        { clock: true },
      );
      await page.getByText("No meaning came back, but the word can still be added.").waitFor();
      await page.clock.pauseAt(new Date(Date.now() + 60_000));
      await page.keyboard.press("Enter");
      await page.getByText(text).waitFor();
      await page.clock.runFor(wait - 50);
      expect(await h.calls("hide_popup")).toHaveLength(0);
      await page.clock.runFor(100);
      expect(await h.calls("hide_popup")).toHaveLength(1);
      if (word !== "hello") expect((await h.calls("add_word"))[0]!.args.notebookId).toBe(persian.id);
      await h.close();
    }
    h = new Harness(served.browser, served.origin); // for afterEach
    await h.open("popup", { replies: { state: { fail: "error" } } });
  });

  it.each([
    ["duplicate", "This word is already in your notebook.", "Already added", true],
    ["no_notebook", "Create a notebook in Skrivo first.", "Add to Skrivo", false],
    ["offline", "You seem to be offline. Try again in a moment.", "Add to Skrivo", false],
    ["something else", "Could not add the word. Try again.", "Add to Skrivo", false],
  ])("says why an add failed with %s", async (code, note, label, disabled) => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "hello" } }) }, lookup: { ok: card }, add_word: { fail: code, asError: true } } });
    await page.locator(".meaning").first().waitFor();
    await page.getByRole("button", { name: "Add to Skrivo" }).click();
    await page.locator(".status.error").getByText(note).waitFor();
    const addButton = page.locator(".row button.primary");
    expect(await addButton.textContent()).toBe(label);
    expect(await addButton.isDisabled()).toBe(disabled);
  });

  it("goes to the signed-out view when an add or a lookup finds the session gone", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "hello" } }) }, lookup: { fail: "signed_out" } } });
    await page.getByRole("button", { name: "Connect to Skrivo" }).waitFor();
    expect(await page.locator(".title").textContent()).toBe("Connect Skrivo");
  });

  it.each([
    ["offline", "You seem to be offline. The word can still be added and filled in later."],
    ["ai_unavailable", "The meaning is not available right now. Add the word and fill it in later in Skrivo."],
    ["weird failure", "The meaning is not available right now. Add the word and fill it in later in Skrivo."],
  ])("words a lookup failure %s and still adds the word by hand", async (code, text) => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "hello" } }) }, lookup: { fail: code }, add_word: { ok: "W1" } } });
    await page.getByText(text).waitFor();
    expect(await page.locator(".meta").textContent()).toBe("");
    await page.keyboard.press("Enter");
    await page.getByText("Added to your notebook").waitFor();
    expect((await h.calls("add_word"))[0]!.args.word).toEqual({ headword: "hello", category: "general", source: "manual" });
  });

  it("after popup:open reports its height only once the new capture is drawn", async () => {
    const page = await openCard({ replies: { state: [{ ok: snapshot({ capture: { text: "first" } }) }, "hold"], lookup: { ok: { meanings: [] } } } });
    await expect.poll(() => page.locator(".title").textContent()).toBe("first");
    await page.getByText("No meaning came back, but the word can still be added.").waitFor();
    const before = (await h.calls("fit_popup")).length;
    await h.emit("popup:open");
    await h.waitHeld("state");
    // The page grows while the new capture is on its way: the window is not told yet.
    await page.evaluate(() => {
      const filler = document.createElement("div");
      filler.style.height = "150px";
      document.getElementById("root")!.append(filler);
    });
    await page.waitForTimeout(150);
    expect((await h.calls("fit_popup")).length).toBe(before);
    await h.release("state", { ok: snapshot({ capture: { text: "second" } }) });
    await expect.poll(async () => (await h.calls("fit_popup")).length).toBeGreaterThan(before);
    expect(await page.locator(".title").textContent()).toBe("second");
  });

  it("says a word kept for later is saved on this computer, and closes as after an add", async () => {
    const page = await openCard(
      { replies: { state: { ok: snapshot({ capture: { text: "hello" } }) }, lookup: { ok: card }, add_word: { ok: { queued: true } } } },
      { clock: true },
    );
    await page.locator(".meaning").first().waitFor();
    // The page's own clock: the close is timed as the card times it, whatever the machine's load.
    await page.clock.pauseAt(new Date(Date.now() + 60_000));
    await page.keyboard.press("Enter");
    await page.getByText("Saved on this computer. It goes to your notebook when you are back online.").waitFor();
    expect(await page.getByText("Added to your notebook").count()).toBe(0);
    expect(await page.locator(".row button").count()).toBe(0);
    await page.clock.runFor(1550);
    expect(await h.calls("hide_popup")).toHaveLength(0);
    await page.clock.runFor(100);
    expect(await h.calls("hide_popup")).toHaveLength(1);
  });

  it("drops a lookup that finishes after the card was redrawn", async () => {
    const page = await openCard({ replies: { state: [{ ok: snapshot({ capture: { text: "first" } }) }, { ok: snapshot({ capture: { text: "second" } }) }], lookup: "hold" } });
    await h.waitHeld("lookup");
    await h.emit("popup:open");
    await expect.poll(() => page.locator(".title").textContent()).toBe("second");
    await h.waitHeld("lookup", 2);
    await h.release("lookup", { ok: { pos: "stale", meanings: [{ meaning: "from the first word" }] } });
    await h.release("lookup", { ok: { pos: "fresh", meanings: [{ meaning: "from the second word" }] } });
    await page.getByText("from the second word").waitFor();
    expect(await page.getByText("from the first word").count()).toBe(0);
    expect(await page.locator(".meta").textContent()).toBe("fresh");
  });

  it("waits hidden with a word card that has no word, and the next press writes its word in", async () => {
    const next = { text: "atlas", context: "An atlas of the sky lay open.", app: "Mousepad" };
    const page = await openCard({ replies: { state: [{ ok: snapshot({ capture: wordCapture }) }, { ok: snapshot({ capture: next }) }], lookup: "hold" } });
    await h.waitHeld("lookup");
    await page.evaluate(() => {
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(await page.locator(".title").textContent()).toBe("");
    expect(await page.locator(".from").count()).toBe(0);
    expect(await page.locator("#root").getAttribute("class")).toContain("waiting");
    // The last word's lookup, answered now, draws nothing on the waiting card.
    await h.release("lookup", { ok: card });
    await page.waitForTimeout(50);
    expect(await page.locator(".meaning").count()).toBe(0);

    const waitingTitle = await page.locator(".title").elementHandle();
    await h.emit("popup:open");
    await expect.poll(() => page.locator(".title").textContent()).toBe("atlas");
    expect(await page.locator(".from-label").textContent()).toBe("Seen in Mousepad");
    expect(await page.locator(".from-sentence").textContent()).toBe("An atlas of the sky lay open.");
    expect(await page.locator("#root").getAttribute("class")).not.toContain("waiting");
    expect(await waitingTitle!.evaluate((node) => node.isConnected)).toBe(true); // written in, not drawn again
    await h.waitCall("lookup", 2);
    expect((await h.calls("lookup"))[1]!.args.headword).toBe("atlas");
  });

  it("draws a capture read ahead into the waiting card, and a press that reads another writes that one over it", async () => {
    const ahead = { text: "atlas", context: "An atlas of the sky lay open.", app: "Mousepad" };
    const page = await openCard({
      replies: { state: [{ ok: snapshot({ capture: wordCapture }) }, { ok: { capture: ahead, drawAhead: "4" } }, { ok: snapshot({ capture: { text: "map" } }) }], lookup: { ok: card } },
    });
    await h.waitCall("lookup");
    await page.evaluate(() => {
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await h.emit("popup:prepare");
    await expect.poll(() => page.locator(".title").textContent()).toBe("atlas");
    expect(await page.locator(".from-sentence").textContent()).toBe("An atlas of the sky lay open.");
    expect(await page.locator("#root").getAttribute("class")).toContain("waiting");
    // Told by its id once the frame with it is painted; nothing is looked up before a press.
    await h.waitCall("card_drawn_ahead");
    expect((await h.calls("card_drawn_ahead"))[0]!.args).toEqual({ id: "4" });
    expect(await h.calls("lookup")).toHaveLength(1);

    await h.emit("popup:open");
    await expect.poll(() => page.locator(".title").textContent()).toBe("map");
    expect(await page.locator(".from").count()).toBe(0); // the sentence drawn ahead is not this word's
    await h.waitCall("lookup", 2);
    expect((await h.calls("lookup"))[1]!.args.headword).toBe("map");
  });

  it("ignores an add that finishes after Escape closed the card", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "hello" } }) }, lookup: { ok: card }, add_word: "hold" } });
    await page.locator(".meaning").first().waitFor();
    await page.keyboard.press("Enter");
    await h.waitHeld("add_word");
    expect(await page.locator(".row button.primary").textContent()).toBe("Adding\u2026");
    await page.keyboard.press("Escape");
    await h.waitCall("hide_popup");
    await h.release("add_word", { ok: "W1" });
    await page.waitForTimeout(50);
    expect(await page.getByText("Added to your notebook").count()).toBe(0);
  });

  it("says that no notebook takes a right-to-left word's language", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "\u05e1\u05e4\u05e8" }, notebooks: [english, spanish] }) } } });
    await page.getByText("You have no notebook for this language. Make one in Skrivo and try again.").waitFor();
    expect(await page.locator(".title").getAttribute("dir")).toBe("rtl");
    expect(await page.locator(".row button").allTextContents()).toEqual(["Close"]);
    expect(await h.calls("lookup")).toHaveLength(0);
    await page.keyboard.press("Enter");
    expect(await h.calls("add_word")).toHaveLength(0);
  });

  it("with no notebooks asks for one, and Add then names the missing language notebook", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "hello" }, notebooks: [], notebookId: null }) } } });
    await page.getByText("Create a notebook in Skrivo first.").waitFor();
    await page.getByRole("button", { name: "Add to Skrivo" }).click();
    await page.getByText("You have no notebook for this language. Make one in Skrivo and try again.").waitFor();
  });

  it("offers the notebook picker only with two or more notebooks, and keeps Enter in the select box", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "hello" } }) }, lookup: { ok: card }, add_word: { ok: "W1" } } });
    const select = page.getByLabel("Notebook", { exact: true });
    await select.selectOption(spanish.id);
    await h.waitCall("set_notebook");
    expect((await h.calls("set_notebook"))[0]!.args).toEqual({ notebookId: spanish.id });
    await select.focus();
    await page.keyboard.press("Enter");
    expect(await h.calls("add_word")).toHaveLength(0);
    await page.getByRole("button", { name: "Add to Skrivo" }).click();
    await h.waitCall("add_word");
    expect((await h.calls("add_word"))[0]!.args.notebookId).toBe(spanish.id);
    expect(await h.calls("lookup")).toHaveLength(1);
    await h.close();

    const single = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "hello" }, notebooks: [english] }) }, lookup: { ok: card } } });
    await single.locator(".meaning").first().waitFor();
    expect(await single.locator("select").count()).toBe(0);
    expect((await h.calls("lookup"))[0]!.args.notebookId).toBe(english.id);
  });

  it("shows Type for digits and takes a typed word with Enter", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "12345" } }) }, lookup: { ok: card } } });
    const field = page.getByLabel("Word to add");
    await field.waitFor();
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("typed");
    await page.keyboard.press("Enter");
    await page.getByText("Type a word or a phrase of up to four words.").waitFor();
    await field.fill("\u0633\u0644\u0627\u0645");
    expect(await field.getAttribute("dir")).toBe("rtl");
    expect(await page.locator(".note.error:not(:empty)").count()).toBe(0);
    await field.fill("  \u201cserendipity\u201d, ");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".title").textContent()).toBe("serendipity");
    expect(await page.locator(".from").count()).toBe(0);
  });

  it("lets the user pick up to four words in a row from a longer text", async () => {
    const text = "the quick brown fox jumps over the lazy dog";
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text, app: "Mail" } }) }, lookup: { ok: card } } });
    const tokens = page.locator(".token");
    await tokens.first().waitFor();
    const pressed = async () =>
      (await tokens.evaluateAll((all) => all.map((t, i) => (t.getAttribute("aria-pressed") === "true" ? i : -1)))).filter((i) => i >= 0);
    expect(await page.getByRole("button", { name: "Look it up" }).isDisabled()).toBe(true);
    await page.keyboard.press("Enter");
    await page.getByText("Choose a word, or up to four in a row.").waitFor();

    for (const [click, expected] of [
      [2, [2]], // first pick
      [2, [2]], // clicking the single picked word keeps it
      [4, [2, 3, 4]], // extends to the right
      [1, [1, 2, 3, 4]], // extends to the left
      [3, [1, 2, 3]], // a click inside shortens from the right
      [7, [7]], // more than three after the end restarts
      [8, [7, 8]],
      [4, [4]], // more than three before the start restarts
      [5, [4, 5]],
      [6, [4, 5, 6]],
      [7, [4, 5, 6, 7]],
      [8, [8]], // five words would be too many
    ] as Array<[number, number[]]>) {
      await tokens.nth(click).click();
      expect(await pressed()).toEqual(expected);
    }
    await tokens.nth(2).click();
    await tokens.nth(3).click();
    await page.getByRole("button", { name: "Look it up" }).click();
    await expect.poll(() => page.locator(".title").textContent()).toBe("brown fox");
    expect(await page.locator(".from-label").textContent()).toBe("Seen in Mail");
  });

  it("offers Type instead from the picker", async () => {
    const page = await openCard({ replies: { state: { ok: snapshot({ capture: { text: "one two three four five six" } }) } } });
    await page.getByRole("button", { name: "Type instead" }).click();
    await page.getByLabel("Word to add").waitFor();
    expect(await page.locator(".title").textContent()).toBe("Add a word");
  });

  it.each([
    ["cancelled", "Nothing was connected.", false],
    ["offline", "You seem to be offline. Try again in a moment.", true],
    ["timeout", "The browser did not answer in time. Try again.", true],
    ["other", "Could not connect. Try again.", true],
  ])("signed out: a connect that fails with %s says so", async (code, text, isError) => {
    const page = await openCard({ replies: { state: { ok: signedOut() }, connect: "hold" } });
    await page.getByText("Connect this app to your Skrivo account to add words. You allow it in your browser; the app never sees your password.").waitFor();
    await page.keyboard.press("Enter");
    await h.waitHeld("connect");
    const connectButton = page.locator(".row button.primary");
    expect(await connectButton.textContent()).toBe("Waiting for the browser\u2026");
    expect(await connectButton.isDisabled()).toBe(true);
    expect(await page.locator(".status").textContent()).toBe("Allow Skrivo in the browser tab that just opened.");
    await page.getByRole("button", { name: "Cancel" }).click();
    await h.waitCall("cancel_connect");
    await h.release("connect", { fail: code });
    await page.locator(".status").getByText(text).waitFor();
    expect(await page.locator(".status").evaluate((n) => n.classList.contains("error"))).toBe(isError);
    expect(await connectButton.textContent()).toBe("Connect to Skrivo");
    expect(await page.getByRole("button", { name: "Cancel" }).count()).toBe(0);
  });

  it("signed out: a successful connect opens the card again", async () => {
    const page = await openCard({ replies: { state: [{ ok: signedOut() }, { ok: snapshot({ capture: { text: "hello" } }) }], connect: { ok: { id: "U1" } }, lookup: { ok: card } } });
    await page.getByRole("button", { name: "Connect to Skrivo" }).click();
    await expect.poll(() => page.locator(".title").textContent()).toBe("hello");
  });

  it("says when the card cannot start", async () => {
    const page = await openCard({ replies: { state: { fail: "offline" } } });
    await page.getByText("Skrivo could not start the card. Try again in a moment.").waitFor();
    expect(await page.locator(".title").textContent()).toBe("Skrivo");
    await page.getByRole("button", { name: "Close" }).click();
    await h.waitCall("hide_popup");
  });

  it("refuses an inline script injected into the page, and allows a data: image", async () => {
    const page = await openCard({ replies: { state: { ok: signedOut() } } });
    await page.getByRole("button", { name: "Connect to Skrivo" }).waitFor();
    const violations = page.evaluate(
      () =>
        new Promise<string>((resolve) => {
          document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true });
        }),
    );
    const ran = await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.__injected = true";
      document.body.append(script);
      return (window as unknown as { __injected?: boolean }).__injected === true;
    });
    expect(ran).toBe(false);
    expect(await violations).toMatch(/^script-src/);
    const loaded = await page.evaluate(
      () =>
        new Promise<boolean>((resolve) => {
          const img = new Image();
          img.onload = () => resolve(true);
          img.onerror = () => resolve(false);
          img.src = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
        }),
    );
    expect(loaded).toBe(true);
    h.errors = h.errors.filter((e) => !e.includes("Content Security Policy"));
  });
});
