/**
 * What the window shell puts into every page before any page script runs.
 * The pages touch nothing else of the shell; see README.md in this folder.
 */
export type ShellPlatform = "windows" | "linux" | "mac";

export interface SkrivoShell {
  /** The system the program runs on; the pages word a few texts after it. */
  readonly platform: ShellPlatform;
  /**
   * Runs the named command with its arguments (an object, `{}` when there are none).
   * Resolves with the command's JSON result; rejects with the failure string, either as the
   * reason itself or as an `Error` whose `message` is that string.
   */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Calls `handler` for every event of that name sent to the pages; returns the unlisten function. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __SKRIVO__?: SkrivoShell;
  }
}
