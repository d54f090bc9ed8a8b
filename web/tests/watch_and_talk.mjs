// A page watches a table by its watch link while a page and two computers
// play: the watcher's page draws the table with no hand, the player's page
// counts one watcher, a player's line reaches the watcher as plain text
// (markup shown as written, never made into elements), a watcher's line
// reaches no player, a muted speaker's lines are hidden, a flood of phrases
// is refused with the server's reason, and the hands as dealt are shown once
// the deal is scored; a table made to allow no watchers refuses the watch
// link with the reason. On a desktop and a phone.
import { Check, NewTableOnPage, PlayUntil, RunTest, ShotDir, Watch } from "./support.mjs";

const phone = process.argv[2] === "phone";
const name = phone ? "Web.OnAPhoneAWatcherSeesTheTableAndTheTalk" : "Web.AWatcherSeesTheTableAndTheTalkReachesItAsText";

await RunTest(name, async ({ server, browser }) => {
  const player = await (await browser.newContext({ viewport: { width: 1144, height: 820 } })).newPage();
  const errors = [];
  for (const p of [player]) p.on("pageerror", (e) => errors.push(e.message));
  const playing = Watch(player);
  const code = await NewTableOnPage(player, server.url, "Ann");

  const viewport = phone ? { width: 390, height: 844 } : { width: 1144, height: 820 };
  const watcherContext = await browser.newContext({ viewport, hasTouch: phone, isMobile: phone });
  const watcher = await watcherContext.newPage();
  watcher.on("pageerror", (e) => errors.push(e.message));
  const watching = Watch(watcher);
  await watcher.goto(`${server.url}/t/${code}?watch`);
  await watcher.getByText("You are watching this table").waitFor();
  await player.getByRole("status").filter({ hasText: "1 watching" }).waitFor();

  for (let i = 0; i < 2; ++i) await player.getByRole("button", { name: "Add computer" }).click();
  await PlayUntil(player, playing, (s) => s.phase === "play" && s.stage === "inDeal" && s.view.tricks.length >= 1 &&
    s.view.trick.some((c) => c));
  const seen = await watching.until((s) => s.phase === "play" && s.view && s.view.tricks.length >= 1);
  Check(seen.seat === 0 && seen.view.hand.length === 0, "the watcher's state has no seat and no hand");
  Check((await watcher.locator(".hand .card").count()) === 0, "the watcher's page shows no hand");

  // A player's line, with markup in it as text: the server refuses a tag,
  // and a lone "<" is text.
  const talkTo = async (page, text) => {
    if (!(await page.locator(".talk").isVisible())) await page.getByRole("button", { name: /^Talk/ }).click();
    await page.getByLabel("Your line").fill(text);
    await page.getByRole("button", { name: "Say", exact: true }).click();
  };
  await talkTo(player, "<b>bold</b>");
  await player.locator(".talk-notice").filter({ hasText: "table talk is plain text" }).waitFor();
  await talkTo(player, "I <3 this deal, 2 < 3 & 4 > 1");
  await watcher.getByRole("button", { name: /^Talk \(1\)$/ }).waitFor();
  await watcher.getByRole("button", { name: /^Talk/ }).click();
  const line = watcher.locator(".talk-line").last();
  await line.waitFor();
  Check((await line.locator(".talk-text").textContent()) === "I <3 this deal, 2 < 3 & 4 > 1",
    "the line reaches the watcher as it was written");
  Check((await watcher.locator(".talk-lines b").count()) === 0, "no markup became an element");

  // A watcher's line reaches the watchers only.
  await talkTo(watcher, "ann holds the ace");
  await watcher.locator(".talk-line.watcher").waitFor();
  await player.getByRole("button", { name: "Well played" }).click();
  await watcher.locator(".talk-text", { hasText: "Well played" }).waitFor();
  await player.locator(".talk-text", { hasText: "Well played" }).waitFor();
  Check((await player.locator(".talk-text", { hasText: "ann holds the ace" }).count()) === 0,
    "no player hears a watcher");
  await watcher.screenshot({ path: `${ShotDir}/${phone ? "phone" : "browser"}-watched-talk.png` });
  if (!phone) await player.screenshot({ path: `${ShotDir}/browser-talk-player.png` });

  // Muting Ann hides her lines on this page alone.
  await watcher.locator(".talk-line:not(.watcher) .talk-name").first().click();
  await watcher.locator(".talk-muted").filter({ hasText: "Muted:" }).waitFor();
  Check((await watcher.locator(".talk-line:not(.watcher):visible").count()) === 0, "Ann's lines are hidden");

  // A flood: the phrases beyond the burst are refused with the reason.
  for (let i = 0; i < 8; ++i) await player.getByRole("button", { name: "Thanks" }).click();
  await player.locator(".talk-notice").filter({ hasText: "too much talk at once; wait a moment" }).waitFor();

  await player.getByRole("button", { name: "Close", exact: true }).click();
  // The watcher takes the table's whole view once the deal is scored.
  const scored = await PlayUntil(player, playing, (s) => s.stage === "newDeal" && s.rows.length >= 1);
  Check(scored.rows.length >= 1, "a deal was scored");
  const dealtShown = (s) => s.stage === "newDeal" && s.view && s.view.dealt;
  const after = watching.states.find(dealtShown) ?? (await watching.until(dealtShown));
  Check(after.view.dealt.length === 3 && after.view.dealt.every((h) => h.length === 8), "the hands as dealt");
  await watcher.getByRole("button", { name: "Close", exact: true }).click();
  await watcher.locator(".dealt-hand").first().waitFor();
  await watcher.screenshot({ path: `${ShotDir}/${phone ? "phone" : "browser"}-watched-dealt.png` });

  // A table whose players said no: its watch link is refused with the reason.
  if (!phone) {
    const closed = await (await browser.newContext()).newPage();
    closed.on("pageerror", (e) => errors.push(e.message));
    await closed.goto(server.url + "/");
    await closed.getByLabel("Your name").fill("Bo");
    await closed.getByText("A new table's options").click();
    await closed.getByLabel("Others may watch").uncheck();
    await closed.getByRole("button", { name: "New table" }).click();
    await closed.waitForURL(/\/t\/[0-9A-Z-]+$/);
    await closed.getByRole("button", { name: "Add computer" }).waitFor();
    const closedCode = new URL(closed.url()).pathname.slice(3);
    const refused = await watcherContext.newPage();
    await refused.goto(`${server.url}/t/${closedCode}?watch`);
    await refused.getByText("the players of this table do not allow watchers").waitFor();
  }
  Check(errors.length === 0, `no script errors: ${errors}`);
});
