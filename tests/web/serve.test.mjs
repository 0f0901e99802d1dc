// The development server (tests/web/serve.mjs) as a client that is not a
// browser would meet it: hostile request targets, traversal, other
// methods, idle connections held open while others fetch in parallel. It
// must answer each with a status and go on serving. Run as `make
// web-serve` runs it, in a process of its own, so that a request that
// killed it would show as a dead process.
//
//   node --test tests/web/serve.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { here } from './serve.mjs';

const root = mkdtempSync(path.join(tmpdir(), 'porutanga-serve-'));
const mounted = path.join(root, 'mounted');
let child;
let port;

before(async () => {
  mkdirSync(path.join(root, 'web'));
  mkdirSync(mounted);
  writeFileSync(path.join(root, 'web', 'index.html'), '<p>page</p>\n');
  writeFileSync(path.join(root, 'web', 'page.js'), 'ok();\n');
  writeFileSync(path.join(mounted, 'a.scn'), '1s end\n');
  writeFileSync(path.join(root, 'secret.txt'), 'not served\n');
  child = spawn(process.execPath, [
    path.join(here, 'serve.mjs'),
    '--root', path.join(root, 'web'),
    '--port', '0',
    '--mount', `/r=${mounted}`,
  ], { stdio: ['ignore', 'pipe', 'inherit'] });
  // The first line says where it serves, with the port it took.
  const line = await new Promise((done, fail) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) done(text.split('\n')[0]);
    });
    child.once('exit', (code) => fail(new Error(`serve.mjs exited with ${code}`)));
  });
  const match = line.match(/^serving .+ on http:\/\/127\.0\.0\.1:(\d+)\/$/);
  assert.ok(match, line);
  port = Number(match[1]);
  assert.ok(port > 0);
});

after(() => {
  child?.kill();
  rmSync(root, { recursive: true, force: true });
});

// One request written as raw bytes (every one asks the server to close the
// connection after it, and the client does not close its side first);
// resolves to the status line's code, or 0 when the connection closed
// without one.
function raw(request) {
  return new Promise((done, fail) => {
    const socket = net.connect(port, '127.0.0.1');
    let text = '';
    socket.on('data', (chunk) => {
      text += chunk;
    });
    socket.on('error', fail);
    socket.on('close', () => {
      const match = text.match(/^HTTP\/1\.1 (\d{3})/);
      done(match ? Number(match[1]) : 0);
    });
    socket.write(request);
  });
}

function get(target, agent = false) {
  return new Promise((done, fail) => {
    const request = http.get({ host: '127.0.0.1', port, path: target, agent }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => {
        body += chunk;
      });
      response.on('end', () => done({ status: response.statusCode, body }));
    });
    request.on('error', fail);
  });
}

async function stillServes() {
  assert.equal(child.exitCode, null, 'the server process has ended');
  const { status, body } = await get('/page.js');
  assert.equal(status, 200);
  assert.equal(body, 'ok();\n');
}

test('a hostile request target is answered with an error, and serving goes on', async () => {
  // target | status range it must get
  const cases = [
    ['//', 400],
    ['///', 400],
    ['//evil.example/x', 400],
    ['http://[', 400],
    ['http://[::1', 400],
    ['*', 400],
    ['page.js', 400],
    ['/%', 404],
    ['/%E0%A4%A', 404],
    ['/%00', 404],
    ['/../secret.txt', 404],
    ['/%2e%2e/secret.txt', 404],
    ['/r/../../secret.txt', 404],
    ['/r/%2e%2e%2f%2e%2e%2fsecret.txt', 404],
    ['/no-such-file', 404],
  ];
  for (const [target, want] of cases) {
    const got = await raw(`GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);
    assert.equal(got, want, `GET ${target}`);
    await stillServes();
  }
});

test('other methods and malformed requests get an error status, and serving goes on', async () => {
  const cases = [
    ['POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n', 405],
    ['DELETE /page.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 405],
    ['GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n', 400],
    ['NOT HTTP AT ALL\r\n\r\n', 400],
    [`GET /${'a'.repeat(20000)} HTTP/1.1\r\nX: ${'b'.repeat(20000)}\r\n\r\n`, 431],
  ];
  for (const [request, want] of cases) {
    const got = await raw(request);
    assert.equal(got, want, JSON.stringify(request.slice(0, 40)));
    await stillServes();
  }
});

test('the files it should serve it serves: the root, its index, a mount, HEAD', async () => {
  assert.deepEqual(await get('/'), { status: 200, body: '<p>page</p>\n' });
  assert.deepEqual(await get('/?replay=/r/a.scn#x'), { status: 200, body: '<p>page</p>\n' });
  assert.deepEqual(await get('/r/a.scn'), { status: 200, body: '1s end\n' });
  assert.deepEqual(await get('http://127.0.0.1/page.js'), { status: 200, body: 'ok();\n' });
  assert.equal(await raw('HEAD /page.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'), 200);
});

test('idle connections held open do not keep parallel requests from being answered', async () => {
  const idle = [];
  for (let i = 0; i < 200; ++i) {
    idle.push(await new Promise((done, fail) => {
      const socket = net.connect(port, '127.0.0.1', () => done(socket));
      socket.on('error', fail);
    }));
  }
  // Some of them with a request begun and never finished.
  idle.slice(0, 50).forEach((socket) => socket.write('GET /page.js HTTP/1.1\r\nHost: x\r\n'));
  const agent = new http.Agent({ keepAlive: true, maxSockets: 32 });
  const answers = await Promise.all(
    Array.from({ length: 400 }, (_, i) => get(i % 2 ? '/page.js' : '/r/a.scn', agent)),
  );
  agent.destroy();
  answers.forEach(({ status, body }, i) => {
    assert.equal(status, 200);
    assert.equal(body, i % 2 ? 'ok();\n' : '1s end\n');
  });
  idle.forEach((socket) => socket.destroy());
  await stillServes();
});
