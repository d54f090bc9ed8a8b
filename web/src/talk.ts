// Table talk: the lines said at the table, a box to say one, the ready
// phrases, and muting. A line is put in as text, never as markup; the
// server has shown its control characters already. Muting is this page's
// own: a muted speaker's lines are hidden here, and the server is not told.

import { Button, El, Show } from "./dom";

export interface TalkLine {
  type: "talk";
  table: string;
  seat: number; // 0 for a watcher
  watcher: number; // 0 for a player
  name: string;
  text: string;
  phrase: boolean;
}

export const Phrases = ["Well played", "Thanks", "Oops", "Good luck"];
// The longest line the server keeps (it cuts the rest).
const MaxLength = 200;
const Kept = 100;
const MutedKey = (code: string) => `voru.muted.${code}`;

// The speaker of a line, as the mute list names it.
function SpeakerKey(line: TalkLine): string {
  return line.seat ? `s${line.seat}` : `w${line.watcher}`;
}

export class TalkPanel {
  readonly Root = El("section", "talk");
  // Opens and closes the panel; counts the lines not read yet.
  readonly Toggle = Button("b-talk", "Talk", "Table talk (M)");
  private readonly Title = El("h2", "talk-title", "Table talk");
  private readonly List = El("ol", "talk-lines");
  private readonly Input = El("input", "talk-input");
  private readonly Notice = El("p", "talk-notice");
  private readonly MutedList = El("p", "talk-muted");
  private readonly Muted: Set<string>;
  private readonly Lines: { line: TalkLine; el: HTMLLIElement }[] = [];
  private Unread = 0;
  private Names = new Map<string, string>();

  constructor(private readonly Code: string, private readonly Send: (message: object) => void) {
    this.Root.setAttribute("aria-label", "Table talk");
    this.List.setAttribute("aria-live", "polite");
    let muted: string[] = [];
    try {
      muted = JSON.parse(localStorage.getItem(MutedKey(Code)) ?? "[]") as string[];
    } catch {
      muted = [];
    }
    this.Muted = new Set(Array.isArray(muted) ? muted.filter((k) => typeof k === "string") : []);
    this.Input.maxLength = MaxLength;
    this.Input.placeholder = "Say something";
    this.Input.setAttribute("aria-label", "Your line");
    const say = Button("b-say", "Say");
    const form = El("div", "talk-say");
    form.append(this.Input, say);
    const phrases = El("div", "talk-phrases");
    for (const phrase of Phrases) {
      const b = Button("b-phrase", phrase);
      b.addEventListener("click", () => this.Say({ type: "say", phrase }));
      phrases.append(b);
    }
    const close = Button("b-talkclose", "Close");
    close.addEventListener("click", () => this.Open(false));
    const head = El("div", "talk-head");
    head.append(this.Title, close);
    this.Notice.setAttribute("role", "status");
    this.Root.append(head, this.List, this.MutedList, phrases, form, this.Notice);
    const sayIt = () => {
      const text = this.Input.value.trim();
      if (!text) return;
      this.Say({ type: "say", text });
      this.Input.value = "";
    };
    say.addEventListener("click", sayIt);
    this.Input.addEventListener("keydown", (e) => {
      if (e.key === "Enter") sayIt();
      if (e.key === "Escape") this.Open(false);
    });
    this.Toggle.addEventListener("click", () => this.Open(!this.IsOpen()));
    this.Toggle.setAttribute("aria-expanded", "false");
    Show(this.Root, false);
    this.ShowMuted();
  }

  // A refusal stays shown until the next line is said.
  private Say(message: object): void {
    this.Notice.textContent = "";
    this.Send(message);
  }

  IsOpen(): boolean {
    return !this.Root.hidden;
  }

  Open(open: boolean): void {
    Show(this.Root, open);
    this.Toggle.setAttribute("aria-expanded", String(open));
    if (open) {
      this.Unread = 0;
      this.Input.focus({ preventScroll: true });
      this.List.scrollTop = this.List.scrollHeight;
    }
    this.ShowUnread();
  }

  // A watcher talks with the other watchers only.
  SetWatching(watching: boolean): void {
    this.Title.textContent = watching ? "Watchers' talk" : "Table talk";
    this.Input.placeholder = watching ? "Say something to the other watchers" : "Say something";
  }

  Add(line: TalkLine): void {
    const key = SpeakerKey(line);
    this.Names.set(key, line.name);
    const el = El("li", line.seat ? "talk-line" : "talk-line watcher");
    const who = Button("talk-name", line.name, `Mute or unmute ${line.name}`);
    who.addEventListener("click", () => this.ToggleMute(key));
    const text = El("span", line.phrase ? "talk-text phrase" : "talk-text", line.text);
    el.append(who, text);
    el.dataset.speaker = key;
    Show(el, !this.Muted.has(key));
    this.List.append(el);
    this.Lines.push({ line, el });
    while (this.Lines.length > Kept) this.Lines.shift()?.el.remove();
    this.List.scrollTop = this.List.scrollHeight;
    if (!this.IsOpen() && !this.Muted.has(key)) ++this.Unread;
    this.ShowUnread();
  }

  // The server sends the table's last lines on every seat taken and every
  // watch begun: they replace those shown.
  Clear(): void {
    this.List.replaceChildren();
    this.Lines.length = 0;
  }

  Refused(reason: string): void {
    this.Notice.textContent = reason;
  }

  private ToggleMute(key: string): void {
    if (this.Muted.has(key)) this.Muted.delete(key);
    else this.Muted.add(key);
    localStorage.setItem(MutedKey(this.Code), JSON.stringify([...this.Muted]));
    for (const l of this.Lines) Show(l.el, !this.Muted.has(SpeakerKey(l.line)));
    this.ShowMuted();
  }

  private ShowMuted(): void {
    this.MutedList.replaceChildren();
    if (this.Muted.size === 0) return;
    this.MutedList.append("Muted: ");
    for (const key of this.Muted) {
      const b = Button("b-unmute", this.Names.get(key) ?? key, "Unmute");
      b.addEventListener("click", () => this.ToggleMute(key));
      this.MutedList.append(b);
    }
  }

  private ShowUnread(): void {
    this.Toggle.textContent = this.Unread ? `Talk (${this.Unread})` : "Talk";
  }
}
