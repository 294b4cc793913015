// Drives the built pages in Chromium against a scripted stand-in of the window shell.
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

const here = import.meta.dirname;
export const distDir = resolve(process.env.SKRIVO_WEB_DIST ?? join(here, "..", "dist"));
export const screenshotDir = resolve(process.env.SKRIVO_SCREENSHOTS ?? join(here, "..", "..", "build", "web-screenshots"));
export const csp = readFileSync(join(here, "..", "csp.txt"), "utf8").trim();
// Chromium on a machine with no network: no background traffic, no sandbox (run as root in CI).
// Shared with the WebView2 stand-in's harness (tests/windows/webview2_standin/harness.mjs).
const chromiumArgs: string[] = JSON.parse(readFileSync(join(here, "chromium-args.json"), "utf8"));

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".woff2": "font/woff2",
};

/** Serves the built folder the way the shell serves the embedded table: exact paths, one policy. */
export async function startServer(): Promise<{ origin: string; server: Server; requests: string[] }> {
  if (!existsSync(join(distDir, "popup.html"))) throw new Error(`no built pages in ${distDir}`);
  const requests: string[] = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url ?? "/", "http://x").pathname;
    requests.push(path);
    const file = normalize(join(distDir, path));
    const type = TYPES[extname(path)];
    if (!file.startsWith(distDir + "/") || !type || !existsSync(file)) {
      res.writeHead(404, { "Content-Security-Policy": csp }).end();
      return;
    }
    res.writeHead(200, { "Content-Type": type, "Content-Security-Policy": csp, "X-Content-Type-Options": "nosniff" });
    res.end(readFileSync(file));
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("no address");
  return { origin: `http://127.0.0.1:${address.port}`, server, requests };
}

// playwright gives every launch a fresh, empty profile folder of its own and removes it afterwards.
export async function launch(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.SKRIVO_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: chromiumArgs,
  });
}


/** A command's scripted answer: a value, or a failure, after an optional delay; "hold" waits for release. */
export interface Served {
  browser: Browser;
  origin: string;
  requests: string[];
}

/** The page server and the browser of one test file: up before its first test, closed after its last. */
export function servePagesInBrowser(): Served {
  const served = {} as Served;
  let stop = () => {};
  beforeAll(async () => {
    const started = await startServer();
    served.origin = started.origin;
    served.requests = started.requests;
    stop = () => started.server.close();
    served.browser = await launch();
  });
  afterAll(async () => {
    await served.browser?.close();
    stop();
  });
  return served;
}

export type Reply = { ok: unknown; delay?: number } | { fail: unknown; asError?: boolean; delay?: number } | "hold";

export interface FakeSetup {
  platform?: "windows" | "linux" | "mac";
  replies: Record<string, Reply | Reply[]>;
}

/** Installed before any page script runs: the shell object, its call log and its controls. */
function installFakeShell(setup: FakeSetup): void {
  type Held = { command: string; resolve: (v: unknown) => void; reject: (r: unknown) => void };
  const replies: Record<string, unknown> = { ...setup.replies };
  const calls: Array<{ command: string; args: unknown }> = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const held: Held[] = [];
  const take = (command: string): unknown => {
    const reply = replies[command];
    if (Array.isArray(reply)) return reply.length > 1 ? reply.shift() : reply[0];
    return reply;
  };
  const w = window as unknown as Record<string, unknown>;
  w.__SKRIVO__ = {
    platform: setup.platform ?? "windows",
    invoke(command: string, args: unknown) {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      const reply = take(command) as { ok?: unknown; fail?: unknown; asError?: boolean; delay?: number } | "hold" | undefined;
      return new Promise((resolve, reject) => {
        if (reply === "hold") {
          held.push({ command, resolve, reject });
          return;
        }
        const settle = () => {
          if (reply === undefined) resolve(null);
          else if ("fail" in reply) reject(reply.asError ? new Error(String(reply.fail)) : reply.fail);
          else resolve(reply.ok);
        };
        const delay = reply && reply !== null && typeof reply === "object" ? reply.delay ?? 0 : 0;
        if (delay > 0) setTimeout(settle, delay);
        else settle();
      });
    },
    listen(event: string, handler: (payload: unknown) => void) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  };
  w.__fake = {
    calls,
    set(command: string, reply: unknown) {
      replies[command] = reply;
    },
    emit(event: string) {
      for (const handler of listeners.get(event) ?? []) handler(null);
    },
    heldCount(command: string) {
      return held.filter((h) => h.command === command).length;
    },
    release(command: string, reply: { ok?: unknown; fail?: unknown }) {
      const index = held.findIndex((h) => h.command === command);
      if (index < 0) throw new Error(`nothing held for ${command}`);
      const [h] = held.splice(index, 1);
      if ("fail" in reply) h!.reject(reply.fail);
      else h!.resolve(reply.ok);
    },
  };
}

