// @ts-check
// The web page in the machine's Chromium (headless, driven by puppeteer-core
// over the DevTools protocol), held against the Linux program run on the
// same input: the exit status, the listing files byte for byte, and the
// page's cells (glyph and colour of each) against the screen of the Linux
// terminal, at the prompt and at the end. Screenshots of the example's end
// and of the prompt go to the artefacts folder.
//
//   node page_test.mjs --page PAGE_HTML --linux KALVORO --screen KALVORO_LINUX_SCREEN
//        --fault-driver KALVORO_FAULT_DRIVER --source SOURCE_DIR --artefacts DIR
//        [--build jspi|asyncify] [--run-input-files KALVORO_RUN_INPUT_FILES]
//        [--corpus-every N] [--only NAME] [--shipped SHIPPED_PAGE_HTML]
//
// --page: the test build of the page (kalvoro-test.html), which lets the
// tests read the grid and the run's state; --shipped: the page as shipped,
// which one case drives by its controls alone (default: --page).
//
// --build: the build of the program the page runs (its own choice when not
// given). The page picks jspi where the browser has JS promise integration,
// as this Chromium has: --build jspi checks that it did.
//
// Each case prints "ok NAME" or "FAILED NAME: why"; the exit status is 1
// when one failed.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { nameText } from '../../src/platform/web/name_text.mjs';
import { zipOf } from '../support/zip_writer.mjs';
import { launchChromium } from './chromium.mjs';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
for (const required of ['page', 'linux', 'screen', 'fault-driver', 'source', 'artefacts']) {
  if (!options[required]) throw new Error(`--${required} is missing`);
}
fs.mkdirSync(options.artefacts, { recursive: true });
const corpusEvery = Number(options['corpus-every'] || 25);
const kListings = ['kalv-alphab.txt', 'kalv-elo.txt', 'kalv-kalv.txt', 'kalv-diff.txt'];

// --- the Linux side -------------------------------------------------------

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'kalvoro-web-'));
}

// A game file made by scripts/gen_pgn.py in `dir`: its path.
function generatedFile(dir, name, games, players, seed) {
  const file = path.join(dir, name);
  const r = spawnSync('python3', [
    path.join(options.source, 'scripts/gen_pgn.py'),
    '--games',
    String(games),
    '--players',
    String(players),
    '--seed',
    String(seed),
    '--out',
    file,
  ]);
  if (r.status !== 0) throw new Error('gen_pgn.py failed');
  return file;
}

function listingsIn(dir) {
  const out = {};
  for (const name of kListings) {
    const file = path.join(dir, name);
    if (fs.existsSync(file) && fs.statSync(file).isFile()) out[name] = fs.readFileSync(file).toString('latin1');
  }
  return out;
}

// The Linux terminal's screen (kalvoro_linux_screen) of a run in `dir`:
// keys typed ahead, keys typed once `at` has been shown (or the run stopped
// there when there are none), a timeout in seconds.
function linuxScreen(dir, argument, how = {}) {
  const args = [dir, argument];
  const hex = (bytes) => Buffer.from(bytes).toString('hex');
  if (how.keys && how.keys.length) args.push('--keys', hex(how.keys));
  if (how.at) args.push('--at', how.at);
  if (how.then) args.push('--then', hex(how.then));
  if (how.timeout) args.push('--timeout', String(how.timeout));
  // The fault tests' build of the program, with a plan (platform/fault_injection.h).
  const env = how.fault
    ? { ...process.env, KALVORO_E2E_BINARY: path.resolve(options['fault-driver']), KALVORO_FAULT: how.fault }
    : process.env;
  const r = spawnSync(options.screen, args, { encoding: 'utf8', timeout: 120000, env });
  if (r.status !== 0) throw new Error(`kalvoro_linux_screen failed: ${r.stderr}`);
  const lines = r.stdout.split('\n');
  return {
    text: lines.slice(0, 25),
    colours: lines.slice(25, 50),
    cursor: lines[50],
    status: lines[51],
    listings: listingsIn(dir),
  };
}

// A Linux run in a new folder holding `files` (null: a folder of that name).
function linuxRun(files, argument, how) {
  const dir = tempDir();
  for (const [name, bytes] of Object.entries(files)) {
    if (bytes === null) fs.mkdirSync(path.join(dir, name));
    else fs.writeFileSync(path.join(dir, name), bytes);
  }
  const screen = linuxScreen(dir, argument, how);
  fs.rmSync(dir, { recursive: true, force: true });
  return screen;
}

// --- the page side --------------------------------------------------------

const browser = await launchChromium();

// A static host for the cases that need an origin of their own (a folder in
// the origin's private file system); the others open the page as a file.
const pageBytes = fs.readFileSync(options.page);
const server = http.createServer((req, res) => {
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  res.end(pageBytes);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
const hostUrl = `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}/kalvoro.html`;
const fileUrl = 'file://' + path.resolve(options.page);

const foreignRequests = [];
// A new page at `url`, running the build --build names unless `ownChoice`;
// `beforeLoad` runs in it before the page's own script.
async function openPage(url = fileUrl, { beforeLoad = null, ownChoice = false } = {}) {
  const page = await browser.newPage();
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith('file:') && !u.startsWith('blob:') && !u.startsWith(hostUrl.slice(0, hostUrl.lastIndexOf('/'))))
      foreignRequests.push(u);
  });
  page.on('pageerror', (/** @type {Error} */ e) => console.log(`page error: ${e.message}`));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  if (options.build && !ownChoice) {
    const chosen = await page.evaluate(() => window.kalvoroPage.build());
    if (options.build === 'jspi' && chosen !== 'jspi') throw new Error(`the page chose ${chosen}, not jspi`);
    if (chosen !== options.build) await page.evaluate((b) => window.kalvoroPage.useBuild(b), options.build);
  }
  return page;
}

// Chooses files in the page's file input `selector`, as a user does.
async function chooseFile(page, selector, ...files) {
  const input = /** @type {import('puppeteer-core').ElementHandle<HTMLInputElement>} */ (await page.$(selector));
  await input.uploadFile(...files);
}

// Starts a run on bytes made into a file in the page, with keys typed ahead.
async function startRun(page, name, bytes, keys) {
  const started = await page.evaluate(
    (fileName, b64, typed) => {
      const content = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      return window.kalvoroPage.run(new File([content], fileName), typed ? Uint8Array.from(typed) : null);
    },
    name,
    Buffer.from(bytes).toString('base64'),
    keys ? Array.from(keys) : null,
  );
  if (!started) throw new Error('the page did not start the run');
}

async function waitForEnd(page, timeout = 120000) {
  await page.waitForFunction(() => !window.kalvoroPage.running, { timeout, polling: 20 });
  return page
    .evaluate(async () => {
      const p = window.kalvoroPage;
      const listings = {};
      for (const f of p.files || []) {
        if (f.blob) listings[f.name] = Array.from(new Uint8Array(await f.blob.arrayBuffer()));
      }
      return { status: p.status, stopped: p.stopped, screen: p.screen(), listings };
    })
    .then((r) => {
      for (const name of Object.keys(r.listings)) r.listings[name] = Buffer.from(r.listings[name]).toString('latin1');
      return r;
    });
}

async function waitForText(page, text, timeout = 60000) {
  await page
    .waitForFunction(
      (wanted) => window.kalvoroPage.screen().text.some((row) => row.includes(wanted)),
      { timeout, polling: 20 },
      text,
    )
    .catch(async (e) => {
      // What the page shows and says instead, for the failure's message.
      const shown = await page.evaluate(() => ({
        screen: window.kalvoroPage.screen().text.join('\n'),
        message: document.getElementById('message').textContent,
      }));
      throw new Error(
        `${e.message}: no "${text}" on the page, which says "${shown.message}" and shows:\n${shown.screen}`,
      );
    });
  // The prompt is drawn in one go; let its last cells arrive.
  await new Promise((r) => setTimeout(r, 200));
  return page.evaluate(() => window.kalvoroPage.screen());
}

