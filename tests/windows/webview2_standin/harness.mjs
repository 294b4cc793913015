// The Linux half of the WebView2 stand-in: takes the DLL's connections, draws each web view's
// page in Debian's Chromium and answers a test's control port. README.md next to this file is the
// protocol; this file follows it.
//
//   node tests/windows/webview2_standin/harness.mjs [--ready-file PATH] [--verbose]
//
// Once both ports listen, the two SKRIVO_WEBVIEW2_* lines go to the ready file (or to stdout).
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createRequire } from "node:module";
import { createServer as createTcpServer } from "node:net";
import { basename, dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// Taken before playwright loads, which is slow: a stop right after the start still ends cleanly.
process.on("SIGTERM", () => shutDown("SIGTERM"));
process.on("SIGINT", () => shutDown("SIGINT"));
// One failed step of one view must not end the harness for every other.
process.on("unhandledRejection", (error) => log(`unhandled: ${describe(error)}`));

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "..", "..", "..");
const { chromium } = createRequire(join(repo, "web", "package.json"))("playwright-core");

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const readyFile = option("--ready-file");
const verbose = args.includes("--verbose");

const log = (...parts) => console.error("webview2-standin:", ...parts);
const trace = (...parts) => verbose && log(...parts);
const describe = (error) => (error instanceof Error ? error.message.split("\n")[0] : String(error));

// Names the page cannot collide with by accident; both live on the page's window.
const POST_BINDING = "__skrivoStandinPost";
const DELIVER = "__skrivoStandinDeliver";
const RENDERING = "__skrivoStandinRendering";
// The engine's switch that stops it from treating a hidden or cloaked top-level window as not
// drawn (Chromium's native window occlusion on Windows).
const NO_NATIVE_OCCLUSION = /--disable-features=(?:[^\s]*,)?CalculateNativeWinOcclusion(?:[,\s]|$)/;
const E_FAIL = 0x80004005;
const BROWSER_PROCESS_EXITED = 0;
const RENDER_PROCESS_EXITED = 1;

// Installed before every other script of every document: the engine's half of chrome.webview.
function webviewShim({ binding, deliver }) {
  const target = new EventTarget();
  const webview = {
    postMessage(value) {
      const json = JSON.stringify(value);
      const sent = window[binding](json === undefined ? "null" : json);
      if (sent && typeof sent.catch === "function") sent.catch(() => {});
    },
    addEventListener(type, listener, options) {
      target.addEventListener(type, listener, options);
    },
    removeEventListener(type, listener, options) {
      target.removeEventListener(type, listener, options);
    },
  };
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, "webview", { value: webview, enumerable: true });
  Object.defineProperty(window, deliver, {
    value: (json) => target.dispatchEvent(new MessageEvent("message", { data: JSON.parse(json) })),
  });
}

