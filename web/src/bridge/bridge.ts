// The pages' only way to the core: every command name and argument name lives in this table.
import type { ShellPlatform, SkrivoShell } from "./shell";
import type { Capture, Notebook, QueuedWord, RecentWord, Snapshot, WordCard, WordPayload, User } from "./types";

export type { Capture, Notebook, QueuedWord, RecentWord, Snapshot, WordCard, WordPayload, User };

/** True when add_word kept the word to send it later instead of adding it now. */
export function isQueued(result: unknown): result is QueuedWord {
  return typeof result === "object" && result !== null && (result as { queued?: unknown }).queued === true;
}

export const ERROR_CODES = [
  "signed_out",
  "offline",
  "ai_unavailable",
  "duplicate",
  "no_notebook",
  "no_notebook_for_language",
  "cancelled",
  "timeout",
  "taken",
  "error",
] as const;

export type ErrorCode = (typeof ERROR_CODES)[number];

const known = new Set<string>(ERROR_CODES);

/** Turns any failure into one of the codes the pages tell apart; everything unknown is "error". */
export function normalizeError(reason: unknown): ErrorCode {
  let text: unknown = reason;
  if (reason instanceof Error) text = reason.message;
  return typeof text === "string" && known.has(text) ? (text as ErrorCode) : "error";
}

export interface AppSettings {
  shortcut: string;
  startOnLogin: boolean;
  readInBrowsers?: boolean;
  developmentBuild: boolean;
  /** Whether the browsers here need asking to show their pages' text (Linux). */
  browsersOffered?: boolean;
}

export interface AppInfo {
  version: string;
  apiOrigin: string;
  appOrigin: string;
  autostartEnabled: boolean;
}

export type Bridge = ReturnType<typeof createBridge>;

/** When a page runs outside the shell every command fails with "error" and no event arrives. */
const absentShell: SkrivoShell = {
  platform: "windows",
  invoke: () => Promise.reject("error"),
  listen: () => () => {},
};

export function shell(): SkrivoShell {
  return (typeof window !== "undefined" && window.__SKRIVO__) || absentShell;
}

export function platform(): ShellPlatform {
  const p = shell().platform;
  return p === "linux" || p === "mac" ? p : "windows";
}

export function createBridge(getShell: () => SkrivoShell = shell) {
  const call = <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
    try {
      return Promise.resolve(getShell().invoke(command, args)) as Promise<T>;
    } catch (thrown) {
      return Promise.reject(thrown);
    }
  };
  return {
    state: () => call<Snapshot>("state"),
    lookup: (notebookId: string, headword: string, hint: string | null) =>
      call<WordCard>("lookup", { notebookId, headword, hint }),
    /** The new word's id, or `{ queued: true }` when it was kept on this computer to be sent later. */
    addWord: (notebookId: string, word: WordPayload) => call<string | QueuedWord>("add_word", { notebookId, word }),
    setNotebook: (notebookId: string) => call<null>("set_notebook", { notebookId }),
    connect: () => call<User>("connect"),
    cancelConnect: () => call<null>("cancel_connect"),
    disconnect: () => call<null>("disconnect"),
    hide: () => call<null>("hide_popup"),
    fit: (height: number) => call<null>("fit_popup", { height }),
    /** The waiting card has painted the capture it was given ahead of a press with this id. */
    drawnAhead: (id: string) => call<null>("card_drawn_ahead", { id }),
    accessibility: (request: boolean) => call<string>("accessibility", { request }),
    openAccessibilitySettings: () => call<null>("open_accessibility_settings"),
    openSettings: () => call<null>("open_settings"),
    getSettings: () => call<AppSettings>("get_settings"),
    setShortcut: (shortcut: string) => call<string>("set_shortcut", { shortcut }),
    setStartOnLogin: (on: boolean) => call<boolean>("set_start_on_login", { on }),
    setReadInBrowsers: (on: boolean) => call<boolean>("set_read_in_browsers", { on }),
    appInfo: () => call<AppInfo>("app_info"),
    recent: () => call<RecentWord[]>("recent"),
    addTyped: (text: string) => call<null>("panel_add", { text }),
    hidePanel: () => call<null>("hide_panel"),
    fitPanel: (height: number) => call<null>("fit_panel", { height }),
    openWeb: (wordId: string | null) => call<null>("open_web", { wordId }),
    quit: () => call<null>("quit"),
    /** Registers a handler for an event sent to any window; gives back the unregister function. */
    listen: (event: string, handler: (payload: unknown) => void): (() => void) =>
      getShell().listen(event, handler),
  };
}

/** Calls an operation whose outcome the view does not wait for; its failure is dropped. */
export function fireAndForget(result: Promise<unknown>): void {
  result.catch(() => {});
}

export const backend = createBridge();
