// Browser tests of the WebAssembly build: the page served on a free loopback port, played in
// Debian's Chromium through Playwright as a phone (390 x 844 CSS pixels at 3x, touch screen).
// Run by scripts/test-web.sh, which builds the page first.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.ZUMBLY_WEB_SITE || path.join(here, '../../build-web/site');
const shots = process.env.ZUMBLY_WEB_SHOTS || path.join(here, '../../build-web/screenshots');
const executablePath = process.env.ZUMBLY_CHROMIUM || '/usr/bin/chromium';
const native = process.env.ZUMBLY_NATIVE || path.join(here, '../../build/zumbly');
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

let server;
let base;
let browser;
const problems = [];  // console errors, page errors, failed requests: none may happen

before(async () => {
  server = spawn(process.execPath, [path.join(here, '../serve.mjs'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  base = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
  // The flags keep Chromium off the network: this machine reaches nothing but loopback.
  browser = await chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.kill();
});

// A page of the game in a fresh profile (its own IndexedDB), watched for problems.
async function open(options = {}, url = '/') {
  const context = await browser.newContext({ ...phone, locale: 'en-US', ...options });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
  await page.goto(base + url);
  return { context, page, lines };
}

// A few pixels of the frame on the canvas, as fractions of its size: RGBA each.
async function pixels(page, points) {
  return page.evaluate((pts) => {
    const c = Module.canvas;
    const ctx = c.getContext('2d');
    return pts.map(([fx, fy]) => Array.from(ctx.getImageData(Math.floor(fx * c.width), Math.floor(fy * c.height), 1, 1).data));
  }, points);
}

const woody = ([r, g, b]) => r > g && g > b && r - b > 40 && r > 120;
const light = ([r, g, b]) => r + g + b > 600;

// The board is drawn: both walls and the floor in wood, the box's inside light. The floor lies
// lower on a frame less tall for its width.
async function boardDrawn(page) {
  const floorY = await page.evaluate(() => (Module.canvas.height / Module.canvas.width > 2 ? 0.81 : 0.86));
  const [left, right, floor, inside] = await pixels(page, [[0.03, 0.5], [0.97, 0.5], [0.5, floorY], [0.5, 0.6]]);
  return woody(left) && woody(right) && woody(floor) && light(inside);
}

async function waitForBoard(page, timeoutMs = 60000) {
  const start = Date.now();
  await page.waitForFunction(() => window.Module && Module.zumblyFrames && Module.zumblyFrames.count > 0, null,
    { timeout: timeoutMs });
  while (!(await boardDrawn(page))) {
    if (Date.now() - start > timeoutMs) throw new Error('the board never showed');
    await page.waitForTimeout(50);
  }
  return page.evaluate(() => performance.now());
}

// The page hidden as a phone hides it: its own visibilitychange handler runs, and the files are
// written out to IndexedDB.
async function hideAndSave(page) {
  await page.evaluate(async () => {
    const before = Module.zumblySaves || 0;
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
    const start = performance.now();
    while ((Module.zumblySaves || 0) === before) {
      if (performance.now() - start > 60000) throw new Error('the page was hidden but never wrote its files to IndexedDB');
      await new Promise((r) => setTimeout(r, 20));
    }
  });
}

async function showAgain(page) {
  await page.evaluate(() => {
    delete document.visibilityState;
    delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

// A stored preference, read by the game's own preference code.
async function pref(page, key) {
  return page.evaluate((k) => {
    const n = Module.lengthBytesUTF8(k) + 1;
    const p = Module._malloc(n);
    Module.stringToUTF8(k, p, n);
    const value = Module.UTF8ToString(Module._zumbly_web_pref(p));
    Module._free(p);
    return value;
  }, key);
}
const savedBoard = async (page) => JSON.parse((await pref(page, 'GameData')) || '{}');

// Waits until the game is at rest: the board asleep, no popup or tween moving (a piece may
// still blink now and then). Two frames first, so that a touch just sent has reached the game.
async function untilStill(page, timeoutMs = 60000) {
  await frames(page, 2, timeoutMs);
  try {
    await page.waitForFunction(() => Module.zumblyFrames.resting === true, null, { timeout: timeoutMs, polling: 50 });
  } catch (e) {
    const shot = path.join(shots, 'never-at-rest.png');
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: shot }).catch(() => {});
    throw new Error(`the game never came to rest in ${timeoutMs / 1000} s (the page as it was: ${shot})`);
  }
}

// Waits until the game has put `count` more frames on the canvas.
async function frames(page, count, timeoutMs = 60000) {
  const start = await page.evaluate(() => Module.zumblyFrames.count);
  await page.waitForFunction((n) => Module.zumblyFrames.count >= n, start + count, { timeout: timeoutMs, polling: 50 });
}

// A finger put down at (x, y) CSS pixels and lifted: a quick tap.
async function tap(cdp, x, y) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

let game;  // the first page: drawn, played, reloaded

test('the page starts and draws the board', async () => {
  game = await open();
  const boardMs = await waitForBoard(game.page);
  const firstMs = await game.page.evaluate(() => Module.zumblyFrames.firstMs);
  console.log(`web first frame ms: ${firstMs.toFixed(0)}`);
  console.log(`web first board frame ms: ${boardMs.toFixed(0)}`);
  // The canvas covers the phone's screen, upright, with more pixels than CSS pixels (the device's
  // pixels, within the painting budget).
  const size = await game.page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return [Module.canvas.width, Module.canvas.height, r.width, r.height];
  });
  assert.deepEqual(size.slice(2), [390, 844], `canvas ${size}`);
  assert.ok(size[0] > 390 && size[1] > 844 && size[1] > size[0] * 2, `canvas ${size}`);
  mkdirSync(shots, { recursive: true });
  await game.page.screenshot({ path: path.join(shots, 'phone-390x844@3x.png') });
});

test('touches drop pieces that merge', async () => {
  const { page } = game;
  const cdp = await page.context().newCDPSession(page);
  // Across the box, so that pieces roll against each other and two of a kind meet.
  const columns = [110, 150, 195, 240, 280, 130, 260, 195];
  // A player's pace: a drop every 0.6 s (and at least 30 frames, on a slow machine).
  for (let i = 0; i < 24; ++i) {
    await tap(cdp, columns[i % columns.length], 420);
    await Promise.all([page.waitForTimeout(600), frames(page, 30)]);
  }
  // At rest the game stops drawing (the decoration holds still too): then the board is saved.
  // A heap that sways by a hair without ever falling asleep is at rest too.
  await untilStill(page);
  await hideAndSave(page);
  assert.equal(await page.evaluate(() => Module.zumblyHiddenTaken), true, 'the game never heard the page was hidden');
  const board = await savedBoard(page);
  await showAgain(page);
  assert.ok(Array.isArray(board.Fruits) && board.Fruits.length >= 2, `pieces on the board: ${JSON.stringify(board)}`);
  assert.ok(board.Score > 0, `the drops merged nothing: ${JSON.stringify(board)}`);
  game.board = board;
});

test('the board survives a reload', async () => {
  const { page } = game;
  const kinds = (b) => b.Fruits.map((f) => f.Kind).sort();
  await page.reload();  // the page's pagehide writes the files out
  await waitForBoard(page);
  await frames(page, 60);
  await hideAndSave(page);
  const board = await savedBoard(page);
  const notes = game.lines.filter((l) => /board|game over|deadline/i.test(l)).join('\n');
  assert.equal(board.Score, game.board.Score, notes);
  assert.deepEqual(kinds(board), kinds(game.board));
  await game.context.close();
});

test('a CJK language fetches its font and shows its script', async () => {
  const english = await open();
  await waitForBoard(english.page);
  const ja = await open({ locale: 'ja-JP' });
  const fontRequest = ja.page.waitForRequest((r) => r.url().endsWith('/fonts/NotoSansCJK-Regular.ttc'), { timeout: 60000 });
  await waitForBoard(ja.page);
  await fontRequest;
  const start = Date.now();
  while (!ja.lines.some((l) => l.includes('NotoSansCJK-Regular.ttc is in'))) {
    assert.ok(Date.now() - start < 60000, 'the CJK font never came in');
    await ja.page.waitForTimeout(100);
  }
  await frames(ja.page, 10);  // the labels drawn again with it
  const after = ja.lines.slice(ja.lines.findIndex((l) => l.includes('is in')) + 1);
  assert.deepEqual(after.filter((l) => l.includes('no font of the chain has')), []);
  // The HUD's labels at the top left ("Best", "ベスト") differ.
  const region = async (page) => page.evaluate(() => {
    const c = Module.canvas;
    return Array.from(c.getContext('2d').getImageData(0, 0, Math.floor(c.width * 0.25), Math.floor(c.height * 0.05)).data);
  });
  const en = await region(english.page);
  let differ = 0;
  for (const start = Date.now(); differ <= 200 && Date.now() - start < 30000; await frames(ja.page, 5)) {
    const jp = await region(ja.page);
    differ = 0;
    for (let i = 0; i < en.length; i += 4) if (Math.abs(en[i] - jp[i]) + Math.abs(en[i + 1] - jp[i + 1]) + Math.abs(en[i + 2] - jp[i + 2]) > 60) ++differ;
  }
  assert.ok(differ > 200, `the Japanese labels look like the English ones (${differ} pixels differ)`);
  // English never needs the big font.
  assert.ok(!english.lines.some((l) => l.includes('fetching fonts/NotoSansCJK')));
  await english.context.close();
  await ja.context.close();
});

// The whole frame on the canvas: RGBA rows.
async function framePixels(page) {
  return page.evaluate(() => {
    const c = Module.canvas;
    return { width: c.width, height: c.height, data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  });
}

// A PNG file's pixels, decoded by the browser (node has no PNG reader of its own).
async function pngPixels(page, file) {
  const url = 'data:image/png;base64,' + readFileSync(file).toString('base64');
  return page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    return { width: c.width, height: c.height, data: Array.from(ctx.getImageData(0, 0, c.width, c.height).data) };
  }, url);
}

// Where the dark ink (text, icons, outlines) of a box lies: its amount in each column of 10
// pixels, left to right.
function inkColumns(frame, [x0, y0, x1, y1]) {
  const columns = new Array(Math.ceil((x1 - x0) / 10)).fill(0);
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * frame.width + x) * 4;
      if (frame.data[i] + frame.data[i + 1] + frame.data[i + 2] < 400) ++columns[Math.floor((x - x0) / 10)];
    }
  }
  return columns;
}

