// Watching a table: the link that opens the table's page to watch it, the
// count of watchers the players see, and, for a watcher, the hands as they
// were dealt once a deal is scored (the server sends them no sooner).

import { ShortCard } from "./cards";
import { El, Show } from "./dom";
import { State } from "./protocol";

// The page of table code, opened to watch.
export function WatchLink(code: string): string {
  return `${location.origin}/t/${code}?watch`;
}

export function WantsToWatch(): boolean {
  return new URLSearchParams(location.search).has("watch");
}

const WatchersKey = "voru.watchers";

// The choice at a new table whether others may watch it, kept for the next.
export function WatchersChoice(): { Label: HTMLLabelElement; Box: HTMLInputElement } {
  const label = El("label", "watchable", "Others may watch ");
  const box = El("input");
  box.type = "checkbox";
  box.checked = localStorage.getItem(WatchersKey) !== "off";
  box.title = "Anyone with the table's link may watch the game, without seeing any hand";
  box.addEventListener("change", () => localStorage.setItem(WatchersKey, box.checked ? "on" : "off"));
  label.append(box);
  return { Label: label, Box: box };
}

export class WatchView {
  // "2 watching" in the bar, hidden when nobody watches.
  readonly Count = El("span", "watchers");
  // A watcher's note: that it watches, and the hands of the deal just scored.
  readonly Root = El("section", "watching");
  private readonly Hands = El("div", "dealt");

  constructor() {
    Show(this.Count, false);
    this.Count.setAttribute("role", "status");
    Show(this.Root, false);
    this.Root.append(El("p", "watch-note", "You are watching this table"), this.Hands);
  }

  SetCount(count: number): void {
    this.Count.textContent = `${count} watching`;
    this.Count.title = count === 1 ? "One person watches this table" : `${count} people watch this table`;
    Show(this.Count, count > 0);
  }

  SetWatching(watching: boolean): void {
    Show(this.Root, watching);
  }

  // The last scored deal's hands stay shown while the next deal runs: they
  // tell nothing of it.
  Render(state: State): void {
    const dealt = (state.view as { dealt?: number[][] } | undefined)?.dealt;
    if (state.seat !== 0) this.Hands.replaceChildren();
    if (!dealt || state.seat !== 0 || this.Hands.dataset.deal === String(state.dealNumber)) return;
    this.Hands.replaceChildren();
    this.Hands.dataset.deal = String(state.dealNumber);
    this.Hands.append(El("p", "dealt-title", `Deal ${state.dealNumber} as dealt`));
    dealt.forEach((hand, i) => {
      const p = state.players[i];
      const row = El("p", "dealt-hand");
      row.append(El("b", "", `${p?.taken ? p.name : `Player ${i + 1}`}: `));
      for (const card of hand) row.append(ShortCard(card), " ");
      this.Hands.append(row);
    });
  }
}
