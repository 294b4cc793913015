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
  constructor(connection, { view, width, height, visible }) {
    this.connection = connection;
    this.id = view;
    this.width = size(width);
    this.height = size(height);
    this.visible = !!visible;
    this.focused = 0;
    this.parentMoved = 0;
    this.settings = {};
    this.devtools = 0;
    this.reloads = 0;
    this.navigations = []; // every top-level address that asked navigationStarting
    this.cancelled = [];
    this.posts = [];
    this.outbox = []; // posts not yet dispatched in a document
    this.delivering = false;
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
      viewport: { width: this.width, height: this.height },
      deviceScaleFactor: 1,
    });
    if (this.closed) return this.context.close().catch(() => {});
    this.context.on("page", (page) => {
      // The view's own page shows up here before newPage returns it.
      if (this.page && page !== this.page) this.popup(page);
    });
    await this.context.route("**/*", (route, request) => this.route(route, request));
    this.page = await this.context.newPage();
    await this.page.exposeBinding(POST_BINDING, (source, json) => this.pagePosted(source, json));
    await this.page.addInitScript(webviewShim, { binding: POST_BINDING, deliver: DELIVER });
    this.page.on("domcontentloaded", () => {
      // A document of the host's replaces a dropped one (an error page does not).
      if (/^https?:/.test(this.page.url())) this.dropped = false;
    });
    this.page.on("load", () => this.documentLoaded());
    this.page.on("requestfailed", (request) => this.requestFailed(request));
    this.page.on("crash", () => {
      log(`view ${this.id}: the page's renderer crashed`);
      this.dropped = true;
      this.current = null;
      this.connection.send({ op: "processFailed", view: this.id, kind: RENDER_PROCESS_EXITED });
    });
    log(`view ${this.id} of connection ${this.connection.number}: ${this.width}×${this.height}`);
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
          this.width = size(message.width);
          this.height = size(message.height);
          return this.page.setViewportSize({ width: this.width, height: this.height });
        });
      case "visible":
        this.visible = !!message.visible;
        return;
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
        this.connection.views.delete(this.id);
        return this.run(() => this.close());
      default:
        log(`view ${this.id}: unknown op ${message.op}`);
    }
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
    if (!answer || answer.op !== "response" || this.closed) {
      await route.abort("failed").catch(() => {});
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
    this.outbox.push(json);
    if (!this.delivering) this.deliver();
  }

  // Dispatches the posts in order; one that finds no document with the shim waits for the next,
  // so none posted before the page was there is lost.
  async deliver() {
    this.delivering = true;
    try {
      while (this.outbox.length && !this.closed) {
        if (await this.dispatch(this.outbox[0])) this.outbox.shift();
        else await this.nextDocument();
      }
    } finally {
      this.delivering = false;
    }
  }

  async dispatch(json) {
    // A dropped document is no place for it: it waits for the one the host loads next.
    if (this.dropped) return false;
    const deliver = ([name, text]) => {
      if (typeof window[name] !== "function") return false;
      window[name](text);
      return true;
    };
    return this.page.evaluate(deliver, [DELIVER, json]).catch(() => false);
  }

  nextDocument() {
    return new Promise((done) => {
      const finish = () => {
        clearTimeout(timer);
        this.page.off("domcontentloaded", finish);
        done();
      };
      const timer = setTimeout(finish, 500);
      this.page.on("domcontentloaded", finish);
    });
  }

  // What a dead renderer leaves: no document, until the host reloads.
  async dropDocument() {
    this.dropped = true;
    this.current = null;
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
      width: this.width,
      height: this.height,
      visible: this.visible,
      focused: this.focused,
      parentMoved: this.parentMoved,
      settings: this.settings,
      reloads: this.reloads,
      navigations: this.navigations,
      cancelled: this.cancelled,
      posts: this.posts,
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