// Clicks the cell where `label` stands on the page's grid.
async function clickLabel(page, label) {
  const screen = await page.evaluate(() => window.kalvoroPage.screen());
  // Every glyph is one UTF-16 unit: a row's string index is its column.
  const row = screen.text.findIndex((t) => t.includes(' ' + label + ' '));
  if (row < 0) throw new Error(`no "${label}" on the screen`);
  const col = screen.text[row].indexOf(' ' + label + ' ') + 1;
  // The middle of that cell on the canvas, which holds 80 x 25 cells.
  const box = await (
    await page.$('#screen')
  ).evaluate((canvas) => {
    const r = canvas.getBoundingClientRect();
    const style = getComputedStyle(canvas);
    const left = parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
    const top = parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop);
    return {
      x: r.left + left,
      y: r.top + top,
      width: canvas.clientWidth - 2 * parseFloat(style.paddingLeft),
      height: canvas.clientHeight - 2 * parseFloat(style.paddingTop),
    };
  });
  await page.mouse.click(box.x + ((col + 0.5) * box.width) / 80, box.y + ((row + 0.5) * box.height) / 25);
}

// The players' table as the page shows it: each row in the document, as
// its cells' texts.
async function tableRows(page) {
  return page.evaluate(() =>
    Array.from(document.querySelectorAll('#results .resultsSpacer .resultsRow'), (row) =>
      Array.from(row.children, (cell) => cell.textContent),
    ),
  );
}

// A listing's players (its text as latin1) in its order, as the table shows
// them: the name decoded for reading, then Elo, Kalv, Diff and Games.
function listingRows(text) {
  const rows = [];
  for (let at = 0; at + 53 < text.length; at += 53) {
    const name = nameText(Buffer.from(text.slice(at + 3, at + 28), 'latin1'));
    rows.push([name, ...[29, 35, 41, 47].map((p) => String(Number(text.slice(at + p, at + p + 5))))]);
  }
  return rows;
}

// Sorts the table by a column, by its button.
async function sortTable(page, column) {
  await page.click(`#results button.${column}`);
}

// A zip archive chosen: its game file's run begins once the archive's
// directory is read, not at once as a game file's does.
async function chooseArchive(page, file) {
  const before = await page.evaluate(() => window.kalvoroPage.startedAt);
  await chooseFile(page, '#chooser', file);
  await page.waitForFunction((t) => window.kalvoroPage.startedAt !== t, { timeout: 10000, polling: 10 }, before);
}

