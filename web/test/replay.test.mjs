// The desktop and the browser builds step the board on one float path: games played by the
// native build's bots and recorded there replay in the WebAssembly build (the game's command
// line under node) to the same game-over lines, field by field; and the float path's own test
// passes in WebAssembly. Run by scripts/test-web.sh, which builds both programs first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const native = process.env.ZUMBLY_NATIVE || path.join(root, 'build/zumbly');
const wasmDir = process.env.ZUMBLY_WEB_NODE || path.join(root, 'build-web/node');
const assets = path.join(root, 'assets');

// A program's exit code and both its streams; a program that hangs is stopped after 5 minutes.
function run(file, args) {
  const r = spawnSync(file, args, {
    encoding: 'utf8', timeout: 300000, maxBuffer: 64 << 20,
    env: { ...process.env, ZUMBLY_ASSETS: assets },
  });
  if (r.error) throw new Error(`${path.basename(file)} ${args.join(' ')}: ${r.error.message}`);
  return { code: r.status, signal: r.signal, out: r.stdout, err: r.stderr };
}
const runWasm = (name, args) => run(process.execPath, [path.join(wasmDir, name), ...args]);

const gameOvers = (text) => text.split('\n').filter((l) => l.startsWith('{'))
  .map((l) => JSON.parse(l)).filter((j) => j.event === 'game_over');

test('native bot games replay to the same game-over lines in WebAssembly', () => {
  assert.ok(existsSync(native), `no native game at ${native}`);
  assert.ok(existsSync(path.join(wasmDir, 'zumbly.js')), `no node build of the game in ${wasmDir}`);
  const dir = mkdtempSync(path.join(os.tmpdir(), 'zumbly-replay-'));
  try {
    // Both bots; two games in a run, where the second game's record starts from the random state
    // and the stored board that the first game left.
    for (const c of [{ bot: 'random', seed: 3, games: 2 }, { bot: 'greedy', seed: 11, games: 2 }, { bot: 'greedy', seed: 29, games: 1 }]) {
      const rec = path.join(dir, `${c.bot}-${c.seed}.zrec`);
      const played = run(native, ['--headless', '--games', String(c.games), '--seed', String(c.seed), '--bot', c.bot, '--record', rec]);
      assert.equal(played.code, 0, `native ${c.bot} seed ${c.seed}: ${played.err}`);
      const want = gameOvers(played.out);
      assert.equal(want.length, c.games, played.out);
      for (let g = 0; g < c.games; ++g) {
        const what = `${c.bot} seed ${c.seed} game ${g + 1}`;
        const file = g === 0 ? rec : `${rec}.${g + 1}`;
        const replayed = runWasm('zumbly.js', ['--replay', file]);
        assert.equal(replayed.code, 0, `${what}: the WebAssembly replay failed (${replayed.signal || replayed.code}): ${replayed.err}`);
        const got = gameOvers(replayed.out);
        assert.equal(got.length, 1, `${what}: ${replayed.out}`);
        // Every field but the wall clock's time.
        const fields = new Set([...Object.keys(want[g]), ...Object.keys(got[0])]);
        fields.delete('wall_ms');
        assert.ok(fields.has('score') && fields.has('sim_seconds'), JSON.stringify(want[g]));
        for (const f of fields) assert.deepEqual(got[0][f], want[g][f], `${what}: ${f} differs (native ${JSON.stringify(want[g])}, wasm ${JSON.stringify(got[0])})`);
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the float path test passes in WebAssembly', (t) => {
  const file = path.join(wasmDir, 'float_path_test.js');
  if (!existsSync(file)) {
    t.skip('not built: no GoogleTest sources (Debian\'s googletest)');
    return;
  }
  const r = runWasm('float_path_test.js', []);
  assert.equal(r.code, 0, r.out + r.err);
  assert.match(r.out, /\[ {2}PASSED {2}\] \d+ tests?/, r.out);
  console.log(r.out.split('\n').filter((l) => /^\[ {2}(PASSED|SKIPPED) {1,2}\]|tests? ran/.test(l)).join('\n'));
});
