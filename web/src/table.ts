// The table as the window shows it: the trick with the names above it, the
// talon and the last trick, the points and the pool, the score sheet, the
// button strip, the hand and the status line. Everything drawn comes from
// the seat's last state; what the page adds of its own is only the card a
// player has lifted, for the taker the exchange with the talon before Play,
// and the marks of a hint the server gave.

import { CardName, ShowCard } from "./cards";
import { Button, El, Show } from "./dom";
import { FollowReason, SortInGameOrder } from "./order";
import { Bid, Move, Moves, NextSeat, State } from "./protocol";
import { ScoreSheet } from "./sheet";

export interface TableActions {
  Send(message: object): void;
  Join(): void; // asks for a name when the page has none yet
  Review(): void;
  Rules(): void;
}

const BidNotes: Record<Bid, string> = { none: "", pass: "passes", take: "takes", solo: "solo" };
const NoMoves: Moves = { deal: false, bids: [], layAway: false, cards: [], ok: false };

function Place(className: string): HTMLDivElement {
  const el = El("div", `card place ${className}`);
  el.setAttribute("role", "img");
  ShowCard(el, 0);
  return el;
}

export class TableView {
  readonly Root = El("main", "stage");
  readonly Sheet = new ScoreSheet();
  private State: State | null = null;
  private readonly Names: HTMLDivElement[] = []; // left, right, me
  private readonly TrickPlaces = [Place("trick-left"), Place("trick-right"), Place("trick-me")];
  // The talon's two places, and the middle one that the last trick uses too.
  private readonly TalonPlaces = [Place("talon-a"), Place("talon-b"), Place("talon-mid")];
  // The result of a deal and a deal all passed stay on the table, over the
  // trick's places once the next hand lies there, until this player's next
  // own move or HoldMs, whichever comes later: a deal the next dealer (a
  // computer, often) deals at once must not take them away before they can
  // be read. A card played to the trick ends the hold, as the trick needs
  // its places.
  static HoldMs = 4000;
  private readonly Held = El("div", "held-notice");
  private HeldText = "";
  private HeldKey = "";
  private HeldSince = 0;
  private Acted = false;
  private HoldTimer = 0;
  // Why a card was refused, for the moves it was refused under.
  private Refusal: { text: string; moves: string } | null = null;
  // The hand in the game's order (a setting, on unless turned off).
  SortHand = true;
  // A phone or tablet: the texts say what to tap, not which key to press.
  Touch = false;
  // How long the server keeps a lost connection's seat (ms), and since when
  // each seat away has been away, for the seconds the status line counts.
  Grace = 0;
  private readonly AwaySince = new Map<number, number>();
  private AwayTimer = 0;
  // Below the last trick: who won it.
  private readonly LastWinner = El("div", "last-winner");
  private readonly Hand = El("div", "hand");
  private readonly Notice = El("div", "notice");
  private readonly Status = El("div", "status");
  private readonly Points = El("span");
  private readonly Pool = El("span");
  private readonly Ok = Button("ok", "OK", "Go on to the next trick (Enter)");
  readonly Hint = Button("hint", "Hint", "What the strong computer player would do in your place (H)");
  readonly Buttons = {
    NewGame: Button("b-new", "New game", "Join the game (N)"),
    Dial: Button("b-dial", "Dial", "Deal the cards (D)"),
    Take: Button("b-take", "Take", "Take the talon (T)"),
    Solo: Button("b-solo", "Solo", "Play solo (S)"),
    Pass: Button("b-pass", "Pass", "Pass (P)"),
    Play: Button("b-play", "Play", "Start the play (Enter)"),
    AddComputer: Button("b-computer", "Add computer", "Seat a computer (C)"),
    Review: Button("b-review", "Review", "Review of the last deal (R)"),
    Rules: Button("b-rules", "Rules", "The rules (F1)"),
  };
  readonly Level = El("select", "level");
  // The card lifted by a first tap or click, and the focus mark of the keys.
  private Lifted = 0;
  private Marked = 0;
  // The taker's exchange: the two cards on the talon's places until Play.
  private Exchange: number[] | null = null;
  private ExchangeDeal = -1;
  private ReviewAvailable = false;
  // What may be sent now: the state's moves, or none while a move sent is
  // not yet answered. A move is sent once: it is answered by a state whose
  // moves differ from those it was sent under (they always do once it is
  // made; a state in between, from another seat's OK say, does not), or by
  // the server's refusal.
  private Offer: Moves = NoMoves;
  private Pending = "";
  private SentCard = 0;
  // The server's hint for the moves it was asked under, until they change.
  private Hinted: { move: Move; moves: string } | null = null;
  private HintAsked = "";

