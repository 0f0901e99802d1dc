#include "runtime/crt0.hpp"

#include <cstdint>

#include "machine/services.hpp"
#include "runtime/dos.hpp"

namespace porutanga {

namespace {

// Program segment prefix: the command tail's length byte and its text, as
// DOS leaves them for every program it loads.
constexpr uint16_t kPspTailLength = 0x0080;
constexpr uint16_t kPspTailText = 0x0081;
constexpr uint8_t kPspTailMax = 127;

constexpr char kSpace = ' ';
constexpr char kTab = '\t';
constexpr char kCarriageReturn = '\r';
// Every argument takes at least one character and one separator.
constexpr int kMaxArguments = kPspTailMax / 2 + 1;

char program_name[] = "PORUTANGA";
char tail_text[kPspTailMax + 1];
char* arguments[kMaxArguments + 2];

uint8_t psp_byte(uint16_t offset) { return pc98::peekb(pc98::psp_segment(), offset); }

// Copies the command tail and cuts it into arguments at spaces and tabs;
// returns the count, the program's name included.
int split_command_tail() {
  uint8_t length = psp_byte(kPspTailLength);
  if (length > kPspTailMax) length = kPspTailMax;

  for (char& c : tail_text) c = '\0';
  int count = 0;
  arguments[count++] = program_name;
  bool in_argument = false;
  for (uint16_t i = 0; i < length; ++i) {
    const auto c = static_cast<char>(psp_byte(static_cast<uint16_t>(kPspTailText + i)));
    if (c == kCarriageReturn) break;
    if (c == kSpace || c == kTab) {
      in_argument = false;
      continue;
    }
    tail_text[i] = c;
    if (!in_argument) {
      arguments[count++] = &tail_text[i];
      in_argument = true;
    }
  }
  arguments[count] = nullptr;
  return count;
}

}  // namespace

void program_entry() {
  load_static_data();
  const int argc = split_command_tail();
  // main ends the process itself; its result would be the exit status.
  dos_exit(static_cast<uint8_t>(main(argc, arguments)));
}

}  // namespace porutanga
