// The review of the last deal as this seat knew it: every trick, the taker,
// the bids in the order they were made, this seat's hand as dealt, the talon
// and the laid-away cards (to the taker only), both sides' points and the row.

import { ShortCard } from "./cards";
import { El } from "./dom";
import { NextSeat, Row, View } from "./protocol";

export interface FinishedDeal {
  number: number; // the row's number on the sheet
  view: View;
  names: string[]; // by seat 1..3
  row: Row;
  talon: number[]; // as dealt, when this seat saw it as the taker
}

const BidWords: Record<string, string> = { pass: "passed", take: "took", solo: "took solo" };

function Signed(n: number): string {
  return n > 0 ? `+${n}` : String(n);
}

function Cards(codes: number[]): HTMLElement {
  const span = El("span", "cards");
  codes.forEach((c, i) => {
    if (i) span.append(" ");
    span.append(ShortCard(c));
  });
  return span;
}

// The cards this seat was dealt: the cards it played, and for the taker the
// two laid away in place of the talon.
function HandAsDealt(deal: FinishedDeal): number[] {
  const v = deal.view;
  const played = v.tricks.map((t) => t.cards[v.me - 1]).concat(v.hand);
  if (v.me !== v.taker) return played;
  if (deal.talon.length !== 2) return [];
  return played.concat(v.laidAway).filter((c) => !deal.talon.includes(c));
}

export function FillReview(dialog: HTMLDialogElement, deal: FinishedDeal): void {
  const v = deal.view;
  const name = (seat: number) => deal.names[seat - 1] || `Player ${seat}`;
  const taker = v.me === v.taker;
  dialog.replaceChildren();
  dialog.setAttribute("aria-label", `Review of deal ${deal.number}`);
  dialog.append(El("h2", "", `Review of deal ${deal.number}`));

  const head = El("dl");
  const add = (term: string, value: string | HTMLElement) => {
    head.append(El("dt", "", term));
    const dd = El("dd");
    dd.append(value);
    head.append(dd);
  };
  add("Taker:", name(v.taker));
  add("Solo:", v.solo ? "yes" : "no");
  const bids: string[] = [];
  for (let s = NextSeat(v.dealer), n = 0; n < 3; s = NextSeat(s), ++n)
    if (v.bids[s - 1] !== "none") bids.push(`${name(s)} ${BidWords[v.bids[s - 1]]}`);
  add("Bids:", bids.join(", "));
  const dealt = HandAsDealt(deal);
  add("Your hand as dealt:", dealt.length ? Cards(dealt) : "not kept");
  add("Talon as dealt:", taker && deal.talon.length ? Cards(deal.talon) : "not seen");
  add("Laid away:", taker ? Cards(v.laidAway) : "not seen");
  dialog.append(head);

  const table = El("table", "tricks");
  const tr = El("tr");
  for (const h of ["Trick", "Led by", name(1), name(2), name(3), "Won by", "Points"])
    tr.append(El("th", "", h));
  table.append(tr);
  v.tricks.forEach((t, i) => {
    const row = El("tr");
    row.append(El("td", "", String(i + 1)), El("td", "", name(t.leader)));
    for (let s = 1; s <= 3; ++s) {
      const td = El("td");
      td.append(ShortCard(t.cards[s - 1]));
      row.append(td);
    }
    row.append(El("td", "", name(t.winner)), El("td", "", String(t.points)));
    table.append(row);
  });
  dialog.append(table);

  const foot = El("dl");
  head.after(table);
  foot.append(El("dt", "", "Points:"),
    El("dd", "", `${name(v.taker)} ${v.takerPoints}, defenders ${v.defenderPoints}`));
  const score = [1, 2, 3].map(
    (s) => `${name(s)} ${Signed(s === deal.row.taker ? deal.row.takerDelta : deal.row.defenderDelta)}`);
  foot.append(El("dt", "", "Score:"), El("dd", "", score.join(", ")));
  dialog.append(foot);
  const close = El("button", "close", "Close");
  close.type = "button";
  close.addEventListener("click", () => dialog.close());
  const form = El("div", "buttons");
  form.append(close);
  dialog.append(form);
}