  constructor(private readonly Actions: TableActions) {
    const trick = El("section", "trickpanel");
    for (const where of ["left", "right", "me"]) {
      const name = El("div", `name name-${where}`);
      name.append(El("span", "player"), El("span", "bid"));
      this.Names.push(name);
      trick.append(name);
    }
    Show(this.Held, false);
    this.Held.setAttribute("role", "note");
    trick.append(...this.TrickPlaces, this.Held, this.Ok, this.Hint);
    const side = El("section", "sidepanel");
    const points = El("div", "points", "P ");
    points.append(this.Points);
    const pool = El("div", "pool", "PULE ");
    pool.append(this.Pool);
    const strip = El("div", "strip");
    for (const level of ["easy", "normal", "strong"]) {
      const option = El("option", "", level);
      option.value = level;
      this.Level.append(option);
    }
    this.Level.value = "normal";
    this.Level.setAttribute("aria-label", "Computer's level");
    const b = this.Buttons;
    strip.append(b.NewGame, b.Dial, b.Take, b.Solo, b.Pass, b.Play, b.AddComputer, this.Level,
      b.Review, b.Rules);
    Show(this.LastWinner, false);
    side.append(...this.TalonPlaces, this.LastWinner, points, pool, this.Sheet.Root, strip);
    const hand = El("section", "handpanel");
    this.Hand.setAttribute("aria-label", "Your hand");
    this.Hand.setAttribute("role", "group");
    hand.append(this.Hand, this.Notice);
    this.Status.setAttribute("role", "status");
    this.Status.setAttribute("aria-live", "polite");
    this.Root.append(trick, side, hand, this.Status);

    b.NewGame.addEventListener("click", () => this.Actions.Join());
    b.Dial.addEventListener("click", () => this.Move({ type: "deal" }));
    b.Take.addEventListener("click", () => this.Move({ type: "bid", bid: "take" }));
    b.Solo.addEventListener("click", () => this.Move({ type: "bid", bid: "solo" }));
    b.Pass.addEventListener("click", () => this.Move({ type: "bid", bid: "pass" }));
    b.Play.addEventListener("click", () => this.LayAway());
    b.AddComputer.addEventListener("click", () =>
      this.Actions.Send({ type: "addComputer", level: this.Level.value }));
    b.Review.addEventListener("click", () => this.Actions.Review());
    b.Rules.addEventListener("click", () => this.Actions.Rules());
    this.Ok.addEventListener("click", () => this.Move({ type: "ok" }));
    this.Hint.addEventListener("click", () => this.AskHint());
    this.TalonPlaces[0].addEventListener("click", () => this.TalonClick(0));
    this.TalonPlaces[1].addEventListener("click", () => this.TalonClick(1));
    this.Sheet.OnNewestRow = () => this.Actions.Review();
  }

  get Current(): State | null {
    return this.State;
  }

  SetReviewAvailable(available: boolean): void {
    this.ReviewAvailable = available;
    Show(this.Buttons.Review, available);
  }

  // Sends a move that is offered now, once; every move's control is off
  // until the move is answered.
  private Move(message: Move): void {
    const state = this.State;
    const m = this.Offer;
    const offered =
      message.type === "ok" ? m.ok
      : message.type === "deal" ? m.deal
      : message.type === "bid" ? m.bids.includes(message.bid)
      : message.type === "layAway" ? m.layAway
      : m.cards.includes(message.card);
    if (!state || !offered) return;
    this.PlayerActed();
    this.Actions.Send(message);
    this.Pending = JSON.stringify(state.moves);
    this.Offer = NoMoves;
    this.RenderButtons(state);
  }

