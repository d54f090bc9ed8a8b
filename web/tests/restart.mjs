// A restart of the server as the page lives through it: in mid-trick the
// server stops as SIGTERM stops it (every connection closed with 1012), the
// page says "The server is restarting; reconnecting...", and once the server
// serves again the page is back in its seat at once with the same hand and
// trick, and plays on. The server here is a stand-in that keeps its tables
// in memory through the restart (voru-restart-standin).
import { Check, NewTableOnPage, PlayUntil, RunTest, ShotDir, Watch } from "./support.mjs";

const Restarting = "The server is restarting; reconnecting...";

// Resolves once the server's standard error holds text, bounded.
async function LogSays(server, text, ms = 20000) {
  const deadline = Date.now() + ms;
  while (!server.log().includes(text)) {
    if (Date.now() > deadline) throw new Error(`the server never wrote "${text}"`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

await RunTest("Web.ARestartIsSaidAndThePageIsBackInItsSeat", async ({ server, browser }) => {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const watch = Watch(page);
  await NewTableOnPage(page, server.url, "Ann");
  await page.getByRole("button", { name: "Add computer" }).click();
  await page.getByRole("button", { name: "Add computer" }).click();
  const before = await PlayUntil(page, watch, (s) =>
    s.stage === "inDeal" && s.phase === "play" && s.moves.cards.length > 0 && s.view.trick.some((c) => c));
  const sockets = [];
  page.on("websocket", (ws) => sockets.push(ws));

  server.process.stdin.write("stop\n");
  await page.getByText(Restarting, { exact: true }).waitFor({ timeout: 10000 });
  await LogSays(server, "stopped");
  await page.screenshot({ path: `${ShotDir}/browser-restarting.png` });
  // It tried again at once, and tries on while the server is away.
  Check(sockets.length >= 1, "the page tried to connect again while the server was away");
  Check(await page.getByText(Restarting, { exact: true }).isVisible(), "the restart is still said");

  const count = watch.states.length;
  server.process.stdin.write("start\n");
  const after = await watch.until((s, n) => n > count && s.seat === before.seat &&
    s.players.every((p) => !p.away), 20000, "the seat back");
  Check(JSON.stringify(after.view.hand) === JSON.stringify(before.view.hand), "the hand is back");
  Check(JSON.stringify(after.view.trick) === JSON.stringify(before.view.trick), "the trick is back");
  await page.getByText(Restarting, { exact: true }).waitFor({ state: "hidden", timeout: 10000 });
  await page.locator(".hand .card").nth(before.view.hand.length - 1).waitFor();
  await page.screenshot({ path: `${ShotDir}/browser-restarted.png` });
  // And the game goes on to the deal's row.
  await PlayUntil(page, watch, (s) => s.rows.length >= 1);
}, [], "voru-restart-standin");