function correlation(a, b) {
  const mean = (v) => v.reduce((s, x) => s + x, 0) / v.length;
  const ma = mean(a), mb = mean(b);
  let ab = 0, aa = 0, bb = 0;
  for (let i = 0; i < a.length; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) ** 2;
    bb += (b[i] - mb) ** 2;
  }
  return ab / Math.sqrt(aa * bb);
}

test('a language chosen by touch in the settings redraws the labels, right to left for Arabic', async () => {
  // At 540 x 960 CSS pixels and 1x the frame has the size of the desktop's --screenshot, so the
  // two can be laid over each other.
  const { context, page } = await open({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  await waitForBoard(page);
  const cdp = await context.newCDPSession(page);
  const rows = [230, 560];  // Music to Language, below the name field
  const panel = [50, rows[0], 490, rows[1]];  // inside the popup, around its middle line
  const settingsTitle = async () => (await pixels(page, [[150 / 540, 118 / 960]]))[0];  // its pink title bar
  const pink = ([r, g, b]) => r > 200 && g < 150 && b > 120;
  // The ad banner comes in at the bottom a moment after the board and lifts the buttons above it.
  const banner = ([r, g, b]) => b > 180 && r < 200 && b - r > 40;
  const start = Date.now();
  while (!banner((await pixels(page, [[150 / 540, 940 / 960]]))[0])) {
    assert.ok(Date.now() - start < 60000, 'the ad banner never came');
    await frames(page, 5);
  }
  await untilStill(page);
  await tap(cdp, 33, 865);  // the gear at the bottom left
  await untilStill(page);
  assert.ok(pink(await settingsTitle()), `the settings did not open: ${await settingsTitle()}`);
  const english = await framePixels(page);
  await tap(cdp, 385, 537);  // the language's drop-down: its list of the 18 languages opens
  await untilStill(page);
  await tap(cdp, 374, 502);  // العربية
  await untilStill(page);
  const chosen = await page.evaluate(() => {
    const k = 'Language', n = Module.lengthBytesUTF8(k) + 1, p = Module._malloc(n);
    Module.stringToUTF8(k, p, n);
    const v = Module._zumbly_web_pref_int(p, -1);
    Module._free(p);
    return v;
  });
  assert.equal(chosen, 11, 'Arabic (11) was not chosen');
  const arabic = await framePixels(page);
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, 'settings-arabic-540x960.png') });

  // Right to left: the icons go to the right edge and the labels end at them, the switches and
  // lists go left. The Arabic rows' ink lies where the English rows' would in a mirror.
  const en = inkColumns(english, panel), ar = inkColumns(arabic, panel);
  const asIs = correlation(ar, en), mirrored = correlation(ar, [...en].reverse());
  console.log(`Arabic settings rows against the English ones: ink correlation ${asIs.toFixed(2)}, mirrored ${mirrored.toFixed(2)}`);
  assert.ok(mirrored > 0.75 && mirrored > asIs + 0.2, `the Arabic rows are not laid out right to left (correlation ${asIs.toFixed(2)}, mirrored ${mirrored.toFixed(2)})`);

  // The right script: the desktop game, given the page's own stored files, draws the same
  // settings in Arabic; the rows match the page's pixel for pixel but for a few.
  const dir = mkdtempSync(path.join(os.tmpdir(), 'zumbly-web-lang-'));
  try {
    const files = await page.evaluate(() => {
      const out = {};
      for (const name of Module.FS.readdir('/data')) {
        const p = '/data/' + name;
        if (Module.FS.isFile(Module.FS.stat(p).mode)) out[name] = Array.from(Module.FS.readFile(p));
      }
      return out;
    });
    assert.ok(Object.keys(files).length > 0, 'the page stored no files');
    for (const [name, bytes] of Object.entries(files)) writeFileSync(path.join(dir, name), Buffer.from(bytes));
    const png = path.join(dir, 'settings.png');
    const r = spawnSync(native, ['--screenshot', png, '--drops', '0', '--open', 'PopupSettings', '--ads', 'fill', '--data-dir', dir],
      { encoding: 'utf8', timeout: 120000, env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } });
    assert.equal(r.status, 0, `the desktop screenshot failed: ${r.stderr}`);
    const desktop = await pngPixels(page, png);
    assert.deepEqual([desktop.width, desktop.height], [arabic.width, arabic.height]);
    let differ = 0, total = 0;
    for (let y = panel[1]; y < panel[3]; ++y) {
      for (let x = panel[0]; x < panel[2]; ++x, ++total) {
        const i = (y * arabic.width + x) * 4;
        const d = Math.max(...[0, 1, 2].map((c) => Math.abs(arabic.data[i + c] - desktop.data[i + c])));
        if (d > 40) ++differ;
      }
    }
    console.log(`settings rows in Arabic, page against desktop: ${differ} of ${total} pixels differ`);
    assert.ok(differ < total * 0.01, `the page's Arabic settings differ from the desktop's in ${differ} of ${total} pixels`);
    const differFromEnglish = (() => {
      let n = 0;
      for (let y = panel[1]; y < panel[3]; ++y)
        for (let x = panel[0]; x < panel[2]; ++x) {
          const i = (y * arabic.width + x) * 4;
          if (Math.abs(arabic.data[i] - english.data[i]) + Math.abs(arabic.data[i + 1] - english.data[i + 1]) > 80) ++n;
        }
      return n;
    })();
    assert.ok(differFromEnglish > total * 0.05, `the Arabic rows look like the English ones (${differFromEnglish} pixels differ)`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  await context.close();
});

