/*
 * Lays out the free arena and the program's image downward from A000h in 16-byte paragraphs, then
 * hands out blocks upward by moving next_, with no way to give one back.
 */
#include "machine/dos/arena.hpp"

#include <algorithm>

namespace pc98 {

namespace {

constexpr uint16_t kConventionalTop = 0xA000;
constexpr uint16_t kLowestProgram = 0x0100;
constexpr uint32_t kParagraphsPerKb = 64;

}  // namespace

DosArena::DosArena(uint32_t free_kb) {
  const uint32_t wanted = free_kb * kParagraphsPerKb;
  // Caps the arena so that the image stays above 0100h: at most 99F0h paragraphs, which is 615.75
  // KiB.
  const uint32_t most =
      kConventionalTop - kLowestProgram - kDataParagraphs - kCodeParagraphs - kPspParagraphs;
  const auto free_paragraphs = static_cast<uint16_t>(std::min(wanted, most));
  end_ = kConventionalTop;
  next_ = static_cast<uint16_t>(kConventionalTop - free_paragraphs);
  data_ = static_cast<uint16_t>(next_ - kDataParagraphs);
  code_ = static_cast<uint16_t>(data_ - kCodeParagraphs);
  psp_ = static_cast<uint16_t>(code_ - kPspParagraphs);
}

std::optional<uint16_t> DosArena::allocate(uint16_t paragraphs) {
  if (paragraphs > available()) return std::nullopt;
  const uint16_t at = next_;
  next_ = static_cast<uint16_t>(next_ + paragraphs);
  return at;
}

}  // namespace pc98
