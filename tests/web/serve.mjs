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

// The file under one of the folders for a request path, or null when the
// path leaves its folder.
function resolve(folders, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  for (const [prefix, folder] of folders) {
    if (!decoded.startsWith(prefix)) continue;
    const rest = decoded.slice(prefix.length);
    const file = path.resolve(folder, `.${path.posix.normalize(`/${rest}`)}`);
    if (file !== folder && !file.startsWith(folder + path.sep)) return null;
    return file;
  }
  return null;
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

  const server = createServer(async (request, response) => {
    const url = new URL(request.url, `http://${kHost}`);
    let file = resolve(folders, url.pathname);
    try {
      if (file === null || (request.method !== 'GET' && request.method !== 'HEAD')) throw 0;
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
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
    else if (argv[i] === '--port' && value) port = Number(argv[++i]);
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
