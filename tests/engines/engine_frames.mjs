// Loads --data files in Phaser 3 and Pixi 8 in headless Chromium, each engine by its own
// loader and with no code between the file and the engine, and prints what each engine
// makes of them, for the end-to-end tests to compare with the sheets' pixels:
//   ENGINE FILE animation NAME x,y,w,h,ms x,y,w,h,ms ...   (in the engine's order)
//   phaser-atlas FILE frame KEY x,y,w,h                    (load.atlas's frames)
//   console TYPE TEXT                                       (any warning or error of a page)
// ENGINE is phaser (load.aseprite, then createFromAseprite on a sprite of each file, which
// then plays each animation) or pixi (Assets.load with a cache prefix per file, then
// sheet.animations, each made into an AnimatedSprite that plays).
// Usage: node engine_frames.mjs ENGINES_FOLDER CHROMIUM FOLDER FILE...
// ENGINES_FOLDER holds node_modules with phaser, pixi.js 8 and puppeteer-core; FOLDER holds
// the sheets and their data files; each FILE is a data file's name without ".json".
import { createRequire } from 'node:module';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const [engines, chromium, folder, ...files] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(engines), 'package.json'));
const puppeteer = require('puppeteer-core');
const modules = path.join(path.resolve(engines), 'node_modules');

const scripts = {
  '/phaser.js': path.join(modules, 'phaser', 'dist', 'phaser.min.js'),
  '/pixi.js': path.join(modules, 'pixi.js', 'dist', 'pixi.min.js'),
};
const page = (script) => `<!doctype html><html><body><script src="${script}"></script></body></html>`;

// Only the scripts, the two pages and the files of FOLDER, on the loopback interface.
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  const send = (type, body) => {
    response.writeHead(200, { 'Content-Type': type });
    response.end(body);
  };
  try {
    if (url.pathname === '/favicon.ico') return send('image/x-icon', '');
    if (scripts[url.pathname]) return send('text/javascript', readFileSync(scripts[url.pathname]));
    if (url.pathname === '/phaser.html' || url.pathname === '/pixi.html')
      return send('text/html', page(url.pathname.replace('.html', '.js')));
    const name = decodeURIComponent(url.pathname.replace(/^\/files\//, ''));
    if (url.pathname.startsWith('/files/') && files.some((f) => name === `${f}.json` || name === `${f}.png`))
      return send(name.endsWith('.json') ? 'application/json' : 'image/png', readFileSync(path.join(folder, name)));
  } catch {}
  response.writeHead(404);
  response.end();
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(path.join(os.tmpdir(), 'tessarow-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
// Chromium refuses to start its sandbox as root.
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true });
const lines = [];

async function open(name) {
  const tab = await browser.newPage();
  tab.on('console', (message) => {
    if (message.type() === 'warning' || message.type() === 'error') lines.push(`console ${message.type()} ${message.text()}`);
  });
  tab.on('pageerror', (error) => lines.push(`console error ${error.message}`));
  await tab.goto(`${origin}/${name}.html`);
  return tab;
}

const rect = (f, ms) => `${f.x},${f.y},${f.w},${f.h}` + (ms === undefined ? '' : `,${ms}`);

const phaser = await open('phaser');
const phaserResult = await phaser.evaluate((files) => new Promise((resolve, reject) => {
  const out = [];
  const scene = {
    preload() {
      for (const f of files) {
        this.load.aseprite(f, `files/${f}.png`, `files/${f}.json`);
        this.load.atlas(`atlas:${f}`, `files/${f}.png`, `files/${f}.json`);
      }
    },
    create() {
      try {
        for (const f of files) {
          const sprite = this.add.sprite(0, 0, f);
          for (const anim of this.anims.createFromAseprite(f, null, sprite)) {
            const frames = anim.frames.map((a) => ({ x: a.frame.cutX, y: a.frame.cutY, w: a.frame.cutWidth,
                                                     h: a.frame.cutHeight, ms: a.duration, texture: a.textureKey }));
            if (frames.some((fr) => fr.texture !== f)) throw new Error(`${f}: ${anim.key} shows another texture`);
            out.push({ engine: 'phaser', file: f, name: anim.key, frames });
            sprite.play(anim.key);
          }
          const texture = this.textures.get(`atlas:${f}`);
          for (const key of texture.getFrameNames()) {
            const fr = texture.get(key);
            out.push({ engine: 'phaser-atlas', file: f, key, frame: { x: fr.cutX, y: fr.cutY, w: fr.cutWidth, h: fr.cutHeight } });
          }
        }
        resolve(out);
      } catch (error) {
        reject(error.message);
      }
    },
  };
  new Phaser.Game({ type: Phaser.CANVAS, width: 64, height: 64, banner: false, audio: { noAudio: true }, scene });
}), files);

const pixi = await open('pixi');
const pixiResult = await pixi.evaluate(async (files) => {
  const out = [];
  for (const f of files) {
    const sheet = await PIXI.Assets.load({ src: `files/${f}.json`, data: { cachePrefix: `${f}/` } });
    for (const [name, textures] of Object.entries(sheet.animations)) {
      const ms = sheet.data.animations[name].map((key) => sheet.data.frames[key].duration);
      const frames = textures.map((t, k) => ({ x: t.frame.x, y: t.frame.y, w: t.frame.width, h: t.frame.height, ms: ms[k] }));
      out.push({ engine: 'pixi', file: f, name, frames });
      new PIXI.AnimatedSprite(textures).play();
    }
  }
  return out;
}, files);

for (const item of [...phaserResult, ...pixiResult]) {
  if (item.key !== undefined) lines.push(`${item.engine} ${item.file} frame ${item.key} ${rect(item.frame)}`);
  else lines.push(`${item.engine} ${item.file} animation ${item.name} ${item.frames.map((f) => rect(f, f.ms)).join(' ')}`);
}
await browser.close();
server.close();
rmSync(profile, { recursive: true, force: true });
console.log(lines.join('\n'));
