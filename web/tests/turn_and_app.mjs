// The call of a player's turn in a tab that is hidden, and the page as an
// app (its manifest, icons and worker), in Debian's chromium.
//
//   node turn_and_app.mjs turn   a hidden tab's title, notification and chime
//   node turn_and_app.mjs app    the manifest, the icons, the worker's files
//   node turn_and_app.mjs clock  a move the table's clock made, said
//
// A hidden tab is one whose document says so: headless chromium shows
// every tab, so the test sets the document's visibility as the browser
// would and tells the page, as the browser does.
import { Act, Check, Drawn, NewTableOnPage, PlayUntil, RunTest, ShotDir, Watch } from "./support.mjs";

const which = process.argv[2];
const HasMove = (s) => s.seat > 0 && !!(s.moves.deal || s.moves.bids.length || s.moves.layAway ||
  s.moves.cards.length || s.moves.ok);

async function SetHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

const Calls = (page) => page.evaluate(() => window.voruTurnCalls.length);
const Shown = (page, code) => page.evaluate(async (tag) => {
  const registration = await navigator.serviceWorker.ready;
  return (await registration.getNotifications({ tag })).map((n) => ({ title: n.title, body: n.body }));
}, `voru-turn-${code}`);

if (which === "turn")
  await RunTest("Web.AHiddenTabIsCalledAtItsTurn", async ({ server, browser }) => {
    const context = await browser.newContext({ viewport: { width: 1144, height: 820 } });
    await context.grantPermissions(["notifications"], { origin: server.url });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    const watch = Watch(page);
    const code = await NewTableOnPage(page, server.url, "Ann");
    Check(await page.title() === `Voru ${code}`, `the title names the table: ${await page.title()}`);
    await page.evaluate(() => navigator.serviceWorker.ready);

    // Both calls are off until the person turns them on, by a click.
    await page.getByRole("button", { name: "Alerts" }).click();
    const dialog = page.getByRole("dialog", { name: "Alerts at your turn" });
    const notify = dialog.getByLabel("Notify me when it is my turn");
    const sound = dialog.getByLabel("Play a sound at my turn");
    Check(!(await notify.isChecked()) && !(await sound.isChecked()), "both are off at first");
    await notify.check();
    await sound.check();
    await page.screenshot({ path: `${ShotDir}/turn-alerts-dialog.png` });
    await dialog.getByRole("button", { name: "Close" }).click();

    // The tab is hidden when the game begins: the first wait for Ann calls.
    await SetHidden(page, true);
    for (let i = 0; i < 2; ++i) await page.getByRole("button", { name: "Add computer" }).click();
    const due = await watch.until(HasMove, 30000, "a move for the page");
    await Drawn(page, due);
    await page.waitForFunction(() => window.voruTurnCalls.length === 1, null, { timeout: 10000 });
    const [call] = await page.evaluate(() => window.voruTurnCalls);
    Check(call.notified && call.sound, `the call notified and sounded: ${JSON.stringify(call)}`);
    Check(await page.title() === `Your turn - Voru ${code}`, `the title calls: ${await page.title()}`);
    const shown = await Shown(page, code);
    Check(shown.length === 1 && shown[0].title === "Voru: your turn" && shown[0].body.startsWith(`Table ${code}: `),
      `one notification for the table: ${JSON.stringify(shown)}`);
    await page.screenshot({ path: `${ShotDir}/turn-hidden-tab.png` });
    console.log(`hidden tab: title "${await page.title()}", notification "${shown[0].body}"`);

    // Back in front: the title and the notification no longer call, and
    // waits that begin in front call nothing.
    await SetHidden(page, false);
    await page.waitForFunction((code) => document.title === `Voru ${code}`, code, { timeout: 5000 });
    Check((await Shown(page, code)).length === 0, "the notification is gone");
    const before = await Calls(page);
    await PlayUntil(page, watch, (s) => s.stage === "inDeal" && s.phase === "play" && HasMove(s) &&
      s.view.tricks.length >= 1);
    Check(await Calls(page) === before, "no call while the tab is in front");

    // Hidden again in mid-deal: this wait began in front, the next one calls.
    await SetHidden(page, true);
    const now = await watch.until(HasMove, 10000, "the page's move");
    await Drawn(page, now);
    Check(await Calls(page) === before, "a wait that began in front is not called");
    await Act(page, now);
    // Answered: the seat waits no more, or waits for another move (its card
    // may end the trick, and then its OK is due at once).
    await watch.until((s) => !HasMove(s) || JSON.stringify(s.moves) !== JSON.stringify(now.moves) ||
      s.view.tricks.length !== now.view.tricks.length, 10000, "the move answered");
    const next = await PlayUntil(page, watch, HasMove);
    await Drawn(page, next);
    await page.waitForFunction((n) => window.voruTurnCalls.length === n + 1, before, { timeout: 10000 });
    Check((await page.title()).startsWith("Your turn - "), "the title calls again");
    Check(errors.length === 0, `no script errors: ${errors}`);
  });