// A picture saved by its button (for example '#plot button.scatter.svg'),
// as the browser's download into a folder of the test's.
async function savedPicture(page, button, name) {
  const saved = tempDir();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: saved });
  await page.click(button);
  for (let waited = 0; !fs.existsSync(path.join(saved, name)); waited += 50) {
    if (waited > 20000) throw new Error(`${button} saved no ${name}: ${fs.readdirSync(saved).join(' ')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  await new Promise((r) => setTimeout(r, 100)); // written whole
  const bytes = fs.readFileSync(path.join(saved, name));
  await session.detach();
  fs.rmSync(saved, { recursive: true, force: true });
  return bytes;
}

// The points of the scatter plot, from its SVG as the plot's button saves
// it: each player's mark is a shape of a series of the chart, placed by
// its transform, at the place it has in the plot on the page.
async function plotMarks(page) {
  const svg = (await savedPicture(page, '#plot button.scatter.svg', 'kalvoro-plot.svg')).toString('utf8');
  if (!svg.startsWith('<svg')) throw new Error(`the plot's SVG begins ${svg.slice(0, 40)}`);
  const marks = [];
  for (const [shape] of svg.matchAll(/<path [^>]*ecmeta_ssr_type="chart"[^>]*>/g)) {
    const at = shape.match(/transform="matrix\([^,]+,[^,]+,[^,]+,[^,]+,([^,]+),([^)]+)\)"/);
    if (!at) throw new Error(`a mark without its place: ${shape}`);
    marks.push([Number(at[1]), Number(at[2])]);
  }
  return marks;
}

// The words of the point under the pointer at a place of the plot: the
// pointer moved away first, so that the words are this point's.
/** @param {number[]} at the point's place in the plot: across, down */
async function pointWords(page, at) {
  const [x, y] = at;
  const tipText = () =>
    page.$$eval('#plot .plotScatter > div', (divs) => {
      const tip = divs.find(
        (d) => d.querySelector('strong') && d.style.visibility !== 'hidden' && d.style.opacity !== '0',
      );
      return tip ? tip.textContent : null;
    });
  const tipWhen = async (wanted) => {
    for (let waited = 0; waited < 5000; waited += 20) {
      const text = await tipText();
      if (wanted(text)) return text;
      await new Promise((r) => setTimeout(r, 20));
    }
    return undefined;
  };
  await page.mouse.move(0, 0);
  if ((await tipWhen((t) => t === null)) === undefined) throw new Error('the words of a point stay');
  const box = await page.$eval('#plot .plotScatter', (e) => {
    const r = e.getBoundingClientRect();
    return [r.x, r.y];
  });
  await page.mouse.move(box[0] + x + 6, box[1] + y + 6);
  await page.mouse.move(box[0] + x, box[1] + y, { steps: 3 });
  const words = await tipWhen((t) => t !== null);
  if (words === undefined) throw new Error(`no point named under the pointer at ${x}, ${y}`);
  return words;
}

// --- comparisons ----------------------------------------------------------

function sameScreen(pageScreen, linux, what) {
  for (let r = 0; r < 25; ++r) {
    if (pageScreen.text[r] !== linux.text[r]) {
      throw new Error(`${what}: row ${r} shows\n  page:  "${pageScreen.text[r]}"\n  Linux: "${linux.text[r]}"`);
    }
    if (pageScreen.colours[r] !== linux.colours[r]) {
      throw new Error(`${what}: row ${r}'s colours\n  page:  ${pageScreen.colours[r]}\n  Linux: ${linux.colours[r]}`);
    }
  }
  const cursor = pageScreen.cursor ? `cursor ${pageScreen.cursor[0]} ${pageScreen.cursor[1]}` : 'cursor hidden';
  if (cursor !== linux.cursor) throw new Error(`${what}: page ${cursor}, Linux ${linux.cursor}`);
}

function sameEnd(pageEnd, linux, what) {
  if (pageEnd.stopped) throw new Error(`${what}: the run stopped: ${pageEnd.stopped}`);
  if (`status ${pageEnd.status}` !== linux.status)
    throw new Error(`${what}: page status ${pageEnd.status}, Linux ${linux.status}`);
  sameScreen(pageEnd.screen, linux, what);
  const names = (o) => Object.keys(o).sort().join(' ');
  if (names(pageEnd.listings) !== names(linux.listings)) {
    throw new Error(`${what}: listings "${names(pageEnd.listings)}", Linux "${names(linux.listings)}"`);
  }
  for (const name of Object.keys(linux.listings)) {
    if (pageEnd.listings[name] !== linux.listings[name]) throw new Error(`${what}: ${name} differs`);
  }
}

// --- the cases ------------------------------------------------------------

const game = (white, black, result, whiteElo, blackElo) =>
  `[Event "Club"]\r\n[White "${white}"]\r\n[Black "${black}"]\r\n[Result "${result}"]\r\n` +
  `[WhiteElo "${whiteElo}"]\r\n[BlackElo "${blackElo}"]\r\n\r\n1. e4 e5 ${result}\r\n\r\n`;
// A rating too wide for its field: the prompt with Quit and Default.
const wideRating =
  game('Adams, Ann', 'Bird, Bo', '1-0', '123456', '1800') + game('Bird, Bo', 'Cole, Cy', '0-1', '1800', '1700');

const cases = [];
const test = (name, body) => cases.push({ name, body });

// The bundled example chosen on the page, its end held against the Linux
// run's (made once).
const exampleFile = path.join(options.source, 'examples/club.pgn');
let linuxExample = null;
async function runExample(page, what, screenshot = null) {
  await chooseFile(page, '#chooser', exampleFile);
  const end = await waitForEnd(page);
  if (screenshot) await page.screenshot({ path: path.join(options.artefacts, screenshot), fullPage: true });
  linuxExample ||= linuxRun({ 'club.pgn': fs.readFileSync(exampleFile) }, 'club.pgn');
  sameEnd(end, linuxExample, what);
}

test('example', async () => {
  const page = await openPage();
  await runExample(page, 'the example', 'example-end.png');
  await page.close();
});

// The page as shipped has nothing for the tests to read: this case uses
// only what a user has, the chooser, the page's words and its download
// links.
test('the shipped page by its controls: the example, its listings downloaded', async () => {
  const url = 'file://' + path.resolve(options.shipped || options.page);
  const page = await openPage(url, { ownChoice: true });
  await chooseFile(page, '#chooser', exampleFile);
  // The page's words for the end, then with the players counted.
  const ended = 'The run on club.pgn has ended: 6 players in the four listings.';
  await page
    .waitForFunction(
      (w) => document.getElementById('message').textContent === w,
      { timeout: 120000, polling: 20 },
      ended,
    )
    .catch(async () => {
      throw new Error(`the page says "${await page.$eval('#message', (e) => e.textContent)}", not "${ended}"`);
    });
  // Each link clicked, as a user saves a listing: the browser's downloads
  // go into a folder of the test's.
  const saved = tempDir();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: saved });
  const links = await page.$$('#files a');
  for (const link of links) await link.click();
  const downloaded = {};
  for (
    let waited = 0;
    fs.readdirSync(saved).filter((f) => f.startsWith('kalv-') && f.endsWith('.txt')).length < links.length;
    waited += 50
  ) {
    if (waited > 20000) throw new Error(`downloaded only ${fs.readdirSync(saved).join(' ')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  for (const name of fs.readdirSync(saved)) downloaded[name] = fs.readFileSync(path.join(saved, name));
  fs.rmSync(saved, { recursive: true, force: true });
  linuxExample ||= linuxRun({ 'club.pgn': fs.readFileSync(exampleFile) }, 'club.pgn');
  const names = Object.keys(downloaded).sort().join(' ');
  if (names !== Object.keys(linuxExample.listings).sort().join(' ')) throw new Error(`downloads: ${names}`);
  for (const [name, bytes] of Object.entries(downloaded)) {
    if (bytes.toString('latin1') !== linuxExample.listings[name]) throw new Error(`${name} differs`);
  }
  await page.close();
});

test("the results as a table: the example's players, sorted as each listing, filtered by games", async () => {
  const page = await openPage();
  await runExample(page, 'the example');
  await page.waitForFunction(() => !document.getElementById('results').hidden, { timeout: 10000, polling: 20 });
  const listings = linuxExample.listings;
  for (const [column, listing] of [
    ['elo', 'kalv-elo.txt'],
    ['kalv', 'kalv-kalv.txt'],
    ['diff', 'kalv-diff.txt'],
    ['player', 'kalv-alphab.txt'],
  ]) {
    await sortTable(page, column);
    const shown = JSON.stringify(await tableRows(page));
    if (shown !== JSON.stringify(listingRows(listings[listing]))) {
      throw new Error(`sorted by ${column}, the table shows ${shown}, not ${listing}`);
    }
  }
  // Player again: the reverse; Games: most games first, equal counts by name.
  await sortTable(page, 'player');
  const byName = listingRows(listings['kalv-alphab.txt']);
  if (JSON.stringify(await tableRows(page)) !== JSON.stringify([...byName].reverse())) {
    throw new Error('a second sort by Player does not reverse the name order');
  }
  await sortTable(page, 'games');
  const byGames = [...byName].sort((a, b) => Number(b[4]) - Number(a[4]));
  if (JSON.stringify(await tableRows(page)) !== JSON.stringify(byGames)) throw new Error('the Games sort differs');
  await page.click('#results .gamesFilter', { clickCount: 3 }); // its 0 selected
  await page.type('#results .gamesFilter', '4');
  await page.waitForFunction(() => document.querySelector('#results .resultsCount').textContent.startsWith('3 of 6'), {
    timeout: 5000,
    polling: 20,
  });
  if (JSON.stringify(await tableRows(page)) !== JSON.stringify(byGames.filter((r) => Number(r[4]) >= 4))) {
    throw new Error('the games filter shows other players');
  }
  await page.screenshot({ path: path.join(options.artefacts, 'example-table.png'), fullPage: true });
  await page.close();
});

test("the plot of the example: one mark a player, each named under the pointer; Elo 0 on request; the table's filters; PNG and SVG", async () => {
  const page = await openPage();
  await runExample(page, 'the example');
  await page.waitForFunction(() => !document.getElementById('plot').hidden, { timeout: 10000, polling: 20 });
  const rows = listingRows(linuxExample.listings['kalv-alphab.txt']);
  const rated = rows.filter((r) => r[1] !== '0');
  const said = (r) => `${r[0]}Elo ${r[1]}, Kalv ${r[2]}, Diff ${r[3]}, ${r[4]} games`;
  const plotWords = () => page.$eval('#plot .plotWords', (e) => e.textContent);
  await page.waitForFunction(() => document.querySelector('#plot .plotWords').textContent !== '', { polling: 20 });
  if ((await plotWords()) !== '5 players plotted (1 without an Elo left out)') {
    throw new Error(`the plot says "${await plotWords()}"`);
  }
  // Each mark names its player, every rated player once.
  const marks = await plotMarks(page);
  const named = [];
  for (const mark of marks) named.push(await pointWords(page, mark));
  if (JSON.stringify([...named].sort()) !== JSON.stringify(rated.map(said).sort())) {
    throw new Error(`the plot's ${marks.length} marks name ${JSON.stringify(named)}`);
  }
  // Higher Kalv higher up, higher Elo further right.
  const byKalv = [...marks].sort((a, b) => a[1] - b[1]);
  const place = (r) => marks[named.indexOf(said(r))];
  const kalvOrder = [...rated].sort((a, b) => Number(b[2]) - Number(a[2]));
  if (JSON.stringify(kalvOrder.map(place)) !== JSON.stringify(byKalv))
    throw new Error('the marks are not placed by Kalv');
  // The player without an Elo, on request.
  await page.click('#plot .withoutElo');
  const all = await plotMarks(page);
  if (all.length !== rows.length) throw new Error(`with the players without an Elo, ${all.length} marks`);
  if ((await plotWords()) !== '6 players plotted') throw new Error(`the plot says "${await plotWords()}"`);
  // The table's filter: the players of 4 games or more.
  await page.click('#results .gamesFilter', { clickCount: 3 });
  await page.type('#results .gamesFilter', '4');
  await page.waitForFunction(() => document.querySelector('#plot .plotWords').textContent === '3 players plotted', {
    timeout: 5000,
    polling: 20,
  });
  const four = await plotMarks(page);
  if (four.length !== 3) throw new Error(`of the players of 4 games, ${four.length} marks`);
  // The PNG: at twice the size of the plot on the page; the histogram's SVG.
  const png = await savedPicture(page, '#plot button.scatter.png', 'kalvoro-plot.png');
  const width = await page.$eval('#plot .plotScatter', (e) => e.clientWidth);
  if (png.readUInt32BE(0) !== 0x89504e47 || png.readUInt32BE(16) !== 2 * width) {
    throw new Error(`the plot's PNG: ${png.subarray(0, 24).toString('hex')}, the plot ${width} px wide`);
  }
  const histogram = (await savedPicture(page, '#plot button.histogram.svg', 'kalvoro-histogram.svg')).toString();
  if (!histogram.startsWith('<svg') || !histogram.includes('Diff (Kalv - Elo)')) {
    throw new Error(`the histogram's SVG: ${histogram.slice(0, 80)}`);
  }
  await page.screenshot({ path: path.join(options.artefacts, 'example-plot.png'), fullPage: true });
  await page.close();
});

