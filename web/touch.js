// Keys held by touch: each on-screen key (and the picture, for SPACE) holds
// its PC-9801 key while a finger is on it, every finger on its own, so that
// SPACE on the picture and → on its button can be held at once.
//
// `keys.press(source, code)` and `keys.release(source)` carry the holds to
// the machine; a source names one finger.
export function holdWhileTouched(element, code, keys, accept = () => true) {
  const fingers = new Set();
  element.addEventListener('pointerdown', (event) => {
    if (!accept(event)) return;
    // No focus change, no text selection, no emulated mouse events.
    event.preventDefault();
    try {
      element.setPointerCapture(event.pointerId);
    } catch {
      // a pointer already gone: its up event follows
    }
    const source = `pointer:${event.pointerId}`;
    fingers.add(source);
    element.classList.add('held');
    keys.press(source, code);
  });
  const lift = (event) => {
    const source = `pointer:${event.pointerId}`;
    if (!fingers.delete(source)) return;
    if (fingers.size === 0) element.classList.remove('held');
    keys.release(source);
  };
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    element.addEventListener(type, lift);
  }
}
