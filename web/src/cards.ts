// The card images: one sheet that the build draws with the window's own card
// art (tools/cardgen --sheet), the face of card code N in cell N - 1 and the
// back in cell 52, eight cells a row.

const Columns = 8;
const Rows = 7;
const BackCell = 52;

const Values = ["ace", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
  "jack", "queen", "king"];
const Suits = ["spades", "diamonds", "clubs", "hearts"];

export function CardName(code: number): string {
  return `${Values[Math.floor((code - 1) / 4)]} of ${Suits[(code - 1) % 4]}`;
}

export function IsRed(code: number): boolean {
  return (code - 1) % 4 === 1 || (code - 1) % 4 === 3;
}

// Shows the face of code on el (0: the back), and names it for screen readers.
export function ShowCard(el: HTMLElement, code: number, backName = "a card face down"): void {
  const cell = code > 0 ? code - 1 : BackCell;
  el.style.backgroundPosition = `${((cell % Columns) * 100) / (Columns - 1)}% ${
    (Math.floor(cell / Columns) * 100) / (Rows - 1)}%`;
  el.setAttribute("aria-label", code > 0 ? CardName(code) : backName);
  el.dataset.code = String(code);
}

// A short name for lists in the review: "Q♣", with hearts and diamonds red.
export function ShortCard(code: number): HTMLSpanElement {
  const span = document.createElement("span");
  const values = ["A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"];
  const signs = ["\u2660", "\u2666", "\u2663", "\u2665"];
  span.textContent = values[Math.floor((code - 1) / 4)] + signs[(code - 1) % 4];
  span.className = IsRed(code) ? "short red" : "short";
  span.setAttribute("aria-label", CardName(code));
  return span;
}
