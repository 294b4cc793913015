// The settings window: account, shortcut, how the selection is read, notebook, start, data, version.
import "./settings.css";
import { backend, fireAndForget, normalizeError, platform, type AppInfo, type AppSettings, type Snapshot } from "../bridge/bridge";
import { button, el, findRoot, setNote } from "../common/dom";
import { shortcutFromKeyEvent, shortcutLabel } from "../shortcut/shortcut";

interface SettingsView {
  root: HTMLElement;
  mac: boolean;
  recording: ((event: KeyboardEvent) => void) | null;
}

const view: SettingsView = {
  root: findRoot("settings.html"),
  mac: platform() === "mac",
  recording: null,
};

const label = (accelerator: string): string => shortcutLabel(accelerator, view.mac, platform() === "linux" ? "Super" : "Win");

/** The shortcut row's current elements and the last outcome of a change, kept across redraws. */
const shortcut = {
  current: "",
  keys: null as HTMLElement | null,
  change: null as HTMLButtonElement | null,
  note: null as HTMLElement | null,
  message: null as { text: string; error: boolean } | null,
};

function section(title: string): HTMLElement {
  const card = el("section", "section");
  card.append(el("h2", "section-title", title));
  view.root.append(card);
  return card;
}

async function render(): Promise<void> {
  let state: Snapshot;
  let settings: AppSettings;
  let info: AppInfo;
  try {
    [state, settings, info] = await Promise.all([backend.state(), backend.getSettings(), backend.appInfo()]);
  } catch {
    const note = el("p", "note");
    setNote(note, "Settings could not be read. Close this window and open it again.", true);
    view.root.replaceChildren(note);
    return;
  }
  view.root.replaceChildren();
  if (!view.recording) shortcut.current = settings.shortcut;

  const header = el("header", "header");
  const line = el("p", "lead", "Select a word in any app and press ");
  line.append(el("kbd", "keys inline", label(settings.shortcut)), ". Its meaning shows while it goes into your notebook.");
  header.append(el("h1", "heading", "Skrivo"), line);
  view.root.append(header);

  drawAccount(section("Account"), state);
  drawShortcut(section("Shortcut"));
  const reading = section("Reading the selection");
  drawReading(reading, state);
  if (settings.browsersOffered === true) drawBrowsers(reading, settings);
  drawNotebook(section("Notebook"), state);
  drawStart(section("Start"), settings, info);

  const data = section("What leaves this computer");
  const list = el("ul", "small dim data");
  list.append(
    el("li", "", "When you look a word up: the word, and the sentence it was in as a hint for its meaning."),
    el("li", "", "When you add it: the word, its meaning, that sentence as an example, and a private note naming the app, such as \u201cSeen in Microsoft Word\u201d."),
    el("li", "", "Never a window title, a document name, the rest of the text, or anything you did not select."),
  );
  data.append(list);

  const system = view.mac ? "macOS" : platform() === "linux" ? "Linux" : "Windows";
  section("About").append(el("p", "dim", `Skrivo for ${system}, version ${info.version}`));
}

function waitingWords(count: number): string {
  return count === 1
    ? "1 word is waiting to be sent to Skrivo. It goes when you are back online."
    : `${count} words are waiting to be sent to Skrivo. They go when you are back online.`;
}

function keptAtSignOut(count: number): string {
  return count === 1
    ? "The word waiting to be sent stays on this computer and goes when you connect this account again."
    : `The ${count} words waiting to be sent stay on this computer and go when you connect this account again.`;
}

