// The C runtime start of the DOS program: the command line from the PSP,
// the static data as the loader leaves it, then main.
#include <cstdint>

#include "game/game.hpp"
#include "game/platform.hpp"
#include "graphics/lio.hpp"
#include "irq/irq.hpp"
#include "machine/services.hpp"

namespace porutanga {

namespace {

constexpr char kSpace = ' ';
constexpr char kTab = '\t';
constexpr char kCarriageReturn = '\r';
// Every argument takes at least one character and one separator.
constexpr int kMaxArguments = kPspTailMax / 2 + 1;

char program_name[] = "PORUTANGA";
char tail_text[kPspTailMax + 1];
char* arguments[kMaxArguments + 2];

// The program may be loaded more than once into one process: each load must
// begin from the values its image holds, as a fresh DOS load would.
void reset_static_data() {
  random_state = 1;
  game = GameState{};
  lio_work_segment = 0;
  lio_data_segment = 0;
  timer_reload = 0;
  timer_installed = 0;
  vsync_installed = 0;
  vec05_old_vector = vec23_old_vector = timer_old_vector = vsync_old_vector = pc98::FarPtr{};
  vec05_saved = vec23_saved = 0;
  timer_counter_low = timer_counter_high = 0;
  vsync_counter_low = vsync_counter_high = 0;
}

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
  reset_static_data();
  const int argc = split_command_tail();
  // main ends the process itself; its result would be the exit status.
  dos_exit(static_cast<uint8_t>(main(argc, arguments)));
}

}  // namespace porutanga
