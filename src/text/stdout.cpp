// printf to standard output, written the way the C runtime of a DOS program
// writes it: text mode turns every "\n" into CR LF, and the bytes go to DOS
// handle 1 from a buffer in the program's data segment.
#include "text/stdout.hpp"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "machine/services.hpp"
#include "runtime/vectors.hpp"

namespace porutanga {

namespace {

constexpr uint8_t kDosWriteHandle = 0x40;
constexpr uint16_t kStdoutHandle = 1;

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

// Longer texts are cut here; the game's lines are far shorter.
constexpr int kFormatBytes = 1024;
// DOS reads the bytes by address, so they pass through a buffer of the
// program's data; a long text goes out in several writes.
constexpr uint16_t kWriteBytes = 128;
uint8_t stdout_buffer[kWriteBytes];

void write_piece(uint16_t offset, uint16_t length) {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosWriteHandle, 0);
  regs.bx = kStdoutHandle;
  regs.cx = length;
  regs.ds = pc98::data_segment();
  regs.dx = offset;
  pc98::int86x(kIntDos, regs);
}

}  // namespace

int stdout_printf(const char* format, ...) {
  char text[kFormatBytes];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return length;
  if (length >= kFormatBytes) length = kFormatBytes - 1;

  const uint16_t segment = pc98::data_segment();
  const uint16_t offset = pc98::data_offset(stdout_buffer, kWriteBytes);
  uint16_t used = 0;
  auto put = [&](uint8_t byte) {
    if (used == kWriteBytes) {
      write_piece(offset, used);
      used = 0;
    }
    pc98::pokeb(segment, static_cast<uint16_t>(offset + used), byte);
    ++used;
  };
  for (int i = 0; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == kLineFeed) put(kCarriageReturn);
    put(byte);
  }
  if (used > 0) write_piece(offset, used);
  return length;
}

}  // namespace porutanga