function drawAccount(card: HTMLElement, state: Snapshot): void {
  const user = state.connected ? state.user : null;
  if (user) {
    const row = el("div", "row");
    const who = el("div", "who");
    who.append(el("p", "strong", user.displayName ? user.displayName : user.email), el("p", "dim", user.email));
    const waiting = state.pendingWords ?? 0;
    const signOut = button("", "Sign out", () => {
      const question = el("div", "grow");
      question.append(el("p", "", "Sign out of Skrivo on this computer?"));
      if (waiting > 0) question.append(el("p", "small dim keep-note", keptAtSignOut(waiting)));
      row.replaceChildren(
        question,
        button("danger", "Sign out", () => {
          backend.disconnect().then(
            () => void render(),
            () => {},
          );
        }),
        button("", "Cancel", () => void render()),
      );
    });
    row.append(who, signOut);
    card.append(row);
    if (waiting > 0) card.append(el("p", "small waiting-note", waitingWords(waiting)));
    card.append(el("p", "small dim", "Listed under Settings, Signed-in devices in Skrivo as \u201cDesktop app\u201d."));
    return;
  }
  const row = el("div", "row");
  const note = el("p", "note");
  const cancel = button("", "Cancel", () => fireAndForget(backend.cancelConnect()));
  const connect = button("primary", "Connect to Skrivo", () => {
    connect.disabled = true;
    connect.textContent = "Waiting for the browser\u2026";
    setNote(note, "Allow Skrivo in the browser tab that just opened.");
    row.append(cancel);
    backend.connect().then(
      () => void render(),
      (reason: unknown) => {
        connect.disabled = false;
        connect.textContent = "Connect to Skrivo";
        cancel.remove();
        const code = normalizeError(reason);
        if (code === "cancelled") setNote(note, "Nothing was connected.");
        else if (code === "timeout") setNote(note, "The browser did not answer in time. Try again.", true);
        else setNote(note, "Could not connect. Try again.", true);
      },
    );
  });
  row.append(el("p", "grow", "Not connected. You allow this app in your browser; it never sees your password."), connect);
  card.append(row, note);
}

function drawShortcut(card: HTMLElement): void {
  const row = el("div", "row");
  const keys = el("kbd", "keys");
  const change = button("", "Change", startRecording);
  const note = el("p", "note");
  row.append(el("p", "grow", "Add the selected word"), keys, change);
  card.append(row, note);
  shortcut.keys = keys;
  shortcut.change = change;
  shortcut.note = note;
  if (view.recording) {
    showRecording();
  } else {
    keys.textContent = label(shortcut.current);
    if (shortcut.message) setNote(note, shortcut.message.text, shortcut.message.error);
  }
}

function recordingHint(): string {
  return `Use at least one of ${view.mac ? "\u2318, \u2303 or \u2325" : "Ctrl or Alt"}, then a letter or a number. Esc keeps the old one.`;
}

function showRecording(): void {
  shortcut.keys!.textContent = "Press the new shortcut\u2026";
  shortcut.keys!.classList.add("recording");
  shortcut.change!.disabled = true;
  setNote(shortcut.note!, recordingHint());
}

function tellShortcut(text: string, error = false): void {
  shortcut.message = text === "" ? null : { text, error };
  shortcut.keys!.classList.remove("recording");
  shortcut.keys!.textContent = label(shortcut.current);
  setNote(shortcut.note!, text, error);
}

function stopRecording(): void {
  if (view.recording) window.removeEventListener("keydown", view.recording, true);
  view.recording = null;
  if (shortcut.change) shortcut.change.disabled = false;
}

function startRecording(): void {
  if (view.recording) return;
  shortcut.message = null;
  view.recording = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.key === "Escape") {
      stopRecording();
      tellShortcut("");
      return;
    }
    const accelerator = shortcutFromKeyEvent(event, view.mac);
    if (accelerator === null) return;
    stopRecording();
    shortcut.keys!.textContent = label(accelerator);
    backend.setShortcut(accelerator).then(
      (now) => {
        shortcut.current = typeof now === "string" ? now : accelerator;
        tellShortcut("Saved.");
      },
      (reason: unknown) => {
        tellShortcut(
          normalizeError(reason) === "taken"
            ? "Another app or the system uses that shortcut. Try another."
            : "Could not change the shortcut. Try again.",
          true,
        );
      },
    );
  };
  window.addEventListener("keydown", view.recording, true);
  showRecording();
}

