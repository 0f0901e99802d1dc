// Code page 932 for the browser build: the C library there has no code
// page 932 in its iconv (and its Shift_JIS differs in the characters that
// matter here, ～ among them), so this build brings its own, made at build
// time from the native C library's tables, and puts it behind iconv for the
// "CP932" conversions the hosts' text decoding asks for. Every other
// conversion goes to the C library's own iconv.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::web::cp932 {

constexpr uint16_t kNone = 0xFFFF;  // no character there
constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFC;
constexpr int kTrails = kTrailLast - kTrailFirst + 1;

// The character (a code point of the basic plane) of each single byte.
extern const uint16_t kSingle[256];
// The character of each two-byte code, by lead byte (81h..9Fh, then
// E0h..FCh) and trail byte (40h..FCh).
extern const uint16_t kDouble[];

struct Encoding {
  uint16_t code_point;
  uint16_t bytes;  // one byte below 100h, otherwise lead << 8 | trail
};
// Every character the code page can take, in code point order.
extern const Encoding kEncodings[];
extern const size_t kEncodingCount;

// Index into kDouble of a lead byte's row, or -1 for a byte that leads none.
int lead_index(uint8_t lead);

}  // namespace host::web::cp932