  // The server refused a move: what the last state offers may be sent again.
  MoveRefused(): void {
    this.Pending = "";
    if (this.State) this.Render(this.State);
  }

  // A new connection: a move sent over the lost one may never have arrived.
  Reconnected(): void {
    this.Pending = "";
  }

  private LayAway(): void {
    if (!this.Exchange) return;
    this.Move({ type: "layAway", cards: [this.Exchange[0], this.Exchange[1]] });
  }

  // Asks the server, which alone knows how the strong player chooses, and
  // says why when the seat has nothing to choose.
  private AskHint(): void {
    const state = this.State;
    if (!state || state.seat === 0) return;
    this.HintAsked = JSON.stringify(state.moves);
    this.Actions.Send({ type: "hint" });
  }

  HintRefused(reason: string): void {
    this.Status.textContent = `No hint now: ${reason}`;
  }

  // Marks the card, the cards or the control of the hint, and says it on the
  // status line; a player still makes the move.
  ShowHint(move: Move): void {
    const state = this.State;
    // A hint for moves that are gone by now is of no use.
    if (!state || JSON.stringify(state.moves) !== this.HintAsked) return;
    this.Hinted = { move, moves: this.HintAsked };
    if (move.type === "play") this.Marked = move.card;
    this.Render(state);
  }

  private HintText(move: Move): string {
    switch (move.type) {
      case "play":
        return `Hint: play the ${CardName(move.card)}`;
      case "bid":
        return `Hint: ${move.bid}`;
      case "layAway":
        return `Hint: lay away the ${CardName(move.cards[0])} and the ${CardName(move.cards[1])}`;
      case "deal":
        return "Hint: deal";
      case "ok":
        return "Hint: OK";
    }
  }

  // The cards a hint names, and the control it points to.
  private HintedCards(): number[] {
    const move = this.Hinted?.move;
    if (move?.type === "play") return [move.card];
    if (move?.type === "layAway") return move.cards;
    return [];
  }

  private HintedControl(): HTMLButtonElement | null {
    const move = this.Hinted?.move;
    if (!move) return null;
    if (move.type === "ok") return this.Ok;
    if (move.type === "deal") return this.Buttons.Dial;
    if (move.type === "bid")
      return move.bid === "take" ? this.Buttons.Take : move.bid === "solo" ? this.Buttons.Solo : this.Buttons.Pass;
    return null;
  }

  // Seats by place: the next seat sits on the left, the one after on the right.
  // A watcher (seat 0) sees seat 3 at the bottom.
  private Seats(state: State): number[] {
    const bottom = state.seat || 3;
    const left = NextSeat(bottom);
    return [left, NextSeat(left), bottom];
  }

  private NameOf(state: State, seat: number): string {
    const p = state.players[seat - 1];
    // A name keeps its every character; only the spaces at its ends go
    // (a character dropped on the way may leave one).
    return p && p.taken ? p.name.trim() : `PLAYER${seat}`;
  }

