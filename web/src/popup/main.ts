// The card: opens after each capture, shows the word with its meanings and adds it to a notebook.
import "./popup.css";
import { backend, fireAndForget, isQueued, normalizeError, platform, type Notebook, type Snapshot, type WordCard } from "../bridge/bridge";
import { afterNextFrame, button, el, findRoot, notebookGlyph, reportHeight, setNote, setText } from "../common/dom";
import {
  buildWordPayload,
  classifyCapture,
  isRightToLeft,
  lookupHint,
  normalizeWord,
  pickPhrase,
  routeNotebook,
  sentenceAround,
  splitTokens,
} from "../text/rules";

interface CardView {
  root: HTMLElement;
  state: Snapshot | null;
  enter: (() => void) | null;
  closeTimer: ReturnType<typeof setTimeout> | null;
  generation: number;
  opening: number;
}

const view: CardView = {
  root: findRoot("popup.html"),
  state: null,
  enter: null,
  closeTimer: null,
  generation: 0,
  opening: 0,
};

function cancelClose(): void {
  if (view.closeTimer !== null) clearTimeout(view.closeTimer);
  view.closeTimer = null;
}

function close(): void {
  cancelClose();
  view.generation += 1;
  view.enter = null;
  fireAndForget(backend.hide());
}

function notebooks(): Notebook[] {
  return Array.isArray(view.state?.notebooks) ? view.state!.notebooks : [];
}

function chosenNotebook(): Notebook | null {
  const all = notebooks();
  return all.find((notebook) => notebook.id === view.state?.notebookId) ?? all[0] ?? null;
}

interface Head {
  title: HTMLElement;
  meta: HTMLElement;
}

/** Starts every view: a new generation and no Enter action. */
function startView(): void {
  view.generation += 1;
  view.enter = null;
  prepared = null;
  view.root.classList.remove("waiting");
}

const reducedMotion = window.matchMedia("(prefers-reduced-motion: reduce)");

function restartEntrance(): void {
  // Without motion there is nothing to restart, and restarting costs a layout of the whole card.
  if (reducedMotion.matches) return;
  view.root.classList.remove("drawn");
  void view.root.offsetWidth; // restarts the entrance animation
  view.root.classList.add("drawn");
}

/** Starts a view drawn from nothing: an empty root with the head on top. */
function drawHead(title: string, meta: string): Head {
  startView();
  view.root.replaceChildren();
  view.root.removeAttribute("aria-label");
  restartEntrance();
  const head = buildHead(title, meta);
  view.root.append(head.element);
  return head;
}

function buildHead(title: string, meta: string): Head & { element: HTMLElement } {
  const head = el("header", "head");
  head.dataset.dragRegion = "";
  const mark = el("div", "mark");
  mark.append(notebookGlyph(14));
  const titles = el("div", "titles");
  const titleEl = el("h1", "title");
  setText(titleEl, title);
  const metaEl = el("p", "meta", meta);
  titles.append(titleEl, metaEl);
  const closeButton = button("close", "\u00d7", close);
  closeButton.setAttribute("aria-label", "Close");
  head.append(mark, titles, closeButton);
  return { element: head, title: titleEl, meta: metaEl };
}

async function open(): Promise<void> {
  cancelClose();
  const opening = ++view.opening;
  let state: Snapshot;
  try {
    state = await backend.state();
  } catch {
    if (opening !== view.opening) return;
    drawHead("Skrivo", "");
    const note = el("p", "note");
    setNote(note, "Skrivo could not start the card. Try again in a moment.", true);
    view.root.append(note);
    return;
  }
  if (opening !== view.opening) return;
  view.state = state;
  if (!state.connected) {
    drawSignedOut();
    return;
  }
  const capture = state.capture ?? null;
  const kind = classifyCapture(capture);
  if (kind.kind === "word") drawCard(kind.headword, kind.sentence, capture?.app ?? null);
  else if (kind.kind === "sentence") drawPick(kind.text);
  else drawType("");
}

