// The PC keyboard as the PC-9801's key matrix, by physical key
// (KeyboardEvent.code), from the hosts' one key table: every key keeps its
// place and its key group, as in the window and the terminal.
import { kKeyTable } from './keymap-table.js';

// KeyboardEvent.code -> PC-9801 key code (8 x group + bit)
export const kKeyMap = new Map(kKeyTable);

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
