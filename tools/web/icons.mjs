// The page's icons, cut from a picture of the game (docs/game.png) and
// enlarged dot for dot: the favicon is the ship alone, the larger icons the
// ship with its first shot flying into the cave.
//
//   node tools/web/icons.mjs docs/game.png OUT_DIR
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { decodePng, encodePng } from './png.mjs';

// The ship's text cell in the picture (8 x 16 dots a half-width cell, the
// ship two of them wide): text row 14, columns 14 and 15.
const kShip = { x: 112, y: 224, size: 16 };
// A square around the ship and the shot in front of it.
const kScene = { x: 96, y: 200, size: 64 };

const kIcons = [
  { name: 'icon-32.png', from: kShip, scale: 2 },
  { name: 'icon-192.png', from: kScene, scale: 3 },
  { name: 'icon-512.png', from: kScene, scale: 8 },
];

function cut(picture, { x, y, size }, scale) {
  const side = size * scale;
  const rgba = Buffer.alloc(side * side * 4);
  for (let row = 0; row < side; ++row) {
    for (let column = 0; column < side; ++column) {
      const from = ((y + Math.floor(row / scale)) * picture.width + x + Math.floor(column / scale)) * 4;
      picture.rgba.copy(rgba, (row * side + column) * 4, from, from + 4);
    }
  }
  return { width: side, height: side, rgba };
}

const [source, out] = process.argv.slice(2);
if (!source || !out) {
  console.error('usage: icons.mjs PICTURE.png OUT_DIR');
  process.exit(2);
}
try {
  const picture = decodePng(readFileSync(source));
  for (const { name, from, scale } of kIcons) {
    const file = path.join(out, name);
    writeFileSync(`${file}.new`, encodePng(cut(picture, from, scale)));
    renameSync(`${file}.new`, file);
  }
} catch (error) {
  console.error(`icons: ${source}: ${error.message}`);
  process.exit(1);
}
