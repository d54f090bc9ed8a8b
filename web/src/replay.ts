// A kept game replayed at /g/ID: its record (GET /games/ID.json, written
// down in docs/game-record.md) shown deal by deal and move by move, every
// hand open, forward and back by buttons and keys. The page applies no rule
// of its own: the hands and the talon are the record's deck, the cards leave
// them as the record's moves play them, and each trick's winner and points
// and each deal's result are those the server's rules wrote beside them.

import { CardName, ShowCard } from "./cards";
import { Button, El } from "./dom";
import { SortInGameOrder } from "./order";

interface RecordMove {
  seat: number;
  bid?: string;
  layAway?: number[];
  card?: number;
  ok?: boolean;
}

interface RecordDeal {
  dealer: number;
  deck: number[];
  moves: RecordMove[];
  tricks?: { winner: number; points: number }[];
  result?: { taker: number; solo?: boolean; takerPoints?: number; defenderPoints?: number };
}

interface RecordRow {
  taker: number;
  takerDelta: number;
  defenderDelta: number;
}

export interface GameRecord {
  id?: string;
  started?: string;
  ended?: string;
  players: { seat: number; name: string; player: string; level?: string }[];
  deals: RecordDeal[];
  end: { left: number };
  rows: RecordRow[];
  totals: number[];
}

// Where the replay stands: a deal, and how many of its moves (OKs aside) are made.
interface Spot {
  deal: number;
  step: number;
}

// What the table looks like at a spot.
export interface Scene {
  hands: number[][]; // by seat 1..3 (slot 0 unused)
  talon: number[];
  laidAway: number[];
  bids: string[];
  taker: number;
  trick: number[]; // the cards on the table by seat, 0 for none
  leader: number;
  lastTrick: { cards: number[]; winner: number } | null;
  tricksDone: number;
  points: { taker: number; defenders: number };
  said: string; // the last move in words
  done: boolean; // every move of the deal is made
}

const BidWords: Record<string, string> = { pass: "passes", take: "takes the talon", solo: "plays solo" };

// The moves that change what is shown: the OKs only let a trick go.
function Steps(deal: RecordDeal): RecordMove[] {
  return deal.moves.filter((m) => !m.ok);
}

export function SceneAt(record: GameRecord, spot: Spot): Scene {
  const deal = record.deals[spot.deal];
  const hands = [[], ...[1, 2, 3].map((s) => deal.deck.slice(8 * (s - 1), 8 * s))];
  const scene: Scene = {
    hands,
    talon: deal.deck.slice(24, 26),
    laidAway: [],
    bids: ["", "", "", ""],
    taker: 0,
    trick: [0, 0, 0, 0],
    leader: 0,
    lastTrick: null,
    tricksDone: 0,
    points: { taker: 0, defenders: 0 },
    said: `${NameOf(record, deal.dealer)} deals`,
    done: false,
  };
  const steps = Steps(deal);
  let played = 0;
  for (const move of steps.slice(0, spot.step)) {
    const name = NameOf(record, move.seat);
    if (move.bid) {
      scene.bids[move.seat] = move.bid;
      if (move.bid !== "pass") scene.taker = move.seat;
      scene.said = `${name} ${BidWords[move.bid] ?? move.bid}`;
    } else if (move.layAway) {
      const ten = [...scene.hands[move.seat], ...scene.talon];
      scene.hands[move.seat] = ten.filter((c) => !move.layAway!.includes(c));
      scene.laidAway = move.layAway;
      scene.talon = [];
      scene.said = `${name} lays two cards away`;
    } else if (move.card) {
      if (played % 3 === 0) {
        scene.trick = [0, 0, 0, 0];
        scene.leader = move.seat;
      }
      scene.hands[move.seat] = scene.hands[move.seat].filter((c) => c !== move.card);
      scene.trick[move.seat] = move.card;
      ++played;
      scene.said = `${name} plays the ${CardName(move.card)}`;
      if (played % 3 === 0) {
        const settled = deal.tricks?.[played / 3 - 1];
        scene.tricksDone = played / 3;
        if (settled) {
          scene.lastTrick = { cards: [...scene.trick], winner: settled.winner };
          const side = settled.winner === scene.taker ? "taker" : "defenders";
          scene.points[side] += settled.points;
          scene.said += `; ${NameOf(record, settled.winner)} wins the trick`;
        }
      }
    }
  }
  scene.done = spot.step >= steps.length;
  return scene;
}

