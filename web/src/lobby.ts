// The first page's open tables: the server's open tables listed live (who
// sits, free seats, computers and their level, deals played), where a click
// takes a seat; Play now, which seats the person at the open table that has
// waited longest or opens one, with computers in the empty seats after a
// short wait if asked; and the options a new table is made with.

import { Connection } from "./connection";
import { Button, El } from "./dom";
import { OpenTable, ServerFrame } from "./protocol";

export interface LobbyHooks {
  // The name typed, trimmed; empty when none is.
  Name(): string;
  KeepName(): void;
  Say(text: string): void;
  // To the table's page: with a token it takes that seat back, else it joins.
  GoTo(code: string, token?: string): void;
}

const Levels = [
  ["easy", "Easy"],
  ["normal", "Normal"],
  ["strong", "Strong"],
];
const Waits = [5, 10, 20, 30];
const LevelKey = "voru.lobbyLevel";

function Select(label: string, options: (string | number)[][], value: string): [HTMLLabelElement, HTMLSelectElement] {
  const wrap = El("label", "", label);
  const select = El("select");
  for (const [v, text] of options) {
    const option = El("option", "", String(text));
    option.value = String(v);
    select.append(option);
  }
  select.value = value;
  wrap.append(select);
  return [wrap, select];
}

function Check(label: string, checked: boolean): [HTMLLabelElement, HTMLInputElement] {
  const wrap = El("label", "check", "");
  const box = El("input");
  box.type = "checkbox";
  box.checked = checked;
  wrap.append(box, document.createTextNode(` ${label}`));
  return [wrap, box];
}

function Players(table: OpenTable): string {
  const names = table.players.map((p) => p.name);
  for (let i = 0; i < table.free; ++i) names.push("(free)");
  return names.join(", ");
}

export class LobbyPanel {
  readonly Root = El("section", "open-tables");
  // The options of a new table, for beside the page's New table.
  readonly Options = El("details", "table-options");
  private readonly Body = El("tbody");
  private readonly Empty = El("p", "empty", "No open table yet: Play now opens one.");
  private readonly Computers: HTMLInputElement;
  private readonly Level: HTMLSelectElement;
  private readonly Wait: HTMLSelectElement;
  private readonly OpenBox: HTMLInputElement;
  private readonly WhenAway: HTMLSelectElement;
  private readonly Clock: HTMLSelectElement;
  private readonly PlayNow = Button("b-playnow", "Play now",
    "Sit down at the open table that has waited longest for a player, or open one");
  private Following: Connection | null = null;

  constructor(private readonly Hooks: LobbyHooks) {
    const level = localStorage.getItem(LevelKey) ?? "normal";
    const [computersLabel, computers] = Check("Computers take the empty seats after", true);
    const [, wait] = Select("", Waits.map((w) => [w, `${w} s`]), "10");
    wait.setAttribute("aria-label", "The wait for people");
    computersLabel.append(wait);
    const [levelLabel, levelSelect] = Select("of the level ", Levels, level);
    levelLabel.className = "check";
    this.Computers = computers;
    this.Wait = wait;
    this.Level = levelSelect;
    levelSelect.addEventListener("change", () => localStorage.setItem(LevelKey, levelSelect.value));
    const [openLabel, openBox] = Check("Open table: listed here for anyone to join", false);
    const [awayLabel, whenAway] = Select("When a player is away past the grace ", [
      ["end", "the game ends"],
      ["computer", "a computer plays the seat until the player is back"],
    ], "end");
    this.OpenBox = openBox;
    this.WhenAway = whenAway;
    // A move clock: past a move's time and the reserve, a computer moves for the player.
    const [clockLabel, clock] = Select("A move clock ", [
      ["0", "none"],
      ["30", "30 s a move, 2 min in reserve"],
      ["60", "60 s a move, 5 min in reserve"],
    ], "0");
    this.Clock = clock;

    const list = El("table", "tables");
    const caption = El("caption", "", "Open tables");
    const head = El("thead");
    const headRow = El("tr");
    for (const title of ["Players", "Free", "Computers", "Deals", ""]) headRow.append(El("th", "", title));
    head.append(headRow);
    list.append(caption, head, this.Body);
    const playRow = El("div", "play-now");
    playRow.append(this.PlayNow, computersLabel, levelLabel);
    this.Root.prepend(El("h2", "", "Play with anyone"));
    this.Options.append(El("summary", "", "A new table's options"), openLabel, awayLabel, clockLabel);
    this.Root.append(playRow, list, this.Empty);
    this.PlayNow.addEventListener("click", () => this.StartPlayNow());
  }

  // The fields of newTable the options ask for.
  TableOptions(): { open: boolean; whenAway: string; level: string; moveClockMs?: number; moveReserveMs?: number } {
    const options = { open: this.OpenBox.checked, whenAway: this.WhenAway.value, level: this.Level.value };
    const seconds = Number(this.Clock.value);
    if (!seconds) return options;
    return { ...options, moveClockMs: seconds * 1000, moveReserveMs: seconds === 30 ? 120000 : 300000 };
  }

  // Follows the server's open tables from now on.
  Follow(): void {
    const connection: Connection = new Connection("/", {
      Ready: () => connection.Send({ type: "lobby" }),
      Frame: (frame: ServerFrame) => {
        if (frame.type === "lobby") this.Show(frame.tables);
      },
      Lost: () => {},
    });
    this.Following = connection;
    connection.Open();
  }

  private Show(tables: OpenTable[]): void {
    this.Body.replaceChildren();
    this.Empty.hidden = tables.length > 0;
    for (const table of tables) {
      const row = El("tr");
      row.dataset.code = table.code;
      const computers = table.computers ? `${table.computers} (${table.level})` : "none";
      const join = Button("b-jointable", "Join", `Take a seat at table ${table.code}`);
      join.setAttribute("aria-label", `Join ${Players(table)}`);
      join.addEventListener("click", () => {
        if (!this.Hooks.Name()) return this.Hooks.Say("Type your name first.");
        this.Hooks.KeepName();
        this.Following?.Stop();
        this.Hooks.GoTo(table.code);
      });
      row.append(El("td", "players", Players(table)), El("td", "", String(table.free)),
        El("td", "", computers), El("td", "", String(table.deals)));
      const cell = El("td");
      cell.append(join);
      row.append(cell);
      this.Body.append(row);
    }
  }

  private StartPlayNow(): void {
    const name = this.Hooks.Name();
    if (!name) return this.Hooks.Say("Type your name first.");
    this.Hooks.KeepName();
    this.PlayNow.disabled = true;
    this.Hooks.Say("Finding a seat...");
    const request = {
      type: "playNow",
      name,
      computers: this.Computers.checked,
      level: this.Level.value,
      wait: Number(this.Wait.value),
      whenAway: this.WhenAway.value,
    };
    const connection: Connection = new Connection("/", {
      Ready: () => connection.Send(request),
      Frame: (frame: ServerFrame) => {
        if (frame.type === "joined") {
          connection.Stop();
          this.Following?.Stop();
          this.Hooks.GoTo(frame.table, frame.token);
        } else if (frame.type === "seatComing") {
          this.Hooks.Say(`Every seat at table ${frame.table} is taken: you take a computer's seat ` +
            "when the deal in play is over.");
        } else if (frame.type === "error" || frame.type === "refused") {
          connection.Stop();
          this.PlayNow.disabled = false;
          this.Hooks.Say(frame.reason);
        }
      },
      Lost: () => {},
    });
    connection.Open();
  }
}
