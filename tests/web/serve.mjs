// A tiny static file server for the browser build, on the loopback address
// only: for trying the page locally and for the page's tests.
//
//   node tests/web/serve.mjs [--root build/web] [--port 8098] [--mount /scenarios=tests/scenarios]
//
// --port 0 takes any free port; the address is printed as the first line.
// Used as a module, serve({ root, port, mounts }) resolves to the server
// and its base URL.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.scn': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};
const kHost = '127.0.0.1';

// The path of a request's target: origin-form ("/a/b?x") as browsers send
// it, or absolute-form ("http://host/a/b") as proxies do; null for anything
// else ("*", "//", "http://[", a path that is not a path).
function targetPath(target) {
  if (target.startsWith('/') && !target.startsWith('//')) {
    const end = target.search(/[?#]/);
    return end < 0 ? target : target.slice(0, end);
  }
  if (!/^https?:\/\//i.test(target)) return null;
  try {
    return new URL(target).pathname;
  } catch {
    return null;
  }
}

// The file under one of the folders for a request path, null when the path
// leaves its folder (or cannot be decoded: a malformed %-escape).
function resolve(folders, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  for (const [prefix, folder] of folders) {
    if (!decoded.startsWith(prefix)) continue;
    const rest = decoded.slice(prefix.length);
    const file = path.resolve(folder, `.${path.posix.normalize(`/${rest}`)}`);
    if (file !== folder && !file.startsWith(folder + path.sep)) return null;
    return file;
  }
  return null;
}

function refuse(response, status, text, headers = {}) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(`${text}\n`);
}

async function answer(folders, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    return refuse(response, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
  }
  const urlPath = targetPath(request.url ?? '');
  if (urlPath === null) return refuse(response, 400, 'bad request target');
  let file = resolve(folders, urlPath);
  if (file === null) return refuse(response, 404, 'not found');
  let body;
  try {
    if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
    body = await readFile(file);
  } catch {
    return refuse(response, 404, 'not found');
  }
  response.writeHead(200, {
    'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream',
    'Content-Length': body.length,
    'Cache-Control': 'no-store',
  });
  response.end(request.method === 'HEAD' ? undefined : body);
}

export async function serve({ root, port = 0, mounts = {} }) {
  // Longest prefix first, so that a mount wins over the root.
  const folders = [
    ...Object.entries(mounts).map(([prefix, folder]) => [
      prefix.endsWith('/') ? prefix : `${prefix}/`,
      path.resolve(folder),
    ]),
    ['/', path.resolve(root)],
  ].sort((a, b) => b[0].length - a[0].length);

  // Whatever one request does wrong ends that request, never the server.
  const server = createServer((request, response) => {
    answer(folders, request, response).catch(() => {
      if (response.headersSent) response.destroy();
      else refuse(response, 500, 'server error');
    });
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, kHost, done);
  });
  const address = server.address();
  return { server, url: `http://${kHost}:${address.port}/` };
}

async function main(argv) {
  let root = 'build/web';
  let port = 8098;
  const mounts = {};
  for (let i = 0; i < argv.length; ++i) {
    const value = argv[i + 1];
    if (argv[i] === '--root' && value) root = argv[++i];
    else if (argv[i] === '--port' && /^\d{1,5}$/.test(value ?? '') && Number(value) <= 65535) {
      port = Number(argv[++i]);
    }
    else if (argv[i] === '--mount' && value?.includes('=')) {
      const [prefix, folder] = argv[++i].split('=');
      mounts[prefix] = folder;
    } else {
      console.error('usage: serve.mjs [--root DIR] [--port N] [--mount /PREFIX=DIR]');
      process.exit(2);
    }
  }
  const { url } = await serve({ root, port, mounts });
  console.log(`serving ${path.resolve(root)} on ${url}`);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  });
}

export const here = path.dirname(fileURLToPath(import.meta.url));