function drawReading(card: HTMLElement, state: Snapshot): void {
  if (state.permission === "not_needed") {
    card.append(
      el(
        "p",
        "dim",
        platform() === "linux"
          ? "Skrivo reads the selected text through the accessibility interface or the primary selection. Where an app offers neither, Skrivo copies the selection and then puts your clipboard back as it was."
          : "Skrivo reads the selected text through Windows UI Automation. Where an app does not offer it, Skrivo copies the selection and then puts your clipboard back as it was.",
      ),
    );
    return;
  }
  const granted = state.permission === "granted";
  const row = el("div", "row");
  row.append(
    el("p", "grow", granted ? "Accessibility is allowed." : "Accessibility is not allowed yet."),
    button(granted ? "" : "primary", "Open System Settings", () => fireAndForget(backend.openAccessibilitySettings())),
  );
  card.append(
    row,
    el(
      "p",
      "small dim",
      "macOS asks before an app may read what you select in other apps. Skrivo reads only the selected text (and the sentence around it, to keep as an example), and only when you press the shortcut. If an app does not share its selection, Skrivo copies it and then puts your clipboard back exactly as it was. Without the permission you can still type a word.",
    ),
  );
}

// Web browsers show their pages' text to Skrivo only when they are started so; the user chooses.
function drawBrowsers(card: HTMLElement, settings: AppSettings): void {
  const row = el("label", "row");
  const box = el("input", "check");
  box.type = "checkbox";
  box.checked = settings.readInBrowsers === true;
  const note = el("p", "small dim");
  box.addEventListener("change", () => {
    const wanted = box.checked;
    backend.setReadInBrowsers(wanted).then(
      () => setNote(note, wanted ? "Restart your web browser for this to take effect." : "Your web browsers start as before from their next start.", false),
      () => {
        box.checked = !wanted;
        setNote(note, "Skrivo could not change how your web browsers start. Try again.", true);
      },
    );
  });
  row.append(el("span", "grow", "Read sentences in web browsers"), box);
  card.append(
    row,
    el(
      "p",
      "small dim",
      "Firefox and Chromium then show the text of web pages to Skrivo, so a word you select there is kept with its sentence. They start so from your menus after their next start, and each uses a little more memory on long pages (about 15 to 25 MB).",
    ),
    note,
  );
}

function drawNotebook(card: HTMLElement, state: Snapshot): void {
  const notebooks = Array.isArray(state.notebooks) ? state.notebooks : [];
  if (!state.connected) {
    card.append(el("p", "dim", "Connect to choose the notebook new words go to."));
    return;
  }
  if (notebooks.length === 0) {
    card.append(el("p", "dim", "Create a notebook in Skrivo first."));
    return;
  }
  const row = el("div", "row");
  const select = el("select");
  select.setAttribute("aria-label", "Notebook for new words");
  for (const notebook of notebooks) {
    const option = el("option", "", notebook.title);
    option.value = notebook.id;
    select.append(option);
  }
  if (state.notebookId === null || !notebooks.some((notebook) => notebook.id === state.notebookId)) select.selectedIndex = -1;
  else select.value = state.notebookId;
  select.addEventListener("change", () => fireAndForget(backend.setNotebook(select.value)));
  row.append(el("p", "grow", "New words go to"), select);
  card.append(
    row,
    el("p", "small dim", "A word that cannot be in this notebook\u2019s language (a Persian word in an English notebook) goes to the notebook that takes its script, and the card says so."),
  );
}

function drawStart(card: HTMLElement, settings: AppSettings, info: AppInfo): void {
  const row = el("label", "row");
  const box = el("input", "check");
  box.type = "checkbox";
  box.checked = settings.startOnLogin === true;
  box.addEventListener("change", () => fireAndForget(backend.setStartOnLogin(box.checked)));
  row.append(el("span", "grow", "Open Skrivo when I log in"), box);
  card.append(row);
  if (settings.developmentBuild === true) {
    card.append(el("p", "small dim", `This is a development build (${info.apiOrigin}); it never adds itself to your login items.`));
  }
  card.append(el("p", "small dim", "Skrivo follows your system\u2019s light or dark appearance."));
}

document.documentElement.dataset.platform = platform();

backend.listen("session:changed", () => void render());
backend.listen("settings:changed", () => void render());
window.addEventListener("focus", () => {
  if (!view.recording) shortcut.message = null;
  void render();
});
void render();
