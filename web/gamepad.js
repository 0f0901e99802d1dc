// Gamepads through the browser's Gamepad API, in its "standard" layout, as
// the window host maps them:
//
//   A, d-pad down, left stick down   SPACE (held: the ship sinks)
//   B, right trigger                 → (fire)
//   Start                            RETURN
//   Back / Select                    ESC
//   Y                                XFER
//
// Keys are named by the KeyboardEvent.code of the same PC-9801 key
// (web/keymap.js).

// How far down the stick counts as down, and the trigger as pulled.
const kStickDown = 0.5;
const kTriggerPulled = 0.5;

const button = (index) => (pad) => pad.buttons[index]?.pressed === true;
const trigger = (index) => (pad) => (pad.buttons[index]?.value ?? 0) >= kTriggerPulled;
const axisDown = (index) => (pad) => (pad.axes[index] ?? 0) >= kStickDown;

export const kPadMap = [
  { name: 'A', held: button(0), key: 'Space' },
  { name: 'down', held: button(13), key: 'Space' },
  { name: 'stick down', held: axisDown(1), key: 'Space' },
  { name: 'B', held: button(1), key: 'ArrowRight' },
  { name: 'right trigger', held: trigger(7), key: 'ArrowRight' },
  { name: 'Start', held: button(9), key: 'Enter' },
  { name: 'Back', held: button(8), key: 'Escape' },
  { name: 'Y', held: button(3), key: 'Convert' },
];

// What changed on the pads between two looks. Sources name one input of one
// pad ("pad:0:A"), so that two inputs on the same key are held apart.
export class PadKeys {
  constructor() {
    this.held = new Map(); // source -> key
  }

  // `pads`: navigator.getGamepads(). Returns [{ source, key, held }], the
  // inputs let go first (a pad unplugged lets go of all of its own).
  read(pads) {
    const now = new Map();
    for (const pad of pads) {
      if (!pad || pad.connected === false) continue;
      for (const input of kPadMap) {
        if (input.held(pad)) now.set(`pad:${pad.index}:${input.name}`, input.key);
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
