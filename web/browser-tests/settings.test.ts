import { afterEach, describe, expect, it } from "vitest";
import { english, Harness, persian, signedOut, snapshot, servePagesInBrowser, type FakeSetup } from "./harness";

const served = servePagesInBrowser();
let h: Harness;

afterEach(async () => {
  expect(h.errors).toEqual([]);
  await h.close();
});

const settings = { shortcut: "CommandOrControl+Shift+L", startOnLogin: true, developmentBuild: false };
const info = { version: "0.1.1", apiOrigin: "http://127.0.0.1:8787", appOrigin: "http://127.0.0.1:8787", autostartEnabled: true };

async function openSettings(replies: FakeSetup["replies"], platform: FakeSetup["platform"] = "windows") {
  h = new Harness(served.browser, served.origin);
  const page = await h.open("settings", { platform, replies: { get_settings: { ok: settings }, app_info: { ok: info }, ...replies } });
  await page.locator(".section").first().waitFor();
  return page;
}

const sectionTitles = ["Account", "Shortcut", "Reading the selection", "Notebook", "Start", "What leaves this computer", "About"];

describe("settings", () => {
  it("draws every section for a connected user", async () => {
    const page = await openSettings({ state: { ok: snapshot({ notebooks: [english, persian], notebookId: persian.id }) } });
    expect(await page.locator(".section-title").allTextContents()).toEqual(sectionTitles);
    expect(await page.locator(".lead").textContent()).toBe("Select a word in any app and press Ctrl+Shift+L. Its meaning shows while it goes into your notebook.");
    expect(await page.locator(".who p").allTextContents()).toEqual(["Ana Lima", "ana@example.com"]);
    expect(await page.getByLabel("Notebook for new words").inputValue()).toBe(persian.id);
    expect(await page.getByLabel("Open Skrivo when I log in").isChecked()).toBe(true);
    expect(await page.getByText("This is a development build", { exact: false }).count()).toBe(0);
    expect(await page.getByText("Skrivo reads the selected text through Windows UI Automation.", { exact: false }).count()).toBe(1);
    expect(await page.locator(".section").last().innerText()).toContain("Skrivo for Windows, version 0.1.1");

    await page.getByLabel("Notebook for new words").selectOption(english.id);
    await page.getByLabel("Open Skrivo when I log in").uncheck();
    await h.waitCall("set_start_on_login");
    expect((await h.calls("set_notebook"))[0]!.args).toEqual({ notebookId: english.id });
    expect((await h.calls("set_start_on_login"))[0]!.args).toEqual({ on: false });
  });

  it("uses the Linux wording on Linux and names the API origin of a development build", async () => {
    const page = await openSettings(
      { state: { ok: snapshot({ user: { id: "U1", email: "ana@example.com", displayName: "" } }) }, get_settings: { ok: { ...settings, shortcut: "Super+Shift+K", developmentBuild: true } } },
      "linux",
    );
    expect(await page.locator(".section").nth(2).innerText()).toContain(
      "Skrivo reads the selected text through the accessibility interface or the primary selection. Where an app offers neither, Skrivo copies the selection and then puts your clipboard back as it was.",
    );
    expect(await page.locator(".section").last().innerText()).toContain("Skrivo for Linux, version 0.1.1");
    expect(await page.locator(".section").nth(1).locator(".keys").textContent()).toBe("Super+Shift+K");
    expect(await page.getByText("This is a development build (http://127.0.0.1:8787); it never adds itself to your login items.").count()).toBe(1);
    expect(await page.locator(".who p").allTextContents()).toEqual(["ana@example.com", "ana@example.com"]);
  });

  it("offers reading in web browsers where the browsers need asking, and puts the box back when they cannot be asked", async () => {
    const page = await openSettings(
      {
        state: { ok: snapshot() },
        get_settings: { ok: { ...settings, readInBrowsers: false, browsersOffered: true } },
        set_read_in_browsers: [{ ok: true }, { fail: "error" }],
      },
      "linux",
    );
    const box = page.getByLabel("Read sentences in web browsers");
    expect(await box.isChecked()).toBe(false);
    await box.check();
    await page.getByText("Restart your web browser for this to take effect.").waitFor();
    expect((await h.calls("set_read_in_browsers"))[0]!.args).toEqual({ on: true });
    await box.click(); // refused: the box goes back
    await page.getByText("Skrivo could not change how your web browsers start. Try again.").waitFor();
    expect(await box.isChecked()).toBe(true);
  });

  it("signed out offers to connect and words its failures", async () => {
    const page = await openSettings({ state: { ok: signedOut() }, connect: "hold" });
    expect(await page.getByText("Connect to choose the notebook new words go to.").count()).toBe(1);
    for (const [code, text, error] of [
      ["cancelled", "Nothing was connected.", false],
      ["timeout", "The browser did not answer in time. Try again.", true],
      ["offline", "Could not connect. Try again.", true],
    ] as const) {
      await page.getByRole("button", { name: "Connect to Skrivo" }).click();
      await h.waitHeld("connect");
      expect(await page.locator(".note").first().textContent()).toBe("Allow Skrivo in the browser tab that just opened.");
      await page.getByRole("button", { name: "Cancel" }).click();
      await h.release("connect", { fail: code });
      await page.getByText(text).waitFor();
      expect(await page.locator(".note").first().evaluate((n) => n.classList.contains("error"))).toBe(error);
      expect(await page.getByRole("button", { name: "Cancel" }).count()).toBe(0);
    }
    expect(await h.calls("cancel_connect")).toHaveLength(3);
  });

  it("asks before signing out; Cancel keeps the user, a failed sign-out keeps the question", async () => {
    const page = await openSettings({ state: { ok: snapshot() }, disconnect: [{ fail: "disk full" }, { ok: null }] });
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.getByText("Sign out of Skrivo on this computer?").waitFor();
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByText("Ana Lima").waitFor();
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.locator("button.danger").click();
    await h.waitCall("disconnect");
    expect(await page.getByText("Sign out of Skrivo on this computer?").count()).toBe(1);
    await h.set("state", { ok: signedOut() });
    await page.locator("button.danger").click();
    await page.getByRole("button", { name: "Connect to Skrivo" }).waitFor();
  });

  it("says how many words wait, and before signing out that they stay", async () => {
    const page = await openSettings({ state: { ok: snapshot({ pendingWords: 3 }) } });
    expect(await page.locator(".waiting-note").textContent()).toBe("3 words are waiting to be sent to Skrivo. They go when you are back online.");
    await page.getByRole("button", { name: "Sign out" }).click();
    expect(await page.locator(".keep-note").textContent()).toBe(
      "The 3 words waiting to be sent stay on this computer and go when you connect this account again.",
    );
    await page.getByRole("button", { name: "Cancel" }).click();
    await h.set("state", { ok: snapshot({ pendingWords: 1 }) });
    await h.emit("session:changed");
    await expect.poll(() => page.locator(".waiting-note").textContent()).toBe("1 word is waiting to be sent to Skrivo. It goes when you are back online.");
    await h.set("state", { ok: snapshot() });
    await h.emit("session:changed");
    await expect.poll(() => page.locator(".waiting-note").count()).toBe(0);
    await page.getByRole("button", { name: "Sign out" }).click();
    expect(await page.locator(".keep-note").count()).toBe(0);
  });

  it("records a new shortcut: Shift+K is ignored, Ctrl+Shift+K is saved, Escape keeps the old one", async () => {
    const page = await openSettings({ state: { ok: snapshot() }, set_shortcut: [{ ok: "CommandOrControl+Shift+K" }, { fail: "taken" }, { fail: "disk full" }] });
    const keys = page.locator(".section").nth(1).locator(".keys");
    const change = page.getByRole("button", { name: "Change" });
    const note = page.locator(".section").nth(1).locator(".note");

    await change.click();
    expect(await keys.textContent()).toBe("Press the new shortcut\u2026");
    expect(await change.isDisabled()).toBe(true);
    expect(await note.textContent()).toBe("Use at least one of Ctrl or Alt, then a letter or a number. Esc keeps the old one.");
    await page.keyboard.press("Shift+K");
    await page.keyboard.press("k");
    await page.keyboard.press("Control+Comma");
    expect(await h.calls("set_shortcut")).toHaveLength(0);
    expect(await keys.textContent()).toBe("Press the new shortcut\u2026");
    await page.keyboard.press("Control+Shift+K");
    await note.getByText("Saved.").waitFor();
    expect((await h.calls("set_shortcut"))[0]!.args).toEqual({ shortcut: "CommandOrControl+Shift+K" });
    expect(await keys.textContent()).toBe("Ctrl+Shift+K");
    expect(await change.isDisabled()).toBe(false);

    // the core announces the change; the redraw keeps the outcome
    await h.set("get_settings", { ok: { ...settings, shortcut: "CommandOrControl+Shift+K" } });
    await h.emit("settings:changed");
    await page.waitForFunction(() => (window as any).__fake.calls.filter((c: { command: string }) => c.command === "get_settings").length >= 2);
    await expect.poll(() => page.locator(".section").nth(1).locator(".note").textContent()).toBe("Saved.");

    await page.getByRole("button", { name: "Change" }).click();
    await page.keyboard.press("Escape");
    expect(await page.locator(".section").nth(1).locator(".keys").textContent()).toBe("Ctrl+Shift+K");
    expect(await page.locator(".section").nth(1).locator(".note").textContent()).toBe("");

    for (const text of ["Another app or the system uses that shortcut. Try another.", "Could not change the shortcut. Try again."]) {
      await page.getByRole("button", { name: "Change" }).click();
      await page.keyboard.press("Alt+F9");
      await page.getByText(text).waitFor();
      expect(await page.locator(".section").nth(1).locator(".keys").textContent()).toBe("Ctrl+Shift+K");
    }
    expect((await h.calls("set_shortcut")).map((c) => c.args.shortcut)).toEqual(["CommandOrControl+Shift+K", "Alt+F9", "Alt+F9"]);
  });

  it("redraws on focus and shows a notebook changed elsewhere", async () => {
    const page = await openSettings({ state: [{ ok: snapshot({ notebookId: english.id, notebooks: [english, persian] }) }, { ok: snapshot({ notebookId: persian.id, notebooks: [english, persian] }) }] });
    expect(await page.getByLabel("Notebook for new words").inputValue()).toBe(english.id);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await expect.poll(() => page.getByLabel("Notebook for new words").inputValue()).toBe(persian.id);
  });

  it("says when the settings cannot be read", async () => {
    h = new Harness(served.browser, served.origin);
    const page = await h.open("settings", { replies: { state: { ok: snapshot() }, get_settings: { ok: settings }, app_info: { fail: "error" } } });
    await page.getByText("Settings could not be read. Close this window and open it again.").waitFor();
    expect(await page.locator(".section").count()).toBe(0);
  });
});
