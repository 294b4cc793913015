// The tray panel: the account, a field to add a typed word, the recent words and the notebook.
import "./panel.css";
import { backend, fireAndForget, normalizeError, platform, type RecentWord, type Snapshot } from "../bridge/bridge";
import { button, el, findRoot, notebookGlyph, reportHeight, setNote, setText } from "../common/dom";
import { shortcutLabel } from "../shortcut/shortcut";
import { isRightToLeft, relativeTime } from "../text/rules";

interface PanelView {
  root: HTMLElement;
  now: () => number;
  mac: boolean;
  state: Snapshot | null;
  generation: number;
}

const view: PanelView = {
  root: findRoot("panel.html"),
  now: () => Date.now(),
  mac: platform() === "mac",
  state: null,
  generation: 0,
};

async function open(focus = true): Promise<void> {
  const generation = ++view.generation;
  let state: Snapshot;
  let recent: RecentWord[] = [];
  try {
    state = await backend.state();
    if (state.connected) {
      try {
        const list = await backend.recent();
        recent = Array.isArray(list) ? list : [];
      } catch {
        recent = [];
      }
    }
  } catch {
    if (generation !== view.generation) return;
    view.state = null;
    view.root.replaceChildren(header(null));
    const note = el("p", "note");
    setNote(note, "Skrivo could not load your account. Try again in a moment.", true);
    view.root.append(note, footer());
    return;
  }
  if (generation !== view.generation) return;
  view.state = state;

  const oldField = document.getElementById("add-word") as HTMLInputElement | null;
  const typed = !focus && oldField ? oldField.value : "";
  const active = document.activeElement;
  const focusedId = active && active !== document.body && view.root.contains(active) && active.id ? active.id : null;

  view.root.replaceChildren();
  if (state.connected) drawConnected(state, recent);
  else drawSignedOut(state);
  view.root.append(footer());

  const field = document.getElementById("add-word") as HTMLInputElement | null;
  if (field && typed !== "") {
    field.value = typed;
    field.dispatchEvent(new Event("input"));
  }
  if (focus) field?.focus();
  else if (focusedId) document.getElementById(focusedId)?.focus();
}

function header(state: Snapshot | null): HTMLElement {
  const head = el("header", "header");
  const logo = el("div", "logo");
  logo.append(notebookGlyph(16));
  const names = el("div", "names");
  const account = el("p", "account");
  if (state?.user) {
    account.textContent = state.user.email;
    if (state.user.displayName) account.title = state.user.displayName;
  } else if (state) {
    account.textContent = "Not connected";
  }
  names.append(el("p", "name", "Skrivo"), account);
  head.append(logo, names);
  return head;
}

