// A static server for the page: build/web's files only, with their types and gzip, nothing else.
// node web/serve.mjs DIR [HOST] [PORT]   (PORT 0: any free one; the address is printed)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

export function serve(dir, host = '127.0.0.1', port = 8080) {
  const root = fs.realpathSync(dir);
  const cache = new Map();  // name -> gzipped bytes
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (name === '/') name = '/index.html';
    const file = path.join(root, path.normalize(name));
    const type = TYPES[path.extname(file)];
    // Only the page's own files: nothing outside the folder, nothing but the kinds above.
    if (!type || !file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache' };
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      const stamp = fs.statSync(file).mtimeMs;
      let entry = cache.get(file);
      if (!entry || entry.stamp !== stamp) {
        entry = { stamp, bytes: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) };
        cache.set(file, entry);
      }
      res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': entry.bytes.length });
      res.end(entry.bytes);
    } else {
      res.writeHead(200, headers);
      fs.createReadStream(file).pipe(res);
    }
  });
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir, host = '127.0.0.1', port = '8080'] = process.argv.slice(2);
  const server = await serve(dir, host, Number(port));
  const { port: bound } = server.address();
  console.log(`serving ${dir} on http://${host === '0.0.0.0' ? '<this machine\'s address>' : host}:${bound}/`);
}
