// The headless Chromium that the browser tests, the browser benchmark and
// the look by eye all drive, started the one way: Debian's chromium (or
// CHROMIUM), through the playwright-core that tests/web/run.sh installs
// under build/web-node (or PORUTANGA_WEB_NODE).
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webRoot = process.env.PORUTANGA_WEB ?? path.join(source, 'build/web');

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('chromium not found on PATH');
}

// A browser with a fresh profile of its own (playwright's), that neither
// reaches out to the network by itself nor waits for a gesture to sound.
// `gpu`: leave Chromium its own choice of GPU use (benchmarks only).
export async function launchChromium({ gpu = false } = {}) {
  const modules = path.resolve(process.env.PORUTANGA_WEB_NODE ?? path.join(source, 'build/web-node'));
  const { chromium } = createRequire(path.join(modules, 'index.js'))('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0, // root cannot have the sandbox
    args: [
      ...(gpu ? [] : ['--disable-gpu']),
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}
