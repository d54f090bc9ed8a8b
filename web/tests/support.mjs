// What the page's tests share: a voru-server of the build on a loopback port
// the system picks, Debian's chromium driven by playwright-core, and waits
// that end on the event they wait for (or fail at a bound).
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync } from "node:fs";
import { chromium } from "playwright-core";

export const Chromium = process.env.VORU_CHROMIUM || "/usr/bin/chromium";
export const Bin = process.env.VORU_BIN_DIR;

// Exit code that ctest reads as a skip.
export const Skip = 77;

export function SkipUnlessReady() {
  if (!Bin || !existsSync(`${Bin}/voru-server`)) {
    console.log("skipped: VORU_BIN_DIR names no folder with voru-server");
    process.exit(Skip);
  }
  if (!existsSync(Chromium)) {
    console.log(`skipped: no chromium at ${Chromium} (scripts/setup installs it)`);
    process.exit(Skip);
  }
}

// Starts a server and resolves when it listens: { url, port, process }.
export async function StartServer(extra = []) {
  const server = spawn(
    `${Bin}/voru-server`,
    ["--port", "0", "--computer-pace-ms", "0", "--grace", "60", ...extra],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  let log = "";
  server.stderr.on("data", (d) => (log += d));
  let out = "";
  for await (const chunk of server.stdout) {
    out += chunk;
    const m = out.match(/listening on ws:\/\/127\.0\.0\.1:(\d+)/);
    if (m) return { port: Number(m[1]), url: `http://127.0.0.1:${m[1]}`, process: server, log: () => log };
  }
  throw new Error(`voru-server did not start: ${log}`);
}

export async function StopServer(server) {
  if (server.process.exitCode !== null) return;
  server.process.kill("SIGTERM");
  await once(server.process, "exit");
}

export async function LaunchBrowser() {
  return chromium.launch({
    executablePath: Chromium,
    // Tests run as root in CI, where chromium's sandbox cannot start.
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
}

// The state frames a page receives, as the page's own WebSocket sees them.
export function WatchStates(page) {
  const states = [];
  page.on("websocket", (ws) =>
    ws.on("framereceived", (f) => {
      if (typeof f.payload !== "string") return;
      const frame = JSON.parse(f.payload);
      if (frame.type === "state") states.push(frame);
    }),
  );
  return states;
}