function drawSignedOut(): void {
  drawHead("Connect Skrivo", "");
  const intro = el("p", "note", "Connect this app to your Skrivo account to add words. You allow it in your browser; the app never sees your password.");
  const status = el("p", "note status");
  const row = el("div", "row");
  const connectButton = button("primary", "Connect to Skrivo", () => connect());
  const cancelButton = button("", "Cancel", () => fireAndForget(backend.cancelConnect()));
  row.append(connectButton);
  view.root.append(intro, status, row);

  const connect = (): void => {
    if (connectButton.disabled) return;
    connectButton.disabled = true;
    connectButton.textContent = "Waiting for the browser\u2026";
    setNote(status, "Allow Skrivo in the browser tab that just opened.");
    row.append(cancelButton);
    backend.connect().then(
      () => void open(),
      (reason: unknown) => {
        connectButton.disabled = false;
        connectButton.textContent = "Connect to Skrivo";
        cancelButton.remove();
        const code = normalizeError(reason);
        if (code === "cancelled") setNote(status, "Nothing was connected.");
        else if (code === "offline") setNote(status, "You seem to be offline. Try again in a moment.", true);
        else if (code === "timeout") setNote(status, "The browser did not answer in time. Try again.", true);
        else setNote(status, "Could not connect. Try again.", true);
      },
    );
  };
  view.enter = () => {
    if (!connectButton.disabled) connect();
  };
}

function drawType(startText: string): void {
  drawHead("Add a word", "Type it, then press Enter");
  const field = el("input", "typed");
  field.type = "text";
  field.value = startText;
  field.placeholder = "A word or a short phrase";
  field.setAttribute("aria-label", "Word to add");
  field.autocomplete = "off";
  field.spellcheck = false;
  field.setAttribute("autocapitalize", "off");
  field.setAttribute("autocorrect", "off");
  const error = el("p", "note");
  const follow = (): void => {
    field.dir = isRightToLeft(field.value) ? "rtl" : "ltr";
  };
  follow();
  field.addEventListener("input", () => {
    follow();
    setNote(error, "", true);
  });
  view.root.append(field, error);
  if (view.state?.permission === "missing") view.root.append(permissionBox());
  view.enter = () => {
    const word = normalizeWord(field.value);
    if (word === null) setNote(error, "Type a word or a phrase of up to four words.", true);
    else drawCard(word, "", null);
  };
  field.focus();
}

function permissionBox(): HTMLElement {
  const box = el("div", "permission");
  box.append(
    el("p", "", "To add the word you select in any app, allow Skrivo under Privacy & Security, Accessibility. Skrivo reads only the selected text, and only when you press the shortcut."),
    button("", "Open System Settings", () => fireAndForget(backend.openAccessibilitySettings())),
  );
  return box;
}

function drawPick(text: string): void {
  drawHead("Pick the word", "That is more than a word. Choose up to four in a row.");
  const words = splitTokens(text);
  const box = el("div", "tokens");
  const note = el("p", "note");
  const row = el("div", "row");
  const lookButton = button("primary", "Look it up", () => view.enter?.());
  lookButton.disabled = true;
  row.append(lookButton, button("", "Type instead", () => drawType("")));

  let start: number | null = null;
  let end: number | null = null;
  const tokens = words.map((word, index) => {
    const token = button("token", "", () => choose(index));
    setText(token, word);
    token.setAttribute("aria-pressed", "false");
    return token;
  });
  box.append(...tokens);
  view.root.append(box, note, row);

  const choose = (t: number): void => {
    if (start === null || end === null || t < start - 3 || t > end + 3 || (start === t && end === t)) {
      start = t;
      end = t;
    } else if (t < start) {
      start = t;
    } else {
      end = t;
    }
    if (end - start + 1 >= 5) {
      start = t;
      end = t;
    }
    tokens.forEach((token, index) => token.setAttribute("aria-pressed", String(index >= start! && index <= end!)));
    lookButton.disabled = false;
    setNote(note, "");
  };

  view.enter = () => {
    const phrase = start === null || end === null ? null : pickPhrase(words, start, end);
    if (phrase === null) setNote(note, "Choose a word, or up to four in a row.", true);
    else drawCard(phrase, sentenceAround(text, phrase), view.state?.capture?.app ?? null);
  };
}

