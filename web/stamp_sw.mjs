// Writes DIR/sw.js from web/sw.js with the build's version and the SHA-256 of each file it caches.
// The version is a hash of those, so any changed file makes a new build.
//   node web/stamp_sw.mjs DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const FILES = ['index.html', 'quenbrook.js', 'quenbrook.wasm', 'quenbrook.data', 'manifest.webmanifest',
  'icon-180.png', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

export function stamp(dir) {
  const files = {};
  for (const name of FILES)
    files[name] = crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, name))).digest('hex');
  const version = crypto.createHash('sha256').update(JSON.stringify(files)).digest('hex').slice(0, 16);
  const template = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'sw.js'), 'utf8');
  const marked = /\/\*BUILD\*\/.*\/\*BUILD\*\//;
  if (!marked.test(template)) throw new Error('web/sw.js has no /*BUILD*/ mark');
  fs.writeFileSync(path.join(dir, 'sw.js'), template.replace(marked, JSON.stringify({ version, files })));
  return version;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  if (process.argv.length !== 3) {
    console.error('usage: node web/stamp_sw.mjs DIR');
    process.exit(2);
  }
  console.log(`sw.js: build ${stamp(process.argv[2])}`);
}
