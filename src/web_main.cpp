// The browser build's entry: the page (web/page.js) calls porutanga_run for
// each run; the game is handed to the browser host here, as src/main.cpp
// hands it to the others.
#include <emscripten.h>

#include "game/game.hpp"
#include "host/web/page_run.hpp"

// The largest script porutanga_run replays, in bytes.
extern "C" EMSCRIPTEN_KEEPALIVE double porutanga_replay_limit() {
  return static_cast<double>(host::web::kReplayLimitBytes);
}

// The gamepad's mapping, shared with the window, for web/gamepad.js.
extern "C" EMSCRIPTEN_KEEPALIVE const char* porutanga_pad_table() {
  return host::web::pad_table_json();
}

// The arguments are host::web::run_in_page's.
extern "C" EMSCRIPTEN_KEEPALIVE int porutanga_run(const char* args, const char* replay,
                                                  const char* replay_name, double speed,
                                                  const char* dump_dir) {
  return host::web::run_in_page(args, replay, replay_name, speed, dump_dir,
                                porutanga::program_entry);
}
