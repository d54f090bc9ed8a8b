// The page of voru-server: at / it makes a new table or joins one by its
// code; at /t/CODE it plays at that table. A seat's token is kept in the
// browser's storage under that table's code alone, so a reload or a dropped
// connection takes the seat back.

import { AccountName, AccountPanel, LogInFirst, TakeAccountFrame } from "./account";
import { ShowCard } from "./cards";
import { ClockNote, ClockNoteMs } from "./clocknote";
import { Connection } from "./connection";
import { Button, El, Show } from "./dom";
import { NormalCode, ServerFrame, State } from "./protocol";
import { HistoryPanel, RememberSeat } from "./history";
import { StartReplay } from "./replay";
import { LobbyPanel } from "./lobby";
import { LeaderboardLink, StartLeaderboard } from "./leaderboard";
import { StartPlayer } from "./player";
import { FillReview, FinishedDeal } from "./review";
import { TableView } from "./table";
import { TurnCall } from "./turncall";
import { RegisterWorker } from "./worker";
import { TalkPanel } from "./talk";
import { WantsToWatch, WatchersChoice, WatchLink, WatchView } from "./watch";

declare const RULES_HTML: string;

interface TableRecord {
  token?: string;
  game?: string; // the id the table's game is kept under
  talon?: { deal: number; cards: number[] };
}

const NameKey = "voru.name";
const SortKey = "voru.sortHand";
const TableKey = (code: string) => `voru.table.${code}`;
const JoinNowKey = (code: string) => `voru.joinNow.${code}`;
const MoveRequests = ["deal", "bid", "layAway", "play", "ok"];
// What a server that restarted without this table says to a resume.
const TableGone = "This table is no longer on the server.";

function LoadRecord(code: string): TableRecord {
  try {
    return JSON.parse(localStorage.getItem(TableKey(code)) ?? "{}") as TableRecord;
  } catch {
    return {};
  }
}

function SaveRecord(code: string, record: TableRecord): void {
  localStorage.setItem(TableKey(code), JSON.stringify(record));
}

function Header(): HTMLElement {
  const header = El("header", "bar");
  const home = El("a", "title", "Voru");
  home.href = "/";
  header.append(home);
  return header;
}

function RulesDialog(): HTMLDialogElement {
  const dialog = El("dialog", "rules");
  dialog.setAttribute("aria-label", "The rules");
  const body = El("div", "rules-text");
  // Built from docs/rules.md by the page's build, not from anything received.
  body.innerHTML = RULES_HTML;
  for (const card of Array.from(body.querySelectorAll<HTMLElement>(".card[data-code]"))) {
    card.setAttribute("role", "img");
    ShowCard(card, Number(card.dataset.code));
  }
  const close = Button("close", "Close");
  close.addEventListener("click", () => dialog.close());
  dialog.append(body, close);
  return dialog;
}

// The rules open at their top, whatever was read last time and wherever the
// focus would take them.
function OpenRules(dialog: HTMLDialogElement): void {
  if (!dialog.open) dialog.showModal();
  dialog.scrollTop = 0;
  const body = dialog.querySelector<HTMLElement>(".rules-text");
  if (body) {
    body.scrollTop = 0;
    body.tabIndex = -1;
    body.focus({ preventScroll: true });
  }
}

// A phone or tablet, whose player taps rather than presses keys.
const Touch = matchMedia("(pointer: coarse)").matches;
const ComputersKey = (code: string) => `voru.computers.${code}`;
const NoTable = "there is no table with that code";

// -- The first page: a new table, or a table by its code ----------------------------

