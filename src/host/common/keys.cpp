/*
 * Translates between key codes and the names people write, both ways by a linear search of one
 * constant table. parse_key() tries the names first and reads a hexadecimal code only when none
 * matches; key_name() writes such a code when the table has no name. For every code below 80h the
 * second undoes into the first, so a matrix bit without a key can still be written out and read
 * back.
 */
#include "host/common/keys.hpp"

#include <array>
#include <cctype>
#include <cstdio>

namespace host {

namespace {

// The keyboard's layout by group; a code missing here is a bit of the
// matrix that no key sets (it may still be given as 0xNN).
constexpr KeyName kKeys[] = {
    {0x00, "ESC", "ESC"},
    {0x01, "1", "1 !"},
    {0x02, "2", "2 \""},
    {0x03, "3", "3 #"},
    {0x04, "4", "4 $"},
    {0x05, "5", "5 %"},
    {0x06, "6", "6 &"},
    {0x07, "7", "7 '"},
    {0x08, "8", "8 ("},
    {0x09, "9", "9 )"},
    {0x0A, "0", "0"},
    {0x0B, "MINUS", "- ="},
    {0x0C, "CARET", "^ `"},
    {0x0D, "YEN", "\xC2\xA5 |"},
    {0x0E, "BS", "BS"},
    {0x0F, "TAB", "TAB"},
    {0x10, "Q", "Q"},
    {0x11, "W", "W"},
    {0x12, "E", "E"},
    {0x13, "R", "R"},
    {0x14, "T", "T"},
    {0x15, "Y", "Y"},
    {0x16, "U", "U"},
    {0x17, "I", "I"},
    {0x18, "O", "O"},
    {0x19, "P", "P"},
    {0x1A, "AT", "@ ~"},
    {0x1B, "LBRACKET", "[ {"},
    {0x1C, "RETURN", "RETURN"},
    {0x1D, "A", "A"},
    {0x1E, "S", "S"},
    {0x1F, "D", "D"},
    {0x20, "F", "F"},
    {0x21, "G", "G"},
    {0x22, "H", "H"},
    {0x23, "J", "J"},
    {0x24, "K", "K"},
    {0x25, "L", "L"},
    {0x26, "SEMICOLON", "; +"},
    {0x27, "COLON", ": *"},
    {0x28, "RBRACKET", "] }"},
    {0x29, "Z", "Z"},
    {0x2A, "X", "X"},
    {0x2B, "C", "C"},
    {0x2C, "V", "V"},
    {0x2D, "B", "B"},
    {0x2E, "N", "N"},
    {0x2F, "M", "M"},
    {0x30, "COMMA", ", <"},
    {0x31, "PERIOD", ". >"},
    {0x32, "SLASH", "/ ?"},
    {0x33, "UNDERSCORE", "_"},
    {0x34, "SPACE", "SPACE"},
    {0x35, "XFER", "XFER"},
    {0x36, "ROLLUP", "ROLL UP"},
    {0x37, "ROLLDOWN", "ROLL DOWN"},
    {0x38, "INS", "INS"},
    {0x39, "DEL", "DEL"},
    {0x3A, "UP", "\xE2\x86\x91"},
    {0x3B, "LEFT", "\xE2\x86\x90"},
    {0x3C, "RIGHT", "\xE2\x86\x92"},
    {0x3D, "DOWN", "\xE2\x86\x93"},
    {0x3E, "HOMECLR", "HOME/CLR"},
    {0x3F, "HELP", "HELP"},
    {0x40, "KP-", "- (keypad)"},
    {0x41, "KP/", "/ (keypad)"},
    {0x42, "KP7", "7 (keypad)"},
    {0x43, "KP8", "8 (keypad)"},
    {0x44, "KP9", "9 (keypad)"},
    {0x45, "KP*", "* (keypad)"},
    {0x46, "KP4", "4 (keypad)"},
    {0x47, "KP5", "5 (keypad)"},
    {0x48, "KP6", "6 (keypad)"},
    {0x49, "KP+", "+ (keypad)"},
    {0x4A, "KP1", "1 (keypad)"},
    {0x4B, "KP2", "2 (keypad)"},
    {0x4C, "KP3", "3 (keypad)"},
    {0x4D, "KP=", "= (keypad)"},
    {0x4E, "KP0", "0 (keypad)"},
    {0x4F, "KP,", ", (keypad)"},
    {0x50, "KP.", ". (keypad)"},
    {0x51, "NFER", "NFER"},
    {0x52, "VF1", "vf1"},
    {0x53, "VF2", "vf2"},
    {0x54, "VF3", "vf3"},
    {0x55, "VF4", "vf4"},
    {0x56, "VF5", "vf5"},
    {0x60, "STOP", "STOP"},
    {0x61, "COPY", "COPY"},
    {0x62, "F1", "f1"},
    {0x63, "F2", "f2"},
    {0x64, "F3", "f3"},
    {0x65, "F4", "f4"},
    {0x66, "F5", "f5"},
    {0x67, "F6", "f6"},
    {0x68, "F7", "f7"},
    {0x69, "F8", "f8"},
    {0x6A, "F9", "f9"},
    {0x6B, "F10", "f10"},
    {0x70, "SHIFT", "SHIFT"},
    {0x71, "CAPS", "CAPS"},
    {0x72, "KANA", "\xE3\x82\xAB\xE3\x83\x8A"},
    {0x73, "GRPH", "GRPH"},
    {0x74, "CTRL", "CTRL"},
};

// Ignores letter case, byte by byte. The casts matter: toupper() is undefined for a negative char,
// which a byte from 80h up can be.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The value 0 to 15, or -1, which the caller must test before adding it in.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::span<const KeyName> key_names() { return kKeys; }

std::optional<uint8_t> parse_key(std::string_view text) {
  // Names come first, so "0" is the 0 key (0Ah) and not code 0, which is written "ESC" or "0x00".
  // Keycaps are not searched: "ROLLUP" is found, "ROLL UP" is not.
  for (const KeyName& key : kKeys) {
    if (same_name(text, key.name)) return key.code;
  }
  // One or two digits after the prefix, so the value cannot pass 255 and needs no overflow check:
  // "0x34" gives 3 * 16 + 4 = 52, SPACE.
  if (text.size() >= 3 && text.size() <= 4 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    int value = 0;
    for (char c : text.substr(2)) {
      int digit = hex_digit(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    // The matrix ends at 7Fh; "0x80" falls through to no result.
    if (value < kKeyCodeLimit) return static_cast<uint8_t>(value);
  }
  return std::nullopt;
}

std::string key_name(uint8_t code) {
  for (const KeyName& key : kKeys) {
    if (key.code == code) return key.name;
  }
  // Four characters and the terminator fit with room to spare; code 57h, which has no key, gives
  // "0x57".
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(code));
  return buffer;
}

}  // namespace host
