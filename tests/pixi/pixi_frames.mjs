// Loads a --data file with Pixi's own spritesheet parser, as a game would, and prints what
// Pixi makes of it, for the end-to-end tests to compare with the sheet's pixels:
//   animation NAME x,y,w,h x,y,w,h ...     (each animation, in Pixi's order)
//   tag NAME FROM TO DIRECTION              (each of meta.frameTags)
//   image NAME WIDTHxHEIGHT
// Usage: node pixi_frames.mjs PIXI_FOLDER DATA.json SHEET_WIDTH SHEET_HEIGHT
// PIXI_FOLDER holds node_modules with pixi.js 7. The texture is a blank buffer of the
// sheet's size, so no display is needed, and Pixi refuses any frame that does not fit it.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [folder, dataFile, width, height] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(folder), 'package.json'));
const { BaseTexture } = require('@pixi/core');
const { Spritesheet } = require('@pixi/spritesheet');

const data = JSON.parse(readFileSync(dataFile, 'utf8'));
const w = Number(width), h = Number(height);
const texture = BaseTexture.fromBuffer(new Uint8Array(w * h * 4), w, h);
const sheet = new Spritesheet(texture, data);
await sheet.parse();
const lines = [];
for (const [name, textures] of Object.entries(sheet.animations)) {
  const rects = textures.map((t) => `${t.frame.x},${t.frame.y},${t.frame.width},${t.frame.height}`);
  lines.push(`animation ${name} ${rects.join(' ')}`);
}
for (const tag of data.meta.frameTags) lines.push(`tag ${tag.name} ${tag.from} ${tag.to} ${tag.direction}`);
lines.push(`image ${data.meta.image} ${data.meta.size.w}x${data.meta.size.h}`);
console.log(lines.join('\n'));
