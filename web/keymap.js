// The PC keyboard as the PC-9801's key matrix, by physical key
// (KeyboardEvent.code), as the window has it: every key keeps its place and
// its key group, so the game's "alone in its group" tests see exactly the
// neighbours a PC-9801 keyboard would have held.
//
// XFER (35h) is on 変換 (Convert) on Japanese keyboards, on Right Alt
// everywhere, and on the Menu key (ContextMenu), which means nothing on a
// PC-9801. NFER (51h) is on 無変換 (NonConvert) and Left Alt.

// [KeyboardEvent.code, PC-9801 key code (8 x group + bit)]
export const kKeyMap = new Map([
  ['Escape', 0x00],
  ['Digit1', 0x01],
  ['Digit2', 0x02],
  ['Digit3', 0x03],
  ['Digit4', 0x04],
  ['Digit5', 0x05],
  ['Digit6', 0x06],
  ['Digit7', 0x07],
  ['Digit8', 0x08],
  ['Digit9', 0x09],
  ['Digit0', 0x0a],
  ['Minus', 0x0b],
  ['Equal', 0x0c], // ^ on a Japanese keyboard
  ['Backquote', 0x0d], // ¥
  ['IntlYen', 0x0d], // the ¥ key of a Japanese keyboard
  ['Backspace', 0x0e],
  ['Tab', 0x0f],
  ['KeyQ', 0x10],
  ['KeyW', 0x11],
  ['KeyE', 0x12],
  ['KeyR', 0x13],
  ['KeyT', 0x14],
  ['KeyY', 0x15],
  ['KeyU', 0x16],
  ['KeyI', 0x17],
  ['KeyO', 0x18],
  ['KeyP', 0x19],
  ['BracketLeft', 0x1a], // @
  ['BracketRight', 0x1b], // [
  ['Enter', 0x1c],
  ['NumpadEnter', 0x1c],
  ['KeyA', 0x1d],
  ['KeyS', 0x1e],
  ['KeyD', 0x1f],
  ['KeyF', 0x20],
  ['KeyG', 0x21],
  ['KeyH', 0x22],
  ['KeyJ', 0x23],
  ['KeyK', 0x24],
  ['KeyL', 0x25],
  ['Semicolon', 0x26],
  ['Quote', 0x27], // :
  ['Backslash', 0x28], // ]
  ['KeyZ', 0x29],
  ['KeyX', 0x2a],
  ['KeyC', 0x2b],
  ['KeyV', 0x2c],
  ['KeyB', 0x2d],
  ['KeyN', 0x2e],
  ['KeyM', 0x2f],
  ['Comma', 0x30],
  ['Period', 0x31],
  ['Slash', 0x32],
  ['IntlRo', 0x33], // _
  ['Space', 0x34],
  ['Convert', 0x35], // 変換: XFER
  ['AltRight', 0x35],
  ['ContextMenu', 0x35],
  ['PageDown', 0x36], // ROLL UP
  ['PageUp', 0x37], // ROLL DOWN
  ['Insert', 0x38],
  ['Delete', 0x39],
  ['ArrowUp', 0x3a],
  ['ArrowLeft', 0x3b],
  ['ArrowRight', 0x3c],
  ['ArrowDown', 0x3d],
  ['Home', 0x3e], // HOME/CLR
  ['End', 0x3f], // HELP
  ['NumpadSubtract', 0x40],
  ['NumpadDivide', 0x41],
  ['Numpad7', 0x42],
  ['Numpad8', 0x43],
  ['Numpad9', 0x44],
  ['NumpadMultiply', 0x45],
  ['Numpad4', 0x46],
  ['Numpad5', 0x47],
  ['Numpad6', 0x48],
  ['NumpadAdd', 0x49],
  ['Numpad1', 0x4a],
  ['Numpad2', 0x4b],
  ['Numpad3', 0x4c],
  ['NumpadEqual', 0x4d],
  ['Numpad0', 0x4e],
  ['NumpadComma', 0x4f],
  ['NumpadDecimal', 0x50],
  ['NonConvert', 0x51], // 無変換: NFER
  ['AltLeft', 0x51],
  ['Pause', 0x60], // STOP
  ['PrintScreen', 0x61], // COPY
  ['F1', 0x62],
  ['F2', 0x63],
  ['F3', 0x64],
  ['F4', 0x65],
  ['F5', 0x66],
  ['F6', 0x67],
  ['F7', 0x68],
  ['F8', 0x69],
  ['F9', 0x6a],
  ['F10', 0x6b],
  ['ShiftLeft', 0x70],
  ['ShiftRight', 0x70],
  ['CapsLock', 0x71],
  ['ControlRight', 0x73], // GRPH
  ['ControlLeft', 0x74],
]);

// The PC-9801 key code of a physical key, or undefined for one with no place.
export function pc98Key(code) {
  return kKeyMap.get(code);
}

// Which PC-9801 keys are held, from the host keys that are down: two host
// keys may share a PC-9801 key (both Shifts, both Returns, a finger on the
// screen and a key on the keyboard), which is held while either is. A
// source is a KeyboardEvent.code, or any other name with the PC-9801 key
// given (a finger, a gamepad's button). Each method returns the PC-9801
// key code whose state changed, or undefined.
export class HeldKeys {
  constructor() {
    this.down = new Map(); // PC-9801 code -> set of sources down
    this.sources = new Map(); // source -> PC-9801 code
  }

  press(source, code = pc98Key(source)) {
    if (code === undefined || this.sources.has(source)) return undefined;
    let sources = this.down.get(code);
    if (!sources) this.down.set(code, (sources = new Set()));
    const was = sources.size > 0;
    sources.add(source);
    this.sources.set(source, code);
    return was ? undefined : code;
  }

  release(source) {
    const code = this.sources.get(source);
    if (code === undefined) return undefined;
    this.sources.delete(source);
    const sources = this.down.get(code);
    sources.delete(source);
    return sources.size === 0 ? code : undefined;
  }

  // Forgets everything (the page lost the keyboard).
  clear() {
    this.down.clear();
    this.sources.clear();
  }
}
