// One WebSocket to the page's own server, greeted with the protocol's hello.
// A connection that drops is opened again after a short wait, growing up to
// a few seconds, until the page closes it on purpose.

import { ProtocolVersion, ServerFrame } from "./protocol";

export interface ConnectionEvents {
  // The server has answered hello: the connection may ask for things now.
  Ready(): void;
  Frame(frame: ServerFrame): void;
  // The connection dropped (the server's reason, if it gave one); it is
  // opened again unless Stop was called.
  Lost(reason?: string): void;
}

export class Connection {
  private Socket: WebSocket | null = null;
  private Stopped = false;
  private Retry = 0;
  // How long the server keeps a lost connection's seat, in ms (its welcome).
  Grace = 0;

  constructor(private readonly Path: string, private readonly Events: ConnectionEvents) {}

  Open(): void {
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    const socket = new WebSocket(`${scheme}://${location.host}${this.Path}`);
    this.Socket = socket;
    socket.onopen = () => socket.send(JSON.stringify({ type: "hello", version: ProtocolVersion }));
    socket.onmessage = (event) => {
      if (typeof event.data !== "string") return;
      let frame: ServerFrame;
      try {
        frame = JSON.parse(event.data) as ServerFrame;
      } catch {
        return;
      }
      if (frame.type === "welcome") {
        this.Retry = 0;
        this.Grace = Number((frame as { grace?: number }).grace) || 0;
        this.Events.Ready();
      } else {
        this.Events.Frame(frame);
      }
    };
    socket.onclose = (event) => {
      if (this.Socket !== socket) return;
      this.Socket = null;
      if (this.Stopped) return;
      this.Events.Lost(event.reason);
      const wait = Math.min(5000, 250 * 2 ** this.Retry++);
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
