/*
 * Holds one constant table that ties each host key to the bit of the PC-9801 key matrix it
 * presses, with the names three kinds of host know it by in one row. A lookup goes through the
 * column a host understands and takes the code of the row it finds; the table carries no state, so
 * which keys are down is for the caller to track. Several rows may give one code, as both Shift
 * keys give 70h, and a keypad digit has two terminal numbers in one row, so its 7 gives 42h with
 * Num Lock on or off.
 */
#include "host/common/key_places.hpp"

#include "host/common/terminal_keys.hpp"

namespace host {

namespace {

namespace key = term::key;

// {PC-9801 code, USB usage, KeyboardEvent.code, terminal, terminal with
// Num Lock off}; the comments name the PC-9801 key where its key top
// differs from the PC key's.
constexpr KeyPlace kPlaces[] = {
    {0x00, 41, "Escape", key::kEscape, 0},
    {0x01, 30, "Digit1", '1', 0},
    {0x02, 31, "Digit2", '2', 0},
    {0x03, 32, "Digit3", '3', 0},
    {0x04, 33, "Digit4", '4', 0},
    {0x05, 34, "Digit5", '5', 0},
    {0x06, 35, "Digit6", '6', 0},
    {0x07, 36, "Digit7", '7', 0},
    {0x08, 37, "Digit8", '8', 0},
    {0x09, 38, "Digit9", '9', 0},
    {0x0A, 39, "Digit0", '0', 0},
    {0x0B, 45, "Minus", '-', 0},
    {0x0C, 46, "Equal", '=', 0},      // ^ on a Japanese keyboard
    {0x0D, 53, "Backquote", '`', 0},  // ¥
    {0x0D, 137, "IntlYen", 0, 0},     // the ¥ key of a Japanese keyboard
    {0x0E, 42, "Backspace", key::kBackspace, 0},
    {0x0F, 43, "Tab", key::kTab, 0},
    {0x10, 20, "KeyQ", 'q', 0},
    {0x11, 26, "KeyW", 'w', 0},
    {0x12, 8, "KeyE", 'e', 0},
    {0x13, 21, "KeyR", 'r', 0},
    {0x14, 23, "KeyT", 't', 0},
    {0x15, 28, "KeyY", 'y', 0},
    {0x16, 24, "KeyU", 'u', 0},
    {0x17, 12, "KeyI", 'i', 0},
    {0x18, 18, "KeyO", 'o', 0},
    {0x19, 19, "KeyP", 'p', 0},
    {0x1A, 47, "BracketLeft", '[', 0},   // @
    {0x1B, 48, "BracketRight", ']', 0},  // [
    {0x1C, 40, "Enter", key::kEnter, 0},
    {0x1C, 88, "NumpadEnter", key::kKpEnter, 0},
    {0x1D, 4, "KeyA", 'a', 0},
    {0x1E, 22, "KeyS", 's', 0},
    {0x1F, 7, "KeyD", 'd', 0},
    {0x20, 9, "KeyF", 'f', 0},
    {0x21, 10, "KeyG", 'g', 0},
    {0x22, 11, "KeyH", 'h', 0},
    {0x23, 13, "KeyJ", 'j', 0},
    {0x24, 14, "KeyK", 'k', 0},
    {0x25, 15, "KeyL", 'l', 0},
    {0x26, 51, "Semicolon", ';', 0},
    {0x27, 52, "Quote", '\'', 0},      // :
    {0x28, 49, "Backslash", '\\', 0},  // ]
    {0x29, 29, "KeyZ", 'z', 0},
    {0x2A, 27, "KeyX", 'x', 0},
    {0x2B, 6, "KeyC", 'c', 0},
    {0x2C, 25, "KeyV", 'v', 0},
    {0x2D, 5, "KeyB", 'b', 0},
    {0x2E, 17, "KeyN", 'n', 0},
    {0x2F, 16, "KeyM", 'm', 0},
    {0x30, 54, "Comma", ',', 0},
    {0x31, 55, "Period", '.', 0},
    {0x32, 56, "Slash", '/', 0},
    {0x33, 135, "IntlRo", 0, 0},  // _
    {0x34, 44, "Space", key::kSpace, 0},
    {0x35, 138, "Convert", 0, 0},  // 変換: XFER
    {0x35, 230, "AltRight", key::kRightAlt, 0},
    {0x35, 101, "ContextMenu", 0, 0},
    {0x35, 0, nullptr, key::kF12, 0},  // F12, in the terminal only: the window's takes a screenshot
    {0x36, 78, "PageDown", key::kPageDown, 0},  // ROLL UP
    {0x37, 75, "PageUp", key::kPageUp, 0},      // ROLL DOWN
    {0x38, 73, "Insert", key::kInsert, 0},
    {0x39, 76, "Delete", key::kDelete, 0},
    {0x3A, 82, "ArrowUp", key::kUp, 0},
    {0x3B, 80, "ArrowLeft", key::kLeft, 0},
    {0x3C, 79, "ArrowRight", key::kRight, 0},
    {0x3D, 81, "ArrowDown", key::kDown, 0},
    {0x3E, 74, "Home", key::kHome, 0},  // HOME/CLR
    {0x3F, 77, "End", key::kEnd, 0},    // HELP
    {0x40, 86, "NumpadSubtract", key::kKpSubtract, 0},
    {0x41, 84, "NumpadDivide", key::kKpDivide, 0},
    {0x42, 95, "Numpad7", key::kKp0 + 7, key::kKpHome},
    {0x43, 96, "Numpad8", key::kKp0 + 8, key::kKpUp},
    {0x44, 97, "Numpad9", key::kKp0 + 9, key::kKpPageUp},
    {0x45, 85, "NumpadMultiply", key::kKpMultiply, 0},
    {0x46, 92, "Numpad4", key::kKp0 + 4, key::kKpLeft},
    {0x47, 93, "Numpad5", key::kKp0 + 5, key::kKpBegin},
    {0x48, 94, "Numpad6", key::kKp0 + 6, key::kKpRight},
    {0x49, 87, "NumpadAdd", key::kKpAdd, 0},
    {0x4A, 89, "Numpad1", key::kKp0 + 1, key::kKpEnd},
    {0x4B, 90, "Numpad2", key::kKp0 + 2, key::kKpDown},
    {0x4C, 91, "Numpad3", key::kKp0 + 3, key::kKpPageDown},
    {0x4D, 103, "NumpadEqual", key::kKpEqual, 0},
    {0x4E, 98, "Numpad0", key::kKp0, key::kKpInsert},
    {0x4F, 133, "NumpadComma", key::kKpSeparator, 0},
    {0x50, 99, "NumpadDecimal", key::kKpDecimal, key::kKpDelete},
    {0x51, 139, "NonConvert", 0, 0},  // 無変換: NFER
    {0x51, 226, "AltLeft", key::kLeftAlt, 0},
    {0x60, 72, "Pause", key::kPause, 0},              // STOP
    {0x61, 70, "PrintScreen", key::kPrintScreen, 0},  // COPY
    {0x62, 58, "F1", key::kF1, 0},
    {0x63, 59, "F2", key::kF1 + 1, 0},
    {0x64, 60, "F3", key::kF1 + 2, 0},
    {0x65, 61, "F4", key::kF1 + 3, 0},
    {0x66, 62, "F5", key::kF1 + 4, 0},
    {0x67, 63, "F6", key::kF1 + 5, 0},
    {0x68, 64, "F7", key::kF1 + 6, 0},
    {0x69, 65, "F8", key::kF1 + 7, 0},
    {0x6A, 66, "F9", key::kF1 + 8, 0},
    {0x6B, 67, "F10", key::kF1 + 9, 0},
    {0x70, 225, "ShiftLeft", key::kLeftShift, 0},
    {0x70, 229, "ShiftRight", key::kRightShift, 0},
    {0x71, 57, "CapsLock", key::kCapsLock, 0},
    {0x73, 228, "ControlRight", key::kRightControl, 0},  // GRPH
    {0x74, 224, "ControlLeft", key::kLeftControl, 0},
};

}  // namespace

// The view stays valid for the whole run, as the table is constant static data. A search must skip
// the empty entries before comparing: 0 stands in the terminal column of several rows and in the
// USB column of the F12 row, whose web name is a null pointer and cannot be compared as a string.
// A non-zero USB usage appears in one row at most, while a code may have up to four (35h), so
// going from a code back to a host key has no single answer. Codes 52h to 56h and 72h have no row.
std::span<const KeyPlace> key_places() { return kPlaces; }

}  // namespace host