// Installed first in every document: what the engine does for a view it does not draw (hidden
// through IsVisible, or its top-level window hidden or cloaked while native occlusion is on).
// The document's visibilityState is "hidden", and animation frames and ResizeObserver callbacks
// wait until the view is drawn again. `state` is the view's state when the document was made;
// later changes come through the installed `setRendered`.
function renderingGate({ control, rendered }) {
  let drawn = rendered;
  const frames = new Map(); // held animation frames, by the id handed out
  let nextFrame = -1;
  const observers = new Set(); // observers that had a callback while not drawn
  const realFrame = window.requestAnimationFrame.bind(window);
  const realCancel = window.cancelAnimationFrame.bind(window);
  const RealObserver = window.ResizeObserver;
  const visibility = () => (drawn ? "visible" : "hidden");
  Object.defineProperty(Document.prototype, "visibilityState", { get: visibility, configurable: true });
  Object.defineProperty(Document.prototype, "hidden", { get: () => !drawn, configurable: true });
  window.requestAnimationFrame = (callback) => {
    if (drawn) return realFrame(callback);
    const id = nextFrame--;
    frames.set(id, callback);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    if (id < 0) frames.delete(id);
    else realCancel(id);
  };
  class GatedObserver extends RealObserver {
    constructor(callback) {
      super((entries, observer) => {
        if (drawn) return callback(entries, observer);
        observers.add(this);
      });
      this.targets = new Map();
    }
    observe(target, options) {
      this.targets.set(target, options);
      return super.observe(target, options);
    }
    unobserve(target) {
      this.targets.delete(target);
      return super.unobserve(target);
    }
    disconnect() {
      this.targets.clear();
      observers.delete(this);
      return super.disconnect();
    }
    // Drawn again: the sizes as they are now, as the first frame's observation reports them.
    resume() {
      for (const [target, options] of this.targets) {
        super.unobserve(target);
        super.observe(target, options);
      }
    }
  }
  window.ResizeObserver = GatedObserver;
  Object.defineProperty(window, control, {
    value: (now) => {
      if (now === drawn) return;
      drawn = now;
      document.dispatchEvent(new Event("visibilitychange"));
      if (!drawn) return;
      const held = [...frames.values()];
      frames.clear();
      for (const callback of held) realFrame(callback);
      const waiting = [...observers];
      observers.clear();
      for (const observer of waiting) observer.resume();
    },
  });
}

// ---- Chromium: one browser for the harness's life, started again if it dies.

let browserStarting = null;
let shuttingDown = false;
let dllServer = null;
let controlServer = null;

function browser() {
  if (shuttingDown) return Promise.reject(new Error("the harness is ending"));
  if (!browserStarting) {
    const starting = chromium.launch({
      executablePath: process.env.SKRIVO_CHROMIUM || "/usr/bin/chromium",
      headless: true,
      // The harness ends Chromium itself, after its own goodbyes.
      handleSIGINT: false,
      handleSIGTERM: false,
      handleSIGHUP: false,
      // The page tests' flags: Chromium on a machine with no network.
      args: JSON.parse(readFileSync(join(repo, "web", "browser-tests", "chromium-args.json"), "utf8")),
    });
    browserStarting = starting;
    starting.then(
      (launched) => {
        log(`chromium ${launched.version()} started`);
        launched.on("disconnected", () => {
          if (browserStarting === starting) browserStarting = null;
          if (!shuttingDown) browserGone();
        });
      },
      (error) => {
        log(`chromium did not start: ${describe(error)}`);
        if (browserStarting === starting) browserStarting = null;
      },
    );
  }
  return browserStarting;
}

// Chromium itself ended: every view of every connection lost its engine, as when WebView2's
// browser process exits.
function browserGone() {
  log("chromium ended; every view gets processFailed kind 0");
  for (const connection of connections) connection.engineDied();
}

// ---- The DLL's connections.

const connections = []; // oldest first
const hostClosed = []; // every view the DLL closed, as {connection, view, page}, oldest first
let nextConnection = 1;
let nextId = 1;
let nextNavigationId = 1;

class Connection {
  constructor(socket) {
    this.number = nextConnection++;
    this.socket = socket;
    this.views = new Map();
    this.waiting = new Map(); // id → resolve, for the harness's round trips
    this.closed = false;
    // The environment's additional browser arguments, from hello.
    this.nativeOcclusion = true;
    this.pending = []; // received bytes not yet read
    this.pendingLength = 0;
    this.body = null; // a message waiting for its bodyLength bytes
    socket.setNoDelay(true);
    socket.on("data", (chunk) => this.received(chunk));
    socket.on("error", (error) => trace(`connection ${this.number}: ${describe(error)}`));
    socket.on("close", () => this.close());
    log(`connection ${this.number} opened`);
  }

  send(message) {
    if (this.closed) return;
    trace(`→ ${this.number}`, JSON.stringify(message).slice(0, 200));
    this.socket.write(JSON.stringify(message) + "\n");
  }