test("listings opened in the page: the Linux program's, of 30,000 players; a file that is not one; two runs", async () => {
  const dir = tempDir();
  const file = generatedFile(dir, 'many.pgn', 60000, 30000, 5);
  const linux = linuxRun({ 'many.pgn': fs.readFileSync(file) }, 'many.pgn');
  for (const [name, text] of Object.entries(linux.listings)) fs.writeFileSync(path.join(dir, name), text, 'latin1');
  const page = await openPage();
  await chooseFile(page, '#chooser', ...kListings.map((name) => path.join(dir, name)));
  await page.waitForFunction(() => !document.getElementById('results').hidden, { timeout: 30000, polling: 20 });
  const players = (linux.listings['kalv-alphab.txt'].length - 1) / 53;
  const count = await page.$eval('#results .resultsCount', (e) => e.textContent);
  const wanted = `${players.toLocaleString('en')} of ${players.toLocaleString('en')} players shown`;
  if (count !== wanted) throw new Error(`the table says "${count}", not "${wanted}"`);
  for (const [column, listing] of [
    ['player', 'kalv-alphab.txt'],
    ['elo', 'kalv-elo.txt'],
    ['diff', 'kalv-diff.txt'],
  ]) {
    if (column !== 'player') await sortTable(page, column);
    const shown = await tableRows(page);
    const rows = listingRows(linux.listings[listing]);
    if (shown.length < 10 || JSON.stringify(shown) !== JSON.stringify(rows.slice(0, shown.length))) {
      throw new Error(`sorted by ${column}, the table's first rows are not those of ${listing}`);
    }
  }
  // The last rows, scrolled to.
  await page.$eval('#results .resultsViewport', (v) => (v.scrollTop = v.scrollHeight));
  await new Promise((r) => setTimeout(r, 200));
  const last = (await tableRows(page)).at(-1);
  if (JSON.stringify(last) !== JSON.stringify(listingRows(linux.listings['kalv-diff.txt']).at(-1))) {
    throw new Error(`scrolled to the end, the last row is ${JSON.stringify(last)}`);
  }
  linuxExample ||= linuxRun({ 'club.pgn': fs.readFileSync(exampleFile) }, 'club.pgn');
  const refused = [
    [{ 'kalv-elo.txt': Buffer.from([0x89, 0x50, 0x4e, 0x47]) }, 'kalv-elo.txt is not a listing: its length'],
    [
      { 'kalv-alphab.txt': linuxExample.listings['kalv-alphab.txt'], 'kalv-elo.txt': linux.listings['kalv-elo.txt'] },
      'These listings are not of one run',
    ],
  ];
  for (const [files, said] of /** @type {[Record<string, any>, string][]} */ (refused)) {
    const paths = Object.entries(files).map(([name, bytes]) => {
      const at = path.join(dir, 'other-' + Math.random().toString(36).slice(2));
      fs.mkdirSync(at);
      fs.writeFileSync(path.join(at, name), bytes, typeof bytes === 'string' ? 'latin1' : undefined);
      return path.join(at, name);
    });
    await chooseFile(page, '#chooser', ...paths);
    await page.waitForFunction((w) => document.getElementById('message').textContent.startsWith(w), {}, said);
    if (!(await page.$eval('#results', (e) => /** @type {HTMLElement} */ (e).hidden)))
      throw new Error(`"${said}", and the table still shows`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('a file with LF line ends, plain, gzipped and zipped: the page says so, and its CR LF button runs it as the Linux program runs it with CR LF', async () => {
  const dir = tempDir();
  // Larger than a slice (2 MiB), so that slices meet inside the converted stream.
  const crlf = fs.readFileSync(generatedFile(dir, 'games.pgn', 12000, 2000, 9)).toString('latin1');
  const lf = crlf.replace(/\r\n/g, '\n');
  fs.writeFileSync(path.join(dir, 'lf.pgn'), lf, 'latin1');
  const page = await openPage();
  await chooseFile(page, '#chooser', path.join(dir, 'lf.pgn'));
  sameEnd(await waitForEnd(page), linuxRun({ 'lf.pgn': Buffer.from(lf, 'latin1') }, 'lf.pgn'), 'the LF file');
  await page.waitForFunction(() => !document.getElementById('noGame').hidden, { timeout: 10000, polling: 20 });
  const said = await page.evaluate(() => ['lineEnds', 'noGame'].map((id) => document.getElementById(id).textContent));
  if (!said[0].includes('lf.pgn end in LF alone') || !said[0].includes('CR LF'))
    throw new Error(`the page says "${said[0]}"`);
  if (!said[1].startsWith('No game was found in lf.pgn') || !said[1].includes('LF alone')) {
    throw new Error(`the page says "${said[1]}"`);
  }
  await page.click('#lineEndsButton');
  const converted = Buffer.from(lf.replace(/(?<!\r)\n/g, '\r\n'), 'latin1');
  sameEnd(await waitForEnd(page), linuxRun({ 'lf.pgn': converted }, 'lf.pgn'), 'the LF file read as CR LF');
  await page.waitForFunction(() => !document.getElementById('results').hidden, { timeout: 10000, polling: 20 });
  const words = await page.evaluate(() =>
    ['message', 'files', 'results'].map((id) => document.getElementById(id).textContent),
  );
  for (const [where, text] of [
    ["the run's line", words[0]],
    ['the download area', words[1]],
    ['the table', words[2]],
  ]) {
    if (!text.includes('read with CR LF line ends')) throw new Error(`${where} says "${text.slice(0, 200)}"`);
  }
  if (!(await page.$eval('#lineEnds', (e) => /** @type {HTMLElement} */ (e).hidden))) {
    throw new Error('the LF notice stays after the run that read CR LF');
  }
  // The same file gzipped: read as what it holds, with the same offer.
  fs.writeFileSync(path.join(dir, 'lf.pgn.gz'), gzipSync(Buffer.from(lf, 'latin1')));
  await chooseFile(page, '#chooser', path.join(dir, 'lf.pgn.gz'));
  const inflated = { 'lf.pgn.gz': Buffer.from(lf, 'latin1') };
  sameEnd(await waitForEnd(page), linuxRun(inflated, 'lf.pgn.gz'), 'the LF file gzipped');
  await page.waitForFunction(() => !document.getElementById('lineEnds').hidden, { timeout: 10000, polling: 20 });
  await page.click('#lineEndsButton');
  sameEnd(
    await waitForEnd(page),
    linuxRun({ 'lf.pgn.gz': converted }, 'lf.pgn.gz'),
    'the gzipped LF file read as CR LF',
  );
  // Zipped beside another file: the game file it holds, named as it is there.
  fs.writeFileSync(
    path.join(dir, 'lf.zip'),
    zipOf([
      { name: 'readme.txt', data: Buffer.from('games of the club') },
      { name: 'club/lf.pgn', data: Buffer.from(lf, 'latin1') },
    ]),
  );
  await chooseArchive(page, path.join(dir, 'lf.zip'));
  sameEnd(await waitForEnd(page), linuxRun({ 'lf.pgn': Buffer.from(lf, 'latin1') }, 'lf.pgn'), 'the LF file zipped');
  await page.waitForFunction(() => !document.getElementById('lineEnds').hidden, { timeout: 10000, polling: 20 });
  await page.click('#lineEndsButton');
  sameEnd(await waitForEnd(page), linuxRun({ 'lf.pgn': converted }, 'lf.pgn'), 'the zipped LF file read as CR LF');
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('zip archives: of several game files the one picked; of none, or not one, the reason; data spoilt, the read error', async () => {
  const dir = tempDir();
  const club = fs.readFileSync(exampleFile);
  const wide = Buffer.from(wideRating, 'latin1');
  const write = (name, files) => {
    fs.writeFileSync(path.join(dir, name), zipOf(files));
    return path.join(dir, name);
  };
  const page = await openPage();
  await chooseFile(
    page,
    '#chooser',
    write('two.zip', [
      { name: 'club.pgn', data: club },
      { name: 'more/wide.PGN', data: wide, store: true },
      { name: '__MACOSX/more/._wide.PGN', data: Buffer.from('fork') },
    ]),
  );
  await page.waitForFunction(() => !document.getElementById('zipChoice').hidden, { timeout: 10000, polling: 20 });
  const offered = await page.$$eval('#zipChoice button', (b) => b.map((e) => e.textContent));
  if (offered.length !== 2 || !offered[0].startsWith('club.pgn (') || !offered[1].startsWith('more/wide.PGN (')) {
    throw new Error(`two.zip offers ${JSON.stringify(offered)}`);
  }
  await page.click('#zipChoice button:nth-of-type(2)');
  const atPrompt = await waitForText(page, 'Default ');
  sameScreen(atPrompt, linuxRun({ 'wide.PGN': wide }, 'wide.PGN', { at: 'Default ' }), 'the second file of two.zip');
  if (!(await page.$eval('#zipChoice', (e) => /** @type {HTMLElement} */ (e).hidden))) {
    throw new Error('the list of two.zip stays after the choice');
  }
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  fs.writeFileSync(path.join(dir, 'not.zip'), club);
  for (const [file, said] of [
    [write('none.zip', [{ name: 'readme.txt', data: club }]), 'none.zip holds no game file'],
    [path.join(dir, 'not.zip'), 'not.zip cannot be read as a zip archive'],
  ]) {
    await chooseFile(page, '#chooser', file);
    await page
      .waitForFunction((w) => document.getElementById('message').textContent.startsWith(w), { timeout: 10000 }, said)
      .catch(async () => {
        throw new Error(`the page says "${await page.$eval('#message', (e) => e.textContent)}", not "${said}..."`);
      });
  }
  // Data that is not what the directory says (its CRC-32): every byte, then
  // the read error, at the read after them.
  await chooseArchive(page, write('spoilt.zip', [{ name: 'club.pgn', data: club, crc: 1 }]));
  const atError = await waitForText(page, 'Default ');
  sameScreen(atError, linuxRun({ 'club.pgn': club }, 'club.pgn', { at: 'Default ', fault: 'read 2 5' }), 'spoilt.zip');
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('a file that holds no game (a PNG): the empty listings, and the page says why there may be none', async () => {
  const png = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(3000, 7)]);
  const page = await openPage();
  await startRun(page, 'photo.png', png);
  sameEnd(await waitForEnd(page), linuxRun({ 'photo.png': png }, 'photo.png'), 'a PNG');
  await page.waitForFunction(() => !document.getElementById('noGame').hidden, { timeout: 10000, polling: 20 });
  const said = await page.evaluate(() => ['noGame', 'results'].map((id) => document.getElementById(id).textContent));
  if (!said[0].startsWith('No game was found in photo.png') || !said[0].includes('not be a PGN file')) {
    throw new Error(`the page says "${said[0]}"`);
  }
  if (!said[1].includes('No players.')) throw new Error(`the table says "${said[1]}"`);
  // A run that finds games says nothing of the kind.
  await chooseFile(page, '#chooser', exampleFile);
  await waitForEnd(page);
  await page.waitForFunction(() => !document.getElementById('results').hidden, { timeout: 10000, polling: 20 });
  if (!(await page.$eval('#noGame', (e) => /** @type {HTMLElement} */ (e).hidden))) {
    throw new Error('the no-game words stay after a run with games');
  }
  await page.close();
});

test('a browser without JS promise integration runs the Asyncify build', async () => {
  const page = await openPage(fileUrl, {
    ownChoice: true,
    beforeLoad: () => {
      delete (/** @type {any} */ (WebAssembly).Suspending);
      delete (/** @type {any} */ (WebAssembly).promising);
    },
  });
  const chosen = await page.evaluate(() => window.kalvoroPage.build());
  if (chosen !== 'asyncify') throw new Error(`the page chose ${chosen}`);
  await runExample(page, 'the example');
  await page.close();
});

test('a build whose program does not load here: the page goes on with the other', async () => {
  for (const how of ['a worker script that fails', 'a module that does not compile']) {
    const page = await openPage(fileUrl, { ownChoice: true });
    await page.evaluate((broken) => {
      const source = document.getElementById('jspiWorkerSource');
      source.textContent =
        broken === 'a worker script that fails'
          ? 'throw new Error("no such build here");'
          : source.textContent.replace(/var kalvoroWasmBase64 = "[^"]*"/, 'var kalvoroWasmBase64 = "AGFzbQEAAAAB"');
      window.kalvoroPage.useBuild('jspi');
    }, how);
    await page
      .waitForFunction(() => window.kalvoroPage.build() === 'asyncify', { timeout: 10000, polling: 20 })
      .catch(() => {
        throw new Error(`${how}: the page stayed with the jspi build`);
      });
    await runExample(page, `${how}: the example`);
    await page.close();
  }
});

test('a file of many games counted by the peer, and by the run itself where the peer does not load', async () => {
  const dir = tempDir();
  const file = generatedFile(dir, 'many.pgn', 3000, 400, 11);
  const bytes = fs.readFileSync(file);
  const linux = linuxRun({ 'many.pgn': bytes }, 'many.pgn');
  for (const peerLoads of [true, false]) {
    // Every third worker the page makes is a run's peer.
    const page = await openPage(fileUrl, {
      beforeLoad: peerLoads
        ? null
        : () => {
            const PageWorker = window.Worker;
            let made = 0;
            window.Worker = /** @type {any} */ (
              function (url) {
                // A run's workers are made in the order run, slice reader, peer.
                if (++made % 3 === 0 && url.startsWith('blob:')) {
                  return new PageWorker(URL.createObjectURL(new Blob(['throw new Error("no peer here")'])));
                }
                return new PageWorker(url);
              }
            );
          },
    });
    await startRun(page, 'many.pgn', bytes);
    const end = await waitForEnd(page);
    sameEnd(end, linux, peerLoads ? 'counted by the peer' : 'without a peer');
    const byPeer = await page.evaluate(() => window.kalvoroPage.countedByPeer);
    if (byPeer !== peerLoads) throw new Error(`peer loads ${peerLoads}, counted by the peer ${byPeer}`);
    await page.close();
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('prompt by key, by each button, and left by Alt+C', async () => {
  const linuxAtPrompt = linuxRun({ 'g.pgn': wideRating }, 'g.pgn', { at: 'Default ' });
  if (linuxAtPrompt.status !== 'status stopped') throw new Error('the Linux run showed no prompt');
  const answers = [
    {
      how: 'the key d',
      keys: 'd',
      act: (page) => page.keyboard.press('d'),
      said: 'has ended: 3 players in the four listings.',
    },
    { how: 'a click on Quit', keys: 'q', act: (page) => clickLabel(page, 'Quit'), said: 'was ended with Quit' },
    {
      how: 'a click on Default',
      keys: 'd',
      act: (page) => clickLabel(page, 'Default'),
      said: 'has ended: 3 players in the four listings.',
    },
    {
      how: 'Alt+C',
      said: 'was cancelled (Alt+C). No listing was written.',
      keys: '\x1bc',
      act: async (page) => {
        await page.keyboard.down('Alt');
        await page.keyboard.press('KeyC');
        await page.keyboard.up('Alt');
      },
    },
  ];
  const page = await openPage();
  for (const answer of answers) {
    await startRun(page, 'g.pgn', Buffer.from(wideRating, 'latin1'));
    const atPrompt = await waitForText(page, 'Default ');
    sameScreen(atPrompt, linuxAtPrompt, `at the prompt, before ${answer.how}`);
    // Beside the grid: what the prompt asks, what each choice does, the keys.
    const words = await page.$eval('#promptWords', (e) => (/** @type {HTMLElement} */ (e).hidden ? '' : e.textContent));
    for (const part of ['Data width error: WHITEELO', 'Quit: the run ends now', 'taken as 0', 'first letter']) {
      if (!words.includes(part)) throw new Error(`at the prompt the page says "${words}"`);
    }
    if (answer === answers[0])
      await page.screenshot({ path: path.join(options.artefacts, 'prompt.png'), fullPage: true });
    await answer.act(page);
    const end = await waitForEnd(page);
    const linuxEnd = linuxRun({ 'g.pgn': wideRating }, 'g.pgn', {
      at: 'Default ',
      then: Buffer.from(answer.keys, 'latin1'),
    });
    sameEnd(end, linuxEnd, `after ${answer.how}`);
    const said = `The run on g.pgn ${answer.said}`;
    await page
      .waitForFunction((w) => document.getElementById('message').textContent.startsWith(w), { timeout: 10000 }, said)
      .catch(async () => {
        throw new Error(`after ${answer.how} the page says "${await page.$eval('#message', (e) => e.textContent)}"`);
      });
    if (!(await page.$eval('#promptWords', (e) => /** @type {HTMLElement} */ (e).hidden))) {
      throw new Error(`after ${answer.how} the prompt's words stay`);
    }
  }
  await page.close();
});

// The pixels of a few cells on the canvas: an accented capital whole in its
// cell (the same ink as the glyph drawn from the same font with room all
// round), and a corner of the prompt's box joined to the line beside it.
async function cellInk(page, row, col) {
  return page.evaluate(
    (r, c) => {
      const canvas = window.kalvoroPage.canvas();
      const { width, height, baseline, font } = window.kalvoroPage.cell();
      const inked = (data) => {
        const rows = [];
        for (let y = 0; y < data.height; ++y) {
          const line = [];
          for (let x = 0; x < data.width; ++x) line.push(data.data[4 * (y * data.width + x) + 1] > 60 ? 1 : 0);
          rows.push(line);
        }
        return rows;
      };
      const cell = inked(canvas.getContext('2d').getImageData(c * width, r * height, width, height));
      const glyph = window.kalvoroPage.screen().text[r][c];
      const spare = document.createElement('canvas');
      spare.width = width;
      spare.height = 3 * height;
      const context = spare.getContext('2d');
      context.fillStyle = '#000';
      context.fillRect(0, 0, width, 3 * height);
      context.font = font;
      context.fillStyle = '#aaaaaa';
      context.fillText(glyph, 0, height + baseline);
      return { glyph, cell, reference: inked(context.getImageData(0, 0, width, 3 * height)) };
    },
    row,
    col,
  );
}

test('the grid drawn whole at pixel ratios 1, 1.5 and 2: accented capitals in their cells, the box lines joined', async () => {
  for (const deviceScaleFactor of [1, 1.5, 2]) await gridDrawnWhole(deviceScaleFactor);
});

test('the page fits a phone, a tablet and a laptop: nothing overflows sideways, the results beside the grid on a laptop', async () => {
  for (const [width, height] of [
    [390, 844],
    [768, 1024],
    [1280, 800],
  ]) {
    const page = await openPage();
    await page.setViewport({ width, height });
    await runExample(page, `the example at ${width} px`);
    await page.waitForFunction(() => document.querySelector('#plot .plotWords')?.textContent, {
      timeout: 10000,
      polling: 20,
    });
    const sizes = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth,
      grid: document.getElementById('screen').getBoundingClientRect().right,
      table: document.querySelector('#results .resultsViewport').getBoundingClientRect().right,
      tableTop: document.getElementById('results').getBoundingClientRect().top,
      plot: document.querySelector('#plot .plotScatter').getBoundingClientRect().right,
      histogram: document.querySelector('#plot .plotHistogram').getBoundingClientRect().right,
      plotTop: document.querySelector('#plot .plotScatter').getBoundingClientRect().top,
      gridBottom: document.getElementById('screen').getBoundingClientRect().bottom,
      room: window.innerWidth,
    }));
    // On a laptop's screen the table and the plot stand beside the grid, not below it.
    if (width >= 1280 && (sizes.tableTop >= sizes.gridBottom || sizes.plotTop >= sizes.gridBottom)) {
      throw new Error(
        `at ${width} px the table begins at ${sizes.tableTop}, the plot at ${sizes.plotTop}, below the grid (${sizes.gridBottom})`,
      );
    }
    if (Math.max(sizes.page, sizes.grid, sizes.table, sizes.plot, sizes.histogram) > sizes.room) {
      throw new Error(
        `at ${width} px: the page is ${sizes.page} px wide, the grid ends at ${sizes.grid}, the table at ${sizes.table}, ` +
          `the plot at ${sizes.plot}, the histogram at ${sizes.histogram}`,
      );
    }
    await page.screenshot({ path: path.join(options.artefacts, `example-${width}px.png`), fullPage: true });
    await page.close();
  }
});

async function gridDrawnWhole(deviceScaleFactor) {
  const names = Buffer.concat([
    Buffer.from('[Event "Club"]\r\n[White "', 'latin1'),
    Buffer.from([0x8e, 0x8f, 0x90, 0xa5]), // ÄÅÉÑ
    Buffer.from('"]\r\n[Black "B"]\r\n[Result "1-0"]\r\n[WhiteElo "1500"]\r\n[BlackElo "1400"]\r\n\r\n', 'latin1'),
  ]);
  const page = await openPage();
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor });
  await startRun(page, 'g.pgn', names);
  const end = await waitForEnd(page);
  await new Promise((r) => setTimeout(r, 100)); // the last picture drawn
  const row = end.screen.text.findIndex((t) => t.includes('ÄÅÉÑ'));
  if (row < 0) throw new Error(`no ÄÅÉÑ on the screen:\n${end.screen.text.join('\n')}`);
  for (let k = 0; k < 4; ++k) {
    const { glyph, cell, reference } = await cellInk(page, row, end.screen.text[row].indexOf('ÄÅÉÑ') + k);
    const count = (rows) => rows.flat().reduce((a, b) => a + b, 0);
    if (count(reference) === 0 || count(cell) !== count(reference)) {
      throw new Error(
        `at ${deviceScaleFactor}: ${glyph}: ${count(cell)} pixels inked in its cell, ${count(reference)} drawn with room`,
      );
    }
  }
  await startRun(page, 'g.pgn', Buffer.from(wideRating, 'latin1'));
  const atPrompt = await waitForText(page, 'Default ');
  await new Promise((r) => setTimeout(r, 100));
  const top = atPrompt.text.findIndex((t) => /[╔┌]/.test(t));
  if (top < 0) throw new Error('no corner of a box on the screen');
  const left = atPrompt.text[top].search(/[╔┌]/);
  const corner = await cellInk(page, top, left);
  const beside = await cellInk(page, top, left + 1);
  const lastColumn = corner.cell.map((r) => r[r.length - 1]);
  const firstColumn = beside.cell.map((r) => r[0]);
  if (!lastColumn.includes(1) || lastColumn.join('') !== firstColumn.join('')) {
    throw new Error(
      `at ${deviceScaleFactor}: the corner ${corner.glyph} and ${beside.glyph} meet at\n  ${lastColumn.join('')}\n  ${firstColumn.join('')}`,
    );
  }
  await page.close();
}

test('a listing the folder refuses: the prompt, then Retry', async () => {
  // The folder: one of the origin's private file system, where a folder
  // named like the second listing stops its creation.
  const linuxAtPrompt = linuxRun({ 'g.pgn': game('A', 'B', '1-0', '1500', '1400'), 'kalv-elo.txt': null }, 'g.pgn', {
    at: 'Default ',
  });
  const page = await openPage(hostUrl);
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle('run', { create: true });
    await folder.getDirectoryHandle('kalv-elo.txt', { create: true });
    window.kalvoroPage.useFolder(folder);
  });
  const bytes = Buffer.from(game('A', 'B', '1-0', '1500', '1400'), 'latin1');
  await startRun(page, 'g.pgn', bytes);
  sameScreen(await waitForText(page, 'Default '), linuxAtPrompt, 'at the create failure');
  const words = await page.$eval('#promptWords', (e) => e.textContent);
  for (const part of ['Create error', 'kalv-elo.txt', 'Retry: the program tries again', 'on the screen only']) {
    if (!words.includes(part)) throw new Error(`at the create failure the page says "${words}"`);
  }
  await page.evaluate(async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('run');
    await folder.removeEntry('kalv-elo.txt');
  });
  await clickLabel(page, 'Retry');
  const end = await waitForEnd(page);
  const linuxEnd = linuxRun({ 'g.pgn': bytes }, 'g.pgn');
  if (`status ${end.status}` !== linuxEnd.status) throw new Error(`status ${end.status} after Retry`);
  const saved = await page.evaluate(async (names) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('run');
    const out = {};
    for (const name of names) out[name] = await (await (await folder.getFileHandle(name)).getFile()).text();
    return out;
  }, kListings);
  for (const name of kListings) {
    if (saved[name] !== linuxEnd.listings[name]) throw new Error(`${name} in the folder differs`);
  }
  if (Object.keys(end.listings).length !== 0)
    throw new Error('listings saved in the folder were offered for download too');
  // The table reads the listings back from the folder.
  const said = 'The run on g.pgn has ended: 2 players in the four listings.';
  await page.waitForFunction((w) => document.getElementById('message').textContent === w, { timeout: 10000 }, said);
  if (JSON.stringify(await tableRows(page)) !== JSON.stringify(listingRows(linuxEnd.listings['kalv-alphab.txt']))) {
    throw new Error('the table does not show the listings saved in the folder');
  }
  await page.close();
});