test("the browser's reduce-motion wish reaches the game", async () => {
  const calm = await open({ reducedMotion: 'reduce' });
  await waitForBoard(calm.page);
  assert.ok(calm.lines.some((l) => l.includes('the browser prefers reduced motion')), calm.lines.join('\n'));
  await calm.context.close();
});

test('a frame of a full board (80 pieces)', async () => {
  const bench = await open({}, '/bench.html');
  const start = Date.now();
  let line;
  while (!(line = bench.lines.find((l) => l.startsWith('web frame ms, 80 pieces:')))) {
    assert.ok(Date.now() - start < 180000, 'the frame benchmark printed nothing');
    assert.ok(!bench.lines.some((l) => l.startsWith('web frame bench: no frames')), bench.lines.join('\n'));
    await bench.page.waitForTimeout(200);
  }
  console.log(bench.lines.find((l) => l.startsWith('web frame size:')));
  console.log(line);
  // The benchmark has ended and taken its window down; the page lives on. Hiding it, showing it
  // again and resizing it must not reach the window that is gone.
  const before = problems.length;
  await hideAndSave(bench.page);
  assert.equal(await bench.page.evaluate(() => Module.zumblyHiddenTaken), false,
    'the page told a window that was gone that it was hidden');
  await showAgain(bench.page);
  await bench.page.setViewportSize({ width: 360, height: 780 });
  await hideAndSave(bench.page);
  await bench.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 100))));
  assert.deepEqual(problems.slice(before), [], bench.lines.slice(-5).join('\n'));
  await bench.context.close();
});

test('nothing went wrong in any page', () => {
  assert.deepEqual(problems, []);
});
