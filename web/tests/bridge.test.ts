import { describe, expect, it, vi } from "vitest";
import { createBridge, ERROR_CODES, normalizeError } from "../src/bridge/bridge";
import type { SkrivoShell } from "../src/bridge/shell";

describe("normalizeError", () => {
  it.each(ERROR_CODES.map((code) => [code]))("keeps %s, as a string or as an Error message", (code) => {
    expect(normalizeError(code)).toBe(code);
    expect(normalizeError(new Error(code))).toBe(code);
  });

  it.each([
    ["another string", "disk full"],
    ["a code in other case", "OFFLINE"],
    ["an object", { code: "offline" }],
    ["a number", 42],
    ["nothing", undefined],
    ["null", null],
    ["an Error with another text", new Error("missing argument notebookId of command lookup")],
  ])("turns %s into error", (_name, reason) => {
    expect(normalizeError(reason)).toBe("error");
  });
});

describe("operations", () => {
  const fakeShell = () => {
    const invoke = vi.fn((_command: string, _args: Record<string, unknown>) => Promise.resolve<unknown>(null));
    const listen = vi.fn((_event: string, _handler: (payload: unknown) => void) => () => {});
    const shell: SkrivoShell = { platform: "linux", invoke, listen };
    return { shell, invoke, listen };
  };

  it.each([
    ["state", [], "state", {}],
    ["lookup", ["NB", "word", null], "lookup", { notebookId: "NB", headword: "word", hint: null }],
    ["addWord", ["NB", { headword: "w", source: "manual" }], "add_word", { notebookId: "NB", word: { headword: "w", source: "manual" } }],
    ["setNotebook", ["NB"], "set_notebook", { notebookId: "NB" }],
    ["connect", [], "connect", {}],
    ["cancelConnect", [], "cancel_connect", {}],
    ["disconnect", [], "disconnect", {}],
    ["hide", [], "hide_popup", {}],
    ["fit", [321], "fit_popup", { height: 321 }],
    ["drawnAhead", ["7"], "card_drawn_ahead", { id: "7" }],
    ["accessibility", [true], "accessibility", { request: true }],
    ["openAccessibilitySettings", [], "open_accessibility_settings", {}],
    ["openSettings", [], "open_settings", {}],
    ["getSettings", [], "get_settings", {}],
    ["setShortcut", ["Alt+F9"], "set_shortcut", { shortcut: "Alt+F9" }],
    ["setStartOnLogin", [false], "set_start_on_login", { on: false }],
    ["setReadInBrowsers", [true], "set_read_in_browsers", { on: true }],
    ["appInfo", [], "app_info", {}],
    ["recent", [], "recent", {}],
    ["addTyped", ["word"], "panel_add", { text: "word" }],
    ["hidePanel", [], "hide_panel", {}],
    ["fitPanel", [200], "fit_panel", { height: 200 }],
    ["openWeb", [null], "open_web", { wordId: null }],
    ["openWeb", ["01HZX3W5B7N4Q2J8K6M9P0R1ST"], "open_web", { wordId: "01HZX3W5B7N4Q2J8K6M9P0R1ST" }],
    ["quit", [], "quit", {}],
  ] as const)("%s(%j) invokes %s with %j", async (operation, args, command, expected) => {
    const { shell, invoke } = fakeShell();
    const bridge = createBridge(() => shell) as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>;
    await bridge[operation]!(...args);
    expect(invoke).toHaveBeenCalledExactlyOnceWith(command, expected);
  });

  it("passes the result through and the failure unchanged", async () => {
    const { shell, invoke } = fakeShell();
    const bridge = createBridge(() => shell);
    invoke.mockResolvedValueOnce("01HZX3W5B7N4Q2J8K6M9P0R1ST");
    await expect(bridge.addWord("NB", { headword: "w", source: "manual" })).resolves.toBe("01HZX3W5B7N4Q2J8K6M9P0R1ST");
    const failure = new Error("duplicate");
    invoke.mockRejectedValueOnce(failure);
    await expect(bridge.state()).rejects.toBe(failure);
  });

  it("turns a shell that throws into a rejected operation", async () => {
    const shell: SkrivoShell = { platform: "windows", invoke: () => { throw new Error("offline"); }, listen: () => () => {} };
    const failure = await createBridge(() => shell).state().catch((reason: unknown) => reason);
    expect(normalizeError(failure)).toBe("offline");
  });

  it("fails every operation with error when no shell is present", async () => {
    const failure = await createBridge().recent().catch((reason: unknown) => reason);
    expect(normalizeError(failure)).toBe("error");
  });

  it("hands listeners to the shell and gives back its unlisten function", () => {
    const { shell, listen } = fakeShell();
    const unlisten = () => {};
    listen.mockReturnValueOnce(unlisten);
    const handler = () => {};
    expect(createBridge(() => shell).listen("recent:changed", handler)).toBe(unlisten);
    expect(listen).toHaveBeenCalledWith("recent:changed", handler);
  });
});
