// The rating seen in the page: an account made in the page plays at another
// client with the same login (voru-player --account, the window's
// connection), and the page's history lists that game as the account's;
// the leaderboard lists the account with its rating, games and deals, and
// its page shows the rating's course as a plot and its figures, on a laptop
// and on a phone. A name no rated account has gets the one refusal.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Bin, Check, RunTest, ShotDir } from "./support.mjs";

const state = mkdtempSync(join(tmpdir(), "voru-ratings-"));
const password = "ann's password";
const passwordFile = join(state, "password");
writeFileSync(passwordFile, `${password}\n`, { mode: 0o600 });
const Shots = process.env.VORU_NOTES_SHOTS || ShotDir;
mkdirSync(Shots, { recursive: true });

// voru-player with the account at a new table of two computers, for two
// scored deals; resolves with its output when it ends (or is ended). The
// server takes more messages a second than its default: the player and
// the computers play at full speed.
async function PlayAsAnn(server) {
  const player = spawn(`${Bin}/voru-player`, ["--server", `ws://127.0.0.1:${server.port}`, "--new-table",
    "--add-computer", "normal", "--add-computer", "easy", "--games", "2", "--level", "normal", "--seed", "4",
    "--name", "Someone", "--account", "Ann", "--password-file", passwordFile], { stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  player.stdout.on("data", (d) => (out += d));
  player.stderr.on("data", (d) => (out += d));
  const timer = setTimeout(() => player.kill("SIGTERM"), 120000);
  await once(player, "exit");
  clearTimeout(timer);
  return out;
}

// Whether the page is no wider than its viewport (nothing to scroll sideways).
const Fits = (page) => page.evaluate(() => document.documentElement.scrollWidth <= innerWidth + 1);

try {
  await RunTest("Web.TheLeaderboardAndAPlayersPageShowTheRatingOfAnAccount", async ({ server, browser }) => {
    const laptop = await browser.newContext({ viewport: { width: 1000, height: 760 } });
    const page = await laptop.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(`${server.url}/`);
    await page.getByLabel("Account name").fill("Ann");
    await page.getByLabel("Password", { exact: true }).fill(password);
    await page.getByRole("button", { name: "Make account" }).click();
    await page.getByText("Logged in as Ann").waitFor();

    const said = await PlayAsAnn(server);
    Check(said.includes("logged in as Ann"), `voru-player logged in: ${said}`);

    // The page's history: the game voru-player played is the account's.
    await page.goto(`${server.url}/`);
    const mine = page.locator(".history-list").first();
    await mine.locator(".game-link").first().waitFor({ timeout: 20000 });
    const listed = await mine.locator(".game-link").first().innerText();
    Check(listed.includes("Ann") && listed.includes("Computer"), `the account's game is listed: ${listed}`);
    const gameLink = await mine.locator(".game-link").first().getAttribute("href");
    await mine.scrollIntoViewIfNeeded();
    await page.screenshot({ path: `${Shots}/history-desktop.png`, fullPage: true });

    // The leaderboard, from the first page's link.
    await page.getByRole("link", { name: /Leaderboard/ }).click();
    await page.locator(".ratings-table").waitFor();
    const rows = await page.locator(".ratings-table tr").allInnerTexts();
    Check(rows.length === 2 && /^1\s+Ann\s+\d+\.\d\s+1\s+\d+$/.test(rows[1].trim()), `the leaderboard: ${JSON.stringify(rows)}`);
    const rating = rows[1].trim().split(/\s+/)[2];
    await page.screenshot({ path: `${Shots}/leaderboard-desktop.png`, fullPage: true });

    // Ann's page: the plot of her course (one rated game) and her figures.
    await page.getByRole("link", { name: "Ann" }).click();
    await page.locator(".course-plot").waitFor();
    Check(await page.locator(".course-plot circle").count() === 1, "one game, one dot");
    Check((await page.locator(".ratings-note").innerText()).includes(`Rating ${rating} after 1 game`), "the page's rating");
    const figures = await page.locator(".player-figures").innerText();
    for (const term of ["Deals played", "Taken", "Solo", "Won as taker", "Points per deal", "Pool units won"])
      Check(figures.includes(term), `the figure ${term}: ${figures}`);
    Check(Number(figures.match(/Deals played\s+(\d+)/)[1]) >= 2, `two deals or more: ${figures}`);
    await page.screenshot({ path: `${Shots}/player-desktop.png`, fullPage: true });

    await page.goto(`${server.url}${gameLink}`);
    await page.locator(".replay").waitFor();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.screenshot({ path: `${Shots}/replay-desktop.png`, fullPage: true });

    // Nobody rated of that name: the one refusal, whoever asks.
    await page.goto(`${server.url}/?player=Someone`);
    await page.getByText("there is no rated player of that name").waitFor();

    // A phone, logged in with the password: the same history, leaderboard and page, fitting the screen.
    const phone = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    });
    const small = await phone.newPage();
    small.on("pageerror", (e) => errors.push(e.message));
    await small.goto(`${server.url}/`);
    await small.getByLabel("Account name").fill("ann");
    await small.getByLabel("Password", { exact: true }).fill(password);
    await small.getByRole("button", { name: "Log in" }).tap();
    await small.getByText("Logged in as Ann").waitFor();
    await small.goto(`${server.url}/`);
    const phoneMine = small.locator(".history-list").first();
    await phoneMine.locator(".game-link").first().waitFor({ timeout: 20000 });
    Check(await phoneMine.locator(".game-link").first().getAttribute("href") === gameLink, "the phone lists the same game");
    await phoneMine.scrollIntoViewIfNeeded();
    await small.screenshot({ path: `${Shots}/history-phone.png` });
    await small.goto(`${server.url}/?ratings`);
    await small.locator(".ratings-table").waitFor();
    Check(await Fits(small), "the leaderboard fits a phone");
    await small.screenshot({ path: `${Shots}/leaderboard-phone.png`, fullPage: true });
    await small.getByRole("link", { name: "Ann" }).tap();
    await small.locator(".course-plot").waitFor();
    Check(await Fits(small), "the player's page fits a phone");
    const box = await small.locator(".course-plot").boundingBox();
    Check(box && box.width > 300 && box.width <= 390, `the plot spans the phone: ${JSON.stringify(box)}`);
    await small.screenshot({ path: `${Shots}/player-phone.png`, fullPage: true });
    await small.goto(`${server.url}${gameLink}`);
    await small.locator(".replay").waitFor();
    await small.screenshot({ path: `${Shots}/replay-phone.png`, fullPage: true });
    Check(!errors.length, `no page error: ${errors.join("; ")}`);
  }, ["--state", state, "--max-messages-per-second", "1000"]);
} finally {
  rmSync(state, { recursive: true, force: true });
}
