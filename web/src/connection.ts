// One WebSocket to the page's own server, greeted with the protocol's hello.
// A connection that drops is opened again after a short wait, growing up to
// a few seconds, until the page closes it on purpose. A server that closes
// with 1012 (service restart) is coming back: it is opened again at once and
// then every quarter second for half a minute, before the growing waits.

import { ProtocolVersion, ServerFrame } from "./protocol";
import { Change, StateStream } from "./stream";

const ServiceRestart = 1012;
const RestartTries = 120;
const RestartPauseMs = 250;

export interface ConnectionEvents {
  // The server has answered hello: the connection may ask for things now.
  Ready(): void;
  Frame(frame: ServerFrame): void;
  // The connection dropped (the server's reason, if it gave one); it is
  // opened again unless Stop was called. restarting: the server said it
  // restarts.
  Lost(restarting: boolean, reason?: string): void;
}

export class Connection {
  private Socket: WebSocket | null = null;
  private Stopped = false;
  private Retry = 0;
  private RestartTriesLeft = 0;
  // The frames of the state make one whole state, handed on as a state frame.
  private readonly Stream = new StateStream(() => this.Send({ type: "sync" }));
  // How long the server keeps a lost connection's seat, in ms (its welcome).
  Grace = 0;

  constructor(private readonly Path: string, private readonly Events: ConnectionEvents) {}

  Open(): void {
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    const socket = new WebSocket(`${scheme}://${location.host}${this.Path}`);
    this.Socket = socket;
    let restartSaid = false;
    this.Stream.Reset();
    socket.onopen = () => socket.send(JSON.stringify({ type: "hello", version: ProtocolVersion }));
    socket.onmessage = (event) => {
      if (typeof event.data !== "string") return;
      let frame: ServerFrame | Change;
      try {
        frame = JSON.parse(event.data) as ServerFrame | Change;
      } catch {
        return;
      }
      if (frame.type === "state" || (frame.type === undefined && "n" in frame)) {
        const state = this.Stream.Take(frame);
        if (state) this.Events.Frame(state);
      } else if (frame.type === "error" && frame.request === "sync") {
        // No whole state now: a new connection is sent it on taking the seat back.
        socket.close();
      } else if (frame.type === "welcome") {
        this.Retry = 0;
        this.RestartTriesLeft = 0;
        this.Grace = Number((frame as { grace?: number }).grace) || 0;
        this.Events.Ready();
      } else if ((frame as { type: string }).type === "restarting") {
        restartSaid = true;
      } else {
        this.Events.Frame(frame);
      }
    };
    socket.onclose = (event) => {
      if (this.Socket !== socket) return;
      this.Socket = null;
      if (this.Stopped) return;
      const restart = event.code === ServiceRestart || restartSaid;
      if (restart) this.RestartTriesLeft = RestartTries;
      this.Events.Lost(this.RestartTriesLeft > 0, event.reason);
      let wait: number;
      if (this.RestartTriesLeft > 0) {
        wait = this.RestartTriesLeft-- === RestartTries ? 0 : RestartPauseMs;
      } else {
        wait = Math.min(5000, 250 * 2 ** this.Retry++);
      }
      setTimeout(() => {
        if (!this.Stopped) this.Open();
      }, wait);
    };
  }

  Send(message: object): void {
    if (this.Socket && this.Socket.readyState === WebSocket.OPEN)
      this.Socket.send(JSON.stringify(message));
  }

  Stop(): void {
    this.Stopped = true;
    this.Socket?.close();
  }
}