// The size of a PNG, from its header.
const PngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

if (which === "app")
  await RunTest("Web.ThePageInstallsAsAnAppAndOpensFromItsOwnFiles", async ({ server, browser }) => {
    const get = async (path) => {
      const r = await fetch(server.url + path);
      return { status: r.status, type: r.headers.get("content-type"), cache: r.headers.get("cache-control"),
        bytes: Buffer.from(await r.arrayBuffer()) };
    };
    const manifest = await get("/web/manifest.webmanifest");
    Check(manifest.status === 200 && manifest.type === "application/manifest+json", "the manifest is served");
    const app = JSON.parse(manifest.bytes.toString());
    Check(app.name === "Voru" && app.start_url === "/" && app.scope === "/" && app.display === "standalone",
      `an app of the whole server: ${JSON.stringify(app)}`);
    for (const icon of app.icons) {
      const file = await get(icon.src);
      Check(file.status === 200 && file.type === icon.type, `${icon.src} is served as ${icon.type}`);
      if (icon.type === "image/png")
        Check(PngSize(file.bytes).join("x") === icon.sizes, `${icon.src} is ${icon.sizes}`);
    }
    Check(app.icons.some((i) => i.purpose === "maskable") && app.icons.some((i) => i.sizes === "512x512"),
      "a maskable icon and a large one, as a home screen wants");
    const worker = await get("/sw.js");
    Check(worker.status === 200 && worker.type.startsWith("text/javascript") && worker.cache === "no-cache",
      "the worker is served at the root and asked for again each time");
    const favicon = await get("/favicon.ico");
    Check(favicon.status === 200 && favicon.type === "image/x-icon" && favicon.bytes.readUInt16LE(2) === 1,
      "an icon at /favicon.ico");

    for (const [label, options] of [
      ["desktop", { viewport: { width: 1144, height: 820 } }],
      ["phone", { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true }],
    ]) {
      const context = await browser.newContext(options);
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      const code = await NewTableOnPage(page, server.url, "Ann");
      await page.evaluate(() => navigator.serviceWorker.ready);
      const kept = await page.evaluate(async () => {
        const names = await caches.keys();
        const cache = await caches.open(names[0]);
        return { names, paths: (await cache.keys()).map((r) => new URL(r.url).pathname) };
      });
      Check(kept.names.length === 1 && /^voru-[0-9a-f]{16}$/.test(kept.names[0]), `one cache of this build: ${kept.names}`);
      for (const path of ["/web/index.html", "/web/app.js", "/web/app.css", "/web/cards.png"])
        Check(kept.paths.includes(path), `the worker keeps ${path}`);
      Check(!kept.paths.some((p) => !p.startsWith("/web/")), `nothing but the page's files: ${kept.paths}`);

      // The page again: its files from the worker, the server's probes and
      // the WebSocket never.
      const fromWorker = new Map();
      page.on("response", (r) => fromWorker.set(new URL(r.url()).pathname, r.fromServiceWorker()));
      await page.reload();
      await page.getByRole("button", { name: "Add computer" }).waitFor();
      await page.evaluate(() => Promise.all([fetch("/healthz"), fetch("/metrics")]));
      for (const path of [`/t/${code}`, "/web/app.js", "/web/app.css"])
        Check(fromWorker.get(path) === true, `${path} came from the worker`);
      for (const path of ["/healthz", "/metrics"])
        Check(fromWorker.get(path) === false, `${path} came from the server`);
      Check(await page.title() === `Voru ${code}`, "the title names the table");

      // Without a network the table's page still opens, and says why it waits.
      await context.setOffline(true);
      await page.reload();
      await page.getByRole("banner").getByText(`Table ${code}`).waitFor({ timeout: 10000 });
      await page.getByText("The connection to the server was lost; connecting again...").waitFor();
      await page.screenshot({ path: `${ShotDir}/app-offline-${label}.png` });
      await context.setOffline(false);
      await page.getByRole("button", { name: "Add computer" }).waitFor({ timeout: 20000 });
      await page.goto(server.url + "/");
      await page.getByRole("button", { name: "New table" }).waitFor();
      await page.screenshot({ path: `${ShotDir}/app-start-${label}.png` });
      Check(errors.length === 0, `no script errors: ${errors}`);
      await context.close();
    }
  });