  // Sends a message that the DLL answers with the same id; null when the connection ends first.
  ask(message) {
    if (this.closed) return Promise.resolve(null);
    const id = nextId++;
    return new Promise((resolveAnswer) => {
      this.waiting.set(id, resolveAnswer);
      this.send({ ...message, id });
    });
  }

  received(chunk) {
    this.pending.push(chunk);
    this.pendingLength += chunk.length;
    if (this.body && this.pendingLength < this.body.bodyLength) return; // a long body still coming in
    let buffer = Buffer.concat(this.pending, this.pendingLength);
    for (;;) {
      if (this.body) {
        if (buffer.length < this.body.bodyLength) break;
        const message = this.body;
        this.body = null;
        message.body = buffer.subarray(0, message.bodyLength);
        buffer = buffer.subarray(message.bodyLength);
        this.handle(message);
        continue;
      }
      const end = buffer.indexOf(10);
      if (end < 0) break;
      const line = buffer.subarray(0, end).toString("utf8").trim();
      buffer = buffer.subarray(end + 1);
      if (!line) continue;
      let message;
      try {
        message = JSON.parse(line);
        if (!message || typeof message !== "object" || typeof message.op !== "string") throw new Error("no op");
      } catch (error) {
        log(`connection ${this.number}: ignored a bad line (${describe(error)}): ${line.slice(0, 120)}`);
        continue;
      }
      if (Number.isInteger(message.bodyLength) && message.bodyLength > 0) this.body = message;
      else this.handle({ ...message, body: Buffer.alloc(0) });
    }
    this.pending = buffer.length ? [Buffer.from(buffer)] : [];
    this.pendingLength = buffer.length;
  }

  handle(message) {
    trace(`← ${this.number}`, JSON.stringify({ ...message, body: undefined }).slice(0, 200));
    switch (message.op) {
      case "hello":
        this.nativeOcclusion = !NO_NATIVE_OCCLUSION.test(String(message.browserArguments ?? ""));
        browser().then(
          (launched) => this.send({ op: "ready", version: launched.version() }),
          // Without an engine there is nothing to be ready for: the DLL sees the connection end.
          () => this.socket.destroy(),
        );
        return;
      case "create":
        if (this.views.has(message.view)) {
          log(`connection ${this.number}: view ${message.view} exists already`);
          this.send({ op: "createFailed", view: message.view, hresult: E_FAIL });
          return;
        }
        this.views.set(message.view, new View(this, message));
        return;
      case "response":
      case "noResponse":
      case "decision":
      case "newWindowDecision": {
        const answer = this.waiting.get(message.id);
        if (!answer) {
          log(`connection ${this.number}: ${message.op} for unknown id ${message.id}`);
          return;
        }
        this.waiting.delete(message.id);
        answer(message);
        return;
      }
    }
    const view = this.views.get(message.view);
    if (!view) {
      log(`connection ${this.number}: ${message.op} for unknown view ${message.view}`);
      return;
    }
    view.handle(message);
  }

  engineDied() {
    for (const view of this.views.values()) this.send({ op: "processFailed", view: view.id, kind: BROWSER_PROCESS_EXITED });
    for (const view of this.views.values()) view.close();
    this.views.clear();
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    log(`connection ${this.number} closed`);
    for (const answer of this.waiting.values()) answer(null);
    this.waiting.clear();
    for (const view of this.views.values()) view.close();
    this.views.clear();
    const at = connections.indexOf(this);
    if (at >= 0) connections.splice(at, 1);
  }
}

