// Builds the browser page into one folder of fixed files, which voru-server
// carries as resources and serves under /web/ (index.html at / and /t/CODE):
//
//   node build.mjs --out DIR --sheet CARDS.png --rules RULES.md --tables CARD-TABLES.json
//
// The bundle, its style and the page's HTML, each with a gzip copy beside it
// (the server sends that to a browser that accepts it), the card sheet that
// cardgen drew, and the rules turned from Markdown into HTML inside the bundle
// with the rules' card tables (written by cardtables) beside them. Beside
// them the page as an app: its manifest, its icons (drawn by icons.mjs) and
// its worker (sw.js, served at /sw.js), which keeps this build's files under
// a name made from their bytes.
import { createHash } from "node:crypto";
import { build } from "esbuild";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { FaviconIco, IconPng, IconSvg } from "./icons.mjs";
import { RulesHtml } from "./rules.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
if (!args.out || !args.sheet || !args.rules || !args.tables) {
  console.error("usage: node build.mjs --out DIR --sheet CARDS.png --rules RULES.md --tables CARD-TABLES.json");
  process.exit(64);
}
mkdirSync(args.out, { recursive: true });

await build({
  entryPoints: [join(here, "src/main.ts")],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2020",
  outfile: join(args.out, "app.js"),
  define: {
    RULES_HTML: JSON.stringify(RulesHtml(readFileSync(args.rules, "utf8"))),
    CARD_TABLES: JSON.stringify(JSON.parse(readFileSync(args.tables, "utf8"))),
  },
  logLevel: "warning",
});
await build({
  entryPoints: [join(here, "src/app.css")],
  bundle: true,
  minify: true,
  outfile: join(args.out, "app.css"),
  // The card sheet is a file of its own beside the style, served as it is.
  external: ["/web/*"],
  logLevel: "warning",
});
copyFileSync(join(here, "src/index.html"), join(args.out, "index.html"));
copyFileSync(args.sheet, join(args.out, "cards.png"));

writeFileSync(join(args.out, "icon.svg"), IconSvg());
writeFileSync(join(args.out, "icon-192.png"), IconPng(192));
writeFileSync(join(args.out, "icon-512.png"), IconPng(512));
writeFileSync(join(args.out, "icon-maskable-512.png"), IconPng(512, true));
// A home screen that rounds icons itself wants them square and full.
writeFileSync(join(args.out, "apple-touch-icon.png"), IconPng(180, true));
writeFileSync(join(args.out, "favicon.ico"), FaviconIco());
const manifest = {
  name: "Voru",
  short_name: "Voru",
  description: "A card game for three",
  start_url: "/",
  scope: "/",
  display: "standalone",
  orientation: "any",
  background_color: "#008080",
  theme_color: "#008080",
  icons: [
    { src: "/web/icon.svg", sizes: "any", type: "image/svg+xml", purpose: "any" },
    { src: "/web/icon-192.png", sizes: "192x192", type: "image/png", purpose: "any" },
    { src: "/web/icon-512.png", sizes: "512x512", type: "image/png", purpose: "any" },
    { src: "/web/icon-maskable-512.png", sizes: "512x512", type: "image/png", purpose: "maskable" },
  ],
};
writeFileSync(join(args.out, "manifest.webmanifest"), JSON.stringify(manifest, null, 1) + "\n");
const kept = ["index.html", "app.js", "app.css", "cards.png", "manifest.webmanifest", "icon.svg",
  "icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"];
const version = createHash("sha256");
for (const name of kept) version.update(readFileSync(join(args.out, name)));
await build({
  entryPoints: [join(here, "src/sw.js")],
  bundle: false,
  minify: true,
  target: "es2020",
  outfile: join(args.out, "sw.js"),
  define: {
    VORU_BUILD: JSON.stringify(version.digest("hex").slice(0, 16)),
    VORU_FILES: JSON.stringify(kept.map((name) => `/web/${name}`)),
  },
  logLevel: "warning",
});
for (const name of ["index.html", "app.js", "app.css", "sw.js", "manifest.webmanifest", "icon.svg"]) {
  const file = join(args.out, name);
  // mtime 0 in the header, so a build gives the same bytes every time.
  writeFileSync(file + ".gz", gzipSync(readFileSync(file), { level: 9 }));
}