// A computer's name with its level, unless the name says it already.
export function ComputerLabel(name: string, level: string): string {
  return name.toLowerCase().includes(level.toLowerCase()) ? name : `${name} (${level})`;
}

export function NameOf(record: GameRecord, seat: number): string {
  return record.players[seat - 1]?.name || `Player ${seat}`;
}

// The row deal posted: rows come in the order of the deals played to the end
// (a deal passed by all posts none, nor one left before its last OK).
export function RowOf(record: GameRecord, deal: number): RecordRow | null {
  let index = 0;
  for (let d = 0; d < deal; ++d) if ((record.deals[d].result?.taker ?? 0) > 0) ++index;
  const posted = (record.deals[deal].result?.taker ?? 0) > 0 && index < record.rows.length;
  return posted ? record.rows[index] : null;
}

// The spots where a trick begins: before the first card, and after every third.
function TrickStarts(deal: RecordDeal): number[] {
  const starts: number[] = [];
  let cards = 0;
  Steps(deal).forEach((move, i) => {
    if (move.card) {
      if (cards % 3 === 0) starts.push(i);
      ++cards;
    }
  });
  starts.push(Steps(deal).length);
  return starts;
}

function Card(code: number, className = "rcard"): HTMLElement {
  const card = El("span", className);
  card.setAttribute("role", "img");
  ShowCard(card, code);
  return card;
}

export class ReplayView {
  Root = El("section", "replay");
  private spot: Spot = { deal: 0, step: 0 };
  private title = El("h1", "replay-title");
  private where = El("p", "replay-where");
  private said = El("p", "replay-said");
  private seats = El("div", "replay-seats");
  private middle = El("div", "replay-middle");
  private sheet = El("table", "replay-sheet");
  private buttons: Record<string, HTMLButtonElement> = {};

  constructor(private record: GameRecord) {
    this.said.setAttribute("role", "status");
    const controls = El("div", "replay-controls");
    const add = (key: string, text: string, title: string, go: () => void) => {
      const b = Button(`b-${key}`, text, title);
      b.addEventListener("click", () => {
        go();
        this.Draw();
      });
      this.buttons[key] = b;
      controls.append(b);
    };
    add("prevdeal", "|\u25c0 Deal", "The deal before (Page Up)", () => this.Deal(-1));
    add("prevtrick", "\u25c0\u25c0 Trick", "The trick before (Up)", () => this.Trick(-1));
    add("prevmove", "\u25c0 Move", "One move back (Left)", () => this.Move(-1));
    add("nextmove", "Move \u25b6", "One move on (Right)", () => this.Move(1));
    add("nexttrick", "Trick \u25b6\u25b6", "The next trick (Down)", () => this.Trick(1));
    add("nextdeal", "Deal \u25b6|", "The next deal (Page Down)", () => this.Deal(1));
    const players = record.players
      .map((p) => (p.player === "computer" ? ComputerLabel(p.name, p.level ?? "") : p.name))
      .join(", ");
    this.title.textContent = `Replay: ${players}`;
    const download = El("a", "replay-download", "Download the record");
    download.href = `/games/${record.id ?? ""}.json`;
    download.setAttribute("download", `voru-${record.id ?? "game"}.json`);
    this.Root.append(this.title, this.where, controls, this.said, this.seats, this.middle,
      this.sheet, download);
    this.Draw();
  }

  get Spot(): Spot {
    return { ...this.spot };
  }

  // Keys as the buttons: arrows, Page Up and Down, Home and End.
  Key(event: KeyboardEvent): boolean {
    const keys: Record<string, () => void> = {
      ArrowRight: () => this.Move(1),
      ArrowLeft: () => this.Move(-1),
      ArrowDown: () => this.Trick(1),
      ArrowUp: () => this.Trick(-1),
      PageDown: () => this.Deal(1),
      PageUp: () => this.Deal(-1),
      Home: () => (this.spot = { deal: 0, step: 0 }),
      End: () => {
        const last = this.record.deals.length - 1;
        this.spot = { deal: last, step: Steps(this.record.deals[last]).length };
      },
    };
    const go = keys[event.key];
    if (!go) return false;
    go();
    this.Draw();
    return true;
  }

