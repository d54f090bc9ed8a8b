// The call of a player's turn: when the table comes to wait for this seat (a
// deal, a bid, the lay-away, a card, an OK) while the tab is hidden or the
// window is not in front, the tab's title says so, a system notification
// says so if the person allowed them, and a short chime sounds if the
// person turned the sound on. Both settings are off until the person turns
// them on in the Alerts dialog; the browser is asked for the permission to
// notify only then, by that click.

import { Button, El } from "./dom";
import { State } from "./protocol";

const NotifyKey = "voru.turnNotify";
const SoundKey = "voru.turnSound";

// What the seat is waited for, in the words of the notification.
function Waited(state: State): string {
  const m = state.moves;
  if (state.seat <= 0) return "";
  if (m.deal) return "Deal the cards.";
  if (m.bids.length) return "Take, or pass.";
  if (m.layAway) return "Lay two cards away.";
  if (m.cards.length) return "Play a card.";
  if (m.ok) return "Press OK for the next trick.";
  return "";
}

function InFront(): boolean {
  return document.visibilityState === "visible" && document.hasFocus();
}

export class TurnCall {
  readonly Button = Button("b-alerts", "Alerts", "A call when it is your turn while you look elsewhere");
  readonly Dialog = El("dialog", "alerts");
  private readonly Notify = El("input");
  private readonly Sound = El("input");
  private readonly Note = El("p", "message");
  private readonly Title: string;
  // The wait called last ("" while the seat is not waited for): a state
  // drawn again for another seat's OK is the same wait.
  private CalledFor = "";
  private Shown: Notification | null = null;
  // The title or a notification calls now.
  private Calling = false;
  private Audio: AudioContext | null = null;
  // Every call raised, for the page's tests.
  readonly Calls: { what: string; notified: boolean; sound: boolean }[] = [];

  constructor(private readonly Code: string) {
    this.Title = `Voru ${Code}`;
    document.title = this.Title;
    Object.assign(window, { voruTurnCalls: this.Calls });
    this.Dialog.setAttribute("aria-label", "Alerts at your turn");
    const notifyLabel = El("label", "", "Notify me when it is my turn ");
    this.Notify.type = "checkbox";
    this.Notify.checked = localStorage.getItem(NotifyKey) === "on" && this.Permission() === "granted";
    notifyLabel.append(this.Notify);
    const soundLabel = El("label", "", "Play a sound at my turn ");
    this.Sound.type = "checkbox";
    this.Sound.checked = localStorage.getItem(SoundKey) === "on";
    soundLabel.append(this.Sound);
    const close = Button("close", "Close");
    this.Note.setAttribute("role", "alert");
    this.Dialog.append(El("h2", "", "Your turn"),
      El("p", "", "While this tab is hidden or another window is in front, its title says when it is your turn."),
      notifyLabel, soundLabel, this.Note, close);
    this.Button.addEventListener("click", () => this.Dialog.showModal());
    close.addEventListener("click", () => this.Dialog.close());
    this.Notify.addEventListener("change", () => void this.NotifyChanged());
    this.Sound.addEventListener("change", () => {
      localStorage.setItem(SoundKey, this.Sound.checked ? "on" : "off");
      // Browsers let a page make sound once a click allowed it: this one.
      if (this.Sound.checked) this.Chime();
    });
    // Any click or key lets the page's sound play later, hidden or not.
    const wake = () => {
      if (this.Sound.checked && this.Audio?.state === "suspended") void this.Audio.resume();
    };
    addEventListener("pointerdown", wake);
    addEventListener("keydown", wake);
    const back = () => {
      if (InFront()) this.Answered();
    };
    document.addEventListener("visibilitychange", back);
    addEventListener("focus", back);
  }

  private Permission(): NotificationPermission | "unsupported" {
    return typeof Notification === "undefined" ? "unsupported" : Notification.permission;
  }

  private async NotifyChanged(): Promise<void> {
    this.Note.textContent = "";
    if (!this.Notify.checked) {
      localStorage.setItem(NotifyKey, "off");
      return;
    }
    let permission = this.Permission();
    if (permission === "unsupported") {
      this.Notify.checked = false;
      this.Note.textContent = "This browser shows no notifications.";
      return;
    }
    if (permission === "default") permission = await Notification.requestPermission();
    if (permission !== "granted") {
      this.Notify.checked = false;
      this.Note.textContent = "The browser does not let this page notify you; its site settings can.";
    }
    localStorage.setItem(NotifyKey, this.Notify.checked ? "on" : "off");
  }

  // After every state the page has drawn.
  Update(state: State): void {
    const what = Waited(state);
    if (!what) {
      this.CalledFor = "";
      this.Answered();
      return;
    }
    const key = `${state.dealNumber}:${state.view?.tricks.length ?? 0}:${JSON.stringify(state.moves)}`;
    if (key === this.CalledFor) return;
    this.CalledFor = key;
    if (InFront()) return;
    document.title = `Your turn - ${this.Title}`;
    this.Calling = true;
    const notified = this.Notify.checked && this.Permission() === "granted";
    if (notified) void this.ShowNotification(what);
    if (this.Sound.checked) this.Chime();
    this.Calls.push({ what, notified, sound: this.Sound.checked });
  }

  // The person is back, or the wait is over: the title and the notification
  // no longer call.
  private Answered(): void {
    if (!this.Calling) return;
    this.Calling = false;
    document.title = this.Title;
    this.CloseNotifications();
  }

  private CloseNotifications(): void {
    this.Shown?.close();
    this.Shown = null;
    void navigator.serviceWorker?.getRegistration().then((r) =>
      r?.getNotifications({ tag: this.Tag() }).then((all) => all.forEach((n) => n.close())));
  }

  private Tag(): string {
    return `voru-turn-${this.Code}`;
  }

  private async ShowNotification(what: string): Promise<void> {
    const options: NotificationOptions = { body: `Table ${this.Code}: ${what}`, tag: this.Tag(),
      icon: "/web/icon-192.png", data: { url: location.href } };
    // A phone's browser shows notifications only through the page's worker.
    const registration = await navigator.serviceWorker?.getRegistration().catch(() => undefined);
    if (registration) {
      await registration.showNotification("Voru: your turn", options).catch(() => {});
      // Answered while it was being shown: it goes at once.
      if (!this.Calling) this.CloseNotifications();
      return;
    }
    try {
      this.Shown = new Notification("Voru: your turn", options);
      this.Shown.onclick = () => {
        focus();
        this.Shown?.close();
      };
    } catch {
      // Some browsers allow notifications through a worker alone.
    }
  }

  // Two short notes a fifth apart, each struck and dying away.
  private Chime(): void {
    const Context = window.AudioContext;
    if (!Context) return;
    this.Audio ??= new Context();
    const audio = this.Audio;
    if (audio.state === "suspended") void audio.resume();
    const start = audio.currentTime + 0.02;
    [[880, 0], [1320, 0.12]].forEach(([hz, at]) => {
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.frequency.value = hz;
      level.gain.setValueAtTime(0.0001, start + at);
      level.gain.exponentialRampToValueAtTime(0.25, start + at + 0.005);
      level.gain.exponentialRampToValueAtTime(0.0001, start + at + 0.3);
      tone.connect(level).connect(audio.destination);
      tone.start(start + at);
      tone.stop(start + at + 0.32);
    });
  }
}
