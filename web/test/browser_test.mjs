// The page in headless Chromium, driven through the DevTools protocol as a phone's player would:
// install it, tap to play, hold the floor button over the gap, look at the screen, leave the page,
// reload, and find the save still there; the safe areas, the wake lock, the buzz on a hit, a visit
// without the network, a slow phone's CPU, and a new build taking over the cache. The site is
// served from a copy of the build, which the test changes to make the new build. Prints its figures
// and "N passed, N failed".
//   node --experimental-websocket web/test/browser_test.mjs build/web [OUT_DIR]
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from '../serve.mjs';
import { stamp } from '../stamp_sw.mjs';

const dir = process.argv[2] || 'build/web';
const out = process.argv[3] || path.join(dir, 'browser-test');
fs.mkdirSync(out, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let passed = 0, failed = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  ok ? ++passed : ++failed;
}

// A phone held upright: 390 x 844 CSS pixels at a pixel ratio of 2.
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, mobile: true };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qb-chromium-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=user-gesture-required', `--user-data-dir=${profile}`, '--remote-debugging-port=0',
    'about:blank'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const proc = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const portFile = path.join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 300 && !fs.existsSync(portFile); ++i) await sleep(100);
  if (!fs.existsSync(portFile)) throw new Error('chromium did not start:\n' + stderr);
  const [port, wsPath] = fs.readFileSync(portFile, 'utf8').trim().split('\n');
  return { proc, profile, url: `ws://127.0.0.1:${port}${wsPath}` };
}

class Cdp {
  constructor(ws) {
    this.ws = ws; this.next = 1; this.pending = new Map(); this.listeners = [];
    ws.onmessage = (m) => {
      const msg = JSON.parse(m.data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        msg.error ? reject(new Error(JSON.stringify(msg.error))) : resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    };
  }
  static open(url) {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(url);
      ws.onopen = () => resolve(new Cdp(ws));
      ws.onerror = (e) => reject(new Error('devtools: ' + e.message));
    });
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }
}

/// Decodes an 8-bit RGB or RGBA PNG (what Chromium's screenshots are) to its pixels.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? px[y * stride + x - channels] : 0, b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      px[y * stride + x] = (line[x] + pred) & 255;
    }
  }
  return { width, height, channels, px };
}

/// A colour's hue and saturation without its brightness, which the light and fog change.
const chroma = (r, g, b) => { const s = Math.max(r + g + b, 1e-3); return [r / s, g / s, b / s]; };
const nearChroma = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 0.05);

/// Colours, lit share, and the share of the screen's band from 55 % to 75 % of its height (under
/// the runner, above the build buttons) in the ground's colour.
function describeScreen(png, groundColour) {
  const { width, height, channels, px } = decodePng(png);
  const colours = new Set();
  const want = chroma(...groundColour);
  let lit = 0, ground = 0, band = 0;
  for (let i = 0; i < width * height; ++i) {
    const r = px[i * channels], g = px[i * channels + 1], b = px[i * channels + 2];
    colours.add((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    if (r + g + b > 60) ++lit;
    const y = Math.floor(i / width);
    if (y >= height * 0.55 && y < height * 0.75) {
      ++band;
      if (nearChroma(chroma(r, g, b), want)) ++ground;
    }
  }
  return { width, height, colours: colours.size, lit: lit / (width * height), ground: ground / band };
}

// The deployed site: the page's own files, in a folder the test may change.
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'qb-site-'));
for (const name of fs.readdirSync(dir))
  if (/\.(html|js|wasm|data|png|webmanifest)$/.test(name) && !name.startsWith('quenbrook-node'))
    fs.copyFileSync(path.join(dir, name), path.join(site, name));