/**
 * A word card's parts, made before its word is known: between presses the card waits drawn with
 * them, and a press only writes its word in.
 */
interface WordCardParts {
  notebooks: string; // the notebooks it was made for
  head: Head & { element: HTMLElement };
  body: HTMLElement;
  from: HTMLElement;
  fromLabel: HTMLElement;
  quote: HTMLElement;
  picker: HTMLElement | null;
  select: HTMLSelectElement | null;
  status: HTMLElement;
  row: HTMLElement;
  addButton: HTMLButtonElement;
  onAdd: () => void;
}

let prepared: WordCardParts | null = null;

function notebooksKey(all: Notebook[]): string {
  return JSON.stringify(all.map((notebook) => [notebook.id, notebook.title]));
}

function buildWordCard(all: Notebook[]): WordCardParts {
  const head = buildHead("", "");
  let select: HTMLSelectElement | null = null;
  let picker: HTMLElement | null = null;
  if (all.length >= 2) {
    picker = el("label", "picker");
    picker.append(el("span", "picker-label", "Notebook"));
    const list = el("select");
    select = list;
    list.setAttribute("aria-label", "Notebook");
    for (const notebook of all) {
      const option = el("option", "", notebook.title);
      option.value = notebook.id;
      list.append(option);
    }
    list.addEventListener("change", () => {
      fireAndForget(backend.setNotebook(list.value));
      if (view.state) view.state.notebookId = list.value;
    });
    picker.append(list);
  }
  const body = el("div", "body");
  body.append(el("div", "skeleton w60"), el("div", "skeleton w90"), el("div", "skeleton w40"));
  body.setAttribute("aria-busy", "true");
  const from = el("div", "from");
  const fromLabel = el("p", "from-label");
  const quote = el("p", "from-sentence");
  from.append(fromLabel, quote);
  const status = el("p", "note status");
  const row = el("div", "row");
  const parts: WordCardParts = {
    notebooks: notebooksKey(all),
    head,
    body,
    from,
    fromLabel,
    quote,
    picker,
    select,
    status,
    row,
    addButton: button("primary", "Add to Skrivo", () => parts.onAdd()),
    onAdd: () => {},
  };
  row.append(parts.addButton, button("", "Cancel", close));
  return parts;
}

/** The word card a hidden card waits with, for the notebooks it last knew. */
function prepareWordCard(): void {
  view.root.replaceChildren();
  view.root.removeAttribute("aria-label");
  prepared = null;
  if (!view.state?.connected) return;
  prepared = buildWordCard(notebooks());
  const { head, body, picker, status, row } = prepared;
  view.root.append(...[head.element, body, picker, status, row].filter((node): node is HTMLElement => node !== null));
  view.root.classList.add("waiting");
}

/** Writes the word, where it was seen and its sentence into a word card. */
function writeWord(parts: WordCardParts, headword: string, sentence: string, app: string | null): void {
  setText(parts.head.title, headword);
  parts.head.meta.textContent = "Looking up the meaning\u2026";
  if (sentence !== "") {
    parts.fromLabel.textContent = app ? `Seen in ${app}` : "Seen in";
    setText(parts.quote, sentence);
    parts.body.after(parts.from);
  }
}