function drawConnected(state: Snapshot, recent: RecentWord[]): void {
  const notebooks = Array.isArray(state.notebooks) ? state.notebooks : [];

  const form = el("form", "add");
  form.setAttribute("role", "search");
  const field = el("input");
  field.id = "add-word";
  field.type = "text";
  field.placeholder = "Add a word\u2026";
  field.setAttribute("aria-label", "Add a word");
  field.autocomplete = "off";
  field.spellcheck = false;
  field.maxLength = 200;
  const badge = el("span", "enter-badge", "\u21b5");
  badge.setAttribute("aria-hidden", "true");
  form.append(field, badge);
  field.addEventListener("input", () => {
    const rtl = isRightToLeft(field.value);
    field.dir = rtl ? "rtl" : "ltr";
    form.classList.toggle("rtl", rtl);
    form.classList.toggle("has-text", field.value.trim() !== "");
  });
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const text = field.value.trim();
    if (text === "") return;
    field.value = "";
    form.classList.remove("has-text", "rtl");
    field.dir = "ltr";
    fireAndForget(backend.addTyped(text));
  });

  const hint = el("p", "hint", "Select text anywhere and press ");
  hint.append(el("kbd", "keys", shortcutLabel(state.shortcut ?? "", view.mac, platform() === "linux" ? "Super" : "Win")));

  view.root.append(header(state), form, hint);

  if (state.permission === "missing") {
    const warning = el("p", "warning", "To read what you select, allow Skrivo under Accessibility. ");
    warning.append(button("link", "Open System Settings", () => fireAndForget(backend.openAccessibilitySettings())));
    view.root.append(warning);
  }

  const section = el("section", "recent");
  section.setAttribute("aria-labelledby", "recent-title");
  const heading = el("h2", "section-title", "Added from this computer");
  heading.id = "recent-title";
  section.append(heading);
  if (recent.length === 0) {
    section.append(el("p", "empty", "Words you add here or with the shortcut show up in this list."));
  } else {
    const now = view.now();
    const list = el("ul", "recent-list");
    for (const entry of recent) {
      const notebook = notebooks.find((candidate) => candidate.id === entry.notebookId);
      const age = relativeTime(entry.addedAt, now);
      const word = el("span", "headword");
      setText(word, entry.headword);
      const item = el("li");
      if (entry.pending || entry.id === null) {
        // Kept on this computer until the service answers: nothing to open yet.
        const row = el("div", "recent-row waiting");
        row.append(word, el("span", "waiting-mark", "waiting"), el("span", "age", age));
        row.setAttribute("aria-label", `${entry.headword}, added ${age}, waiting to be sent`);
        row.title = "Saved on this computer. It goes to your notebook when you are back online.";
        item.append(row);
        list.append(item);
        continue;
      }
      const wordId = entry.id;
      const row = button("recent-row", "", () => fireAndForget(backend.openWeb(wordId)));
      row.append(word, el("span", "age", age));
      row.setAttribute("aria-label", `${entry.headword}, added ${age}${notebook ? ` to ${notebook.title}` : ""}. Open in Skrivo`);
      if (notebook && notebooks.length >= 2) row.title = notebook.title;
      item.append(row);
      list.append(item);
    }
    section.append(list);
  }
  view.root.append(section);

  if (notebooks.length > 0) {
    const picker = el("div", "picker");
    const label = el("label", "picker-label", "Notebook");
    label.htmlFor = "notebook";
    const select = el("select");
    select.id = "notebook";
    for (const notebook of notebooks) {
      const option = el("option", "", notebook.title);
      option.value = notebook.id;
      select.append(option);
    }
    select.value = state.notebookId ?? notebooks[0]!.id;
    select.disabled = notebooks.length < 2;
    select.addEventListener("change", () => {
      fireAndForget(backend.setNotebook(select.value));
      if (view.state) view.state.notebookId = select.value;
    });
    picker.append(label, select);
    view.root.append(picker);
  }
}

function drawSignedOut(state: Snapshot): void {
  const intro = el("p", "intro", "Connect this app to your Skrivo account to add words from any app. You allow it in your browser; the app never sees your password.");
  const connectButton = button("primary", "Connect to Skrivo", () => {
    connectButton.disabled = true;
    connectButton.textContent = "Waiting for the browser\u2026";
    setNote(status, "Allow Skrivo in the browser tab that just opened.");
    backend.connect().then(
      () => void open(true),
      (reason: unknown) => {
        connectButton.disabled = false;
        connectButton.textContent = "Connect to Skrivo";
        const code = normalizeError(reason);
        if (code === "cancelled") setNote(status, "Nothing was connected.");
        else if (code === "offline") setNote(status, "You seem to be offline. Try again in a moment.", true);
        else if (code === "timeout") setNote(status, "The browser did not answer in time. Try again.", true);
        else setNote(status, "Could not connect. Try again.", true);
      },
    );
  });
  const status = el("p", "note");
  const box = el("div", "connect");
  box.append(intro, connectButton, status);
  view.root.append(header(state), box);
}

function footer(): HTMLElement {
  const foot = el("footer", "footer");
  foot.append(
    button("open-web", "Open Skrivo", () => fireAndForget(backend.openWeb(null))),
    button("settings", "Settings\u2026", () => fireAndForget(backend.openSettings())),
    button("quit", "Quit", () => fireAndForget(backend.quit())),
  );
  return foot;
}

document.documentElement.dataset.platform = platform();

document.addEventListener("keydown", (event) => {
  if (event.key !== "Escape") return;
  event.preventDefault();
  fireAndForget(backend.hidePanel());
});

reportHeight(view.root, (height) => fireAndForget(backend.fitPanel(height)));
backend.listen("panel:open", () => void open(true));
backend.listen("session:changed", () => void open(false));
backend.listen("settings:changed", () => void open(false));
backend.listen("recent:changed", () => void open(false));
void open(false);