if (which === "clock")
  await RunTest("Web.AMoveTheClockMadeIsSaidOnThePage", async ({ server, browser }) => {
    const context = await browser.newContext({ viewport: { width: 1144, height: 820 } });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(server.url + "/");
    // The first page's options ask for a clock in the new table's request.
    const sent = [];
    page.on("websocket", (ws) => ws.on("framesent", (f) => sent.push(String(f.payload))));
    await page.getByLabel("Your name").fill("Ann");
    await page.getByText("A new table's options").click();
    await page.getByLabel("A move clock").selectOption("30");
    await page.getByRole("button", { name: "New table" }).click();
    await page.waitForURL(/\/t\/[0-9A-Z-]+$/);
    Check(sent.some((f) => f.includes('"type":"newTable"') && f.includes('"moveClockMs":30000') &&
      f.includes('"moveReserveMs":120000')), `the new table asks for its clock: ${sent}`);
    await page.goto(server.url + "/");
    // A clock short enough for a test is made by the protocol itself, from
    // the page's origin.
    const code = await page.evaluate(() => new Promise((resolve, reject) => {
      const ws = new WebSocket(`ws://${location.host}/`);
      ws.onopen = () => ws.send(JSON.stringify({ type: "hello", version: 2 }));
      ws.onmessage = (e) => {
        const f = JSON.parse(e.data);
        if (f.type === "welcome") ws.send(JSON.stringify({ type: "newTable", moveClockMs: 300 }));
        else if (f.type === "tableCreated") {
          ws.close();
          resolve(f.code);
        } else if (f.type === "error") reject(new Error(f.reason));
      };
    }));
    await page.goto(`${server.url}/t/${code}`);
    await page.getByLabel("Your name").fill("Ann");
    await page.getByRole("button", { name: "Join", exact: true }).click();
    for (let i = 0; i < 2; ++i) await page.getByRole("button", { name: "Add computer" }).click();
    // Ann does nothing: the clock moves for her, and the page says so.
    const note = page.getByText(/^Your time ran out: a computer (dealt|bid|laid two cards away|played a card|pressed OK) for you\.$/);
    await note.waitFor({ timeout: 20000 });
    await page.screenshot({ path: `${ShotDir}/clock-played.png` });
    Check(errors.length === 0, `no script errors: ${errors}`);
  });