function drawCard(headword: string, sentence: string, app: string | null): void {
  const all = notebooks();
  const chosen = chosenNotebook();
  const ready = prepared !== null && prepared.notebooks === notebooksKey(all) && prepared.head.element.parentNode === view.root ? prepared : null;
  const parts = ready ?? buildWordCard(all);
  startView();
  const { head, body, from, select, picker, status, row, addButton } = parts;
  writeWord(parts, headword, sentence, app);
  if (select && chosen) select.value = chosen.id;
  if (ready) {
    if (sentence === "") from.remove(); // drawn ahead for another capture
  } else {
    view.root.replaceChildren(...[head.element, body, sentence !== "" ? from : null, picker, status, row].filter((node): node is HTMLElement => node !== null));
  }
  view.root.setAttribute("aria-label", `Add ${headword} to Skrivo`);
  restartEntrance();
  const generation = view.generation;

  const route = () => {
    const selected = select ? (all.find((notebook) => notebook.id === select!.value) ?? chosen) : chosen;
    return routeNotebook(headword, selected, all);
  };

  let result: WordCard | null = null;
  let adding = false;

  const replaceBody = (text: string): void => {
    body.removeAttribute("aria-busy");
    body.replaceChildren(el("p", "note", text));
  };

  const drawNoNotebookForLanguage = (): void => {
    head.meta.textContent = "";
    replaceBody("You have no notebook for this language. Make one in Skrivo and try again.");
    row.replaceChildren(button("", "Close", close));
    view.enter = null;
  };

  const render = (card: WordCard): void => {
    result = card;
    const parts = [card?.pos, card?.level, card?.pronunciation].filter((part): part is string => typeof part === "string" && part !== "");
    let meta = parts.join(" \u00b7 ");
    if (typeof card?.correction === "string" && card.correction !== "" && card.correction !== headword) {
      meta = card.correction + (parts.length > 0 ? " \u00b7 " : "") + meta;
    }
    head.meta.textContent = meta;
    const meanings = Array.isArray(card?.meanings) ? card.meanings.slice(0, 3) : [];
    body.removeAttribute("aria-busy");
    if (meanings.length === 0) {
      replaceBody("No meaning came back, but the word can still be added.");
      return;
    }
    body.replaceChildren(
      ...meanings.map((meaning) => {
        const block = el("div", "meaning");
        const text = el("p", "meaning-text");
        setText(text, typeof meaning?.meaning === "string" ? meaning.meaning : "");
        block.append(text);
        if (typeof meaning?.gloss === "string" && meaning.gloss !== "") {
          const gloss = el("p", "gloss");
          setText(gloss, meaning.gloss);
          block.append(gloss);
        }
        const example = Array.isArray(meaning?.examples) ? meaning.examples[0] : undefined;
        if (example && typeof example.sentence === "string" && example.sentence !== "") {
          const quote = el("p", "example");
          setText(quote, `\u201c${example.sentence}\u201d`);
          block.append(quote);
          if (typeof example.translation === "string" && example.translation !== "") {
            const translation = el("p", "translation");
            setText(translation, example.translation);
            block.append(translation);
          }
        }
        return block;
      }),
    );
  };

  const add = (): void => {
    if (adding) return;
    const target = route();
    if (!target.notebook) {
      drawNoNotebookForLanguage();
      return;
    }
    adding = true;
    addButton.disabled = true;
    addButton.textContent = "Adding\u2026";
    setNote(status, "");
    const notebook = target.notebook;
    backend.addWord(notebook.id, buildWordPayload(headword, { sentence, app }, result)).then(
      (added) => {
        if (generation !== view.generation) return;
        picker?.remove();
        const done = el("p", "added");
        const said = isQueued(added)
          ? "Saved on this computer. It goes to your notebook when you are back online."
          : target.moved ? `Added to ${notebook.title}` : "Added to your notebook";
        done.append(el("span", "check", "\u2713"), document.createTextNode(said));
        row.replaceChildren(done);
        view.enter = null;
        view.closeTimer = setTimeout(close, target.moved ? 2400 : 1600);
      },
      (reason: unknown) => {
        if (generation !== view.generation) return;
        adding = false;
        addButton.disabled = false;
        addButton.textContent = "Add to Skrivo";
        const code = normalizeError(reason);
        if (code === "signed_out") {
          drawSignedOut();
        } else if (code === "duplicate") {
          setNote(status, "This word is already in your notebook.", true);
          addButton.textContent = "Already added";
          addButton.disabled = true;
        } else if (code === "no_notebook") {
          setNote(status, "Create a notebook in Skrivo first.", true);
        } else if (code === "offline") {
          setNote(status, "You seem to be offline. Try again in a moment.", true);
        } else {
          setNote(status, "Could not add the word. Try again.", true);
        }
      },
    );
  };

  parts.onAdd = add;
  view.enter = () => {
    if (!addButton.disabled) add();
  };

  const target = route();
  if (!target.notebook) {
    if (all.length === 0) {
      head.meta.textContent = "";
      replaceBody("Create a notebook in Skrivo first.");
    } else {
      drawNoNotebookForLanguage();
    }
    return;
  }
  backend.lookup(target.notebook.id, headword, lookupHint(sentence)).then(
    (card) => {
      if (generation === view.generation) render(card);
    },
    (reason: unknown) => {
      if (generation !== view.generation) return;
      const code = normalizeError(reason);
      if (code === "signed_out") {
        drawSignedOut();
        return;
      }
      head.meta.textContent = "";
      replaceBody(
        code === "offline"
          ? "You seem to be offline. The word can still be added and filled in later."
          : "The meaning is not available right now. Add the word and fill it in later in Skrivo.",
      );
    },
  );
}

