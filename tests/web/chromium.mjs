// @ts-check
// The machine's Chromium, headless, as the web page's tests and benchmark
// start it: found on PATH (or named by KALVORO_CHROMIUM), with a fresh
// profile and without the background connections a closed network refuses;
// without its sandbox only when run as root, where it will not start with it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

function chromiumPath() {
  if (process.env.KALVORO_CHROMIUM) return process.env.KALVORO_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (or set KALVORO_CHROMIUM)');
}

export function launchChromium() {
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'kalvoro-chromium-')),
  });
}
