// The rules for players (docs/rules.md) as HTML for the page's rules panel:
// the few kinds of Markdown that file uses (headings, paragraphs, lists,
// tables, bold) and its card rows (<!-- cards: 47 45 ... -->), which become
// rows of the page's card images. Every text is escaped.

function Escape(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function Inline(text) {
  return Escape(text)
    .replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>")
    .replace(/\*(.+?)\*/g, "<em>$1</em>")
    .replace(/`(.+?)`/g, "<code>$1</code>");
}

function Cells(line) {
  return line.trim().replace(/^\|/, "").replace(/\|$/, "").split("|").map((c) => c.trim());
}

export function RulesHtml(markdown) {
  const out = [];
  const lines = markdown.split("\n");
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    const cards = line.match(/^<!-- cards: ([\d ]+) -->$/);
    if (cards) {
      const codes = cards[1].trim().split(/\s+/);
      out.push(
        '<div class="rules-cards">' +
          codes.map((c) => `<span class="card face" data-code="${Number(c)}"></span>`).join("") +
          "</div>",
      );
      ++i;
    } else if (/^#{1,3} /.test(line)) {
      const level = Math.min(line.indexOf(" ") + 1, 4);
      out.push(`<h${level}>${Inline(line.replace(/^#+ /, ""))}</h${level}>`);
      ++i;
    } else if (line.startsWith("- ")) {
      const items = [];
      while (i < lines.length && (lines[i].startsWith("- ") || /^ {2}\S/.test(lines[i])))
        if (lines[i].startsWith("- ")) items.push(lines[i++].slice(2));
        else items[items.length - 1] += " " + lines[i++].trim();
      out.push("<ul>" + items.map((t) => `<li>${Inline(t)}</li>`).join("") + "</ul>");
    } else if (line.startsWith("|")) {
      const rows = [];
      while (i < lines.length && lines[i].startsWith("|")) rows.push(lines[i++]);
      const head = Cells(rows[0]);
      const body = rows.slice(2).map(Cells);
      out.push(
        "<table><thead><tr>" +
          head.map((c) => `<th>${Inline(c)}</th>`).join("") +
          "</tr></thead><tbody>" +
          body.map((r) => "<tr>" + r.map((c) => `<td>${Inline(c)}</td>`).join("") + "</tr>").join("") +
          "</tbody></table>",
      );
    } else if (line.trim() === "") {
      ++i;
    } else {
      const text = [];
      while (i < lines.length && lines[i].trim() !== "" && !/^(#|- |\||<!--)/.test(lines[i]))
        text.push(lines[i++].trim());
      out.push(`<p>${Inline(text.join(" "))}</p>`);
    }
  }
  return out.join("\n");
}
