// The floor's picture drawn in a worker (bench/web_floor/floor.js, draw=worker).
let context = null;
let images = null;
onmessage = ({ data }) => {
  if (data.canvas) {
    context = data.canvas.getContext('2d', { alpha: false });
    images = data.pictures.map((pixels) => new ImageData(pixels, 640, 400));
    return;
  }
  const { n, areas } = data;
  for (let i = 0; i + 3 < areas.length; i += 4) {
    context.putImageData(images[n], 0, 0, areas[i], areas[i + 1], areas[i + 2], areas[i + 3]);
  }
};
