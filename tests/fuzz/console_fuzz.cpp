// Fuzz target: bytes printed to the DOS console.
//
// The console writes into a memory it shares with everything else of the
// machine, through raw pointers into text VRAM, so a slip in its cell
// arithmetic would silently overwrite some other part of the address space.
// After every input this checks that
//   - nothing outside the character cells of text VRAM (A000:0000..0F9F)
//     and the even attribute bytes (A200:0000..0F9E) changed: the console
//     never writes the odd attribute bytes;
//   - the cursor is on the console area: column 0..79, row 0..23 while the
//     function-key line is shown, 0..24 while it is hidden;
//   - while the function-key line is shown, row 24 holds it as DOS drew it
//     at start-up: no text, scroll or clear reaches it.
#include <array>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_check.hpp"
#include "machine/dos/console.hpp"
#include "machine/host.hpp"
#include "machine/memory.hpp"

namespace {

using pc98::Memory;

constexpr uint32_t kCharsStart = static_cast<uint32_t>(pc98::kTextVramSegment) << 4;
constexpr uint32_t kAttrsStart = static_cast<uint32_t>(pc98::kTextAttrSegment) << 4;
constexpr uint32_t kPlaneLength = pc98::kTextBytes;
constexpr int kKeyRow = pc98::kTextRows - 1;
constexpr uint32_t kRowBytes = 2 * pc98::kTextColumns;

struct World {
  // The memory the console runs on, and what it held before the input:
  // every byte different from its neighbours, so that a stray write of a
  // blank or an attribute shows.
  std::unique_ptr<Memory> memory = std::make_unique<Memory>();
  std::unique_ptr<Memory> before = std::make_unique<Memory>();
  // Row 24 of characters and attributes as reset() draws it.
  std::array<uint8_t, kRowBytes> key_chars{};
  std::array<uint8_t, kRowBytes> key_attrs{};

  World() {
    for (uint32_t i = 0; i < Memory::kSize; ++i) {
      const auto b = static_cast<uint8_t>((i * 131u + (i >> 8) * 7u + 1u) % 251u);
      *memory->at(static_cast<uint16_t>(i >> 4), static_cast<uint16_t>(i & 0xF)) = b;
    }
    pc98::DosConsole console(*memory);
    console.reset();
    std::memcpy(key_chars.data(), chars() + kKeyRow * kRowBytes, kRowBytes);
    std::memcpy(key_attrs.data(), attrs() + kKeyRow * kRowBytes, kRowBytes);
    std::memcpy(before->at(0, 0), memory->at(0, 0), Memory::kSize);
  }

  uint8_t* chars() { return memory->at(pc98::kTextVramSegment, 0); }
  uint8_t* attrs() { return memory->at(pc98::kTextAttrSegment, 0); }

  // Only text VRAM can differ from `before` after a run that passed.
  void restore() {
    std::memcpy(chars(), before->at(pc98::kTextVramSegment, 0), kPlaneLength);
    std::memcpy(attrs(), before->at(pc98::kTextAttrSegment, 0), kPlaneLength);
  }
};

World& world() {
  static World w;
  return w;
}

// Byte by byte only where something differs, to name the address.
void check_range(const uint8_t* now, const uint8_t* was, uint32_t start, uint32_t end) {
  if (std::memcmp(now + start, was + start, end - start) == 0) return;
  for (uint32_t i = start; i < end; ++i) {
    FUZZ_CHECK(now[i] == was[i], "the console wrote %05Xh (%02X, was %02X)", i, now[i], was[i]);
  }
}

void check_memory(const World& w) {
  const uint8_t* now = w.memory->at(0, 0);
  const uint8_t* was = w.before->at(0, 0);
  check_range(now, was, 0, kCharsStart);
  check_range(now, was, kCharsStart + kPlaneLength, kAttrsStart);
  check_range(now, was, kAttrsStart + kPlaneLength, Memory::kSize);
  for (uint32_t i = kAttrsStart + 1; i < kAttrsStart + kPlaneLength; i += 2) {
    FUZZ_CHECK(now[i] == was[i], "the console wrote the odd attribute byte %05Xh", i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  pc98::DosConsole console(*w.memory);
  console.reset();
  int bells = 0;
  console.on_bell = [&bells] { ++bells; };
  for (size_t i = 0; i < size; ++i) {
    console.put(data[i]);
    const pc98::Cursor c = console.cursor();
    const int last_row = console.function_keys_shown() ? kKeyRow - 1 : kKeyRow;
    FUZZ_CHECK(c.column >= 0 && c.column < pc98::kTextColumns && c.row >= 0 && c.row <= last_row,
               "cursor at column %d row %d after byte %zu", c.column, c.row, i);
  }
  check_memory(w);
  if (console.function_keys_shown()) {
    FUZZ_CHECK(std::memcmp(w.chars() + kKeyRow * kRowBytes, w.key_chars.data(), kRowBytes) == 0,
               "the function-key line's characters changed");
    for (uint32_t i = 0; i < kRowBytes; i += 2) {
      FUZZ_CHECK(w.attrs()[kKeyRow * kRowBytes + i] == w.key_attrs[i],
                 "the function-key line's attribute at column %u changed", i / 2);
    }
  }
  w.restore();
  return 0;
}