function StartLobby(app: HTMLElement): void {
  const panel = El("section", "lobby");
  panel.append(El("h1", "", "Voru"), El("p", "", "A card game for three, at this game server."));
  const nameLabel = El("label", "", "Your name ");
  const name = El("input");
  name.maxLength = 25;
  name.value = localStorage.getItem(NameKey) ?? "";
  nameLabel.append(name);
  const create = Button("b-newtable", "New table");
  const watchable = WatchersChoice();
  const codeLabel = El("label", "", "Table code ");
  const code = El("input");
  code.maxLength = 20;
  code.autocapitalize = "characters";
  code.placeholder = "7WMP-AM31";
  codeLabel.append(code);
  const join = Button("b-join", "Join");
  const message = El("p", "message");
  message.setAttribute("role", "alert");
  const lobbySlot = El("div", "lobby-slot");
  const optionsSlot = El("div", "options-slot");
  panel.append(nameLabel, message, lobbySlot, create, optionsSlot, codeLabel, join);
  const rules = RulesDialog();
  const rulesButton = Button("b-rules", "Rules");
  rulesButton.addEventListener("click", () => OpenRules(rules));
  panel.append(rulesButton);
  // Logged in, the seat goes by the account's name.
  const account = AccountPanel((accountName) => {
    name.disabled = !!accountName;
    name.value = accountName ?? localStorage.getItem(NameKey) ?? "";
  });
  // The open tables, live, with Play now (lobby.ts).
  const openTables = new LobbyPanel({
    Name: () => name.value.trim(),
    KeepName: () => keepName(),
    Say: (text) => (message.textContent = text),
    GoTo: (table, token) => {
      if (token) SaveRecord(table, { ...LoadRecord(table), token });
      else sessionStorage.setItem(JoinNowKey(table), "1");
      location.assign(`/t/${table}`);
    },
  });
  lobbySlot.replaceWith(openTables.Root);
  optionsSlot.replaceWith(openTables.Options);
  // Whether others may watch is one more of a new table's options.
  openTables.Options.append(watchable.Label);
  app.append(Header(), panel, account, HistoryPanel(), LeaderboardLink(), rules);
  openTables.Follow();
  // A table page whose code names no table comes back here and says so.
  const missing = new URLSearchParams(location.search).get("missing");
  if (missing) {
    code.value = missing;
    message.textContent = "There is no table with that code";
    history.replaceState(null, "", "/");
  }

  const keepName = () => {
    if (!name.disabled) localStorage.setItem(NameKey, name.value.trim());
  };
  join.addEventListener("click", () => {
    const normal = NormalCode(code.value);
    if (!normal) {
      message.textContent = "A table's code has eight or nine letters and digits, e.g. 7WMP-AM31.";
      return;
    }
    keepName();
    // The table's page joins at once; a code that names no table brings it
    // back here, saying so.
    sessionStorage.setItem(JoinNowKey(normal), "1");
    location.assign(`/t/${normal}`);
  });
  create.addEventListener("click", () => {
    keepName();
    create.disabled = true;
    message.textContent = "Making a table...";
    const connection: Connection = new Connection("/", {
      Ready: () => connection.Send({ type: "newTable", watchers: watchable.Box.checked, ...openTables.TableOptions() }),
      Frame: (frame: ServerFrame) => {
        if (frame.type === "tableCreated") {
          connection.Stop();
          sessionStorage.setItem(JoinNowKey(frame.code), "1");
          location.assign(`/t/${frame.code}`);
        } else if (frame.type === "error" || frame.type === "refused") {
          connection.Stop();
          create.disabled = false;
          message.textContent = frame.reason;
        }
      },
      Lost: () => {},
    });
    connection.Open();
  });
}

// -- A table ------------------------------------------------------------------------