  private Last(deal: number): number {
    return Steps(this.record.deals[deal]).length;
  }

  private Move(by: number): void {
    const { deal, step } = this.spot;
    if (by > 0 && step < this.Last(deal)) this.spot.step = step + 1;
    else if (by > 0 && deal + 1 < this.record.deals.length) this.spot = { deal: deal + 1, step: 0 };
    else if (by < 0 && step > 0) this.spot.step = step - 1;
    else if (by < 0 && deal > 0) this.spot = { deal: deal - 1, step: this.Last(deal - 1) };
  }

  private Trick(by: number): void {
    const { deal, step } = this.spot;
    const starts = TrickStarts(this.record.deals[deal]);
    if (by > 0) {
      const next = starts.find((s) => s > step);
      if (next !== undefined) this.spot.step = next;
      else this.Deal(1);
    } else {
      const before = [...starts].reverse().find((s) => s < step);
      if (before !== undefined) this.spot.step = before;
      else if (deal > 0) this.spot = { deal: deal - 1, step: this.Last(deal - 1) };
    }
  }

  private Deal(by: number): void {
    const deal = Math.max(0, Math.min(this.record.deals.length - 1, this.spot.deal + by));
    // Back from inside a deal goes to its start first.
    this.spot = { deal: by < 0 && this.spot.step > 0 ? this.spot.deal : deal, step: 0 };
  }

  Draw(): void {
    const record = this.record;
    const { deal, step } = this.spot;
    const d = record.deals[deal];
    const scene = SceneAt(record, this.spot);
    this.where.textContent = `Deal ${deal + 1} of ${record.deals.length} \u00b7 ${NameOf(record, d.dealer)} deals \u00b7 ` +
      `move ${step} of ${this.Last(deal)}`;
    this.said.textContent = scene.said;
    this.Root.dataset.deal = String(deal + 1);
    this.Root.dataset.step = String(step);

    this.seats.replaceChildren();
    for (let s = 1; s <= 3; ++s) {
      const seat = El("div", "replay-seat");
      seat.dataset.seat = String(s);
      if (s === scene.taker) seat.classList.add("taker");
      const head = El("div", "replay-name", NameOf(record, s));
      const bid = scene.bids[s];
      if (bid) head.append(El("span", "replay-bid", ` ${bid}`));
      const hand = El("div", "replay-hand");
      hand.setAttribute("aria-label", `${NameOf(record, s)}'s hand`);
      for (const code of SortInGameOrder(scene.hands[s])) hand.append(Card(code));
      seat.append(head, hand);
      this.seats.append(seat);
    }

    this.middle.replaceChildren();
    const table = El("div", "replay-trick");
    table.setAttribute("aria-label", "The trick");
    // A full trick stays on the table, its winner marked, until the next card.
    const full = scene.trick.filter((c) => c).length === 3;
    for (let s = 1; s <= 3; ++s) {
      const place = El("div", "replay-place");
      place.append(El("div", "replay-place-name", NameOf(record, s)));
      const code = scene.trick[s];
      if (code) place.append(Card(code, full && scene.lastTrick?.winner === s ? "rcard winner" : "rcard"));
      table.append(place);
    }
    const side = El("div", "replay-side");
    if (scene.talon.length) {
      side.append(El("div", "", "Talon"));
      const talon = El("div", "replay-talon");
      for (const code of scene.talon) talon.append(Card(code));
      side.append(talon);
    } else if (scene.laidAway.length) {
      side.append(El("div", "", "Laid away"));
      const laid = El("div", "replay-talon");
      for (const code of scene.laidAway) laid.append(Card(code));
      side.append(laid);
    }
    if (scene.taker) {
      side.append(El("div", "replay-points",
        `Tricks ${scene.tricksDone} \u00b7 points: taker ${scene.points.taker}, defenders ${scene.points.defenders}`));
    }
    if (full && scene.lastTrick)
      side.append(El("div", "", `${NameOf(record, scene.lastTrick.winner)} wins the trick`));
    if (scene.done) side.append(El("div", "replay-result", this.ResultText(deal)));
    this.middle.append(table, side);
    this.DrawSheet(deal, scene.done);

    const atStart = deal === 0 && step === 0;
    const atEnd = deal === record.deals.length - 1 && step === this.Last(deal);
    for (const key of ["prevdeal", "prevtrick", "prevmove"]) this.buttons[key].disabled = atStart;
    for (const key of ["nextmove", "nexttrick"]) this.buttons[key].disabled = atEnd;
    this.buttons.nextdeal.disabled = deal === record.deals.length - 1;
  }

