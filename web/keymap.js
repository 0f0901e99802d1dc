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
// keys may share a PC-9801 key (both Shifts, both Returns), which is held
// while either is. Each method returns the PC-9801 key code whose state
// changed, or undefined.
export class HeldKeys {
  constructor() {
    this.down = new Map(); // PC-9801 code -> set of host codes down
  }

  press(hostCode) {
    const code = pc98Key(hostCode);
    if (code === undefined) return undefined;
    let hosts = this.down.get(code);
    if (!hosts) this.down.set(code, (hosts = new Set()));
    const was = hosts.size > 0;
    hosts.add(hostCode);
    return was ? undefined : code;
  }

  release(hostCode) {
    const code = pc98Key(hostCode);
    if (code === undefined) return undefined;
    const hosts = this.down.get(code);
    if (!hosts || !hosts.delete(hostCode)) return undefined;
    return hosts.size === 0 ? code : undefined;
  }

  // Forgets everything (the page lost the keyboard).
  clear() {
    this.down.clear();
  }
}
