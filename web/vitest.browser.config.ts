import { defineConfig } from "vitest/config";

// The page suite drives the built pages in a real browser engine; it needs the built folder
// (SKRIVO_WEB_DIST) and runs its files one after another to spare the machine.
export default defineConfig({
  test: {
    include: ["browser-tests/**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 30000,
    hookTimeout: 60000,
    // A page under a loaded machine may take longer than the 1 s default to get there.
    expect: { poll: { timeout: 10000 } },
  },
});
