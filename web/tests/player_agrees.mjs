// A page, a headless player (voru-player --server --table CODE) and a
// computer of the server play one table; when the player has played its two
// deals and left, its score sheet and the page's agree.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { Bin, Check, NewTableOnPage, PlayUntil, RunTest, SheetOnPage, Watch } from "./support.mjs";

await RunTest("Web.APageAHeadlessPlayerAndAComputerAgree", async ({ server, browser }) => {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const watch = Watch(page);
  const code = await NewTableOnPage(page, server.url, "Ann");
  const player = spawn(`${Bin}/voru-player`, ["--server", `ws://127.0.0.1:${server.port}`, "--table", code,
    "--name", "Bob", "--level", "normal", "--games", "2", "--seed", "5"], { stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  player.stdout.on("data", (d) => (out += d));
  player.stderr.on("data", (d) => (out += d));
  const exited = once(player, "exit");
  try {
    await watch.until((s) => s.players.filter((p) => p.taken).length === 2, 20000, "the player seated");
    await page.getByRole("button", { name: "Add computer" }).click();
    // The player leaves once its second deal is on every sheet.
    await PlayUntil(page, watch, (s) => s.stage === "over" || s.rows.length >= 2 && s.players.some((p) => !p.taken));
    const [codeAtExit] = await exited;
    Check(codeAtExit === 0, `voru-player ended with ${codeAtExit}: ${out}`);
  } finally {
    if (player.exitCode === null) player.kill("SIGTERM");
  }
  const summary = out.match(/games=(\d+) scores=(-?\d+),(-?\d+),(-?\d+)/);
  Check(summary && summary[1] === "2", `the player played two deals: ${out}`);
  const sheet = await SheetOnPage(page);
  Check(JSON.stringify(sheet.totals) === JSON.stringify(summary.slice(2, 5)),
    `the page's totals ${sheet.totals} are the player's ${summary.slice(2, 5)}`);
  Check(sheet.rows.length === 2, "both sheets have two rows");
});