/**
 * The Windows shell as the bridge script sees it in WebView2: window.chrome.webview, whose
 * postMessage gets the scripted replies and answers with the messages the shell posts back
 * (answer_message, event_message in src/core/desktop/webview_messages.cpp). The bridge script
 * itself is added after this one; the controls are the fake shell's.
 */
function installWebViewShim(setup: FakeSetup): void {
  type Scripted = { ok?: unknown; fail?: unknown; delay?: number } | "hold" | undefined;
  const replies: Record<string, unknown> = { ...setup.replies };
  const calls: Array<{ command: string; args: unknown }> = [];
  const held: Array<{ command: string; id: unknown }> = [];
  const take = (command: string): unknown => {
    const reply = replies[command];
    if (Array.isArray(reply)) return reply.length > 1 ? reply.shift() : reply[0];
    return reply;
  };
  const view = new EventTarget() as EventTarget & { postMessage(message: unknown): void };
  // The shell reads the page's message as JSON and posts JSON back, which the page gets parsed.
  const deliver = (data: Record<string, unknown>) =>
    view.dispatchEvent(new MessageEvent("message", { data: JSON.parse(JSON.stringify(data)) }));
  const answer = (id: unknown, reply: { ok?: unknown; fail?: unknown } | undefined) => {
    const ok = !(reply && "fail" in reply);
    // A failure travels as its text; a result without a value is null.
    const value = ok ? (reply?.ok ?? null) : String(reply!.fail);
    deliver({ kind: "answer", id: typeof id === "number" && Number.isInteger(id) ? id : null, ok, value });
  };
  // Answers come in a later task, as from the shell, and not from a timer the page's clock may hold.
  const later = new MessageChannel();
  const due: Array<() => void> = [];
  later.port1.onmessage = () => due.shift()?.();
  const soon = (work: () => void) => {
    due.push(work);
    later.port2.postMessage(null);
  };
  view.postMessage = (message: unknown) => {
    const request = JSON.parse(JSON.stringify(message)) as { id?: unknown; command?: unknown; args?: unknown };
    const command = String(request.command);
    // The shell moves the window itself on the bridge's own drag command; no page sends it.
    if (command === "__drag__") {
      soon(() => answer(request.id, { ok: null }));
      return;
    }
    calls.push({ command, args: request.args === undefined ? {} : request.args });
    const reply = take(command) as Scripted;
    if (reply === "hold") {
      held.push({ command, id: request.id });
      return;
    }
    const delay = reply && typeof reply === "object" ? reply.delay ?? 0 : 0;
    if (delay > 0) setTimeout(() => answer(request.id, reply), delay);
    else soon(() => answer(request.id, reply));
  };
  const w = window as unknown as Record<string, unknown>;
  w.chrome = Object.assign((w.chrome as object | undefined) ?? {}, { webview: view });
  w.__fake = {
    calls,
    set(command: string, reply: unknown) {
      replies[command] = reply;
    },
    emit(event: string) {
      deliver({ kind: "event", name: event, answers: null });
    },
    heldCount(command: string) {
      return held.filter((h) => h.command === command).length;
    },
    release(command: string, reply: { ok?: unknown; fail?: unknown }) {
      const index = held.findIndex((h) => h.command === command);
      if (index < 0) throw new Error(`nothing held for ${command}`);
      const [h] = held.splice(index, 1);
      answer(h!.id, reply);
    },
  };
}

/** The Windows program's bridge script, when the run names it (SKRIVO_BRIDGE_SCRIPT). */
const webViewBridge = process.env.SKRIVO_BRIDGE_SCRIPT ? readFileSync(process.env.SKRIVO_BRIDGE_SCRIPT, "utf8") : null;

/** The exported script says "windows"; a suite that asks for another platform gets that name in its place. */
function bridgeFor(platform: FakeSetup["platform"]): string {
  const exported = 'const platform = "windows";';
  if (!webViewBridge!.includes(exported)) throw new Error("the bridge script no longer names its platform as expected");
  return webViewBridge!.replace(exported, `const platform = ${JSON.stringify(platform ?? "windows")};`);
}