// One controller of the DLL: a browser context with one page.
class View {
  constructor(connection, { view, width, height, visible, scale }) {
    this.connection = connection;
    this.id = view;
    this.scale = scaleOf(scale);
    // The controller's bounds, in physical pixels; the page's viewport is that at the scale.
    this.physicalWidth = size(width);
    this.physicalHeight = size(height);
    this.visible = !!visible;
    // The top-level window, until the DLL says otherwise: shown and not cloaked.
    this.shown = true;
    this.cloaked = false;
    this.rendered = this.drawn();
    this.focused = 0;
    this.parentMoved = 0;
    this.settings = {};
    this.devtools = 0;
    this.reloads = 0;
    this.navigations = []; // every top-level address that asked navigationStarting
    this.cancelled = [];
    this.posts = [];
    this.discardedPosts = 0;
    this.network = []; // requests the host left unanswered, which went on to the network
    this.outbox = []; // posts not yet dispatched, with the navigation they were posted in
    this.delivering = false;
    this.navigationCount = 0; // top-level navigations that replaced (or will replace) the document
    this.lastUri = ""; // the last top-level address the host let through
    this.byRequest = new WeakMap(); // navigation request → its navigation
    this.current = null; // the top-level navigation whose document is awaited
    this.hostNavigating = false;
    this.failNext = false;
    this.dropped = false;
    this.closed = false;
    this.context = null;
    this.page = null;
    this.chain = this.setUp().then(
      () => {
        if (!this.closed) connection.send({ op: "created", view: this.id });
      },
      (error) => {
        log(`view ${this.id}: could not be made: ${describe(error)}`);
        connection.send({ op: "createFailed", view: this.id, hresult: E_FAIL });
        this.close();
      },
    );
  }

  async setUp() {
    const launched = await browser();
    this.context = await launched.newContext({
      viewport: { width: this.width(), height: this.height() },
      deviceScaleFactor: this.scale,
    });
    if (this.closed) return this.context.close().catch(() => {});
    this.context.on("page", (page) => {
      // The view's own page shows up here before newPage returns it.
      if (this.page && page !== this.page) this.popup(page);
    });
    await this.context.route("**/*", (route, request) => this.route(route, request));
    this.page = await this.context.newPage();
    await this.page.exposeBinding(POST_BINDING, (source, json) => this.pagePosted(source, json));
    await this.page.addInitScript(renderingGate, { control: RENDERING, rendered: this.rendered });
    await this.page.addInitScript(webviewShim, { binding: POST_BINDING, deliver: DELIVER });
    this.page.on("framenavigated", (frame) => {
      // A document of the host's replaces a dropped one (an error page does not), from its commit:
      // its scripts, and the posts that answer them, come after.
      if (frame === this.page.mainFrame() && /^https?:/.test(frame.url())) this.dropped = false;
    });
    this.page.on("load", () => this.documentLoaded());
    this.page.on("requestfailed", (request) => this.requestFailed(request));
    this.page.on("crash", () => {
      log(`view ${this.id}: the page's renderer crashed`);
      this.dropped = true;
      this.current = null;
      this.connection.send({ op: "processFailed", view: this.id, kind: RENDER_PROCESS_EXITED });
    });
    log(`view ${this.id} of connection ${this.connection.number}: ${this.width()}×${this.height()} at ${this.scale}`);
  }

  // CSS pixels of the viewport.
  width() {
    return size(this.physicalWidth / this.scale);
  }

  height() {
    return size(this.physicalHeight / this.scale);
  }

  // Whether the engine draws the view: visible, and, unless native occlusion is off, its
  // top-level window shown and not cloaked.
  drawn() {
    return this.visible && (!this.connection.nativeOcclusion || (this.shown && !this.cloaked));
  }

  // Applied to the current document and to every later one, in the DLL's order.
  renderingChanged() {
    const now = this.drawn();
    if (now === this.rendered) return;
    this.rendered = now;
    trace(`view ${this.id}: ${now ? "drawn" : "not drawn"}`);
    this.run(async () => {
      await this.page.addInitScript(([control, value]) => window[control]?.(value), [RENDERING, now]);
      await this.page.evaluate(([control, value]) => window[control]?.(value), [RENDERING, now]).catch(() => {});
    });
  }