  private ResultText(deal: number): string {
    const d = this.record.deals[deal];
    const row = RowOf(this.record, deal);
    if (d.result && d.result.taker === 0) return "Passed by all: no row, the pool grows.";
    if (!d.result) return deal === this.record.deals.length - 1 ? "The game ended in this deal." : "";
    const taker = NameOf(this.record, d.result.taker);
    const points = `${taker}${d.result.solo ? " (solo)" : ""} ${d.result.takerPoints}, defenders ${d.result.defenderPoints}`;
    if (!row) return `${points}; the game ended before the deal's last OK: no row.`;
    const sign = (n: number) => (n > 0 ? `+${n}` : String(n));
    return `${points}; row: ${taker} ${sign(row.takerDelta)}, each defender ${sign(row.defenderDelta)}.`;
  }

  // The score sheet up to the deal shown (its own row once its last move is made).
  private DrawSheet(deal: number, done: boolean): void {
    const record = this.record;
    this.sheet.replaceChildren();
    const head = El("tr");
    head.append(El("th", "", "Row"));
    for (let s = 1; s <= 3; ++s) head.append(El("th", "", NameOf(record, s)));
    this.sheet.append(head);
    const totals = [0, 0, 0, 0];
    let number = 0;
    for (let d = 0; d <= deal; ++d) {
      const row = RowOf(record, d);
      if (!row || (d === deal && !done)) continue;
      const tr = El("tr");
      tr.append(El("td", "", String(++number)));
      for (let s = 1; s <= 3; ++s) {
        const change = s === row.taker ? row.takerDelta : row.defenderDelta;
        totals[s] += change;
        tr.append(El("td", "", String(change)));
      }
      this.sheet.append(tr);
    }
    const sum = El("tr", "totals");
    sum.append(El("td", "", "Total"));
    for (let s = 1; s <= 3; ++s) sum.append(El("td", "", String(totals[s])));
    this.sheet.append(sum);
  }
}

// The page of /g/ID: the record fetched, then the replay; a game still in
// play, or none, is said.
export async function StartReplay(app: HTMLElement, header: HTMLElement, id: string): Promise<void> {
  document.title = "Voru replay";
  const message = El("p", "message");
  message.setAttribute("role", "alert");
  app.append(header, message);
  let response: Response | null = null;
  // A game just over may still be on its way to the server's disk.
  for (let attempt = 0; attempt < 10; ++attempt) {
    try {
      response = await fetch(`/games/${id}.json`, { cache: "no-store" });
    } catch {
      response = null;
    }
    if (!response || response.status !== 503) break;
    await new Promise((r) => setTimeout(r, 500));
  }
  if (!response || !response.ok) {
    message.textContent = response ? (await response.text()).trim() : "The server does not answer.";
    return;
  }
  let record: GameRecord;
  try {
    record = (await response.json()) as GameRecord;
  } catch {
    message.textContent = "The server sent no game record.";
    return;
  }
  if (!Array.isArray(record.deals) || !record.deals.length || !Array.isArray(record.players)) {
    message.textContent = "This game has no deal to replay.";
    return;
  }
  const view = new ReplayView(record);
  app.append(view.Root);
  Object.assign(window, { voruReplay: { record, spot: () => view.Spot } });
  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (view.Key(event)) event.preventDefault();
  });
}
