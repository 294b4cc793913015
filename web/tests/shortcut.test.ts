import { describe, expect, it } from "vitest";
import { isMacPlatform, keyFromCode, shortcutFromKeyEvent, shortcutLabel, type KeyPress } from "../src/shortcut/shortcut";

const press = (code: string, mods: Partial<Omit<KeyPress, "code">> = {}): KeyPress => ({
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("shortcutLabel", () => {
  it.each([
    ["CommandOrControl+Shift+L", false, "Win", "Ctrl+Shift+L"],
    ["CmdOrCtrl+Alt+K", false, "Win", "Ctrl+Alt+K"],
    ["Super+Space", false, "Win", "Win+Space"],
    ["Super+Space", false, "Super", "Super+Space"],
    ["Command+Option+F5", false, "Win", "Win+Alt+F5"],
    ["Control+Ctrl+X", false, "Win", "Ctrl+Ctrl+X"],
    ["CommandOrControl+Shift+Plus", false, "Win", "Ctrl+Shift+Plus"],
    ["CommandOrControl+Shift+L", true, "Win", "\u2318\u21e7L"],
    ["Control+Option+Cmd+A", true, "Win", "\u2303\u2325\u2318A"],
    ["toString+constructor", false, "Win", "toString+constructor"],
  ] as const)("%s (mac %s, %s) reads %s", (accelerator, mac, superKey, expected) => {
    expect(shortcutLabel(accelerator, mac, superKey)).toBe(expected);
  });
});

describe("keyFromCode", () => {
  it.each([
    ["KeyA", "A"],
    ["KeyZ", "Z"],
    ["Digit0", "0"],
    ["Digit7", "7"],
    ["F1", "F1"],
    ["F24", "F24"],
    ["Space", "Space"],
    ["F25", null],
    ["F0", null],
    ["Keya", null],
    ["KeyAB", null],
    ["Numpad7", null],
    ["Comma", null],
    ["ArrowUp", null],
    ["ControlLeft", null],
    ["", null],
  ])("%j gives %j", (code, expected) => {
    expect(keyFromCode(code)).toBe(expected);
  });
});

describe("shortcutFromKeyEvent", () => {
  it.each([
    ["Ctrl+Shift+K", press("KeyK", { ctrlKey: true, shiftKey: true }), false, "CommandOrControl+Shift+K"],
    ["Alt+F9", press("F9", { altKey: true }), false, "Alt+F9"],
    ["Windows key+Space", press("Space", { metaKey: true }), false, "Super+Space"],
    ["every modifier", press("Digit1", { ctrlKey: true, metaKey: true, altKey: true, shiftKey: true }), false, "CommandOrControl+Super+Alt+Shift+1"],
    ["Command+K on a Mac", press("KeyK", { metaKey: true }), true, "CommandOrControl+K"],
    ["Control+Option+K on a Mac", press("KeyK", { ctrlKey: true, altKey: true }), true, "Control+Alt+K"],
    ["Shift+K", press("KeyK", { shiftKey: true }), false, null],
    ["a lone letter", press("KeyK"), false, null],
    ["Ctrl+comma", press("Comma", { ctrlKey: true }), false, null],
    ["Ctrl+arrow", press("ArrowLeft", { ctrlKey: true }), false, null],
    ["Ctrl alone", press("ControlLeft", { ctrlKey: true }), false, null],
  ] as const)("%s", (_name, event, mac, expected) => {
    expect(shortcutFromKeyEvent(event, mac)).toBe(expected);
  });

  it("records Super+Space so that it reads Win+Space", () => {
    expect(shortcutLabel(shortcutFromKeyEvent(press("Space", { metaKey: true }), false)!, false)).toBe("Win+Space");
  });
});

describe("isMacPlatform", () => {
  it.each([
    ["MacIntel", true],
    ["macOS", true],
    ["Win32", false],
    ["Linux x86_64", false],
    ["", false],
  ])("%j is %s", (platform, expected) => {
    expect(isMacPlatform(platform)).toBe(expected);
  });
});