  // Every operation of the view runs after the ones before it, in the DLL's order.
  run(task) {
    this.chain = this.chain.then(() => (this.closed || !this.page ? undefined : task())).catch((error) => {
      log(`view ${this.id}: ${describe(error)}`);
    });
    return this.chain;
  }

  handle(message) {
    switch (message.op) {
      case "script":
        return this.run(() => this.page.addInitScript(String(message.source ?? "")));
      case "navigate":
        return this.run(() => this.navigate(String(message.uri ?? "")));
      case "reload":
        return this.run(() => this.reload());
      case "bounds":
        return this.run(() => {
          this.physicalWidth = size(message.width);
          this.physicalHeight = size(message.height);
          return this.page.setViewportSize({ width: this.width(), height: this.height() });
        });
      case "scale":
        return this.run(() => this.rescale(scaleOf(message.scale)));
      case "visible":
        this.visible = !!message.visible;
        return this.renderingChanged();
      case "window":
        this.shown = !!message.shown;
        this.cloaked = !!message.cloaked;
        return this.renderingChanged();
      case "focus":
        this.focused += 1;
        return;
      case "parentMoved":
        this.parentMoved += 1;
        return;
      case "settings":
        this.settings = message.settings && typeof message.settings === "object" ? message.settings : {};
        return;
      case "devtools":
        this.devtools += 1;
        return;
      case "post":
        return this.run(() => this.post(String(message.json)));
      case "key":
        return this.run(() =>
          typeof message.text === "string" ? this.page.keyboard.type(message.text) : this.page.keyboard.press(String(message.key)),
        );
      case "close":
        hostClosed.push({ connection: this.connection.number, view: this.id, page: this.name() });
        this.connection.views.delete(this.id);
        return this.run(() => this.close());
      default:
        log(`view ${this.id}: unknown op ${message.op}`);
    }
  }

  // The monitor's scale changed: the page's device scale factor follows, its viewport in CSS
  // pixels with it.
  async rescale(scale) {
    if (scale === this.scale) return;
    this.scale = scale;
    const session = await this.context.newCDPSession(this.page);
    await session.send("Emulation.setDeviceMetricsOverride", {
      width: this.width(),
      height: this.height(),
      deviceScaleFactor: scale,
      mobile: false,
    });
    await session.detach().catch(() => {});
  }

  // Not awaited to the end: how the navigation went reaches the host as navigationCompleted.
  navigate(uri) {
    this.hostNavigating = true;
    this.page.goto(uri, { waitUntil: "commit", timeout: 0 }).catch((error) => trace(`view ${this.id}: goto ${uri}: ${describe(error)}`));
  }

  reload() {
    this.reloads += 1;
    // A dropped document is gone with its renderer; WebView2 loads the last address again.
    if (this.dropped || !/^https?:/.test(this.page.url())) {
      if (this.lastUri) this.navigate(this.lastUri);
      return;
    }
    this.hostNavigating = true;
    this.page.reload({ waitUntil: "commit", timeout: 0 }).catch((error) => trace(`view ${this.id}: reload: ${describe(error)}`));
  }

  async route(route, request) {
    try {
      await this.answerRoute(route, request);
    } catch (error) {
      log(`view ${this.id}: ${request.url()}: ${describe(error)}`);
      await route.abort("failed").catch(() => {});
    }
  }

