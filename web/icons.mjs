// The page's icons, drawn here from one description: three cards fanned out
// on the table's teal, the front one with a red diamond. The same shapes
// give the SVG, and PNGs of any size drawn pixel by pixel (each pixel
// covered by how far it lies inside a shape, so edges are smooth), so the
// build needs no drawing program.
import { deflateSync } from "node:zlib";

const Teal = [0, 128, 128];
const Ink = [11, 95, 95];
const Paper = [255, 255, 255];
const Back = [236, 232, 220];
const Red = [204, 0, 0];

// In a 512 box. Cards turn about a point below them, as a hand fans.
const Pivot = [256, 440];
const Card = { cx: 256, cy: 250, w: 176, h: 248, r: 22, stroke: 7 };
const Fan = [-20, 0, 20];
const Diamond = { a: 46, b: 70 };

// The shapes, back to front: { kind, color, angle, inset, scale } with
// positions in the 512 box; maskable icons leave a safe margin and fill the
// whole square.
function Shapes(maskable) {
  const shapes = [{ kind: "background", color: Teal, rounded: !maskable }];
  Fan.forEach((angle, i) => {
    const front = i === Fan.length - 1;
    shapes.push({ kind: "card", color: Ink, angle, inset: 0 });
    shapes.push({ kind: "card", color: front ? Paper : Back, angle, inset: Card.stroke });
    if (front) shapes.push({ kind: "diamond", color: Red, angle });
  });
  return shapes;
}

const Hex = (c) => "#" + c.map((v) => v.toString(16).padStart(2, "0")).join("");

export function IconSvg(maskable = false) {
  const scale = maskable ? 0.8 : 1;
  const parts = [];
  for (const s of Shapes(maskable)) {
    if (s.kind === "background") {
      parts.push(`<rect width="512" height="512"${s.rounded ? ' rx="96"' : ""} fill="${Hex(s.color)}"/>`);
      continue;
    }
    const turn = `rotate(${s.angle} ${Pivot[0]} ${Pivot[1]})`;
    if (s.kind === "card") {
      const w = Card.w - 2 * s.inset;
      const h = Card.h - 2 * s.inset;
      parts.push(`<rect x="${Card.cx - w / 2}" y="${Card.cy - h / 2}" width="${w}" height="${h}" ` +
        `rx="${Card.r - s.inset}" fill="${Hex(s.color)}" transform="${turn}"/>`);
    } else {
      const { a, b } = Diamond;
      parts.push(`<path d="M${Card.cx} ${Card.cy - b}L${Card.cx + a} ${Card.cy}L${Card.cx} ${Card.cy + b}` +
        `L${Card.cx - a} ${Card.cy}Z" fill="${Hex(s.color)}" transform="${turn}"/>`);
    }
  }
  const inner = parts.slice(1).join("");
  const body = scale === 1 ? inner : `<g transform="translate(256 256) scale(${scale}) translate(-256 -256)">${inner}</g>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">${parts[0]}${body}</svg>\n`;
}

// How far the point lies outside the shape (negative inside), in box units.
function Distance(s, x, y) {
  if (s.kind === "background") {
    if (!s.rounded) return -1e9;
    return RoundedBox(x - 256, y - 256, 256, 256, 96);
  }
  // Into the card's own frame: turned back about the pivot.
  const t = (-s.angle * Math.PI) / 180;
  const dx = x - Pivot[0];
  const dy = y - Pivot[1];
  const lx = Pivot[0] + dx * Math.cos(t) - dy * Math.sin(t) - Card.cx;
  const ly = Pivot[1] + dx * Math.sin(t) + dy * Math.cos(t) - Card.cy;
  if (s.kind === "card")
    return RoundedBox(lx, ly, Card.w / 2 - s.inset, Card.h / 2 - s.inset, Card.r - s.inset);
  const { a, b } = Diamond;
  return ((Math.abs(lx) / a + Math.abs(ly) / b - 1) * a * b) / Math.hypot(a, b);
}

function RoundedBox(x, y, hw, hh, r) {
  const qx = Math.abs(x) - (hw - r);
  const qy = Math.abs(y) - (hh - r);
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

// RGBA pixels, size x size.
function Draw(size, maskable) {
  const shapes = Shapes(maskable);
  const pixels = new Uint8Array(size * size * 4);
  const unit = 512 / size;
  const scale = maskable ? 0.8 : 1;
  for (let py = 0; py < size; ++py)
    for (let px = 0; px < size; ++px) {
      let [r, g, b, a] = [0, 0, 0, 0];
      for (const s of shapes) {
        let x = (px + 0.5) * unit;
        let y = (py + 0.5) * unit;
        if (s.kind !== "background") {
          x = 256 + (x - 256) / scale;
          y = 256 + (y - 256) / scale;
        }
        const d = (Distance(s, x, y) * scale) / unit;
        const cover = Math.min(1, Math.max(0, 0.5 - d));
        if (cover <= 0) continue;
        // This shape over what lies below it.
        const na = cover + a * (1 - cover);
        r = (s.color[0] * cover + r * a * (1 - cover)) / na;
        g = (s.color[1] * cover + g * a * (1 - cover)) / na;
        b = (s.color[2] * cover + b * a * (1 - cover)) / na;
        a = na;
      }
      const at = (py * size + px) * 4;
      pixels.set([Math.round(r), Math.round(g), Math.round(b), Math.round(a * 255)], at);
    }
  return pixels;
}

const CrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function Crc(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CrcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function Chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(Crc(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export function IconPng(size, maskable = false) {
  const pixels = Draw(size, maskable);
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y) {
    rows[y * (size * 4 + 1)] = 0; // no filter
    Buffer.from(pixels.buffer, y * size * 4, size * 4).copy(rows, y * (size * 4 + 1) + 1);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    Chunk("IHDR", header),
    Chunk("IDAT", deflateSync(rows, { level: 9 })),
    Chunk("IEND", Buffer.alloc(0)),
  ]);
}

// favicon.ico for the browsers that ask for it: one 32-pixel PNG inside.
export function FaviconIco() {
  const png = IconPng(32);
  const head = Buffer.alloc(22);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2); // an icon
  head.writeUInt16LE(1, 4); // one image
  head.set([32, 32, 0, 0], 6);
  head.writeUInt16LE(1, 10); // planes
  head.writeUInt16LE(32, 12); // bits per pixel
  head.writeUInt32LE(png.length, 14);
  head.writeUInt32LE(22, 18);
  return Buffer.concat([head, png]);
}
