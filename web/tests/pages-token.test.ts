// The development server as `make run PAGES=dev` starts it: every answer, whatever it is, carries
// the run's token, as the program takes no answer without it.
import { createServer as createHttpServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createServer, type ViteDevServer } from "vite";

const TOKEN = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const here = import.meta.dirname;

// The project's own configuration, on a port of the test's choosing and without the hot-reload
// socket, so that a running development server is left alone.
async function startServer(token: string | undefined): Promise<{ vite: ViteDevServer; http: Server; origin: string; cache: string }> {
  const before = process.env.SKRIVO_PAGES_TOKEN;
  if (token === undefined) delete process.env.SKRIVO_PAGES_TOKEN;
  else process.env.SKRIVO_PAGES_TOKEN = token;
  const cache = mkdtempSync(join(tmpdir(), "skrivo-vite-"));
  try {
    const vite = await createServer({
      configFile: resolve(here, "../vite.config.ts"),
      root: resolve(here, ".."),
      cacheDir: cache,
      logLevel: "silent",
      optimizeDeps: { noDiscovery: true, include: [] },
      server: { middlewareMode: true, hmr: false, ws: false },
    });
    const http = createHttpServer(vite.middlewares);
    await new Promise<void>((done) => http.listen(0, "127.0.0.1", done));
    const { port } = http.address() as AddressInfo;
    return { vite, http, origin: `http://127.0.0.1:${port}`, cache };
  } finally {
    if (before === undefined) delete process.env.SKRIVO_PAGES_TOKEN;
    else process.env.SKRIVO_PAGES_TOKEN = before;
  }
}

async function stopServer(server: { vite: ViteDevServer; http: Server; cache: string }): Promise<void> {
  await new Promise((done) => server.http.close(done));
  await server.vite.close();
  rmSync(server.cache, { recursive: true, force: true });
}

describe("the development server with a token", () => {
  let server: Awaited<ReturnType<typeof startServer>>;
  beforeAll(async () => {
    server = await startServer(TOKEN);
  }, 60_000);
  afterAll(async () => {
    if (server) await stopServer(server);
  });

  it.each([
    ["a page", "/popup.html", 200],
    ["a module it transforms", "/src/popup/main.ts", 200],
    ["a style sheet as a module", "/src/popup/popup.css?import", 200],
    ["its own client", "/@vite/client", 200],
    ["a file that is not there", "/src/no-such-module.ts", 404],
  ])("sends the token with %s", async (_what, path, status) => {
    const answer = await fetch(server.origin + path);
    await answer.arrayBuffer();
    expect(answer.status).toBe(status);
    expect(answer.headers.get("X-Skrivo-Pages-Token")).toBe(TOKEN);
  }, 30_000);
});

describe("the development server without a token", () => {
  let server: Awaited<ReturnType<typeof startServer>>;
  beforeAll(async () => {
    server = await startServer(undefined);
  }, 60_000);
  afterAll(async () => {
    if (server) await stopServer(server);
  });

  it("sends none, and so has its answers refused by the program", async () => {
    const answer = await fetch(server.origin + "/popup.html");
    await answer.arrayBuffer();
    expect(answer.status).toBe(200);
    expect(answer.headers.has("X-Skrivo-Pages-Token")).toBe(false);
  });
});