  async answerRoute(route, request) {
    let page;
    try {
      page = request.frame().page();
    } catch {
      // A window.open or target=_blank navigation, issued before the new page has a frame.
      if (request.isNavigationRequest()) return this.popupRequest(route, request);
      page = this.page; // a worker's request: still the view's
    }
    if (page !== this.page) {
      await route.abort("aborted").catch(() => {});
      return;
    }
    if (this.closed) return route.abort("aborted").catch(() => {});

    let navigation = null;
    if (request.isNavigationRequest() && request.frame() === this.page.mainFrame()) {
      navigation = await this.startNavigation(route, request);
      if (!navigation) return;
    }
    const answer = await this.connection.ask({
      op: "request",
      view: this.id,
      uri: request.url(),
      method: request.method(),
      headers: Object.entries(request.headers()),
    });
    if (!answer || this.closed) {
      await route.abort("failed").catch(() => {});
      return;
    }
    if (answer.op !== "response") {
      // The host put no response: the runtime sends the request on to the network.
      this.network.push(request.url());
      await route.continue().catch(() => {});
      return;
    }
    const status = Number(answer.status) || 0;
    // Known before the document can load.
    if (navigation) navigation.status = status;
    try {
      await route.fulfill({ status, headers: headerObject(answer.headers), body: answer.body });
    } catch (error) {
      if (navigation) navigation.status = undefined;
      log(`view ${this.id}: could not answer ${request.url()}: ${describe(error)}`);
      await route.abort("failed").catch(() => {});
    }
  }

  // navigationStarting and the host's decision; the navigation when it goes on.
  async startNavigation(route, request) {
    const uri = request.url();
    const before = request.redirectedFrom();
    const redirected = before && this.byRequest.get(before);
    // A redirect goes on as the same navigation, as in WebView2.
    const navigation = redirected ?? { navigationId: nextNavigationId++, done: false };
    navigation.uri = uri;
    navigation.status = undefined;
    const userInitiated = this.hostNavigating;
    this.hostNavigating = false;
    this.navigations.push(uri);
    const decision = await this.connection.ask({
      op: "navigationStarting",
      view: this.id,
      uri,
      userInitiated,
      navigationId: navigation.navigationId,
    });
    if (!decision || this.closed) {
      await route.abort("aborted").catch(() => {});
      return null;
    }
    if (decision.cancel) {
      this.cancelled.push(uri);
      await route.abort("aborted").catch(() => {});
      // WebView2 reports a cancelled navigation as one that did not succeed.
      this.finish(navigation, false, 0);
      return null;
    }
    this.byRequest.set(request, navigation);
    // A new document is on its way: posts not yet delivered to the old one are discarded.
    if (!redirected) this.navigationCount += 1;
    this.current = navigation;
    this.lastUri = uri;
    if (this.failNext) {
      this.failNext = false;
      await route.abort("failed").catch(() => {});
      this.finish(navigation, false, 0);
      return null;
    }
    return navigation;
  }

  documentLoaded() {
    const navigation = this.current;
    if (!navigation || navigation.status === undefined) return;
    // A late load of the document being replaced is not the new one's.
    if (withoutFragment(this.page.url()) !== withoutFragment(navigation.uri)) return;
    this.finish(navigation, navigation.status >= 200 && navigation.status < 300, navigation.status);
  }

  requestFailed(request) {
    const navigation = this.byRequest.get(request);
    if (navigation) this.finish(navigation, false, navigation.status ?? 0);
  }

  finish(navigation, success, status) {
    if (navigation.done) return;
    navigation.done = true;
    if (this.current === navigation) this.current = null;
    this.connection.send({ op: "navigationCompleted", view: this.id, success, status, navigationId: navigation.navigationId });
  }

  // A window the page opened: the host decides. No window of the stand-in lives on: WebView2
  // would open one when the host leaves it unhandled, but no host would answer its requests.
  async popupRequest(route, request) {
    await this.connection.ask({ op: "newWindow", view: this.id, uri: request.url() });
    await route.abort("aborted").catch(() => {});
  }

  // Chromium reports a window whose first navigation popupRequest took only much later, with
  // no address; one opened without an address (about:blank) comes here first.
  async popup(page) {
    if (page.url()) await this.connection.ask({ op: "newWindow", view: this.id, uri: page.url() });
    await page.close().catch(() => {});
  }

  pagePosted(source, json) {
    if (source.page !== this.page || this.closed) return;
    this.connection.send({ op: "message", view: this.id, source: source.frame.url(), json: String(json) });
  }

