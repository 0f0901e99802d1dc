// The conventional memory DOS manages: the program's image (PSP, code and
// data segments) just below the free arena, and the arena itself, which
// ends at A000h and is handed out from its low end.
#pragma once

#include <cstdint>
#include <optional>

namespace pc98 {

// The program image below the arena.
constexpr uint16_t kDataParagraphs = 0x0400;  // 16 KiB of data
constexpr uint16_t kCodeParagraphs = 0x0100;  // 4 KiB of routine entries
constexpr uint16_t kPspParagraphs = 0x0010;

class DosArena {
 public:
  // `free_kb` of the arena free at start, as far as the image leaves room.
  explicit DosArena(uint32_t free_kb);

  // A block of `paragraphs` at the arena's low end, or nothing when fewer
  // are free (available() tells how many).
  std::optional<uint16_t> allocate(uint16_t paragraphs);
  uint16_t available() const { return static_cast<uint16_t>(end_ - next_); }

  uint16_t next() const { return next_; }
  uint16_t end() const { return end_; }
  uint16_t psp_segment() const { return psp_; }
  uint16_t code_segment() const { return code_; }
  uint16_t data_segment() const { return data_; }

 private:
  uint16_t next_ = 0;
  uint16_t end_ = 0;
  uint16_t psp_ = 0;
  uint16_t code_ = 0;
  uint16_t data_ = 0;
};

}  // namespace pc98
