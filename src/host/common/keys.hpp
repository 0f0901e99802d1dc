// PC-9801 key names and key codes (8 x group + bit in the key matrix), shared
// by the scenario scripts, the --help text and the hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

struct KeyName {
  uint8_t code;
  const char* name;    // as a script writes it
  const char* keycap;  // what is printed on the PC-9801 key
};

// Every key of the PC-9801 keyboard, in code order.
std::span<const KeyName> key_names();

// A name from the table (case does not matter) or a code "0x00".."0x7F".
std::optional<uint8_t> parse_key(std::string_view text);

// The table's name of a code, or "0xNN" for a code with no key.
std::string key_name(uint8_t code);

// Key codes the game and the hosts refer to by name.
constexpr uint8_t kKeyEsc = 0x00;
constexpr uint8_t kKeyReturn = 0x1C;
constexpr uint8_t kKeySpace = 0x34;
constexpr uint8_t kKeyXfer = 0x35;
constexpr uint8_t kKeyUp = 0x3A;
constexpr uint8_t kKeyLeft = 0x3B;
constexpr uint8_t kKeyRight = 0x3C;
constexpr uint8_t kKeyDown = 0x3D;
constexpr uint8_t kKeyF1 = 0x62;
constexpr uint8_t kKeyShift = 0x70;
constexpr uint8_t kKeyCtrl = 0x74;
constexpr uint8_t kKeyCodeLimit = 0x80;  // the matrix has 16 groups of 8

}  // namespace host
