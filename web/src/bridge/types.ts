// The records the commands answer with, as far as the pages read them.

export interface User {
  id: string;
  email: string;
  displayName?: string | null;
}

export interface Notebook {
  id: string;
  title: string;
  targetLang: string;
  [other: string]: unknown;
}

export interface Capture {
  text?: string | null;
  context?: string | null;
  app?: string | null;
  permission?: string;
  via?: string;
}

export interface Snapshot {
  connected: boolean;
  user: User | null;
  notebooks: Notebook[];
  notebookId: string | null;
  capture: Capture | null;
  shortcut: string;
  permission: string;
  version?: string;
  /** Words of this account waiting on this computer for the service. */
  pendingWords?: number;
}

export interface Example {
  sentence?: string;
  translation?: string | null;
  [other: string]: unknown;
}

export interface Meaning {
  meaning?: string;
  gloss?: string | null;
  examples?: Example[];
  [other: string]: unknown;
}

/** One card of the word-card generator, passed through from the service. */
export interface WordCard {
  headword?: string;
  correction?: string | null;
  pos?: string | null;
  level?: string | null;
  pronunciation?: string | null;
  meanings?: Meaning[];
  [other: string]: unknown;
}

/** The word record sent with add_word. */
export interface WordPayload {
  headword: string;
  category?: string;
  source: "ai" | "manual";
  meanings?: Meaning[];
  memo?: string;
  [other: string]: unknown;
}

export interface RecentWord {
  /** Null while the word waits on this computer: it has no page on the web yet. */
  id: string | null;
  headword: string;
  notebookId: string;
  userId?: string;
  addedAt: number;
  pending?: boolean;
}

/** The answer of add_word when the service could not be reached and the word was kept. */
export interface QueuedWord {
  queued: true;
}