  Render(state: State): void {
    this.State = state;
    const moves = JSON.stringify(state.moves);
    if (this.Pending && this.Pending !== moves) this.Pending = "";
    this.Offer = this.Pending ? NoMoves : state.moves;
    if (this.Hinted && this.Hinted.moves !== moves) this.Hinted = null;
    const view = state.view;
    const inDeal = !!view && state.stage !== "newDeal" && state.stage !== "waiting";
    const seats = this.Seats(state);
    const taker = inDeal && view ? view.taker : 0;

    seats.forEach((seat, i) => {
      const p = state.players[seat - 1];
      const label = this.Names[i];
      (label.firstChild as HTMLElement).textContent = this.NameOf(state, seat);
      let note = inDeal && view ? BidNotes[view.bids[seat - 1]] : "";
      if (p?.away) note = "away";
      (label.lastChild as HTMLElement).textContent = note;
      label.classList.toggle("taker", taker === seat);
      label.classList.toggle("defender", taker !== 0 && taker !== seat);
      label.classList.toggle("active", state.stage === "inDeal" && state.toMove === seat);
    });

    // Before play begins the exchange with the talon is the taker's own.
    if (state.moves.layAway && view) {
      if (this.ExchangeDeal !== state.dealNumber || !this.Exchange) {
        this.Exchange = view.talon.slice(0, 2);
        this.ExchangeDeal = state.dealNumber;
        this.Lifted = 0;
      }
    } else {
      this.Exchange = null;
    }

    this.RenderTrick(state, seats);
    this.RenderHand(state);
    this.Points.textContent = String(inDeal && view ? view.sidePoints : 0);
    this.Pool.textContent = String(state.pool);
    const fresh = state.stage === "newDeal" && !!view && view.tricks.length === 8;
    this.Sheet.Render(state, fresh);
    this.RenderButtons(state);
    this.Notice.textContent = this.NoticeText(state);
    this.RenderHeld(state);
    if (this.Refusal && this.Refusal.moves !== moves) this.Refusal = null;
    this.Status.textContent = this.Hinted ? this.HintText(this.Hinted.move)
      : this.Refusal ? this.Refusal.text : this.StatusText(state);
  }

  private RenderHeld(state: State): void {
    const view = state.view;
    if (state.stage === "newDeal" && view && (view.allPassed || (view.tricks.length === 8 && state.rows.length))) {
      const key = `${state.dealNumber}:${state.rows.length}:${view.allPassed}`;
      if (key !== this.HeldKey) {
        this.HeldKey = key;
        this.HeldSince = performance.now();
        this.Acted = false;
        clearTimeout(this.HoldTimer);
      }
      this.HeldText = this.Notice.textContent ?? "";
    }
    const inDeal = state.stage === "inDeal" || state.stage === "trickDone";
    const cardDown = !!view && view.trick.some((c) => c);
    if (this.HeldText && (state.stage === "waiting" || state.stage === "over" || state.stage === "trickDone" ||
        cardDown || (this.Acted && performance.now() - this.HeldSince >= TableView.HoldMs)))
      this.HeldText = "";
    this.Held.textContent = inDeal ? this.HeldText : "";
    Show(this.Held, inDeal && !!this.HeldText);
  }

  // A move of this player: the held notice goes once its time is up.
  private PlayerActed(): void {
    if (!this.HeldText || this.Acted) return;
    this.Acted = true;
    const left = TableView.HoldMs - (performance.now() - this.HeldSince);
    clearTimeout(this.HoldTimer);
    this.HoldTimer = window.setTimeout(() => {
      if (this.State) this.Render(this.State);
    }, Math.max(0, left) + 1);
    if (left <= 0 && this.State) this.RenderHeld(this.State);
  }

  // A card the follow rule refuses: the status line says what to follow.
  private Refuse(code: number): void {
    const state = this.State;
    const view = state?.view;
    if (!state || !view || !this.Offer.cards.length || this.Offer.cards.includes(code)) return;
    const led = view.leader ? view.trick[view.leader - 1] : 0;
    const text = FollowReason(led);
    if (!text) return;
    this.Refusal = { text, moves: JSON.stringify(state.moves) };
    this.Status.textContent = text;
  }