  post(json) {
    this.posts.push(json);
    this.outbox.push({ json, navigation: this.navigationCount });
    if (!this.delivering) this.deliver();
  }

  // Dispatches the posts in order to the document they were posted to. As in the runtime, a post
  // that a navigation overtook, or that finds no document (none yet, or a dead renderer's), is
  // discarded. One still on its way when the view closes goes with it, uncounted.
  async deliver() {
    this.delivering = true;
    try {
      while (this.outbox.length && !this.closed) {
        const { json, navigation } = this.outbox.shift();
        if (navigation === this.navigationCount && (await this.dispatch(json))) continue;
        if (this.closed) break;
        this.discardedPosts += 1;
        log(`view ${this.id}: a post was discarded: ${json.slice(0, 120)}`);
      }
    } finally {
      this.delivering = false;
    }
  }

  async dispatch(json) {
    if (this.dropped) return false;
    const deliver = ([name, text]) => {
      if (typeof window[name] !== "function") return false;
      window[name](text);
      return true;
    };
    return this.page.evaluate(deliver, [DELIVER, json]).catch(() => false);
  }

  // What a dead renderer leaves: no document, until the host reloads.
  async dropDocument() {
    this.dropped = true;
    this.current = null;
    this.navigationCount += 1;
    await this.page.goto("about:blank", { timeout: 10_000 });
  }

  name() {
    const url = this.page && /^https?:/.test(this.page.url()) ? this.page.url() : this.lastUri;
    try {
      const file = basename(new URL(url).pathname);
      return file.slice(0, file.length - extname(file).length);
    } catch {
      return "";
    }
  }

  describe() {
    return {
      connection: this.connection.number,
      view: this.id,
      page: this.name(),
      url: this.page ? this.page.url() : "",
      width: this.width(),
      height: this.height(),
      scale: this.scale,
      visible: this.visible,
      shown: this.shown,
      cloaked: this.cloaked,
      rendered: this.rendered,
      focused: this.focused,
      parentMoved: this.parentMoved,
      settings: this.settings,
      reloads: this.reloads,
      navigations: this.navigations,
      cancelled: this.cancelled,
      posts: this.posts,
      discardedPosts: this.discardedPosts,
      network: this.network,
      devtools: this.devtools,
    };
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    this.outbox = [];
    if (this.context) await this.context.close().catch(() => {});
  }
}

function size(value) {
  const number = Math.round(Number(value));
  return Number.isFinite(number) && number > 0 ? number : 1;
}

function scaleOf(value) {
  const number = Number(value);
  return Number.isFinite(number) && number >= 0.5 && number <= 5 ? number : 1;
}

function withoutFragment(url) {
  const at = url.indexOf("#");
  return at < 0 ? url : url.slice(0, at);
}

// The DLL's [name, value] pairs as playwright takes them; repeated names are joined.
function headerObject(pairs) {
  const headers = {};
  for (const pair of Array.isArray(pairs) ? pairs : []) {
    if (!Array.isArray(pair) || pair.length < 2) continue;
    const name = String(pair[0]).toLowerCase();
    const value = String(pair[1]);
    if (!(name in headers)) headers[name] = value;
    else headers[name] += name === "set-cookie" ? "\n" + value : ", " + value;
  }
  return headers;
}

// ---- The control port.

