// @ts-check
// The page's speed and memory against the native program's, on the same
// files in the same run (scripts/bench_web.sh): for each file, the native
// program's wall time (no terminal, console to /dev/null) and peak RSS, and
// the page's run in headless Chromium from the file handed to the page to
// its last listing row (the run's end), the module's memory at the end and
// the resident size of the tab's renderer process before and during the run;
// the page with each build of the program (JS promise integration's and
// Asyncify's).
//
//   node page_bench.mjs PAGE_HTML KALVORO RUNS FILE...
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium } from '../tests/web/chromium.mjs';
const [pageFile, native, runsText, ...files] = process.argv.slice(2);
const runs = Number(runsText);

// The resident size of each renderer process of the browser, in bytes: the
// tab's is the one that grows while the page runs.
function renderers() {
  const sizes = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer')) continue;
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      sizes.set(pid, Number(status.match(/VmRSS:\s+(\d+)/)[1]) * 1024);
    } catch {
      // gone meanwhile
    }
  }
  return sizes;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const browser = await launchChromium();

for (const file of files)
  for (const build of ['jspi', 'asyncify']) {
    const nativeWall = [],
      nativeRss = [],
      pageWall = [],
      tabBefore = [],
      tabPeak = [],
      moduleBytes = [];
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvoro-bench-'));
    for (let i = 0; i < runs; ++i) {
      const start = process.hrtime.bigint();
      const r = spawnSync('/usr/bin/time', ['-f', '%M', path.resolve(native), path.resolve(file)], {
        cwd: dir,
        stdio: ['ignore', 'ignore', 'pipe'],
        encoding: 'utf8',
      });
      nativeWall.push(Number(process.hrtime.bigint() - start) / 1e6);
      nativeRss.push(Number(r.stderr.trim().split('\n').pop()) * 1024);

      const page = await browser.newPage();
      await page.goto('file://' + path.resolve(pageFile));
      if ((await page.evaluate(() => window.kalvoroPage.build())) !== build) {
        await page.evaluate((b) => window.kalvoroPage.useBuild(b), build);
      }
      // A user picks the file some time after the page opened: its worker has
      // its program loaded by then.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const input = /** @type {import('puppeteer-core').ElementHandle<HTMLInputElement>} */ (await page.$('#chooser'));
      const before = renderers();
      const peak = new Map();
      const sampler = setInterval(() => {
        for (const [pid, size] of renderers()) peak.set(pid, Math.max(peak.get(pid) || 0, size));
      }, 50);
      await input.uploadFile(path.resolve(file));
      await page.waitForFunction(() => !window.kalvoroPage.running, { timeout: 600000, polling: 10 });
      clearInterval(sampler);
      let tab = null;
      for (const [pid, size] of peak) {
        const growth = size - (before.get(pid) || 0);
        if (!tab || growth > tab.growth) tab = { growth, before: before.get(pid) || 0, peak: size };
      }
      const r2 = await page.evaluate(() => ({
        ms: window.kalvoroPage.endedAt - window.kalvoroPage.startedAt,
        status: window.kalvoroPage.status,
        stopped: window.kalvoroPage.stopped,
        memory: window.kalvoroPage.memoryBytes,
      }));
      if (r2.status !== 0) throw new Error(`the page's run: status ${r2.status} ${r2.stopped}`);
      pageWall.push(r2.ms);
      tabBefore.push(tab.before);
      tabPeak.push(tab.peak);
      moduleBytes.push(r2.memory);
      await page.close();
    }
    fs.rmSync(dir, { recursive: true, force: true });
    const mb = (x) => (x / 1048576).toFixed(1);
    const size = fs.statSync(file).size;
    console.log(
      `${path.basename(file)} (${mb(size)} MiB), the ${build} build: native ${Math.min(...nativeWall).toFixed(0)} / ` +
        `${median(nativeWall).toFixed(0)} ms, peak RSS ${mb(Math.max(...nativeRss))} MiB; page ` +
        `${Math.min(...pageWall).toFixed(0)} / ${median(pageWall).toFixed(0)} ms (median ${(median(pageWall) / median(nativeWall)).toFixed(2)} x native), ` +
        `module memory ${mb(Math.max(...moduleBytes))} MiB, the tab's renderer ${mb(Math.max(...tabBefore))} MiB resident ` +
        `before the run and ${mb(Math.max(...tabPeak))} MiB at most during it`,
    );
  }
await browser.close();