  private RenderTrick(state: State, seats: number[]): void {
    const view = state.view;
    const inDeal = !!view && (state.stage === "inDeal" || state.stage === "trickDone");
    const last = inDeal && view && view.tricks.length ? view.tricks[view.tricks.length - 1] : null;
    const confirmed = state.players[state.seat - 1]?.confirmed;
    // The finished trick stays on the table until this seat's OK; then it
    // lies on the talon's places as the last trick.
    const onTable =
      state.stage === "trickDone" && last && !confirmed ? last.cards : view && inDeal ? view.trick : [0, 0, 0];
    seats.forEach((seat, i) => ShowCard(this.TrickPlaces[i], onTable[seat - 1] || 0,
      `no card from ${this.NameOf(state, seat)} yet`));

    const [a, b, mid] = this.TalonPlaces;
    const lastShown = last && !(state.stage === "trickDone" && !confirmed);
    const clickable = !!this.Exchange;
    a.classList.toggle("clickable", clickable);
    b.classList.toggle("clickable", clickable);
    a.setAttribute("role", clickable ? "button" : "img");
    b.setAttribute("role", clickable ? "button" : "img");
    if (this.Exchange) {
      ShowCard(a, this.Exchange[0]);
      ShowCard(b, this.Exchange[1]);
      Show(mid, false);
    } else if (lastShown && last) {
      // The last trick lies as its players sit: the left player's card at
      // the upper left, the right one's at the upper right, ours below.
      ShowCard(a, last.cards[seats[0] - 1]);
      ShowCard(b, last.cards[seats[1] - 1]);
      ShowCard(mid, last.cards[seats[2] - 1]);
      Show(mid, true);
    } else {
      const laid = inDeal && view && view.laidAway.length === 2 ? view.laidAway : [0, 0];
      ShowCard(a, laid[0], "the talon, face down");
      ShowCard(b, laid[1], "the talon, face down");
      Show(mid, false);
    }
    for (const place of [a, b, mid]) place.classList.toggle("last-trick", !this.Exchange && !!lastShown);
    const winner = !this.Exchange && lastShown && last ? last.winner : 0;
    this.LastWinner.textContent =
      winner === 0 ? "" : `Won by ${winner === state.seat ? "you" : this.NameOf(state, winner)}`;
    Show(this.LastWinner, winner !== 0);
    const hinted = this.HintedCards();
    [a, b].forEach((place, i) =>
      place.classList.toggle("hinted", !!this.Exchange && hinted.includes(this.Exchange[i])));
  }

  // The hand as the server sends it; for the taker before Play, with the
  // talon's cards in it and the two on the talon's places out of it.
  private HandCodes(state: State): number[] {
    const view = state.view;
    if (!view || state.stage === "newDeal" || state.stage === "waiting") return [];
    let codes = view.hand;
    if (this.Exchange) {
      const all = [...view.hand, ...view.talon.filter((c) => !view.hand.includes(c))];
      codes = all.filter((c) => !this.Exchange!.includes(c));
    }
    return this.SortHand ? SortInGameOrder(codes) : codes;
  }

  private RenderHand(state: State): void {
    const codes = this.HandCodes(state);
    if (!codes.includes(this.Lifted)) this.Lifted = 0;
    if (!codes.includes(this.Marked)) this.Marked = 0;
    const playable = new Set(this.Offer.cards);
    const hinted = this.HintedCards();
    const existing = new Map<number, HTMLButtonElement>();
    for (const el of Array.from(this.Hand.children) as HTMLButtonElement[])
      existing.set(Number(el.dataset.code), el);
    const cards = codes.map((code) => {
      let el = existing.get(code);
      if (!el) {
        el = El("button", "card face");
        el.type = "button";
        ShowCard(el, code);
        el.addEventListener("click", () => this.HandClick(code));
        el.addEventListener("dblclick", () => this.PlayCard(code));
      }
      el.classList.toggle("lifted", code === this.Lifted);
      el.classList.toggle("marked", code === this.Marked);
      el.classList.toggle("hinted", hinted.includes(code));
      el.classList.toggle("gone", !!this.Pending && code === this.SentCard);
      el.classList.toggle("playable", playable.has(code));
      el.setAttribute("aria-pressed", code === this.Lifted ? "true" : "false");
      return el;
    });
    this.Hand.replaceChildren(...cards);
    this.Hand.style.setProperty("--count", String(Math.max(cards.length, 1)));
    cards.forEach((el, i) => el.style.setProperty("--i", String(i)));
  }

