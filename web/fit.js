// How large the picture is shown in the room the page gives it.
//
//   'fit'    as large as the room allows, the shape kept: the machine's dots
//            are enlarged by a whole number of device pixels first (sharp
//            edges), and only the rest of the way is smoothed
//   'whole'  the largest whole number of device pixels a dot that fits
//   N        N device pixels a dot, whatever the room (the page may scroll)
//
// The answer: the size on the page in CSS pixels, the whole number the
// picture is enlarged by before that (`sharp`), and whether the last step
// smooths (`smooth`: false when the size is exactly sharp times the dots).
export function fitPicture({ mode, roomWidth, roomHeight, width, height, ratio = 1 }) {
  const room = Math.min((roomWidth * ratio) / width, (roomHeight * ratio) / height);
  const whole = Math.max(1, Math.floor(room));
  let scale;
  if (mode === 'fit') scale = Math.max(room, Number.MIN_VALUE);
  else if (mode === 'whole') scale = whole;
  else scale = Math.max(1, Math.floor(Number(mode)) || 1);
  // Whole device pixels, never more than the room: no scroll bar for the
  // rounding.
  const deviceWidth = Math.max(1, Math.floor(width * scale + 1e-9));
  const deviceHeight = Math.max(1, Math.floor(height * scale + 1e-9));
  const sharp = mode === 'fit' ? whole : 1;
  return {
    cssWidth: deviceWidth / ratio,
    cssHeight: deviceHeight / ratio,
    sharp,
    smooth: mode === 'fit' && (deviceWidth !== width * sharp || deviceHeight !== height * sharp),
  };
}
