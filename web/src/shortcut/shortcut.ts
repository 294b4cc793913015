// Accelerator strings ("CommandOrControl+Shift+L") shown as keys, and recorded from key presses.

export function isMacPlatform(platform: string = typeof navigator === "undefined" ? "" : navigator.platform): boolean {
  return /mac/i.test(platform);
}

/** How the platform names the Windows/Command key when the page is not on a Mac. */
export type SuperKeyName = "Win" | "Super";

const WINDOWS_TEXT: Readonly<Record<string, string>> = {
  CommandOrControl: "Ctrl",
  CmdOrCtrl: "Ctrl",
  Command: "Win",
  Cmd: "Win",
  Super: "Win",
  Control: "Ctrl",
  Ctrl: "Ctrl",
  Shift: "Shift",
  Alt: "Alt",
  Option: "Alt",
};

const MAC_TEXT: Readonly<Record<string, string>> = {
  CommandOrControl: "\u2318",
  CmdOrCtrl: "\u2318",
  Command: "\u2318",
  Cmd: "\u2318",
  Super: "\u2318",
  Control: "\u2303",
  Ctrl: "\u2303",
  Shift: "\u21e7",
  Alt: "\u2325",
  Option: "\u2325",
};

/** The accelerator as the user reads it: "Ctrl+Shift+L", or "⌘⇧L" on a Mac. */
export function shortcutLabel(accelerator: string, mac: boolean = isMacPlatform(), superKey: SuperKeyName = "Win"): string {
  const table = mac ? MAC_TEXT : WINDOWS_TEXT;
  return accelerator
    .split("+")
    .map((part) => {
      if (!Object.hasOwn(table, part)) return part;
      const text = table[part]!;
      return !mac && text === "Win" ? superKey : text;
    })
    .join(mac ? "" : "+");
}

/** The key name of a physical key code ("KeyA" → "A"), or null for keys a shortcut cannot use. */
export function keyFromCode(code: string): string | null {
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1]!;
  match = /^Digit([0-9])$/.exec(code);
  if (match) return match[1]!;
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
  return code === "Space" ? "Space" : null;
}

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The accelerator of a key press, or null when it has no key name or no real modifier. */
export function shortcutFromKeyEvent(event: KeyPress, mac: boolean = isMacPlatform()): string | null {
  const key = keyFromCode(event.code);
  if (key === null) return null;
  const modifiers: string[] = [];
  if (mac ? event.metaKey : event.ctrlKey) modifiers.push("CommandOrControl");
  if (mac && event.ctrlKey) modifiers.push("Control");
  if (!mac && event.metaKey) modifiers.push("Super");
  if (event.altKey) modifiers.push("Alt");
  if (event.shiftKey) modifiers.push("Shift");
  if (modifiers.length === 0 || (modifiers.length === 1 && modifiers[0] === "Shift")) return null;
  return [...modifiers, key].join("+");
}
