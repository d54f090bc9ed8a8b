// An account made in the page: the page's seat goes by its name, a guest of
// the same name is marked as a guest, and a headless player (voru-player
// --account, the window's connection) logs in with it from another client;
// on a phone the page logs in with the password, changes it and deletes the
// account, which forgets the session and logs in nowhere after.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Bin, Check, RunTest, ShotDir, Watch } from "./support.mjs";

const state = mkdtempSync(join(tmpdir(), "voru-account-"));
const password = "ann's password";
const passwordFile = join(state, "password");
writeFileSync(passwordFile, `${password}\n`, { mode: 0o600 });

// voru-player at the table: resolves its output once it printed line (or ended).
function Player(server, code, args, line) {
  const player = spawn(`${Bin}/voru-player`, ["--server", `ws://127.0.0.1:${server.port}`, "--table", code,
    "--level", "random", "--seed", "3", ...args], { stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  const said = new Promise((resolve) => {
    const take = (d) => {
      out += d;
      if (out.includes(line)) resolve(out);
    };
    player.stdout.on("data", take);
    player.stderr.on("data", take);
    player.on("exit", () => resolve(out));
  });
  return { player, said, out: () => out };
}

async function Stop(p) {
  if (p.player.exitCode !== null) return;
  p.player.kill("SIGTERM");
  await once(p.player, "exit");
}

async function Fill(page, name, password, newPassword) {
  if (name !== undefined) await page.getByLabel("Account name").fill(name);
  if (password !== undefined) await page.getByLabel("Password", { exact: true }).fill(password);
  if (newPassword !== undefined) await page.getByLabel("New password").fill(newPassword);
}

try {
  await RunTest("Web.AnAccountMadeInThePageLogsInFromAnotherClient", async ({ server, browser }) => {
    const page = await browser.newPage({ viewport: { width: 1000, height: 760 } });
    const watch = Watch(page);
    await page.goto(`${server.url}/`);
    await page.getByText("Not logged in: you play as a guest.").waitFor();
    await page.screenshot({ path: `${ShotDir}/account-desktop-guest.png`, fullPage: true });
    await Fill(page, "Ann", password);
    await page.getByRole("button", { name: "Make account" }).click();
    await page.getByText("Logged in as Ann").waitFor();
    const session = await page.evaluate(() => localStorage.getItem("voru.session"));
    Check(/^[0-9a-f]{64}$/.test(session ?? ""), `the page keeps its session: ${session}`);
    Check(await page.getByLabel("Your name").isDisabled(), "the name is the account's");
    Check(await page.getByLabel("Your name").inputValue() === "Ann", "the name field shows the account's");
    await page.screenshot({ path: `${ShotDir}/account-desktop.png`, fullPage: true });

    // The page's table: its seat goes by the account's name.
    await page.getByRole("button", { name: "New table" }).click();
    await page.waitForURL(/\/t\/[0-9A-Z-]+$/);
    const code = new URL(page.url()).pathname.slice(3);
    await watch.until((s) => s.seat > 0 && s.players[s.seat - 1].name === "Ann", 20000, "the page seated as Ann");

    // A guest who types the account's name is marked; the same account
    // logs in from voru-player and sits under its name.
    const guest = Player(server, code, ["--name", "ann"], "seat ");
    await watch.until((s) => s.players.some((p) => p.name === "ann (guest)"), 20000, "the guest marked");
    const account = Player(server, code, ["--name", "Someone", "--account", "ANN", "--password-file", passwordFile],
      "seat ");
    const said = await account.said;
    Check(said.includes("logged in as Ann"), `voru-player logged in: ${said}`);
    await watch.until((s) => s.players.filter((p) => p.name === "Ann").length === 2, 20000, "both Ann's seats");
    await Stop(guest);
    await Stop(account);
    Check(!server.log().includes(password) && !server.log().includes(session), "no secret in the log");

    // A phone logs in with the password, changes it and deletes the account.
    const phone = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    });
    const small = await phone.newPage();
    await small.goto(`${server.url}/`);
    await Fill(small, "Ann", "not the password");
    await small.getByRole("button", { name: "Log in" }).tap();
    await small.getByText("the name or the password is wrong").waitFor();
    await Fill(small, "ann", password);
    await small.getByRole("button", { name: "Log in" }).tap();
    await small.getByText("Logged in as Ann").waitFor();
    await small.getByRole("button", { name: "Log out" }).scrollIntoViewIfNeeded();
    await small.screenshot({ path: `${ShotDir}/account-phone.png`, fullPage: true });
    await Fill(small, undefined, password, "a new password");
    await small.getByRole("button", { name: "Change password" }).tap();
    await small.getByText("The password is changed; every other session has ended.").waitFor();
    await small.getByRole("button", { name: "Delete account" }).tap();
    await small.getByText("click Delete for good").waitFor();
    await small.screenshot({ path: `${ShotDir}/account-phone-delete.png`, fullPage: true });
    await Fill(small, undefined, "a new password");
    await small.getByRole("button", { name: "Delete for good" }).tap();
    await small.getByText("The account is deleted").waitFor();
    Check(await small.evaluate(() => localStorage.getItem("voru.session")) === null, "the session is forgotten");
    await small.getByText("Not logged in: you play as a guest.").waitFor();
    const after = Player(server, code, ["--name", "x", "--account", "Ann", "--password-file", passwordFile],
      "playing as a guest");
    const refused = await after.said;
    Check(refused.includes("Not logged in (the name or the password is wrong)"), `no account after: ${refused}`);
    await Stop(after);
  }, ["--state", state]);
} finally {
  rmSync(state, { recursive: true, force: true });
}
