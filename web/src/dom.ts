// Small helpers to build the page's elements. Text goes in as text, never as
// markup: names and reasons come from other people.

export function El<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className = "",
  text = "",
): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text) el.textContent = text;
  return el;
}

export function Button(className: string, text: string, title = ""): HTMLButtonElement {
  const button = El("button", className, text);
  button.type = "button";
  if (title) button.title = title;
  return button;
}

export function Show(el: HTMLElement, shown: boolean): void {
  el.hidden = !shown;
}