// The newest connection's view of that page name.
function findView(name) {
  for (let at = connections.length - 1; at >= 0; at -= 1) {
    for (const view of connections[at].views.values()) {
      if (!view.closed && view.page && view.name() === name) return view;
    }
  }
  throw new Error(`no page named ${JSON.stringify(name)}`);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const control = {
  closed() {
    return hostClosed;
  },
  views() {
    return connections
      .slice()
      .reverse()
      .flatMap((connection) => [...connection.views.values()].map((view) => view.describe()));
  },
  async eval({ page, expression }) {
    return { value: await findView(page).page.evaluate(String(expression)) };
  },
  // Polls, so it outlives reloads and new connections: the name is looked up each time.
  async waitFor({ page, expression, timeoutMs }) {
    const deadline = Date.now() + (Number(timeoutMs) > 0 ? Number(timeoutMs) : 5000);
    let last = "false";
    for (;;) {
      try {
        const value = await findView(page).page.evaluate(String(expression));
        if (value) return { value };
        last = JSON.stringify(value);
      } catch (error) {
        last = describe(error);
      }
      if (Date.now() >= deadline) throw new Error(`${expression} on ${page} not true after ${timeoutMs} ms (last: ${last})`);
      await sleep(50);
    }
  },
  async press({ page, key }) {
    await findView(page).page.keyboard.press(String(key));
    return {};
  },
  async screenshot({ page, path }) {
    await findView(page).page.screenshot({ path: String(path) });
    return {};
  },
  message({ page, source, json }) {
    const view = findView(page);
    const text = typeof json === "string" ? json : JSON.stringify(json);
    view.connection.send({ op: "message", view: view.id, source: source ?? view.page.url(), json: text });
    return {};
  },
  async processFailed({ page, kind }) {
    const number = Number(kind);
    if (number === BROWSER_PROCESS_EXITED) {
      const connection = page ? findView(page).connection : connections[connections.length - 1];
      if (!connection) throw new Error("no connection");
      connection.engineDied();
      return {};
    }
    if (number !== 1 && number !== 2) throw new Error(`kind ${kind} is not 0, 1 or 2`);
    const view = findView(page);
    await view.dropDocument();
    view.connection.send({ op: "processFailed", view: view.id, kind: number });
    return {};
  },
  failNextNavigation({ page }) {
    findView(page).failNext = true;
    return {};
  },
};

function serveControl(request, response) {
  const chunks = [];
  request.on("data", (chunk) => chunks.push(chunk));
  request.on("end", async () => {
    const name = new URL(request.url ?? "/", "http://x").pathname.slice(1);
    let status = 200;
    let answer;
    try {
      const handler = Object.hasOwn(control, name) ? control[name] : null;
      if (!handler) throw new Error(`no command ${name}`);
      const text = Buffer.concat(chunks).toString("utf8").trim();
      answer = await handler(text ? JSON.parse(text) : {});
    } catch (error) {
      status = 500;
      answer = { error: describe(error) };
      trace(`control ${name}: ${answer.error}`);
    }
    const body = JSON.stringify(answer ?? {});
    response.writeHead(status, { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) });
    response.end(body);
  });
}

// ---- Start and end.

const sockets = new Set();
dllServer = createTcpServer((socket) => {
  sockets.add(socket);
  socket.on("close", () => sockets.delete(socket));
  connections.push(new Connection(socket));
});
controlServer = createHttpServer(serveControl);

const listen = (server) =>
  new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => done(server.address().port));
  });

const [dllPort, controlPort] = await Promise.all([listen(dllServer), listen(controlServer)]);
const lines = `SKRIVO_WEBVIEW2_STANDIN=127.0.0.1:${dllPort}\nSKRIVO_WEBVIEW2_CONTROL=127.0.0.1:${controlPort}\n`;
if (readyFile) {
  // Whole or not at all: the reader polls for the file.
  writeFileSync(readyFile + ".part", lines);
  renameSync(readyFile + ".part", readyFile);
} else {
  process.stdout.write(lines);
}
log(`listening: DLL on ${dllPort}, control on ${controlPort}`);
browser().catch(() => {}); // started now so the first environment does not wait for it

async function shutDown(signal) {
  if (shuttingDown) return;
  shuttingDown = true;
  log(`${signal}: closing`);
  dllServer?.close();
  controlServer?.close();
  controlServer?.closeAllConnections();
  for (const socket of sockets) socket.destroy();
  const starting = browserStarting;
  if (starting) await Promise.race([starting.then((launched) => launched.close()).catch(() => {}), sleep(5000)]);
  process.exit(0);
}
