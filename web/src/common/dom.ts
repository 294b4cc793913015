// Small element helpers shared by the pages.
import { isRightToLeft } from "../text/rules";

export function el<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, text?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

export function button(className: string, label: string, onClick: (event: MouseEvent) => void): HTMLButtonElement {
  const element = el("button", className, label);
  element.type = "button";
  element.addEventListener("click", onClick);
  return element;
}

/** Sets an element's text and its writing direction after the text. */
export function setText(element: HTMLElement, text: string): void {
  element.textContent = text;
  element.dir = isRightToLeft(text) ? "rtl" : "ltr";
}

/** A note line; `error` turns it into an error note. Empty notes take no space. */
export function setNote(note: HTMLElement, text: string, error = false): void {
  note.textContent = text;
  note.classList.toggle("error", error);
}

const SVG = "http://www.w3.org/2000/svg";

function svg(tag: string, attributes: Record<string, string>): SVGElement {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
}

/** The product mark's outline notebook glyph, drawn in the current colour. */
export function notebookGlyph(size: number): SVGElement {
  const icon = svg("svg", { viewBox: "0 0 16 16", width: String(size), height: String(size), "aria-hidden": "true", fill: "none" });
  icon.append(
    svg("path", { d: "M4 1.75h7.25a1.5 1.5 0 0 1 1.5 1.5v9.5a1.5 1.5 0 0 1-1.5 1.5H4z", stroke: "currentColor", "stroke-width": "1.5", "stroke-linejoin": "round" }),
    svg("path", { d: "M4 1.75v12.5M2.5 4.75H5.5M2.5 8H5.5M2.5 11.25H5.5M7.25 5.25h3", stroke: "currentColor", "stroke-width": "1.5", "stroke-linecap": "round" }),
  );
  return icon;
}

/** Runs `then` once the frame with the page as it is now has been drawn: a task queued from the
 * frame's own callbacks runs after that frame is painted. */
export function afterNextFrame(then: () => void): void {
  requestAnimationFrame(() => setTimeout(then, 0));
}

/**
 * Sends the root's height, rounded up, whenever it changes. The returned function sends it once
 * more even when it did not change: the card's window shows itself on that report.
 */
export function reportHeight(root: HTMLElement, send: (height: number) => void): () => void {
  let last = 0;
  new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1]!;
    const box = entry.borderBoxSize?.[0];
    const height = Math.ceil(box ? box.blockSize : entry.target.getBoundingClientRect().height);
    if (height !== last) {
      last = height;
      send(height);
    }
  }).observe(root);
  return () => {
    last = Math.ceil(root.getBoundingClientRect().height);
    send(last);
  };
}

export function findRoot(page: string): HTMLElement {
  const root = document.getElementById("root");
  if (!root) throw new Error(`${page} has no #root`);
  return root;
}
