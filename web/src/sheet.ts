// The score sheet: the names, the running totals at the top and each deal's
// changes below them, newest first, as the window keeps it.

import { El } from "./dom";
import { State } from "./protocol";

function Signed(n: number): string {
  return n > 0 ? `+${n}` : String(n);
}

export class ScoreSheet {
  readonly Root = El("div", "sheet");
  private readonly Table = El("table");
  // Called when the newest row is chosen, for the review of that deal.
  OnNewestRow: () => void = () => {};

  constructor() {
    this.Table.setAttribute("aria-label", "Score sheet");
    this.Root.append(this.Table);
  }

  Render(state: State, newestStandsOut: boolean): void {
    const table = this.Table;
    table.replaceChildren();
    const head = El("tr");
    head.append(El("th", "nr", "Nr"));
    for (const p of state.players) head.append(El("th", "", p.taken ? p.name : ""));
    const totals = El("tr", "totals");
    totals.append(El("td", "nr", ""));
    for (const p of state.players) totals.append(El("td", "", p.taken ? String(p.total) : ""));
    const thead = El("thead");
    thead.append(head, totals);
    const body = El("tbody");
    for (let i = state.rows.length - 1; i >= 0; --i) {
      const r = state.rows[i];
      const tr = El("tr");
      tr.append(El("td", "nr", String(i + 1)));
      for (let s = 1; s <= 3; ++s)
        tr.append(El("td", "", String(s === r.taker ? r.takerDelta : r.defenderDelta)));
      if (i === state.rows.length - 1) {
        tr.classList.add("newest");
        if (newestStandsOut) tr.classList.add("fresh");
        tr.title = "Review of this deal (R)";
        tr.addEventListener("click", () => this.OnNewestRow());
      }
      body.append(tr);
    }
    table.append(thead, body);
  }
}