const server = await serve(site, '127.0.0.1', 0);
const pageUrl = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
let exitCode = 1;
let floorButton;
try {
  const cdp = await Cdp.open(browser.url);
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
  const page = (method, params) => cdp.send(method, params, sessionId);
  const errors = [];
  cdp.listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    if (m.method === 'Runtime.exceptionThrown') errors.push(m.params.exceptionDetails.exception?.description ?? m.params.exceptionDetails.text);
    if (m.method === 'Runtime.consoleAPICalled' && ['error', 'warning'].includes(m.params.type))
      console.log(`page ${m.params.type}: ${m.params.args.map((a) => a.value ?? a.description).join(' ')}`);
  });
  await page('Runtime.enable');
  await page('Page.enable');
  await page('Network.enable');
  // Every vibration call is noted (headless Chromium has no motor). With "?obstacle" in the address,
  // level 1 gets an obstacle where the runner starts, which it meets with no bricks: a knock-back, then
  // the game over.
  await page('Page.addScriptToEvaluateOnNewDocument', { source: `
    window.qbBuzzes = [];
    Object.defineProperty(Navigator.prototype, 'vibrate', { configurable: true,
      value: function (pattern) { window.qbBuzzes.push(pattern); return true; } });
    if (location.search.includes('obstacle')) {
      let module;
      Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (m) => {
        module = m;
        m.onRuntimeInitialized = () => {
          const file = '/resources/Scenes/Level1.json', level = JSON.parse(FS.readFile(file, { encoding: 'utf8' }));
          level.objects.find((o) => o.name === 'Course').children.push({ name: 'Obstacle0',
            position: [0, 0.2, 0.7], scale: [3, 0.4, 0.4], components: [{ type: 'BoxCollider' }] });
          FS.writeFile(file, JSON.stringify(level));
        };
      } });
    }` });
  await page('Emulation.setDeviceMetricsOverride', PHONE);
  await page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  // A navigation that commits while an evaluation runs ends it; it is asked again of the new page.
  const evaluate = async (expression, awaitPromise = false) => {
    for (let attempt = 0; ; ++attempt) {
      try {
        return (await page('Runtime.evaluate', { expression, awaitPromise, returnByValue: true })).result.value;
      } catch (e) {
        if (attempt >= 5 || !/navigated or closed|context/i.test(e.message)) throw e;
        await sleep(200);
      }
    }
  };
  const touch = (type, points) => page('Input.dispatchTouchEvent', { type, touchPoints: points });
  const tap = async (x, y) => { await touch('touchStart', [{ x, y }]); await sleep(120); await touch('touchEnd', []); };
  const waitStarted = async () => {
    for (let i = 0; i < 600; ++i) {
      const at = await evaluate('window.qbFirstFrameAt || 0');
      if (at > 0) return at;
      if (errors.length) break;
      await sleep(100);
    }
    return 0;
  };
  const uiRect = async (name) => {
    const r = await evaluate(`Module.ccall('qb_ui_rect', 'string', ['string'], [${JSON.stringify(name)}])`);
    return r ? JSON.parse(r) : null;
  };
  // An element's centre in CSS pixels from the top left, for a touch.
  const centreOf = async (name) => {
    const [r, ratio, h] = await Promise.all([uiRect(name), evaluate('devicePixelRatio'), evaluate('canvas.height')]);
    return r && { x: (r[0] + r[2] / 2) / ratio, y: (h - r[1] - r[3] / 2) / ratio };
  };
  const keptOn = () => evaluate('Module.qbScreenKeptOn ? Module.qbScreenKeptOn() : false');
  const waitFor = async (expression, ms) => {
    for (let t = 0; t < ms; t += 100) {
      if (await evaluate(expression, true)) return true;
      await sleep(100);
    }
    return !!(await evaluate(expression, true));
  };
  const readSave = () => evaluate(`(() => { try { return btoa(String.fromCharCode(...FS.readFile('/data/gamesave.save'))); } catch (e) { return ''; } })()`);
  const fps = (ms) => evaluate(`new Promise((done) => { let n = 0; const t0 = performance.now();
    const f = () => { ++n; performance.now() - t0 < ${ms} ? requestAnimationFrame(f) : done(n * 1000 / (performance.now() - t0)); };
    requestAnimationFrame(f); })`, true);
  const screenshot = async (name) => {
    const png = Buffer.from((await page('Page.captureScreenshot', { format: 'png' })).data, 'base64');
    fs.writeFileSync(path.join(out, name), png);
    return describeScreen(png, groundColour);
  };
  // The colour of level 1's ground, from the scene and material the page itself holds.
  const readGroundColour = async () => {
    const read = (file) => evaluate(`(() => { try { return FS.readFile('/resources/${file}', { encoding: 'utf8' }); } catch (e) { return ''; } })()`);
    const material = ((await read('Scenes/Level1.json')).match(/Material\/Env\/Ground\w*/) || [])[0];
    const json = material ? await read(`${material}.json`) : '';
    return json ? JSON.parse(json).color.slice(0, 3) : null;
  };

  await page('Page.navigate', { url: pageUrl });
  const firstFrame = await waitStarted();
  check(firstFrame > 0, `the game starts (${errors.join('; ') || 'no errors'})`);
  if (firstFrame <= 0) throw new Error('the page did not start');
  console.log(`figure: load to first frame ${Math.round(firstFrame)} ms`);

  // Installable: Chromium's own check, the manifest as it reads it, and the service worker in charge
  // with this build's files in one cache.
  const { installabilityErrors } = await page('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `Chromium finds the page installable (${JSON.stringify(installabilityErrors)})`);
  const manifest = await page('Page.getAppManifest', {});
  const parsed = manifest.data ? JSON.parse(manifest.data) : {};
  check(manifest.errors.length === 0 && parsed.display === 'fullscreen' && parsed.orientation === 'portrait' &&
    parsed.icons.some((i) => i.sizes === '512x512') && parsed.icons.some((i) => i.sizes === '192x192'),
    `the manifest: full screen, upright, icons of 192 and 512 (${JSON.stringify(manifest.errors)})`);
  const controlled = await waitFor('!!navigator.serviceWorker.controller', 20000);
  const firstCaches = await evaluate('caches.keys()', true);
  check(controlled && firstCaches.length === 1, `the service worker keeps the build (${firstCaches})`);
  const canvas = await evaluate(`[canvas.width, canvas.height, devicePixelRatio]`);
  check(canvas[0] === PHONE.width * 2 && canvas[1] === PHONE.height * 2,
    `the canvas fills the portrait screen at the pixel ratio (${canvas.join(' x ')})`);
  const groundColour = await readGroundColour();
  check(groundColour !== null, `level 1's ground colour is in the page's resources (${groundColour})`);
  if (!groundColour) throw new Error('no ground colour to look for');
  await sleep(1500);
  const start = await screenshot('start.png');
  check(start.ground > 0.3, `the menu shows the course under the runner (${(start.ground * 100).toFixed(0)} % ground)`);

  // The run is played at a pixel ratio of 1: a software renderer on two cores draws the phone's
  // 780 x 1688 at about 5 frames a second, where a frame is a fifth of a metre of running and the
  // floor falls behind the runner. The canvas and the engine's screen must follow the change.
  await page('Emulation.setDeviceMetricsOverride', { ...PHONE, deviceScaleFactor: 1 });
  await sleep(300);
  const resized = await evaluate(`[canvas.width, canvas.height, devicePixelRatio]`);
  check(resized[0] === PHONE.width && resized[1] === PHONE.height,
    `the canvas follows a change of the pixel ratio (${resized.join(' x ')})`);

  check(!(await keptOn()), 'the start screen lets the screen dim');
  // The first tap starts the run and the sound.
  await tap(PHONE.width / 2, PHONE.height * 0.45);
  const ranAt = await evaluate('performance.now()');
  await sleep(300);
  const audio = await evaluate(`typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none'`);
  check(audio === 'running', `sound runs after the first tap (${audio})`);
  check(await waitFor('Module.qbScreenKeptOn()', 2000), 'a running level keeps the screen on');
  // Level 1's gap (9.4 m on, at 3 m/s) needs a floor: hold the floor button (bottom left) from
  // about 6 m, once its ten bricks are picked up, timed on the page's clock, which the game keeps.
  // The second finger rests on the same button: a finger down anywhere else selects nothing, which
  // ends the building, and the runner would fall through the gap with the camera under the course.
  while ((await evaluate('performance.now()')) < ranAt + 1900) await sleep(20);
  floorButton = { x: PHONE.width * 0.163, y: PHONE.height * 0.87 };
  await touch('touchStart', [{ ...floorButton, id: 1 }]);
  await touch('touchMove', [{ ...floorButton, id: 1 }, { x: floorButton.x + 20, y: floorButton.y + 10, id: 2 }]);
  const running = await fps(3000);
  const holding = await screenshot('building.png');
  await touch('touchEnd', []);
  console.log(`figure: ${running.toFixed(1)} frames per second while running at ${PHONE.width} x ${PHONE.height}`);
  console.log(`screens: start ${JSON.stringify(start)} building ${JSON.stringify(holding)}`);
  check(holding.width === PHONE.width && holding.colours > 40 && holding.lit > 0.5,
    'the running level is drawn (many colours, mostly lit)');
  check(holding.ground > 0.3,
    `past the gap the course is under the runner (${(holding.ground * 100).toFixed(0)} % ground)`);
  check(errors.length === 0, `no script errors (${errors.join('; ')})`);

  // Leaving the page saves and writes the storage; the reload reads it back.
  const flushes = await evaluate('Module.qbFlushes || 0');
  await evaluate(`Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange')); true`);
  for (let i = 0; i < 50 && (await evaluate('Module.qbFlushes || 0')) <= flushes; ++i) await sleep(100);
  check(!(await keptOn()), 'a hidden page gives the screen back');
  const saved = await readSave();
  check(saved.length > 0, 'leaving the page saved the game to the browser\'s storage');
  await evaluate('window.qbFirstFrameAt = 0');
  await page('Page.reload', {});
  check((await waitStarted()) > 0, 'the page starts again after the reload');
  const reloaded = await readSave();
  check(reloaded === saved, 'the reload finds the same save record');

  // The notch and the home bar: the top row comes down and the bottom row up by the insets.
  const TOP = 47, BOTTOM = 34;
  const rows = () => Promise.all([uiRect('HUD/Money'), uiRect('HUD/MenuButtons/PickMenu')]);
  const [top0, bottom0] = await rows();
  await page('Emulation.setSafeAreaInsetsOverride', { insets: { top: TOP, bottom: BOTTOM } });
  await sleep(500);
  const [top1, bottom1] = await rows();
  await page('Emulation.setSafeAreaInsetsOverride', { insets: {} });
  check(top0 && bottom0 && top1 && bottom1 && Math.abs(top0[1] - top1[1] - TOP) <= 1 && Math.abs(bottom1[1] - bottom0[1] - BOTTOM) <= 1,
    `the HUD's top and bottom rows keep inside the safe area (top ${top0?.[1]} -> ${top1?.[1]}, bottom ${bottom0?.[1]} -> ${bottom1?.[1]})`);

  // A hit buzzes shortly, the game over it ends in longer; with vibration switched off, nothing.
  const meetObstacle = async () => {
    await evaluate('window.qbFirstFrameAt = 0');
    await page('Page.navigate', { url: pageUrl + '?obstacle' });
    if (!(await waitStarted())) return null;
    await sleep(500);
    return true;
  };
  const buzzes = async () => {
    await tap(PHONE.width / 2, PHONE.height * 0.45);
    await sleep(2500);
    return evaluate('window.qbBuzzes');
  };
  let buzzed = (await meetObstacle()) && (await buzzes());
  check(JSON.stringify(buzzed) === '[40,400]', `a knock-back buzzes 40 ms and its game over 400 ms (${JSON.stringify(buzzed)})`);
  check(!(await keptOn()), 'the game over screen lets the screen dim');
  let toggle = (await meetObstacle()) && (await centreOf('HUD/MenuButtons/Vibrations'));
  if (toggle) await tap(toggle.x, toggle.y);
  await sleep(300);
  buzzed = toggle && (await buzzes());
  check(toggle && JSON.stringify(buzzed) === '[]', `with vibration switched off nothing buzzes (${JSON.stringify(buzzed)})`);

  // Level 1 played through its gap: a tap, then the floor held from about 6 m on the page's clock.
  const playGap = async (name) => {
    await tap(PHONE.width / 2, PHONE.height * 0.45);
    const ran = await evaluate('performance.now()');
    while ((await evaluate('performance.now()')) < ran + 1900) await sleep(20);
    await evaluate('Module.qbFrameCost = null');
    await touch('touchStart', [{ ...floorButton, id: 1 }]);
    await touch('touchMove', [{ ...floorButton, id: 1 }, { x: floorButton.x + 20, y: floorButton.y + 10, id: 2 }]);
    const fpsHeld = await fps(3000);
    const shot = await screenshot(name);
    await touch('touchEnd', []);
    return { fps: fpsHeld, shot, cost: await evaluate('Module.qbFrameCost') };
  };

  // Without the network: the second visit starts from the cache and plays.
  await page('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await evaluate('window.qbFirstFrameAt = 0');
  await page('Page.navigate', { url: pageUrl });
  const offlineFrame = await waitStarted();
  check(offlineFrame > 0, `with the network cut the page starts again (${errors.join('; ') || 'no errors'})`);
  console.log(`figure: load to first frame ${Math.round(offlineFrame)} ms from the cache, without the network (${Math.round(firstFrame)} ms the first time)`);
  await sleep(1000);
  const offline = await playGap('offline.png');
  check(offline.shot.ground > 0.3, `offline, level 1 plays past its gap (${(offline.shot.ground * 100).toFixed(0)} % ground)`);
  await page('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  // A slow phone: the CPU four times slower, the same level through its gap.
  await page('Emulation.setCPUThrottlingRate', { rate: 4 });
  await evaluate('window.qbFirstFrameAt = 0');
  await page('Page.reload', {});
  check((await waitStarted()) > 0, 'the page starts with the CPU throttled four times');
  await sleep(1000);
  const slow = await playGap('throttled.png');
  await page('Emulation.setCPUThrottlingRate', { rate: 1 });
  const c = slow.cost || { frames: 0 };
  console.log(`figure: CPU throttled 4x: ${slow.fps.toFixed(1)} frames per second; the game's logic ` +
    `${(c.logicMs / c.frames).toFixed(2)} ms a frame (at most ${c.maxLogicMs?.toFixed(1)}), the whole frame ${(c.totalMs / c.frames).toFixed(2)} ms, over ${c.frames} frames`);
  check(c.frames > 0 && slow.shot.ground > 0.3, `throttled, level 1 plays past its gap (${(slow.shot.ground * 100).toFixed(0)} % ground)`);

  // A new build: the page running now keeps its own; once it runs, the new one takes the cache over
  // whole, and the next visit is the new build.
  const index = path.join(site, 'index.html');
  fs.appendFileSync(index, '<!-- build 2 -->\n');
  const version = stamp(site);
  await evaluate('window.qbFirstFrameAt = 0');
  await page('Page.reload', {});
  check((await waitStarted()) > 0, 'the page starts while a new build is out');
  const oldPage = !(await evaluate(`new XMLSerializer().serializeToString(document).includes('build 2')`));
  // The browser looks for a new worker on its own schedule; here at once.
  await evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => 0)', true);
  const replaced = await waitFor(`caches.keys().then((k) => k.length === 1 && k[0] === 'quenbrook-${version}')`, 30000);
  const workers = `navigator.serviceWorker.getRegistration().then((r) => JSON.stringify([r.active?.state, r.waiting?.state, r.installing?.state]))`;
  check(oldPage && replaced, `the new build replaces the old cache, while the running page is the old build (${await evaluate('caches.keys()', true)}, workers ${await evaluate(workers, true)})`);
  await evaluate('window.qbFirstFrameAt = 0');
  await page('Page.reload', {});
  check((await waitStarted()) > 0 && (await evaluate(`new XMLSerializer().serializeToString(document).includes('build 2')`)),
    'the next visit is the new build');
  // A deploy caught half done (a file that is not the one its worker names) changes nothing.
  fs.appendFileSync(index, '<!-- build 3 -->\n');
  stamp(site);
  fs.appendFileSync(index, '<!-- torn -->\n');
  await evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => 0)', true);
  await sleep(2000);
  const kept = await evaluate(`caches.keys()`, true);
  await evaluate('window.qbFirstFrameAt = 0');
  await page('Page.reload', {});
  check((await waitStarted()) > 0 && kept.length === 1 && kept[0] === `quenbrook-${version}` &&
    !(await evaluate(`new XMLSerializer().serializeToString(document).includes('build 3')`)),
    `a half-done deploy leaves the build that was there (${kept})`);
  // A phone held sideways is asked to turn upright; held upright it is not.
  const turnShown = () => evaluate(`getComputedStyle(document.getElementById('turn')).display !== 'none'`);
  const upright = await turnShown();
  await page('Emulation.setDeviceMetricsOverride', { ...PHONE, width: PHONE.height, height: PHONE.width, deviceScaleFactor: 1 });
  await sleep(300);
  const sideways = await turnShown();
  await screenshot('landscape.png');
  await page('Emulation.setDeviceMetricsOverride', { ...PHONE, deviceScaleFactor: 1 });
  check(!upright && sideways, `a phone held sideways is asked to turn upright (upright ${upright}, sideways ${sideways})`);
  check(errors.length === 0, `no script errors (${errors.join('; ')})`);
  exitCode = failed === 0 ? 0 : 1;
} catch (e) {
  console.log('FAIL ' + e.message);
  ++failed;
} finally {
  // Chromium writes its profile until it is gone.
  const exited = new Promise((r) => browser.proc.once('exit', r));
  browser.proc.kill();
  await Promise.race([exited, sleep(5000)]);
  server.close();
  try {
    fs.rmSync(browser.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (e) {
    console.log(`note: the browser's profile stays in ${browser.profile} (${e.code})`);
  }
  fs.rmSync(site, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? exitCode : 1);
