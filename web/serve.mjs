// Serves the browser build on loopback: node web/serve.mjs SITE_DIR [PORT]
// Files go out with their types, compressed when a .br or .gz beside them exists and the browser
// takes it, with the cross-origin isolation headers a threaded build needs, and never from
// outside SITE_DIR.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8080);
const host = process.env.HOST || '127.0.0.1';
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.ttc': 'font/collection',
  '.ttf': 'font/ttf', '.otf': 'font/otf', '.png': 'image/png', '.json': 'application/json',
};

async function exists(p) {
  try { return (await fs.stat(p)).isFile(); } catch { return false; }
}

const server = createServer(async (req, res) => {
  const headers = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'X-Content-Type-Options': 'nosniff',
    'Cache-Control': 'no-cache',
  };
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, headers).end();
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch {
    res.writeHead(400, headers).end();
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + name);
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(404, headers).end();
    return;
  }
  headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
  const accepts = String(req.headers['accept-encoding'] || '');
  let send = file;
  if (/\bbr\b/.test(accepts) && await exists(file + '.br')) {
    send = file + '.br';
    headers['Content-Encoding'] = 'br';
  } else if (/\bgzip\b/.test(accepts) && await exists(file + '.gz')) {
    send = file + '.gz';
    headers['Content-Encoding'] = 'gzip';
  } else if (!await exists(file)) {
    res.writeHead(404, headers).end();
    return;
  }
  headers['Vary'] = 'Accept-Encoding';
  headers['Content-Length'] = (await fs.stat(send)).size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') { res.end(); return; }
  createReadStream(send).pipe(res);
});
server.listen(port, host, () => {
  console.log(`serving ${root} on http://${host}:${server.address().port}`);
});
