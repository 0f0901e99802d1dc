// Gamepads through the browser's Gamepad API, in its "standard" layout, as
// the game's keys. Which input holds which key, and how far a stick or
// trigger must go, come from the machine's table (host/common/
// gamepad_keys.hpp, shared with the window): here is only where each of
// its inputs is in the standard layout.

// The table's inputs by name, and how to read each from a Gamepad.
const button = (index) => () => (pad) => pad.buttons[index]?.pressed === true;
// A stick or trigger lets go only below the table's release point once held,
// so that one resting near the line does not flutter.
const travel = (read) => (table) => (pad, wasHeld) =>
  (read(pad) ?? 0) >= (wasHeld ? table.release : table.press);
export const kPadReaders = new Map([
  ['A', button(0)],
  ['B', button(1)],
  ['Y', button(3)],
  ['Start', button(9)],
  ['Back/Select', button(8)],
  ['d-pad down', button(13)],
  ['left stick down', travel((pad) => pad.axes[1])],
  ['right trigger', travel((pad) => pad.buttons[7]?.value)],
]);

// What changed on the pads between two looks. Sources name one input of one
// pad ("pad:0:A"), so that two inputs on the same key are held apart.
export class PadKeys {
  // `table`: { press, release, keys: [{ name, key }] } (porutanga_pad_table).
  constructor(table) {
    this.inputs = table.keys.map(({ name, key }) => {
      const reader = kPadReaders.get(name);
      if (!reader) throw new Error(`the page cannot read the gamepad's "${name}"`);
      return { name, key, held: reader(table) };
    });
    this.held = new Map(); // source -> key
  }

  // `pads`: navigator.getGamepads(). Returns [{ source, key, held }], the
  // inputs let go first (a pad unplugged lets go of all of its own).
  read(pads) {
    const now = new Map();
    for (const pad of pads) {
      if (!pad || pad.connected === false) continue;
      for (const input of this.inputs) {
        const source = `pad:${pad.index}:${input.name}`;
        if (input.held(pad, this.held.has(source))) now.set(source, input.key);
      }
    }
    const changes = [];
    for (const [source, key] of this.held) {
      if (!now.has(source)) changes.push({ source, key, held: false });
    }
    for (const [source, key] of now) {
      if (!this.held.has(source)) changes.push({ source, key, held: true });
    }
    this.held = now;
    return changes;
  }

  // Forgets what was held (the page let go of every key).
  clear() {
    this.held.clear();
  }
}