function StartTable(app: HTMLElement, typed: string): void {
  const code = NormalCode(typed) || typed.toUpperCase();
  if (location.pathname !== `/t/${code}`) history.replaceState(null, "", `/t/${code}`);
  const turnCall = new TurnCall(code);
  let record = LoadRecord(code);
  let finished: FinishedDeal | null = null;
  let seated = false;
  const drawTimes: number[] = [];
  const drawn: string[] = [];
  Object.assign(window, { voruDrawTimes: drawTimes, voruDrawn: drawn });

  const header = Header();
  const tableName = El("span", "code", `Table ${code}`);
  const link = El("input", "link");
  link.readOnly = true;
  link.value = `${location.origin}/t/${code}`;
  link.setAttribute("aria-label", "The table's link");
  const copy = Button("b-copy", "Copy link");
  copy.addEventListener("click", () => {
    link.select();
    void navigator.clipboard?.writeText(link.value).catch(() => {});
  });
  const sheetToggle = Button("b-sheet", "Score sheet");
  sheetToggle.setAttribute("aria-expanded", "false");
  const leave = Button("b-leave", "Leave", "Give up your seat and go back to the first page");
  const sortLabel = El("label", "sort", "Sorted hand ");
  const sortBox = El("input");
  sortBox.type = "checkbox";
  sortBox.checked = localStorage.getItem(SortKey) !== "off";
  sortBox.title = "Trumps first, then spades, clubs and hearts, each by rank";
  sortLabel.append(sortBox);
  const talk = new TalkPanel(code, (m) => connection.Send(m));
  const watch = new WatchView();
  let watching = false;
  const copyWatch = Button("b-copywatch", "Watch link", "Copy the link that opens this table to watch it");
  copyWatch.addEventListener("click", () => {
    void navigator.clipboard?.writeText(WatchLink(code)).catch(() => {});
  });
  header.append(tableName, link, copy, copyWatch, watch.Count, sortLabel, turnCall.Button, sheetToggle, talk.Toggle, leave);
  const message = El("div", "message");
  message.setAttribute("role", "alert");

  const rules = RulesDialog();
  const review = El("dialog", "review");
  const joinDialog = El("dialog", "join");
  joinDialog.setAttribute("aria-label", "Join the table");
  const joinName = El("input");
  joinName.maxLength = 25;
  joinName.value = AccountName() ?? localStorage.getItem(NameKey) ?? "";
  const joinLabel = El("label", "", "Your name ");
  joinLabel.append(joinName);
  const joinButton = Button("b-joinnow", "Join");
  const joinMessage = El("p", "message");
  joinMessage.setAttribute("role", "alert");
  const watchButton = Button("b-watch", "Watch", "Watch the game without a seat");
  watchButton.addEventListener("click", () => {
    joinDialog.close();
    connection.Send({ type: "watch", code, name: joinName.value.trim() });
  });
  joinDialog.append(El("h2", "", `Table ${code}`), joinLabel, joinButton, watchButton, joinMessage);
  // Another tab or window of this browser took the seat up: this one says
  // so and waits, rather than taking it back at once for ever.
  const elsewhere = El("dialog", "confirm elsewhere");
  elsewhere.setAttribute("aria-label", "The seat is open elsewhere");
  const takeBack = Button("b-takeback", "Take it back here");
  elsewhere.append(El("p", "", "This seat is now open in another tab or window"), takeBack);
  // The game ended because a player left: a new table for the same players.
  const over = El("dialog", "confirm over");
  over.setAttribute("aria-label", "The game is over");
  const overText = El("p");
  const again = Button("b-again", "New table with the same players");
  const home = Button("b-home", "Back to the first page");
  const overMessage = El("p", "message");
  overMessage.setAttribute("role", "alert");
  const replay = El("a", "b-replay", "Replay this game");
  over.append(overText, again, home, replay, overMessage);
  const leaveDialog = El("dialog", "confirm");
  leaveDialog.setAttribute("aria-label", "Leave the table");
  const leaveNow = Button("b-leavenow", "Leave the table");
  const stay = Button("b-stay", "Stay");
  leaveDialog.append(
    El("p", "", "Give up your seat at this table? In a game under way that ends the game for everybody at it."),
    leaveNow, stay);

  let connection: Connection;
  const view = new TableView({
    Send: (m) => connection.Send(m),
    Join: () => {
      if (!seated) joinDialog.showModal();
    },
    Review: () => {
      if (!finished) return;
      FillReview(review, finished);
      if (!review.open) review.showModal();
    },
    Rules: () => OpenRules(rules),
  });
  view.Touch = Touch;
  view.SetReviewAvailable(false);
  view.SortHand = sortBox.checked;
  sortBox.addEventListener("change", () => {
    localStorage.setItem(SortKey, sortBox.checked ? "on" : "off");
    view.SortHand = sortBox.checked;
    if (view.Current) view.Render(view.Current);
  });
  const wrap = El("div", "stage-wrap");
  wrap.append(view.Root);
  // A watcher has no hand: its note and the hands as dealt take the hand's place.
  view.Root.append(watch.Root);
  app.append(header, message, wrap, talk.Root, rules, review, joinDialog, leaveDialog, elsewhere, over,
    turnCall.Dialog);

  // Leaving forgets the table's token: the seat is given up for good.
  let leaving = false;
  const goHome = () => {
    localStorage.removeItem(TableKey(code));
    connection.Stop();
    location.assign("/");
  };
  leave.addEventListener("click", () => leaveDialog.showModal());
  stay.addEventListener("click", () => leaveDialog.close());
  leaveNow.addEventListener("click", () => {
    leaveDialog.close();
    leaving = true;
    if (seated) connection.Send({ type: "leave" });
    else goHome();
  });

  sheetToggle.addEventListener("click", () => {
    const open = !app.classList.contains("sheet-open");
    app.classList.toggle("sheet-open", open);
    sheetToggle.setAttribute("aria-expanded", String(open));
  });

  const join = () => {
    const name = joinName.value.trim();
    if (!name) {
      joinMessage.textContent = "Type your name first.";
      return;
    }
    if (name !== AccountName()) localStorage.setItem(NameKey, name);
    // A watcher takes a seat: it watches no more first.
    if (watching) connection.Send({ type: "leave" });
    connection.Send({ type: "join", code, name });
  };
  joinButton.addEventListener("click", join);
  joinName.addEventListener("keydown", (e) => {
    if (e.key === "Enter") join();
  });

  let overShown = false;
  const onState = (state: State, arrived: number) => {
    view.Render(state);
    turnCall.Update(state);
    watch.Render(state);
    if (state.stage === "over" && state.left && state.left !== state.seat && !overShown && !leaving) {
      overShown = true;
      const leaver = state.players[state.left - 1]?.name.trim() || `Player ${state.left}`;
      overText.textContent = `The game is over: ${leaver} has left the table.`;
      const computers = state.players.filter((p) => p.taken && p.computer && p.seat !== state.left).length;
      again.dataset.computers = String(computers);
      replay.href = `/g/${record.game ?? ""}`;
      replay.hidden = !record.game;
      if (!over.open) over.showModal();
    }
    if (state.stage !== "over") overShown = false;
    if (state.seat > 0) {
      // A new table made for the same players: its computers sit down again.
      const due = Number(sessionStorage.getItem(ComputersKey(code)) || 0);
      if (due > 0 && state.stage === "waiting") {
        sessionStorage.removeItem(ComputersKey(code));
        for (let i = 0; i < due; ++i) connection.Send({ type: "addComputer", level: view.Level.value });
      }
    }
    // The tests act on what the page shows: they wait for the state drawn.
    drawn.push(JSON.stringify(state));
    if (drawn.length > 20) drawn.shift();
    requestAnimationFrame(() => drawTimes.push(performance.now() - arrived));
    const v = state.view;
    if (v && state.moves.layAway && v.talon.length === 2) {
      record.talon = { deal: state.dealNumber, cards: v.talon };
      SaveRecord(code, record);
    }
    if (v && state.stage === "newDeal" && v.tricks.length === 8 && state.rows.length) {
      const number = state.rows.length;
      if (!finished || finished.number !== number)
        finished = {
          number,
          view: v,
          names: state.players.map((p) => p.name),
          row: state.rows[number - 1],
          talon: record.talon && record.talon.deal === state.dealNumber ? record.talon.cards : [],
        };
    }
    view.SetReviewAvailable(!!finished);
    if (review.open && finished) FillReview(review, finished);
  };

  home.addEventListener("click", () => goHome());
  again.addEventListener("click", () => {
    again.disabled = true;
    overMessage.textContent = "Making a table...";
    const maker: Connection = new Connection("/", {
      Ready: () => maker.Send({ type: "newTable" }),
      Frame: (frame: ServerFrame) => {
        if (frame.type === "tableCreated") {
          maker.Stop();
          sessionStorage.setItem(JoinNowKey(frame.code), "1");
          sessionStorage.setItem(ComputersKey(frame.code), again.dataset.computers || "0");
          localStorage.removeItem(TableKey(code));
          connection.Stop();
          location.assign(`/t/${frame.code}`);
        } else if (frame.type === "error" || frame.type === "refused") {
          maker.Stop();
          again.disabled = false;
          overMessage.textContent = frame.reason;
        }
      },
      Lost: () => {},
    });
    maker.Open();
  });
  takeBack.addEventListener("click", () => {
    elsewhere.close();
    message.textContent = "";
    Connect();
  });

  const Connect = () => {
  connection = new Connection(`/t/${code}`, {
    Ready: () =>
      LogInFirst(connection, () => {
        message.textContent = "";
        view.Grace = connection.Grace;
        if (record.token) connection.Send({ type: "resume", code, token: record.token });
        else if (watching || WantsToWatch())
          connection.Send({ type: "watch", code, name: AccountName() || (localStorage.getItem(NameKey) ?? "") });
        else if (sessionStorage.getItem(JoinNowKey(code)) && joinName.value.trim()) join();
        else if (!joinDialog.open) joinDialog.showModal();
        sessionStorage.removeItem(JoinNowKey(code));
      }),
    Frame: (frame) => {
      if (TakeAccountFrame(frame)) return;
      const arrived = performance.now();
      switch (frame.type) {
        case "state":
          onState(frame, arrived);
          break;
        case "joined":
          seated = true;
          watching = false;
          talk.Clear();
          talk.SetWatching(false);
          watch.SetWatching(false);
          view.Reconnected();
          record = { ...LoadRecord(code), token: frame.token, game: frame.game };
          SaveRecord(code, record);
          RememberSeat(frame.token, frame.game);
          if (joinDialog.open) joinDialog.close();
          break;
        case "watching":
          watching = true;
          talk.Clear();
          talk.SetWatching(true);
          watch.SetWatching(true);
          if (joinDialog.open) joinDialog.close();
          break;
        case "watchers":
          watch.SetCount(frame.count);
          break;
        case "talk":
          talk.Add(frame);
          break;
        case "left":
          if (watching) {
            watching = false;
            watch.SetWatching(false);
            if (frame.reason) message.textContent = frame.reason;
            break;
          }
          seated = false;
          delete record.token;
          SaveRecord(code, record);
          if (leaving) goHome();
          break;
        case "hint":
          view.ShowHint(frame.move);
          break;
        case "clockPlayed": {
          const note = ClockNote(view.Current, frame.seat, frame.request);
          message.textContent = note;
          setTimeout(() => {
            if (message.textContent === note) message.textContent = "";
          }, ClockNoteMs);
          break;
        }
        case "seatComing":
          // An open table whose seats are all taken: a computer's seat is this
          // page's once the deal in play is over, and joined says so then.
          if (joinDialog.open) joinDialog.close();
          message.textContent = "Every seat is taken: you take a computer's seat when the deal in play is over.";
          break;
        case "error":
          if (frame.reason === TableGone) {
            // After a restart that did not keep the table: nothing to come
            // back to, nothing to join; the page says so and stops trying.
            delete record.token;
            SaveRecord(code, record);
            seated = false;
            connection.Stop();
            if (joinDialog.open) joinDialog.close();
            message.textContent = TableGone;
          } else if (frame.request === "resume") {
            // The seat is gone (the grace ran out, or the table): join anew.
            delete record.token;
            SaveRecord(code, record);
            joinMessage.textContent = `Your seat was not kept: ${frame.reason}`;
            if (!joinDialog.open) joinDialog.showModal();
          } else if (frame.request === "leave" && leaving) {
            goHome();
          } else if (frame.request === "say") {
            talk.Refused(frame.reason);
          } else if (frame.request === "watch") {
            joinMessage.textContent = frame.reason;
            if (!joinDialog.open) joinDialog.showModal();
          } else if (frame.request === "hint") {
            view.HintRefused(frame.reason);
          } else if (frame.request === "join" && frame.reason === NoTable && !seated) {
            // A mistyped code: the first page says so, with the code to mend.
            connection.Stop();
            location.assign(`/?missing=${encodeURIComponent(code)}`);
          } else if (frame.request === "join") {
            joinMessage.textContent = frame.reason;
            if (!joinDialog.open) joinDialog.showModal();
          } else {
            if (MoveRequests.includes(frame.request)) view.MoveRefused();
            message.textContent = frame.reason;
          }
          break;
        case "refused":
          if (frame.reason === TableGone) connection.Stop();
          message.textContent = frame.reason;
          break;
      }
    },
    Lost: (restarting, reason) => {
      if (leaving) return goHome();
      seated = false;
      if (reason === "the seat was taken up by a new connection") {
        connection.Stop();
        message.textContent = "";
        if (!elsewhere.open) elsewhere.showModal();
        return;
      }
      message.textContent = restarting
        ? "The server is restarting; reconnecting..."
        : "The connection to the server was lost; connecting again...";
    },
  });
  connection.Open();
  };
  Connect();

  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (document.querySelector("dialog[open]")) return;
    const target = event.target as HTMLElement;
    if (target && (target.tagName === "INPUT" || target.tagName === "SELECT")) return;
    let handled = true;
    if (event.key === "F1") OpenRules(rules);
    else if (event.key === "m" || event.key === "M") talk.Open(!talk.IsOpen());
    else if (event.key === "r" || event.key === "R") view.Buttons.Review.click();
    else handled = view.Key(event);
    if (handled) event.preventDefault();
  });
  Fit(wrap, view.Root, header, message);
}