document.documentElement.dataset.platform = platform();

document.addEventListener("keydown", (event) => {
  if (event.key === "Escape") {
    event.preventDefault();
    close();
    return;
  }
  if (event.key !== "Enter" || event.isComposing || event.keyCode === 229 || !view.enter) return;
  const focused = document.activeElement;
  if (focused instanceof HTMLSelectElement || focused instanceof HTMLButtonElement) return;
  event.preventDefault();
  view.enter();
});

// A card opened from hidden is drawn out of sight and shows on the first height reported after
// "popup:open": a hidden page is not drawn, so that report waits for a frame with the new capture
// on it, and other reports wait until then. A page opened while hidden keeps the previous capture
// out of sight meanwhile, in case the window shows before the new one is drawn.
let openings = 0; // "popup:open" events so far
let reportsHeld = false; // from "popup:open" to the report after its first frame
const reportNow = reportHeight(view.root, (height) => {
  if (!reportsHeld) fireAndForget(backend.fit(height));
});
backend.listen("popup:open", () => {
  waiting = false;
  drawnAhead = null;
  const opening = ++openings;
  reportsHeld = true;
  if (document.visibilityState === "hidden") view.root.style.visibility = "hidden";
  void open().finally(() => {
    if (opening !== openings) return; // a later opening reports for both
    view.root.style.visibility = "";
    afterNextFrame(() => {
      if (opening !== openings) return;
      reportsHeld = false;
      reportNow();
    });
  });
});

// "popup:prepare": a capture read ahead of a press, answered with it and an id at once. The
// waiting card draws its word out of sight and, once that frame is painted, says so by the id, so
// that a press that reads the same finds it drawn; the press itself writes the same texts again
// and asks for the meaning. Nothing is looked up before a press.
let drawnAhead: string | null = null; // the id of the capture the waiting card shows
backend.listen("popup:prepare", () => {
  backend.state().then(
    (state) => {
      const id = (state as { drawAhead?: unknown }).drawAhead;
      if (!waiting || prepared === null || typeof id !== "string") return;
      const capture = state.capture ?? null;
      const kind = classifyCapture(capture);
      if (kind.kind !== "word") return;
      if (kind.sentence === "") prepared.from.remove();
      writeWord(prepared, kind.headword, kind.sentence, capture?.app ?? null);
      drawnAhead = id;
      afterNextFrame(() => {
        if (waiting && drawnAhead === id) fireAndForget(backend.drawnAhead(id));
      });
    },
    () => {
      // Nothing drawn: the press draws its own capture.
    },
  );
});

// Between presses the card's window may wait mapped out of sight, with a word card that has no
// word yet: nothing of the last word is on it, nothing on it (a skeleton's shimmer) keeps drawing,
// and a press only writes its word in.
let waiting = false;

function waitForWord(): void {
  waiting = true;
  drawnAhead = null;
  cancelClose();
  startView();
  prepareWordCard();
}

async function waitWithNewState(): Promise<void> {
  try {
    view.state = await backend.state();
  } catch {
    // The card waits with what it knew.
  }
  if (waiting) waitForWord();
}

document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") waitForWord();
  // Mapped out of sight: the waiting card is drawn, and its window is sized to it.
  else if (waiting && prepared) afterNextFrame(() => reportNow());
});
backend.listen("session:changed", () => void (waiting ? waitWithNewState() : open()));
if (document.visibilityState === "hidden") {
  waiting = true;
  void waitWithNewState();
} else {
  void open();
}
