// Code page 932, the code page of the PC-9801's MS-DOS, as tables made at
// build time from this computer's iconv (tools/cp932gen). The text is
// decoded through them without loading the C library's code page module
// at run time; the browser build puts them behind iconv, as its C library
// has no code page 932 (and its Shift_JIS differs in the characters that
// matter here, ～ among them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::cp932 {

constexpr uint16_t kNone = 0xFFFF;  // no character there
constexpr uint8_t kLeadFirst1 = 0x81, kLeadLast1 = 0x9F;
constexpr uint8_t kLeadFirst2 = 0xE0, kLeadLast2 = 0xFC;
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
constexpr int lead_index(uint8_t lead) {
  if (lead >= kLeadFirst1 && lead <= kLeadLast1) return lead - kLeadFirst1;
  if (lead >= kLeadFirst2 && lead <= kLeadLast2) {
    return (kLeadLast1 - kLeadFirst1 + 1) + (lead - kLeadFirst2);
  }
  return -1;
}

// The character of a two-byte code, or kNone.
constexpr uint16_t double_code_point(uint8_t lead, uint8_t trail) {
  const int row = lead_index(lead);
  if (row < 0 || trail < kTrailFirst || trail > kTrailLast) return kNone;
  return kDouble[static_cast<size_t>(row * kTrails + (trail - kTrailFirst))];
}

}  // namespace host::cp932