  private RenderButtons(state: State): void {
    const b = this.Buttons;
    const m = this.Offer;
    const seated = state.seat > 0;
    Show(b.NewGame, !seated || state.stage === "over");
    b.NewGame.disabled = seated && state.stage !== "over";
    const waiting = state.stage === "waiting";
    Show(b.AddComputer, waiting && seated);
    Show(this.Level, waiting && seated);
    Show(b.Dial, !waiting && state.stage !== "over");
    b.Dial.disabled = !m.deal;
    const bidding = state.phase === "bidding";
    for (const [button, bid] of [[b.Take, "take"], [b.Solo, "solo"], [b.Pass, "pass"]] as const) {
      Show(button, bidding && state.stage === "inDeal");
      button.disabled = !m.bids.includes(bid);
    }
    const taken = state.phase === "layAway" || state.phase === "play";
    Show(b.Play, taken && state.stage !== "newDeal");
    b.Play.disabled = !m.layAway;
    Show(this.Ok, m.ok);
    this.Ok.disabled = !m.ok;
    Show(b.Review, this.ReviewAvailable);
    Show(this.Hint, seated && state.stage !== "waiting" && state.stage !== "over");
    const control = this.HintedControl();
    for (const button of [this.Ok, b.Dial, b.Take, b.Solo, b.Pass])
      button.classList.toggle("hinted", button === control);
  }

  private NoticeText(state: State): string {
    const view = state.view;
    const name = (s: number) => this.NameOf(state, s);
    if (state.stage === "waiting")
      return this.Touch
        ? state.seat
          ? "Waiting for players to join: tap Add computer to fill a free seat, Rules for the rules"
          : "Tap New game to join, Rules for the rules"
        : state.seat
          ? "Waiting for players to join: Add computer (C) fills a free seat; F1 for the rules"
          : "New game (N) to join; F1 for the rules";
    if (state.stage !== "newDeal") return "";
    if (view && view.allPassed)
      return `All passed: the pool is ${state.pool}; ${name(state.dealer)} deals`;
    if (view && view.tricks.length === 8 && state.rows.length) {
      const row = state.rows[state.rows.length - 1];
      const sign = (n: number) => (n > 0 ? `+${n}` : String(n));
      const changes = [1, 2, 3]
        .map((s) => `${name(s)} ${sign(s === row.taker ? row.takerDelta : row.defenderDelta)}`)
        .join(",  ");
      return `Deal ${state.rows.length}: ${name(view.taker)} took${view.solo ? " solo" : ""} and ${
        row.takerDelta > 0 ? "won" : "lost"} with ${view.takerPoints} points; the defenders have ${
        view.defenderPoints}.\n${changes}\n${this.Touch ? "Tap Review to review the deal." : "R reviews the deal."}`;
    }
    return `${name(state.dealer)} deals`;
  }

  private StatusText(state: State): string {
    const name = (s: number) => this.NameOf(state, s);
    const me = state.seat;
    let text = "";
    switch (state.stage) {
      case "waiting":
        text = "Waiting for players...";
        break;
      case "newDeal":
        text = state.dealer === me ? "Your dial" : `Waiting for player ${name(state.dealer)} dial...`;
        break;
      case "inDeal":
        if (state.phase === "play")
          text = state.toMove === me ? "Your turn" : `Waiting for ${name(state.toMove)} turn...`;
        else
          text = state.toMove === me ? "Your choice" : `Waiting for player ${name(state.toMove)} choice...`;
        break;
      case "trickDone":
        text = this.Offer.ok ? "Press OK for continue" : "Waiting for all select OK...";
        break;
      case "over":
        text = state.left ? `Player ${name(state.left)} has left the game` : "A player has left the game";
        break;
    }
    // A seat away is kept for the grace: the line counts its seconds down,
    // as the window does.
    const now = performance.now();
    state.players.forEach((p, i) => {
      if (p.taken && p.away) {
        if (!this.AwaySince.has(i + 1)) this.AwaySince.set(i + 1, now);
      } else {
        this.AwaySince.delete(i + 1);
      }
    });
    const away = state.players.filter((p) => p.taken && p.away);
    if (away.length && state.stage !== "over") {
      const notes = away.map((p) => {
        const since = this.AwaySince.get(p.seat) ?? now;
        const left = Math.max(0, Math.ceil((this.Grace - (now - since)) / 1000));
        return this.Grace > 0 ? `${p.name} is away; the seat is kept ${left} s more` : `${p.name} is away; the seat is kept`;
      });
      text += ` (${notes.join("; ")})`;
    }
    if (away.length && state.stage !== "over" && !this.AwayTimer)
      this.AwayTimer = window.setInterval(() => {
        if (this.State && !this.Hinted && !this.Refusal) this.Status.textContent = this.StatusText(this.State);
      }, 1000);
    if ((!away.length || state.stage === "over") && this.AwayTimer) {
      clearInterval(this.AwayTimer);
      this.AwayTimer = 0;
    }
    return text;
  }