export interface PageOptions {
  colorScheme?: "light" | "dark";
  reducedMotion?: "reduce" | "no-preference";
  width?: number;
  height?: number;
  clock?: boolean;
}

export class Harness {
  context!: BrowserContext;
  page!: Page;
  errors: string[] = [];

  constructor(
    private browser: Browser,
    private origin: string,
  ) {}

  async open(file: "popup" | "panel" | "settings", setup: FakeSetup, options: PageOptions = {}): Promise<Page> {
    const sizes = { popup: [360, 420], panel: [340, 480], settings: [520, 680] } as const;
    this.context = await this.browser.newContext({
      viewport: { width: options.width ?? sizes[file][0], height: options.height ?? sizes[file][1] },
      colorScheme: options.colorScheme ?? "light",
      reducedMotion: options.reducedMotion ?? "reduce",
      deviceScaleFactor: 2,
    });
    this.page = await this.context.newPage();
    this.errors = [];
    this.page.on("pageerror", (error) => this.errors.push(error.message));
    this.page.on("console", (message) => {
      if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) this.errors.push(message.text());
    });
    this.page.on("response", (response) => {
      if (response.status() >= 400 && !response.url().endsWith("/favicon.ico")) this.errors.push(`${response.status()} ${response.url()}`);
    });
    if (options.clock) await this.page.clock.install();
    if (webViewBridge) {
      await this.page.addInitScript(installWebViewShim, setup);
      await this.page.addInitScript({ content: bridgeFor(setup.platform) });
    } else {
      await this.page.addInitScript(installFakeShell, setup);
    }
    await this.page.goto(`${this.origin}/${file}.html`);
    return this.page;
  }

  async close(): Promise<void> {
    await this.context?.close();
  }

  calls(command?: string): Promise<Array<{ command: string; args: Record<string, unknown> }>> {
    return this.page.evaluate(
      (name) => {
        const all = (window as unknown as { __fake: { calls: Array<{ command: string; args: Record<string, unknown> }> } }).__fake.calls;
        return name ? all.filter((c) => c.command === name) : all;
      },
      command ?? null,
    );
  }

  set(command: string, reply: Reply | Reply[]): Promise<void> {
    return this.page.evaluate(([c, r]) => (window as any).__fake.set(c, r), [command, reply] as const);
  }

  emit(event: string): Promise<void> {
    return this.page.evaluate((e) => (window as any).__fake.emit(e), event);
  }

  release(command: string, reply: { ok?: unknown; fail?: unknown }): Promise<void> {
    return this.page.evaluate(([c, r]) => (window as any).__fake.release(c, r), [command, reply] as const);
  }

  async waitHeld(command: string, count = 1): Promise<void> {
    await this.page.waitForFunction(([c, n]) => (window as any).__fake.heldCount(c) >= n, [command, count] as const);
  }

  async waitCall(command: string, count = 1): Promise<void> {
    await this.page.waitForFunction(
      ([c, n]) => (window as any).__fake.calls.filter((x: { command: string }) => x.command === c).length >= n,
      [command, count] as const,
    );
  }

  async shot(name: string): Promise<void> {
    mkdirSync(screenshotDir, { recursive: true });
    await this.page.evaluate(() => document.fonts.ready);
    await this.page.screenshot({ path: join(screenshotDir, `${name}.png`) });
  }
}

// Sample data shared by the suites.
export const ID = (n: number) => `01HZX3W5B7N4Q2J8K6M9P0R${String(n).padStart(3, "0")}`;
export const english = { id: ID(1), title: "English", targetLang: "en-GB" };
export const persian = { id: ID(2), title: "Persian", targetLang: "fa-IR" };
export const spanish = { id: ID(3), title: "Spanish", targetLang: "es" };
export const user = { id: "U1", email: "ana@example.com", displayName: "Ana Lima" };

export function snapshot(overrides: Record<string, unknown> = {}) {
  return {
    connected: true,
    user,
    notebooks: [english, spanish],
    notebookId: english.id,
    capture: null,
    shortcut: "CommandOrControl+Shift+L",
    permission: "not_needed",
    version: "0.1.1",
    ...overrides,
  };
}

export const signedOut = () => snapshot({ connected: false, user: null, notebooks: [], notebookId: null });
