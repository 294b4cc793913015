import { resolve } from "node:path";
import { defineConfig, type Plugin } from "vite";

const here = import.meta.dirname;

// `make run PAGES=dev` gives this server and the program a token of the run's own
// (SKRIVO_PAGES_TOKEN); the program takes only answers that carry it, so that another user's
// server on the port cannot hand the pages out. Ahead of Vite's own handlers, so that every answer
// has it: files, transforms, refusals.
function pagesToken(): Plugin {
  return {
    name: "skrivo-pages-token",
    apply: "serve",
    configureServer(server) {
      const token = process.env.SKRIVO_PAGES_TOKEN;
      if (!token) return;
      server.middlewares.use((_request, response, next) => {
        response.setHeader("X-Skrivo-Pages-Token", token);
        next();
      });
    },
  };
}

// Three pages, one flat output folder that is embedded into the executable as-is.
export default defineConfig({
  base: "/",
  plugins: [pagesToken()],
  resolve: {
    alias: { "@fonts": resolve(here, "node_modules/@fontsource-variable") },
  },
  // `make run PAGES=dev`: the program fetches the pages from here and serves them as its own
  // (skrivo://app/), so the hot-reload socket must be named in full: the pages' origin is not this
  // server's. The port is fixed in the program and in its development policy.
  server: {
    host: "127.0.0.1",
    port: 1420,
    strictPort: true,
    hmr: { protocol: "ws", host: "127.0.0.1", port: 1420, clientPort: 1420 },
  },
  build: {
    target: "es2022",
    outDir: "dist",
    emptyOutDir: true,
    // Fonts and images stay files: the policy allows no data: fonts.
    assetsInlineLimit: 0,
    // The web views support module preloading natively.
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      input: {
        popup: resolve(here, "popup.html"),
        panel: resolve(here, "panel.html"),
        settings: resolve(here, "settings.html"),
      },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    include: ["tests/**/*.test.ts"],
    environment: "node",
  },
});