// On a wide screen the window's arrangement, scaled to the page; a phone held
// upright gets a layout of its own from the style sheet alone.
const StageWidth = 572;
const StageHeight = 386;

function Fit(wrap: HTMLElement, stage: HTMLElement, header: HTMLElement, message: HTMLElement): void {
  const phone = matchMedia("(max-width: 700px) and (orientation: portrait)");
  const fit = () => {
    // The score sheet that opens over a phone's table starts below the bar,
    // however many lines the bar takes.
    document.documentElement.style.setProperty("--bar", `${header.offsetHeight}px`);
    if (phone.matches) {
      stage.style.removeProperty("transform");
      wrap.style.removeProperty("width");
      wrap.style.removeProperty("height");
      return;
    }
    // Everything above the table (the bar, a message) takes its part of the
    // height: the status line at the bottom is never cut.
    const above = header.offsetHeight + message.offsetHeight + 4;
    const scale = Math.max(
      0.5,
      Math.min(innerWidth / StageWidth, (innerHeight - above - 4) / StageHeight),
    );
    stage.style.transform = `scale(${scale})`;
    wrap.style.width = `${StageWidth * scale}px`;
    wrap.style.height = `${StageHeight * scale}px`;
  };
  addEventListener("resize", fit);
  phone.addEventListener("change", fit);
  new ResizeObserver(fit).observe(header);
  new ResizeObserver(fit).observe(message);
  fit();
}

const app = document.getElementById("app")!;
const match = location.pathname.match(/^\/t\/([A-Za-z0-9-]+)$/);
const game = location.pathname.match(/^\/g\/([0-9a-f]+)$/);
const ratingsView = new URLSearchParams(location.search);
if (match) StartTable(app, match[1]);
else if (game) void StartReplay(app, Header(), game[1]);
else if (ratingsView.has("player")) void StartPlayer(app, Header(), ratingsView.get("player") ?? "");
else if (ratingsView.has("ratings")) void StartLeaderboard(app, Header());
else StartLobby(app);
Show(app, true);
RegisterWorker();