test('progress lines while a file of 2,000,000 lines is read; a second file refused meanwhile, then dropped and run', async () => {
  const dir = tempDir();
  const file = generatedFile(dir, 'big.pgn', 120000, 900, 7);
  const lines = fs.readFileSync(file, 'latin1').split('\r\n').length - 1;
  if (lines < 2000000) throw new Error(`only ${lines} lines`);
  const page = await openPage();
  // Each time a progress line is first shown, and when the run ended.
  await page.evaluate(() => {
    window.progressSeen = [];
    window.barSeen = [];
    window.kalvoroPage.onShow(() => {
      const rows = window.kalvoroPage.screen().text.filter((t) => t.startsWith('Processing lines: '));
      if (rows.length > window.progressSeen.length) window.progressSeen.push(performance.now());
      const bar = /** @type {HTMLProgressElement} */ (document.querySelector('#progress progress'));
      if (!document.getElementById('progress').hidden) window.barSeen.push(bar.value);
    });
  });
  // A second file comes right after the page started the run on the first:
  // the chooser's own listener came first, so this one finds the run going.
  await page.evaluate(() => {
    document.getElementById('chooser').addEventListener('change', () => {
      window.secondRefused = !window.kalvoroPage.run(new File(['x'], 'other.pgn'));
      window.secondSaid = document.getElementById('message').textContent;
    });
  });
  await chooseFile(page, '#chooser', file);
  const end = await waitForEnd(page);
  const seen = await page.evaluate(() => ({ times: window.progressSeen, endedAt: window.kalvoroPage.endedAt }));
  const [refused, said] = /** @type {[boolean, string]} */ (
    await page.evaluate(() => [window.secondRefused, window.secondSaid])
  );
  if (!refused || !said.includes('A run is going on')) throw new Error(`a second file during the run: "${said}"`);
  if (seen.times.length === 0 || seen.times[0] >= seen.endedAt)
    throw new Error(
      `no progress line before the end: ${JSON.stringify(seen)}, started ${await page.evaluate(() => window.kalvoroPage.startedAt)}`,
    );
  sameEnd(end, linuxRun({ 'big.pgn': fs.readFileSync(file) }, 'big.pgn'), 'the 2,000,000 lines');
  // The bar beside the grid: part of the file while it was read, never
  // going back, and the whole of it at the end.
  const bar = await page.evaluate(() => ({
    seen: window.barSeen,
    value: /** @type {HTMLProgressElement} */ (document.querySelector('#progress progress')).value,
    words: document.querySelector('#progress span').textContent,
  }));
  const size = (fs.statSync(file).size / 2 ** 20).toLocaleString('en', {
    maximumFractionDigits: 1,
    minimumFractionDigits: 1,
  });
  if (bar.value !== 1 || !bar.words.startsWith(`100 % of ${size} MiB read, `)) {
    throw new Error(`at the end the bar is at ${bar.value}: "${bar.words}"`);
  }
  if (!bar.seen.some((v) => v > 0 && v < 1) || bar.seen.some((v, i) => i > 0 && v < bar.seen[i - 1])) {
    throw new Error(`the bar showed ${JSON.stringify(bar.seen)}`);
  }
  // The second file is dropped on the page.
  await page.evaluate(
    (text) => {
      const drop = new DataTransfer();
      drop.items.add(new File([text], 'g.pgn'));
      document
        .getElementById('drop')
        .dispatchEvent(new DragEvent('drop', { dataTransfer: drop, bubbles: true, cancelable: true }));
    },
    game('A', 'B', '1-0', '1500', '1400'),
  );
  const second = await waitForEnd(page);
  if (second.status !== 0 || Object.keys(second.listings).length !== 4)
    throw new Error('the second run did not end well');
  const after = await page.evaluate(() => document.getElementById('message').textContent);
  if (!after.startsWith('The run on g.pgn has ended')) throw new Error(`after the dropped file: "${after}"`);
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('Alt+C while the file is read cancels the run there', async () => {
  // 300 MB of one game over and over, nearly all tag lines (the slowest
  // lines to read): long enough to be read when the key comes, which the
  // program takes at its next look at the keys (here, some five to eight
  // million lines into the file's 22 million), quick to make.
  const dir = tempDir();
  const file = path.join(dir, 'big.pgn');
  const one = Buffer.from(game('Adams, Ann', 'Bird, Bo', '1-0', '1500', '1400'), 'latin1');
  fs.writeFileSync(file, Buffer.concat(Array(Math.ceil((300 << 20) / one.length)).fill(one)));
  const page = await openPage();
  await chooseFile(page, '#chooser', file);
  // The key goes as soon as a progress line is drawn (waitForText would
  // give the screen time to settle, and the read might end meanwhile).
  await page.waitForFunction(
    () => window.kalvoroPage.screen().text.some((row) => row.startsWith('Processing lines: ')),
    { timeout: 60000, polling: 10 },
  );
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Alt');
  const end = await waitForEnd(page);
  fs.rmSync(dir, { recursive: true, force: true });
  if (end.status !== 0) throw new Error(`status ${end.status}`);
  if (!end.screen.text.some((t) => t.startsWith('Cancelled at: runIntake ('))) {
    throw new Error(`no cancel in the intake on the screen:\n${end.screen.text.join('\n')}`);
  }
  if (Object.keys(end.listings).length !== 0) throw new Error('listings offered after a cancel before them');
  await page.close();
});

test('files the other systems read too: every byte value in names, no CR LF, empty, a tag line of 5 MB', async () => {
  let everyByte = '';
  for (let b = 1; b < 256; ++b) if (b !== 0x22 && b !== 0x0a && b !== 0x0d) everyByte += String.fromCharCode(b);
  const files = [
    [
      'every byte value',
      game(everyByte.slice(0, 24), everyByte.slice(24, 48), '1-0', '1500', '1400') +
        game(everyByte.slice(48, 72), everyByte.slice(72, 96), '0-1', '1500', '1400') +
        game(everyByte.slice(96, 120), everyByte.slice(120, 144), '1/2-1/2', '2000', '1000') +
        game(everyByte.slice(144, 168), everyByte.slice(168, 192), '1-0', '1', '2') +
        game(everyByte.slice(192, 216), everyByte.slice(216), '0-1', '3', '4') +
        game('<script>alert(1)</script>', '<b>&amp;</b>', '1-0', '1200', '1300'),
    ],
    ['no CR LF', '[White "A"]\n[Black "B"]\n[Result "1-0"]\n'],
    ['empty', ''],
    [
      'a tag line of 5 MB',
      `[White "${'x'.repeat(5 << 20)}"]\r\n[Black "B"]\r\n[Result "1-0"]\r\n` + game('C', 'D', '0-1', '1', '2'),
    ],
  ];
  const page = await openPage();
  for (const [what, text] of files) {
    const bytes = Buffer.from(text, 'latin1');
    await startRun(page, 'g.pgn', bytes);
    const linux = linuxRun({ 'g.pgn': bytes }, 'g.pgn');
    sameEnd(await waitForEnd(page), linux, what);
    if (what !== 'every byte value') continue;
    // The table shows each name as text read from its bytes (UTF-8 where they
    // are, else Windows-1252), a cell holding no element.
    await page.waitForFunction(() => !document.getElementById('results').hidden, { timeout: 10000, polling: 20 });
    const shown = await tableRows(page);
    if (JSON.stringify(shown) !== JSON.stringify(listingRows(linux.listings['kalv-alphab.txt']))) {
      throw new Error(`the table shows ${JSON.stringify(shown)}`);
    }
    const inCells = await page.$$eval('#results .resultsRow .cell *', (e) => e.length);
    if (inCells !== 0) throw new Error(`the table's cells hold ${inCells} elements`);
    // So do the plot's words for each point: the names of markup among them.
    const named = [];
    for (const mark of await plotMarks(page)) named.push(await pointWords(page, mark));
    for (const name of ['<script>alert(1)</script>', '<b>&amp;</b>']) {
      if (!named.some((w) => w.startsWith(name + 'Elo '))) throw new Error(`the plot names ${JSON.stringify(named)}`);
    }
  }
  // Every byte reached the grid as a glyph: the page holds no element the
  // names could have made.
  const elements = await page.evaluate(() => [document.querySelectorAll('b').length, document.scripts.length]);
  if (elements[0] !== 0 || elements[1] !== 4) throw new Error(`a name became markup: ${elements}`);
  await page.close();
});

test('a slice the browser cannot read: the read error at that line', async () => {
  const dir = tempDir();
  const file = path.join(dir, 'g.pgn');
  const bytes = Buffer.from(game('A', 'B', '1-0', '1500', '1400'), 'latin1');
  fs.writeFileSync(file, bytes);
  const page = await openPage();
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'later';
    document.body.appendChild(input);
  });
  await chooseFile(page, '#later', file);
  // The browser takes the file's size and time when they are first asked
  // for: asked here, before the change, as a user's choice has them.
  const size = await page.evaluate(
    () => /** @type {HTMLInputElement} */ (document.getElementById('later')).files[0].size,
  );
  if (size !== bytes.length) throw new Error(`the chosen file has ${size} bytes`);
  // A file changed after it was chosen can no longer be read.
  fs.writeFileSync(file, Buffer.concat([bytes, bytes]));
  fs.utimesSync(file, new Date(), new Date(Date.now() + 60000));
  await page.evaluate(() =>
    window.kalvoroPage.run(/** @type {HTMLInputElement} */ (document.getElementById('later')).files[0]),
  );
  const atPrompt = await waitForText(page, 'Default ');
  const linux = linuxRun({ 'g.pgn': bytes }, 'g.pgn', { at: 'Default ', fault: 'read 1 5' });
  sameScreen(atPrompt, linux, 'at the read error');
  await page.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('the file name as a typed argument: code page 437, and "?" for what it lacks', async () => {
  const page = await openPage();
  const bytes = Buffer.from(game('A', 'B', '1-0', '1500', '1400'), 'latin1');
  // In the code page: found and read.
  await startRun(page, 'Ärger.pgn', bytes);
  sameEnd(await waitForEnd(page), linuxRun({ 'Ärger.pgn': bytes }, 'Ärger.pgn'), 'Ärger.pgn');
  // Not in it: the dash becomes "?", which the file test matches as a
  // wildcard and the open then does not find, as on the console.
  await startRun(page, 'Club – 2026.pgn', bytes);
  const atPrompt = await waitForText(page, 'Default ');
  sameScreen(
    atPrompt,
    linuxRun({ 'Club – 2026.pgn': bytes }, 'Club – 2026.pgn', { at: 'Default ' }),
    'Club – 2026.pgn',
  );
  await page.close();
});

test('file not found and usage, as on the console', async () => {
  const page = await openPage();
  for (const name of ['.hidden.pgn', '//x']) {
    await startRun(page, name, Buffer.from('[White "A"]\r\n', 'latin1'));
    const end = await waitForEnd(page);
    const dir = tempDir();
    fs.writeFileSync(path.join(dir, '.hidden.pgn'), '[White "A"]\r\n');
    sameEnd(end, linuxScreen(dir, name), `the argument ${name}`);
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await page.close();
});

test(`every ${corpusEvery}th kept whole-run input, keys typed ahead`, async () => {
  if (!options['run-input-files']) throw new Error('--run-input-files is missing');
  const corpus = path.join(options.source, 'fuzz/corpus/run_paths');
  const inputs = fs
    .readdirSync(corpus)
    .sort()
    .filter((_, i) => i % corpusEvery === 0);
  let page = await openPage();
  let compared = 0;
  for (const name of inputs) {
    const input = decodeRunInput(path.join(corpus, name));
    // Keys typed ahead on the Linux terminal pass its line editing before
    // the program takes the terminal over (DEL erases the key before it,
    // Ctrl+C interrupts, ...): only inputs whose keys it leaves alone.
    if (!input || input.keys.some((b) => b < 0x20 || b === 0x7f)) continue;
    ++compared;
    const linux = linuxRun({ 'g.pgn': input.game }, 'g.pgn', { keys: input.keys, timeout: 5 });
    await startRun(page, 'g.pgn', input.game, input.keys);
    if (linux.status !== 'status waiting') {
      sameEnd(await waitForEnd(page), linux, name);
      continue;
    }
    // The keys ran out at a prompt, which waits for more: the same screen
    // while it waits; a new page ends the run.
    await page
      .waitForFunction(() => window.kalvoroPage.screen().text.some((t) => t.includes('Quit')), {
        timeout: 30000,
        polling: 20,
      })
      .catch(async () => {
        const shown = await page.evaluate(() => window.kalvoroPage.screen().text.join('\n'));
        throw new Error(
          `${name}: no prompt on the page, where Linux waits at one:\n${shown}\nLinux:\n${linux.text.join('\n')}`,
        );
      });
    await new Promise((r) => setTimeout(r, 500));
    sameScreen(await page.evaluate(() => window.kalvoroPage.screen()), linux, `${name}, waiting`);
    await page.close();
    page = await openPage();
  }
  await page.close();
  if (compared < inputs.length / 2) throw new Error(`only ${compared} of ${inputs.length} inputs compared`);
  console.log(`   ${compared} of ${inputs.length} sampled inputs compared`);
});

// A kept input's game file and keys, decoded by kalvoro_run_input_files
// (fuzz/run_paths_input.h); null for one too short to hold them.
function decodeRunInput(file) {
  const dir = tempDir();
  try {
    const r = spawnSync(options['run-input-files'], [file, dir]);
    if (r.status === 1) return null;
    if (r.status !== 0) throw new Error(`kalvoro_run_input_files failed on ${file}`);
    return { game: fs.readFileSync(path.join(dir, 'game')), keys: fs.readFileSync(path.join(dir, 'keys')) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

let failed = 0;
for (const c of cases) {
  if (options.only && !c.name.includes(options.only)) continue;
  const started = Date.now();
  try {
    await c.body();
    console.log(`ok ${c.name} (${Date.now() - started} ms)`);
  } catch (e) {
    ++failed;
    console.log(`FAILED ${c.name}: ${e.message}`);
  }
}
if (foreignRequests.length > 0) {
  ++failed;
  console.log(`FAILED the page asked other hosts: ${foreignRequests.join(' ')}`);
}
await browser.close();
server.close();
process.exit(failed ? 1 : 0);
