// Builds the browser page into one folder of fixed files, which voru-server
// carries as resources and serves under /web/ (index.html at / and /t/CODE):
//
//   node build.mjs --out DIR --sheet CARDS.png --rules RULES.md --tables CARD-TABLES.json
//
// The bundle, its style and the page's HTML, each with a gzip copy beside it
// (the server sends that to a browser that accepts it), the card sheet that
// cardgen drew, and the rules turned from Markdown into HTML inside the bundle
// with the rules' card tables (written by cardtables) beside them.
import { build } from "esbuild";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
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
for (const name of ["index.html", "app.js", "app.css"]) {
  const file = join(args.out, name);
  // mtime 0 in the header, so a build gives the same bytes every time.
  writeFileSync(file + ".gz", gzipSync(readFileSync(file), { level: 9 }));
}
