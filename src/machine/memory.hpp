// The 1 MiB real-mode address space, and the names of the places in it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "machine/screen.hpp"
#include "machine/services.hpp"

namespace pc98 {

// Interrupt vector table: vector n at 0000:4n, offset word then segment word.
constexpr uint16_t kIvtSegment = 0x0000;
// BIOS work area: the key-state table, one byte per key group.
constexpr uint16_t kBiosDataSegment = 0x0000;
constexpr uint16_t kKeyStateTable = 0x052A;
constexpr int kKeyGroups = 16;

constexpr uint16_t kTextVramSegment = 0xA000;
constexpr uint16_t kTextAttrSegment = 0xA200;
constexpr uint16_t kPlaneBlueSegment = 0xA800;
constexpr uint16_t kPlaneRedSegment = 0xB000;
constexpr uint16_t kPlaneGreenSegment = 0xB800;
constexpr uint16_t kPlaneIntensitySegment = 0xE000;
constexpr std::array<uint16_t, 4> kPlaneSegments = {kPlaneBlueSegment, kPlaneRedSegment,
                                                    kPlaneGreenSegment, kPlaneIntensitySegment};

// The graphics ROM (LIO) and its entry table: the word at 0006h + 4i is the
// entry offset of vector A0h + i, the word at 0046h that of vector CEh.
constexpr uint16_t kLioRomSegment = 0xF990;
constexpr uint16_t kLioEntryTable = 0x0006;
constexpr uint16_t kLioEntryTableCE = 0x0046;

// Where the machine's own routines live: the BIOS ROM and the DOS kernel.
constexpr uint16_t kBiosSegment = 0xFD80;
constexpr uint16_t kBiosIret = 0x0000;  // a lone IRET byte for unused vectors
constexpr uint16_t kDosSegment = 0x0060;

constexpr uint8_t kIretOpcode = 0xCF;

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;

  // The bytes come zeroed from calloc, which takes a block this large
  // straight from the system: pages the program never touches are never
  // faulted in, and nothing is cleared twice.
  Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }

  static constexpr uint32_t linear(uint16_t seg, uint16_t off) {
    return ((static_cast<uint32_t>(seg) << 4) + off) & (kSize - 1);
  }
  static uint32_t linear(FarPtr p) { return linear(p.seg, p.off); }

  uint8_t read8(uint16_t seg, uint16_t off) const { return bytes_[linear(seg, off)]; }
  // A word at offset FFFFh takes its high byte from offset 0 of the same
  // segment, as the processor's segment wrap does.
  uint16_t read16(uint16_t seg, uint16_t off) const {
    return word(read8(seg, static_cast<uint16_t>(off + 1)), read8(seg, off));
  }
  // Both return whether the memory changed.
  bool write8(uint16_t seg, uint16_t off, uint8_t value) {
    const uint32_t at = linear(seg, off);
    uint8_t& b = bytes_[at];
    if (b == value) return false;
    b = value;
    if (at >= linear(kTextVramSegment, 0)) note_screen_write(at);
    return true;
  }
  bool write16(uint16_t seg, uint16_t off, uint16_t value) {
    bool low = write8(seg, off, lo(value));
    bool high = write8(seg, static_cast<uint16_t>(off + 1), hi(value));
    return low || high;
  }

  // Read straight from the table's bytes (it never wraps): every interrupt
  // looks its vector up.
  FarPtr vector(uint8_t n) const {
    static_assert(kIvtSegment == 0);
    const uint8_t* entry = &bytes_[4u * n];
    return FarPtr{word(entry[3], entry[2]), word(entry[1], entry[0])};
  }
  void set_vector(uint8_t n, FarPtr p) {
    write16(kIvtSegment, static_cast<uint16_t>(4 * n), p.off);
    write16(kIvtSegment, static_cast<uint16_t>(4 * n + 2), p.seg);
  }

  uint8_t* at(uint16_t seg, uint16_t off) { return &bytes_[linear(seg, off)]; }
  const uint8_t* at(uint16_t seg, uint16_t off) const { return &bytes_[linear(seg, off)]; }

  // The screen's memory written since the last forget_screen_writes. The
  // writes through at() say themselves what they touched.
  const ScreenWrites& screen_writes() const { return screen_writes_; }
  void forget_screen_writes() { screen_writes_ = {}; }
  void wrote_text_row(int row) { screen_writes_.text_rows.set(static_cast<size_t>(row)); }
  void wrote_graphics_line(int y) { screen_writes_.graphics_lines.set(static_cast<size_t>(y)); }
  // Lines first..last (none when last < first) at once: a scroll of the
  // whole screen is 400 of them, at every step of the game.
  void wrote_graphics_lines(int first, int last) {
    if (last < first) return;
    std::bitset<kGraphicsHeight> lines;
    lines.set();
    lines >>= static_cast<size_t>(kGraphicsHeight - (last - first + 1));
    lines <<= static_cast<size_t>(first);
    screen_writes_.graphics_lines |= lines;
  }

 private:
  static constexpr uint32_t kTextRowBytes = 2 * kTextColumns;
  static constexpr uint32_t kLineBytes = kGraphicsWidth / 8;

  void note_screen_write(uint32_t at) {
    for (uint16_t seg : {kTextVramSegment, kTextAttrSegment}) {
      const uint32_t offset = at - linear(seg, 0);
      if (offset < kTextBytes) return wrote_text_row(static_cast<int>(offset / kTextRowBytes));
    }
    for (uint16_t seg : kPlaneSegments) {
      const uint32_t offset = at - linear(seg, 0);
      if (offset < kPlaneBytes) return wrote_graphics_line(static_cast<int>(offset / kLineBytes));
    }
  }

  ScreenWrites screen_writes_;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace pc98