  // A tap or click: lifts a card, lays it down again, or (the taker before
  // Play) swaps it with the lifted one; a tap on the lifted card plays it.
  HandClick(code: number): void {
    const state = this.State;
    if (!state) return;
    this.Marked = code;
    if (code === this.Lifted) {
      if (this.Offer.cards.includes(code)) {
        this.PlayCard(code);
        return;
      }
      this.Refuse(code);
      this.Lifted = 0;
    } else {
      this.Lifted = code;
    }
    this.RenderHand(state);
  }

  PlayCard(code: number): void {
    // A card that does not follow is refused, as in the window, and the
    // status line says why; a double click is two clicks as well: the card
    // goes once.
    if (!this.Offer.cards.includes(code)) {
      this.Refuse(code);
      return;
    }
    this.Move({ type: "play", card: code });
    this.SentCard = code;
    this.Lifted = 0;
    const el = Array.from(this.Hand.children).find((c) => (c as HTMLElement).dataset.code === String(code));
    el?.classList.add("gone");
  }

  private TalonClick(index: number): void {
    const state = this.State;
    if (!state || !this.Exchange || !this.Lifted) return;
    // The talon's card goes into the hand, the lifted card onto its place.
    const back = this.Exchange[index];
    this.Exchange[index] = this.Lifted;
    this.Lifted = 0;
    this.Marked = back;
    this.Render(state);
  }

  // The keys of the window: the focus mark runs through the hand and, for the
  // taker before Play, the talon.
  Key(event: KeyboardEvent): boolean {
    const state = this.State;
    if (!state) return false;
    const codes = this.HandCodes(state);
    const ring: (number | string)[] = [...codes];
    if (this.Exchange) ring.push("a", "b");
    const key = event.key;
    if (key === "ArrowLeft" || key === "ArrowRight") {
      if (!ring.length) return true;
      const at = ring.indexOf(this.MarkedRingItem());
      const step = key === "ArrowRight" ? 1 : -1;
      const next = at < 0 ? (step > 0 ? 0 : ring.length - 1) : (at + step + ring.length) % ring.length;
      this.MarkRingItem(ring[next]);
      this.Render(state);
      return true;
    }
    if (event.repeat) return false;
    const press = (button: HTMLButtonElement) => {
      if (!button.hidden && !button.disabled) button.click();
      return true;
    };
    switch (key) {
      case " ":
        if (this.TalonMark) this.TalonClick(this.TalonMark === "a" ? 0 : 1);
        else if (this.Marked) this.HandClick(this.Marked);
        return true;
      case "Enter":
        if (!this.Ok.hidden && !this.Ok.disabled) return press(this.Ok);
        if (!this.Buttons.Play.hidden && !this.Buttons.Play.disabled) {
          press(this.Buttons.Play);
          this.TalonMark = "";
          return true;
        }
        if (this.Marked) this.PlayCard(this.Marked);
        return true;
    }
    const keys: Record<string, HTMLButtonElement> = {
      d: this.Buttons.Dial, t: this.Buttons.Take, s: this.Buttons.Solo, p: this.Buttons.Pass,
      n: this.Buttons.NewGame, c: this.Buttons.AddComputer, h: this.Hint,
    };
    const button = keys[key.toLowerCase()];
    if (button) return press(button);
    return false;
  }

  private TalonMark = "";

  private MarkedRingItem(): number | string {
    return this.TalonMark || this.Marked;
  }

  private MarkRingItem(item: number | string): void {
    if (typeof item === "string") {
      this.TalonMark = item;
      this.Marked = 0;
    } else {
      this.TalonMark = "";
      this.Marked = item;
    }
    this.TalonPlaces[0].classList.toggle("marked", this.TalonMark === "a");
    this.TalonPlaces[1].classList.toggle("marked", this.TalonMark === "b");
  }
}
